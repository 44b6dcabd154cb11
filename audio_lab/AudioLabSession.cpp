#include "audio_lab/AudioLabSession.h"

#include "audio_lab/RoomToneSynthesis.h"
#include "audio_files/CheckedAudioFile.h"
#include "platform/LargePages.h"
#include "platform/WorkerThread.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <new>
#include <system_error>
#include <utility>

namespace veldranix::audio_lab
{
namespace
{
    std::shared_ptr<const juce::AudioBuffer<float>> emptyBuffer()
    {
        return std::make_shared<const juce::AudioBuffer<float>>();
    }

    /** The buffers moved into a list (a braced list would keep a copy of each for as long as the call it is made
        for lasts, and letGo looks at who else holds a buffer). */
    template <typename... Buffers>
    std::vector<AudioLabSession::SharedBuffer> taken (Buffers&&... buffers)
    {
        std::vector<AudioLabSession::SharedBuffer> list;
        list.reserve (sizeof...(buffers));
        (list.push_back (std::move (buffers)), ...);
        return list;
    }

} // namespace

void AudioLabSession::postToMessageThread (std::function<void()> call)
{
    juce::MessageManager::callAsync (std::move (call));
}

AudioLabSession::AudioLabSession (juce::AudioDeviceManager* manager, Poster posterToUse)
    : deviceManager (manager), poster (posterToUse != nullptr ? std::move (posterToUse) : Poster (postToMessageThread)),
      loadedAudio (emptyBuffer()), processedAudio (emptyBuffer()), roomToneAudio (emptyBuffer())
{
    formatManager.registerBasicFormats();
    player.setSource (&previewSource);
}

AudioLabSession::~AudioLabSession()
{
    {
        // A worker that is posting right now finishes first; none posts after this.
        const std::lock_guard<std::mutex> guard (lifeline->lock);
        lifeline->alive.store (false);
    }
    stopPlayback();
    player.setSource (nullptr);
    stopWorkers();
    previewSource.clearBuffers();
    letGo (taken (loadedAudio, processedAudio, roomToneAudio));
}

void AudioLabSession::startTask (Task& task, std::function<void (const std::atomic<bool>&)> work,
                                 std::shared_ptr<std::atomic<int>> callerUse)
{
    retire (task);
    joinEndedTasks();

    auto cancel = std::make_shared<std::atomic<bool>> (false);
    auto ended = std::make_shared<std::atomic<bool>> (false);
    auto worker = std::make_unique<platform::WorkerThread>();
    worker->start (
        [work = std::move (work), cancel, ended]() mutable
        {
        {
            // What the work holds (the audio, the export's files) goes before the work counts as ended.
            auto run = std::move (work);
            run (*cancel);
        }
        ended->store (true);
    });
    task.worker = std::move (worker);
    task.cancel = std::move (cancel);
    task.ended = std::move (ended);
    task.callerUse = std::move (callerUse);
}

bool AudioLabSession::mayLetGo (const Task& task)
{
    if (task.callerUse == nullptr)
        return true;
    int expected = ownsWhatItUses;
    return task.callerUse->compare_exchange_strong (expected, letGoOf) || expected == letGoOf;
}

void AudioLabSession::retire (Task& task)
{
    if (task.worker == nullptr)
        return;
    task.cancel->store (true);
    retired.push_back (std::exchange (task, {}));
}

void AudioLabSession::joinEndedTasks()
{
    const auto ended =
        std::partition (retired.begin(), retired.end(), [] (const Task& t) { return ! t.ended->load(); });
    for (auto it = ended; it != retired.end(); ++it)
        it->worker->stop (platform::WorkerThread::waitForever);
    retired.erase (ended, retired.end());
}

void AudioLabSession::stopWorkers()
{
    // An import that computes the window's views is waited for (each step looks at its cancel): what it prepares
    // with may belong to the window. One still checking or reading its file is not: a long compressed file can
    // take seconds to check, and the import owns what it uses there; once let go it never starts the views and
    // reports nothing. A cancelled room-tone job or export touches nothing of the session once it has seen its
    // cancel (its flag, progress and buffers are its own, and it posts nothing), but giving back its working
    // memory (the mono mix of an hour's audio) can take the system the better part of a second: one that has not
    // ended yet is let end on its own, as any worker of the program is let go (the program's end waits for it, with
    // the others, within its one bound).
    ++importGeneration;
    for (auto* task : { &importTask, &processTask, &exportTask })
        retire (*task);
    for (auto& task : retired)
        task.worker->stop (task.ended->load() || ! mayLetGo (task) ? platform::WorkerThread::waitForever : 0);
    retired.clear();

    importing = false;
    processing = false;
    exporting = false;
    ++generation;
    ++audioGeneration;
}

void AudioLabSession::postWhileAlive (Lifeline& life, const Poster& post, const std::atomic<bool>* cancel,
                                      std::function<void()> call)
{
    const std::lock_guard<std::mutex> guard (life.lock);
    if (life.alive.load() && (cancel == nullptr || ! cancel->load()))
        post (std::move (call));
}

int AudioLabSession::countRunningWorkers() const
{
    int running = 0;
    for (const auto* task : { &importTask, &processTask, &exportTask })
        running += task->worker != nullptr && ! task->ended->load() ? 1 : 0;
    for (const auto& task : retired)
        running += task.ended->load() ? 0 : 1;
    return running;
}

float AudioLabSession::getImportProgress() const noexcept
{
    const auto read = importProgress != nullptr ? importProgress->load() : 0.0f;
    const auto check = importCheckProgress != nullptr ? importCheckProgress->load() : 0.0f;
    return check > 0.0f ? 0.5f * (check + read) : read;
}

namespace
{
    std::atomic<AudioLabSession::ReadBlockWatch> readBlockWatch { nullptr };
} // namespace

void AudioLabSession::setReadBlockWatch (ReadBlockWatch watch) noexcept { readBlockWatch.store (watch); }

bool AudioLabSession::readAudioFile (const juce::File& file, SharedBuffer& result, double& rate, juce::String& error,
                                     std::atomic<float>* progress, const std::atomic<bool>* cancel,
                                     std::atomic<float>* checkProgress)
{
    // Only a regular file whose header declares nothing beyond what the file holds, checked while the cancel is
    // looked at. Every channel of the file is kept.
    veldranix::audio_files::ReadControl control;
    if (cancel != nullptr)
        control.shouldStop = [cancel] { return cancel->load(); };
    control.progress = checkProgress;
    const auto reader = veldranix::audio_files::CheckedAudioFile::openReader (
        file, error, veldranix::audio_files::CheckedAudioFile::Holds::everyChannel, control);
    if (cancel != nullptr && cancel->load())
    {
        error = "Import cancelled.";
        return false;
    }
    if (reader == nullptr)
        return false;

    if (reader->lengthInSamples > maxLengthInSamples)
    {
        error =
            "The file is too long to import: at most " + juce::String (maxLengthInSamples) + " samples per channel.";
        return false;
    }

    std::shared_ptr<juce::AudioBuffer<float>> audio;
    try
    {
        audio = std::make_shared<juce::AudioBuffer<float>> ((int) reader->numChannels, (int) reader->lengthInSamples);
    }
    catch (const std::bad_alloc&)
    {
        error = "Not enough memory to import the file.";
        return false;
    }
    // Its channels lie in one block, backed by large pages where the system has them: the read faults in a page
    // of 2 MiB at a time, and a cancelled read frees the block at once rather than 4 KiB page by page (a block of a
    // gigabyte took most of a second to free, after the read had stopped).
    if (audio->getNumChannels() > 0 && audio->getNumSamples() > 0)
    {
        auto* first = audio->getWritePointer (0);
        auto* end = audio->getWritePointer (audio->getNumChannels() - 1) + audio->getNumSamples();
        veldranix::platform::adviseLargePages (first, (size_t) (end - first) * sizeof (float));
    }

    // The cancel is looked at between blocks, each sized to take about blockSeconds to read: how long a frame takes
    // depends on the format, the channels and the machine (a 60 minute Ogg file's blocks of 262,144 frames each took
    // a quarter of a second). The blocks' sizes change only how the reads are cut, never what they read.
    constexpr double blockSeconds = 0.02;
    constexpr int smallestBlock = 1024, largestBlock = 1 << 18;
    int blockSize = 4096;
    const auto length = audio->getNumSamples();
    for (int start = 0; start < length;)
    {
        if (cancel != nullptr && cancel->load())
        {
            error = "Import cancelled.";
            return false;
        }
        const auto count = std::min (blockSize, length - start);
        const auto began = juce::Time::getMillisecondCounterHiRes();
        if (! reader->read (audio.get(), start, count, start, true, true))
        {
            error = veldranix::audio_files::CheckedAudioFile::whyNotRead (*reader);
            return false;
        }
        start += count;
        if (progress != nullptr)
            progress->store ((float) start / (float) length);
        if (auto* watch = readBlockWatch.load())
            watch ((float) start / (float) length);

        // The next block: as many frames as this one's pace reads in blockSeconds, at most twice this one's.
        const auto took = std::max (1.0e-4, (juce::Time::getMillisecondCounterHiRes() - began) / 1000.0);
        const auto paced = (double) count * blockSeconds / took;
        blockSize = (int) std::clamp (std::min (paced, 2.0 * count), (double) smallestBlock, (double) largestBlock);
    }

    rate = reader->sampleRate;
    result = std::move (audio);
    return true;
}

bool AudioLabSession::importFile (const juce::File& file, juce::String& error)
{
    SharedBuffer audio;
    double rate = 0.0;
    if (! readAudioFile (file, audio, rate, error))
        return false;

    replaceAudio (std::move (audio), file.getFullPathName(), rate);
    return true;
}

bool AudioLabSession::startImport (const juce::File& file, Prepare prepare)
{
    if (importing)
        return false;

    importing = true;
    importProgress = std::make_shared<std::atomic<float>> (0.0f);
    importCheckProgress = std::make_shared<std::atomic<float>> (0.0f);
    auto callerUse = std::make_shared<std::atomic<int>> (ownsWhatItUses);

    // The thread owns the file name, its flags and the buffer it reads; the session hears of it only
    // through the poster, only while it is alive and only when it has not let go of the import since. What
    // prepare uses may be the caller's: it runs only when the import has not been let go of, and is waited for.
    startTask (
        importTask,
        [file, prepare = std::move (prepare), progress = importProgress, checkProgress = importCheckProgress, callerUse,
         number = importGeneration, life = lifeline, post = poster, this] (const std::atomic<bool>& cancel)
        {
        SharedBuffer audio;
        double rate = 0.0;
        juce::String error;
        const bool read = readAudioFile (file, audio, rate, error, progress.get(), &cancel, checkProgress.get());
        if (read && prepare != nullptr && ! cancel.load())
        {
            int expected = ownsWhatItUses;
            if (callerUse->compare_exchange_strong (expected, usesTheCallers))
            {
                prepare (*audio, rate, cancel);
                callerUse->store (ownsWhatItUses);
            }
        }
        const bool cancelled = cancel.load();

        postWhileAlive (*life, post, nullptr,
                        [this, life, audio = read && ! cancelled ? audio : SharedBuffer(),
                         path = file.getFullPathName(), rate, cancelled, error, number]() mutable
                        {
            if (life->alive.load() && number == importGeneration)
                finishImport (std::move (audio), path, rate, cancelled, error);
        });
        if (audio != nullptr)
            letGo (taken (audio));
        },
        callerUse);
    return true;
}

void AudioLabSession::cancelImport()
{
    if (importing && importTask.cancel != nullptr)
        importTask.cancel->store (true);
}

void AudioLabSession::finishImport (SharedBuffer audio, const juce::String& path, double rate, bool cancelled,
                                    const juce::String& error)
{
    importing = false;
    const bool imported = audio != nullptr && ! cancelled;
    if (imported)
        replaceAudio (std::move (audio), path, rate);

    if (onImportDone != nullptr)
        onImportDone (imported, cancelled, cancelled ? juce::String ("Import cancelled.") : error);
}

void AudioLabSession::reset()
{
    cancelImport();
    replaceAudio (emptyBuffer(), {}, 0.0);
}

void AudioLabSession::replaceAudio (SharedBuffer audio, const juce::String& path, double rate)
{
    // The jobs of the old audio are cancelled, not waited for: each keeps its own references to the buffers it
    // reads until it has ended. Results still on their way belong to the old audio and are dropped (generation).
    stopPlayback();
    retire (processTask);
    retire (exportTask);
    joinEndedTasks();
    previewSource.clearBuffers();
    ++generation;
    ++audioGeneration;

    std::vector<SharedBuffer> replaced { std::exchange (loadedAudio, std::move (audio)),
                                         std::exchange (processedAudio, emptyBuffer()),
                                         std::exchange (roomToneAudio, emptyBuffer()) };
    letGo (std::move (replaced));
    loadedPath = path;
    sampleRate = rate;
    numChannels = loadedAudio->getNumChannels();
    lengthInSamples = loadedAudio->getNumSamples();

    processing = false;
    exporting = false;
    resultReady = false;
    processProgress = std::make_shared<std::atomic<float>> (0.0f);
    selectedChannel = -1;
    showProcessed = false;
}

void AudioLabSession::letGo (std::vector<SharedBuffer> buffers)
{
    // Giving back the memory of an hour-long recording takes the system the better part of a second: the last
    // references go on a thread of their own, which empties them slice by slice before they are freed (see
    // releasePagesBeforeFree), so that the window keeps painting and no worker's end waits for it. Nothing waits
    // for that thread either (it holds nothing but the buffers), so neither does the window's end; the program's
    // end counts it with its other let-go work. Small buffers and buffers others still hold go here.
    const auto large = std::any_of (buffers.begin(), buffers.end(),
                                    [] (const SharedBuffer& buffer)
                                    {
        return buffer != nullptr && buffer.use_count() == 1
               && (juce::int64) buffer->getNumSamples() * buffer->getNumChannels() >= releaseInBackgroundSamples;
    });
    if (! large)
        return;

    // Shared with the thread, so that without a thread to be had the buffers go here, as they always could.
    auto held = std::make_shared<std::vector<SharedBuffer>> (std::move (buffers));
    platform::WorkerThread::runLetGo (
        [held]
        {
        for (auto& buffer : *held)
            if (buffer != nullptr && buffer.use_count() == 1)
                for (int channel = 0; channel < buffer->getNumChannels(); ++channel)
                    platform::releasePagesBeforeFree (buffer->getReadPointer (channel),
                                                      sizeof (float) * (size_t) buffer->getNumSamples());
        held->clear();
    });
}

float AudioLabSession::secondsForLengthId (int itemId) noexcept
{
    switch (itemId)
    {
        case 1:
            return 10.0f;
        case 3:
            return 60.0f;
        case 4:
            return 120.0f;
        default:
            return 30.0f;
    }
}

bool AudioLabSession::process (float seconds)
{
    if (loadedAudio->getNumSamples() == 0 || processing)
        return false;

    processing = true;
    resultReady = false;
    processProgress = std::make_shared<std::atomic<float>> (0.0f);
    const auto jobGeneration = ++generation;

    // The worker keeps its own reference to the audio; it hands the room tone back whole through the poster. A
    // cancelled job hands nothing back, and lets go of the audio as a replaced recording is let go when it was
    // the last to hold it.
    startTask (processTask,
               [audio = loadedAudio, rate = sampleRate, seconds, jobGeneration, progress = processProgress,
                life = lifeline, post = poster, this] (const std::atomic<bool>& cancel) mutable
               {
        auto roomTone = std::make_shared<const juce::AudioBuffer<float>> (
            makeRoomTone (*audio, rate, seconds, progress.get(), &cancel));
        letGo (taken (audio));
        if (cancel.load())
            return;
        progress->store (1.0f);

        postWhileAlive (*life, post, &cancel,
                        [this, life, roomTone = std::move (roomTone), jobGeneration]() mutable
                        {
            if (life->alive.load())
                installRoomTone (std::move (roomTone), jobGeneration);
        });
    });
    return true;
}

juce::String AudioLabSession::getProcessStep() const
{
    return processing ? stepAt (processProgress->load()) : juce::String();
}

juce::String AudioLabSession::stepAt (float p)
{
    if (p < 0.1f)
        return "Finding the quiet parts";
    if (p < 0.15f)
        return "Averaging their noise spectrum";
    if (p < 0.2f)
        return "Synthesising room tone";
    return "Finishing the room tone";
}

void AudioLabSession::installRoomTone (SharedBuffer roomTone, juce::uint32 jobGeneration)
{
    if (jobGeneration != generation)
        return; // made for audio that has been replaced since

    roomToneAudio = std::move (roomTone);
    processing = false;
    resultReady = true;

    if (onRoomToneDone != nullptr)
        onRoomToneDone();
}

bool AudioLabSession::startExport (const juce::File& exportFolder, int exportMode, float blend, juce::String& error)
{
    if (! resultReady || exporting || ! hasFile())
        return false;

    const juce::File loadedFile (loadedPath);
    auto folder = exportFolder.getFullPathName().isNotEmpty() && exportFolder.isDirectory()
                      ? exportFolder
                      : loadedFile.getParentDirectory();

    if (! folder.isDirectory() && ! folder.createDirectory().wasOk())
    {
        error = "Could not create export folder: " + folder.getFullPathName();
        return false;
    }

    LabExportJob job;
    job.loadedAudio = loadedAudio;
    job.processedAudio = processedAudio;
    job.roomToneAudio = roomToneAudio;
    job.sampleRate = sampleRate;
    job.folder = folder;
    job.baseName = loadedFile.getFileNameWithoutExtension();
    job.blend = blend;
    job.channel = selectedChannel;
    job.mode = exportMode;

    exporting = true;
    startTask (exportTask,
               [job = std::move (job), exportGeneration = audioGeneration, life = lifeline, post = poster,
                this] (const std::atomic<bool>& cancel) mutable
               {
        job.cancel = &cancel;
        auto result = job.run();
        letGo (taken (job.loadedAudio, job.processedAudio, job.roomToneAudio));
        if (cancel.load())
            return;
        postWhileAlive (*life, post, &cancel,
                        [this, life, result = std::move (result), exportGeneration]
                        {
            if (life->alive.load())
                finishExport (result, exportGeneration);
        });
    });
    return true;
}

void AudioLabSession::finishExport (const LabExportJob::Result& result, juce::uint32 exportGeneration)
{
    if (exportGeneration != audioGeneration)
        return; // an export of audio that has been replaced since
    exporting = false;
    if (onExportDone != nullptr)
        onExportDone (result);
}

void AudioLabSession::toggleSelectedChannel (int channel)
{
    if (numChannels < 2 || channel < 0 || channel >= numChannels)
        return;
    selectedChannel = channel == selectedChannel ? -1 : channel;
}

bool AudioLabSession::togglePlay()
{
    if (playing)
    {
        stopPlayback();
        return true;
    }

    if (loadedAudio->getNumSamples() == 0 || missingOutputReason().isNotEmpty())
        return false;

    previewSource.setMix (blendAmount);
    previewSource.setBuffers (loadedAudio, resultReady ? processedAudio : nullptr, sampleRate);
    previewSource.setPlayProcessed (showProcessed);
    previewSource.setSoloChannel (selectedChannel);
    previewSource.clearReachedEnd();

    if (deviceManager != nullptr)
        deviceManager->addAudioCallback (&player);

    playing = true;
    return true;
}

juce::String AudioLabSession::missingOutputReason() const
{
    if (deviceManager == nullptr)
        return {};
    auto* device = deviceManager->getCurrentAudioDevice();
    if (device == nullptr)
        return "No audio device is open.";
    if (device->getActiveOutputChannels().isZero())
        return "The audio device " + device->getName().quoted() + " has no output open.";
    return {};
}

void AudioLabSession::stopPlayback()
{
    if (deviceManager != nullptr)
        deviceManager->removeAudioCallback (&player);
    playing = false;
}

void AudioLabSession::setShowProcessed (bool shouldShow)
{
    showProcessed = shouldShow;
    previewSource.setPlayProcessed (shouldShow);
}

void AudioLabSession::setBlend (float amount)
{
    blendAmount = amount;
    previewSource.setMix (amount);
}

} // namespace veldranix::audio_lab
