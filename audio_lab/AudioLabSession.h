#pragma once

#include "audio_lab/LabExportJob.h"
#include "audio_lab/PreviewAudioSource.h"
#include "platform/WorkerThread.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace veldranix::audio_lab
{

/** The Audio Lab without its window: one imported recording, the room-tone job, the export job and the preview.

    Threads: every member function is for the message thread, and none of them waits for work: the import, the
    room-tone job and the export run on a worker each (platform::WorkerThread), owned here, and each can be cancelled; it then ends
    within milliseconds (its loops look at the flag every few milliseconds of work). The audio is shared as
    immutable buffers: a job takes its own references when it starts, and the preview is handed its buffers
    whole (PreviewAudioSource), so nothing a worker or the audio thread reads is ever replaced under it. Import
    and reset stop the preview and cancel the running jobs; a cancelled job's thread is kept aside and joined
    once it has ended (at the next start of any task), never waited for on the message thread. The destructor
    cancels everything (see stopWorkers): the import's check and read of its file look at its cancel too (the
    checked opening is given it), and an import still in them is let go, as it owns what it uses there. A recording that import, reset or the destructor lets go (or that
    a worker held last) is given back on a thread of its own that nothing waits for: giving back the memory of
    an hour's audio takes the system a noticeable time.

    Completions come back through the poster (juce::MessageManager::callAsync in the program) and are dropped
    when the session has gone (a shared liveness flag, cleared first in the destructor, after which no worker posts)
    or when the audio they
    were made for has since been replaced (a job generation), so a late result never lands on another file.

    Sample counts and positions are 64-bit. A file longer than the largest buffer (2^31 - 1 samples per channel)
    is refused with a message before anything is read.
*/
class AudioLabSession
{
public:
    using SharedBuffer = std::shared_ptr<const juce::AudioBuffer<float>>;
    using Poster = std::function<void (std::function<void()>)>;

    /** Posts to the message thread with juce::MessageManager::callAsync. */
    static void postToMessageThread (std::function<void()> call);

    /** deviceManager plays the preview (not owned; may be null: then the preview is only pulled by its caller). */
    explicit AudioLabSession (juce::AudioDeviceManager* deviceManager = nullptr, Poster poster = postToMessageThread);
    ~AudioLabSession();

    // Import ---------------------------------------------------------------------------------------------
    /** Reads the whole file. On failure nothing changes and error says why. On success the preview stops,
        running jobs are waited for, the result and any solo channel are cleared. */
    bool importFile (const juce::File& file, juce::String& error);
    /** What the window computes on the import thread from the audio read: its views. It looks at the cancel flag
        between steps and stops when it is set. */
    using Prepare =
        std::function<void (const juce::AudioBuffer<float>&, double sampleRate, const std::atomic<bool>& cancel)>;
    /** importFile on the import thread, so that the window keeps answering: the file is checked and read there
        (its progress in getImportProgress, cancelImport stops it), then prepare runs there on the audio read and
        its rate (the window computes its view data; only while prepare runs does the import use what its caller
        gave it, and a cancelled import never starts it), and the audio is installed on the message thread as
        importFile installs it. onImportDone follows there, also when the read failed or was cancelled (which
        change nothing). False when an import is already running. */
    bool startImport (const juce::File& file, Prepare prepare = {});
    void cancelImport();
    bool isImporting() const noexcept { return importing; }
    /** 0 .. 1 of the running import's check and read of its file: where the checked opening walks the file (a
        long compressed one) and reports it, the walk is the first half and the read the second. Any thread. */
    float getImportProgress() const noexcept;
    std::function<void (bool imported, bool cancelled, const juce::String& error)> onImportDone;

    /** Reads the whole file into a buffer of its own, block by block; any thread. progress (when given) goes from
        0 to 1 over the read, checkProgress (when given) over the checked opening's walk through the file; a cancel
        flag that becomes true stops the check and the read ("Import cancelled."). */
    static bool readAudioFile (const juce::File& file, SharedBuffer& audio, double& rate, juce::String& error,
                               std::atomic<float>* progress = nullptr, const std::atomic<bool>* cancel = nullptr,
                               std::atomic<float>* checkProgress = nullptr);
    /** Called, when set, on the thread that reads, after each block of a read with the share of the file read so
        far. For a test or a benchmark that asks how a read is cut into blocks (or cancels it at a chosen block). */
    using ReadBlockWatch = void (*) (float progress);
    static void setReadBlockWatch (ReadBlockWatch watch) noexcept;

    /** Back to the state after construction (the playhead stays); running work (import, room tone, export) is
        cancelled. */
    void reset();

    bool hasFile() const noexcept { return loadedPath.isNotEmpty(); }
    const juce::String& getLoadedPath() const noexcept { return loadedPath; }
    double getSampleRate() const noexcept { return sampleRate; }
    int getNumChannels() const noexcept { return numChannels; }
    juce::int64 getLengthInSamples() const noexcept { return lengthInSamples; }
    const juce::AudioBuffer<float>& getLoadedAudio() const noexcept { return *loadedAudio; }
    const juce::AudioBuffer<float>& getRoomToneAudio() const noexcept { return *roomToneAudio; }
    juce::AudioFormatManager& getFormatManager() noexcept { return formatManager; }

    /** The longest file the Audio Lab takes, in samples per channel. */
    static constexpr juce::int64 maxLengthInSamples = 2147483647;

    // Room tone ------------------------------------------------------------------------------------------
    /** Starts the room-tone job for seconds of room tone (false when no audio is loaded). */
    bool process (float seconds);
    /** 10, 30, 60 or 120 seconds for the length box's item ids 1 to 4; 30 for any other id. */
    static float secondsForLengthId (int itemId) noexcept;

    bool isProcessing() const noexcept { return processing; }
    bool isResultReady() const noexcept { return resultReady; }
    /** 0 before a job, 0.1, 0.15 and 0.2 while it runs, 1 after it. */
    float getProgress() const noexcept { return processProgress->load(); }
    /** What the running room-tone job does now ("Finding the quiet parts", ...), read from its progress; empty
        when no job runs. The steps take unknown shares of the time, so the window shows no percentage. */
    juce::String getProcessStep() const;
    /** The step a room-tone job is in at this progress. */
    static juce::String stepAt (float progress);

    // Export ---------------------------------------------------------------------------------------------
    /** Starts the export into exportFolder when its path is not empty and it exists, else into the imported
        file's folder (made when missing). False when no result is ready, an export is running or the folder
        cannot be made (error says why; no job starts). An export that import or reset cancels writes no file
        that was not complete, and its end is not reported. */
    bool startExport (const juce::File& exportFolder, int exportMode, float blend, juce::String& error);
    bool isExporting() const noexcept { return exporting; }

    // Solo channel and preview ---------------------------------------------------------------------------
    /** -1 for none; only a file of at least two channels can have one. */
    int getSelectedChannel() const noexcept { return selectedChannel; }
    /** Selects the channel, or clears the selection when it is already selected. */
    void toggleSelectedChannel (int channel);

    /** Starts the preview from the playhead, or stops it. False when nothing could start: no audio, or no output
        to play on (see missingOutputReason). */
    bool togglePlay();
    /** Why the preview cannot be heard: the device manager has no device open, or its device has no output open.
        Empty when it can play, and without a device manager (the preview is then pulled by its caller). */
    juce::String missingOutputReason() const;
    void stopPlayback();
    bool isPlaying() const noexcept { return playing; }

    void setShowProcessed (bool shouldShow);
    bool getShowProcessed() const noexcept { return showProcessed; }
    /** The denoise amount: the preview's blend of processed audio and the clean export's. */
    void setBlend (float amount);

    PreviewAudioSource& getPreviewSource() noexcept { return previewSource; }
    juce::int64 getPosition() const noexcept { return previewSource.getPosition(); }
    void setPosition (juce::int64 newPosition) { previewSource.setPosition (newPosition); }

    // Completions ----------------------------------------------------------------------------------------
    std::function<void()> onRoomToneDone;                           // the job finished for the loaded audio
    std::function<void (const LabExportJob::Result&)> onExportDone; // an export finished, well or not

    /** Cancels every task (import, room tone, export), what they would have reported is dropped. An import that
        computes the window's views is joined (each step looks at the cancel); a cancelled import still checking or
        reading its file, room-tone job or export that has not ended yet is let end on its own, as it no longer
        touches the session or its caller (the program waits for it at its end, with every other worker let go:
        platform::WorkerThread::waitForLetGoThreads). Returns without waiting for a file being checked. For a window
        that goes and the destructor. */
    void stopWorkers();
    /** Threads of tasks whose work has not ended yet: running ones and cancelled ones that are still ending. */
    int countRunningWorkers() const;

private:
    /** Whether a task's work uses what its caller gave it (the import's view preparation): such work is joined
        while it does, and never starts it once it has been let go. */
    enum CallerUse
    {
        ownsWhatItUses,
        usesTheCallers,
        letGoOf
    };
    /** One task's worker, its cancel flag and the sign that its work has returned. */
    struct Task
    {
        std::unique_ptr<platform::WorkerThread> worker;
        std::shared_ptr<std::atomic<bool>> cancel;
        std::shared_ptr<std::atomic<bool>> ended;
        std::shared_ptr<std::atomic<int>> callerUse; // a CallerUse, for work that may use its caller's
    };
    /** Starts work on a thread of the task (after retiring what the task ran before). callerUse (when given) is
        the work's CallerUse, which it moves from ownsWhatItUses to usesTheCallers and back. */
    void startTask (Task& task, std::function<void (const std::atomic<bool>& cancel)> work,
                    std::shared_ptr<std::atomic<int>> callerUse = {});
    /** True when the work runs on without using its caller's (it is let go of then); false when it uses them now
        and has to be joined. */
    static bool mayLetGo (const Task& task);
    /** Cancels the task's work and keeps its thread aside until it has ended; the task is then free. */
    void retire (Task& task);
    /** Joins the threads kept aside whose work has ended (at once: they have nothing left to do). */
    void joinEndedTasks();

    void replaceAudio (SharedBuffer audio, const juce::String& path, double rate);
    void installRoomTone (SharedBuffer roomTone, juce::uint32 generation);
    void finishExport (const LabExportJob::Result& result, juce::uint32 exportGeneration);
    void finishImport (SharedBuffer audio, const juce::String& path, double rate, bool cancelled,
                       const juce::String& error);
    /** Lets go of buffers (any thread): the last references to a long one on a let-go worker of its own that gives
        its memory back slice by slice and that nothing but the program's end waits for; workers end with it, as they may hold the last
        reference to a recording that was replaced while they ran. */
    static void letGo (std::vector<SharedBuffer> buffers);
    /** From this many samples (all channels) a buffer's memory is given back off the message thread. */
    static constexpr juce::int64 releaseInBackgroundSamples = 1 << 24;

    juce::AudioDeviceManager* deviceManager = nullptr;
    Poster poster;

    juce::AudioFormatManager formatManager;

    SharedBuffer loadedAudio;
    SharedBuffer processedAudio; // no denoise engine: always empty
    SharedBuffer roomToneAudio;

    juce::String loadedPath;
    double sampleRate = 0.0;
    int numChannels = 0;
    juce::int64 lengthInSamples = 0;

    /** The running room-tone job's progress, one per job: a cancelled job still ending writes only its own. */
    std::shared_ptr<std::atomic<float>> processProgress = std::make_shared<std::atomic<float>> (0.0f);
    bool processing = false;
    bool exporting = false;
    bool resultReady = false;
    juce::uint32 generation = 0;      // advances whenever a room-tone job starts or the audio is replaced or dropped
    juce::uint32 audioGeneration = 0; // advances whenever the audio is replaced or dropped

    int selectedChannel = -1;
    bool showProcessed = false;
    float blendAmount = 0.85f;

    Task processTask;
    Task exportTask;
    Task importTask;
    std::vector<Task> retired; // cancelled or replaced tasks whose threads are joined once they have ended
    bool importing = false;
    juce::uint32 importGeneration = 0; // advances whenever the workers are stopped: a let-go import reports nothing
    std::shared_ptr<std::atomic<float>> importProgress, importCheckProgress;

    PreviewAudioSource previewSource;
    juce::AudioSourcePlayer player;
    bool playing = false;

    /** Shared with the workers: a worker posts only while holding the lock and while the session is alive, and the
        destructor clears alive under the lock, so nothing is posted once the session has gone. */
    struct Lifeline
    {
        std::mutex lock;
        std::atomic<bool> alive { true };
    };
    std::shared_ptr<Lifeline> lifeline = std::make_shared<Lifeline>();
    /** Posts the call through the poster unless the session has gone or the work was cancelled (any thread). */
    static void postWhileAlive (Lifeline& lifeline, const Poster& post, const std::atomic<bool>* cancel,
                                std::function<void()> call);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioLabSession)
};

} // namespace veldranix::audio_lab
