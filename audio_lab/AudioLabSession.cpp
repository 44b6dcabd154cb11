#include "audio_lab/AudioLabSession.h"

#include "audio_lab/RoomToneSynthesis.h"
#include "platform/CheckedAudioFile.h"
#include "platform/LargePages.h"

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

    void joinIfRunning (std::thread& thread)
    {
        if (thread.joinable())
            thread.join();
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
    alive->store (false);
    cancelImport();
    stopPlayback();
    player.setSource (nullptr);
    joinWorkers();
    joinIfRunning (releaseThread);
}

void AudioLabSession::joinWorkers()
{
    joinIfRunning (processThread);
    joinIfRunning (exportThread);
    joinIfRunning (importThread);
}

bool AudioLabSession::readAudioFile (const juce::File& file, SharedBuffer& result, double& rate, juce::String& error,
                                     std::atomic<float>* progress, const std::atomic<bool>* cancel)
{
    // Only a regular file whose header declares nothing beyond what the file holds.
    // Every channel of the file is kept.
    const auto reader = veldranix::platform::CheckedAudioFile::openReader (
        file, error, veldranix::platform::CheckedAudioFile::Holds::everyChannel);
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

    constexpr int blockSize = 1 << 18;
    const auto length = audio->getNumSamples();
    for (int start = 0; start < length; start += blockSize)
    {
        if (cancel != nullptr && cancel->load())
        {
            error = "Import cancelled.";
            return false;
        }
        const auto count = std::min (blockSize, length - start);
        if (! reader->read (audio.get(), start, count, start, true, true))
        {
            error = veldranix::platform::CheckedAudioFile::unreadableMessage;
            return false;
        }
        if (progress != nullptr)
            progress->store ((float) (start + count) / (float) length);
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

bool AudioLabSession::startImport (const juce::File& file,
                                   std::function<void (const juce::AudioBuffer<float>&, double)> prepare)
{
    if (importing)
        return false;

    // The previous import has posted its end, which has run: its thread has nothing left but to end.
    joinIfRunning (importThread);

    importing = true;
    importProgress = std::make_shared<std::atomic<float>> (0.0f);
    importCancel = std::make_shared<std::atomic<bool>> (false);

    // The thread owns the file name, its flags and the buffer it reads; the session hears of it only
    // through the poster, and only while it is alive.
    importThread = std::thread (
        [file, prepare = std::move (prepare), progress = importProgress, cancel = importCancel, flag = alive,
         post = poster, this]
        {
        SharedBuffer audio;
        double rate = 0.0;
        juce::String error;
        const bool read = readAudioFile (file, audio, rate, error, progress.get(), cancel.get());
        if (read && prepare != nullptr && ! cancel->load())
            prepare (*audio, rate);
        const bool cancelled = cancel->load();

        post (
            [this, flag, audio = read ? audio : SharedBuffer(), path = file.getFullPathName(), rate, cancelled,
             error]() mutable
            {
            if (flag->load())
                finishImport (std::move (audio), path, rate, cancelled, error);
        });
    });
    return true;
}

void AudioLabSession::cancelImport()
{
    if (importing && importCancel != nullptr)
        importCancel->store (true);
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
    // Nothing may read the old audio while it is replaced: stop the preview and wait for the jobs. Results still
    // on their way belong to the old audio and are dropped (generation).
    stopPlayback();
    joinWorkers();
    previewSource.clearBuffers();
    ++generation;

    std::vector<SharedBuffer> replaced { std::exchange (loadedAudio, std::move (audio)),
                                         std::exchange (processedAudio, emptyBuffer()),
                                         std::exchange (roomToneAudio, emptyBuffer()) };
    releaseInBackground (std::move (replaced));
    loadedPath = path;
    sampleRate = rate;
    numChannels = loadedAudio->getNumChannels();
    lengthInSamples = loadedAudio->getNumSamples();

    processing = false;
    exporting = false;
    resultReady = false;
    progress.store (0.0f);
    selectedChannel = -1;
    showProcessed = false;
}

void AudioLabSession::releaseInBackground (std::vector<SharedBuffer> buffers)
{
    // Giving back the memory of an hour-long recording takes the system the better part of a second: the last
    // references go on a thread of their own, which empties them slice by slice before they are freed (see
    // releasePagesBeforeFree), so that the window keeps painting. Small buffers go here.
    const auto large = std::any_of (buffers.begin(), buffers.end(),
                                    [] (const SharedBuffer& buffer)
                                    {
        return buffer != nullptr && buffer.use_count() == 1
               && (juce::int64) buffer->getNumSamples() * buffer->getNumChannels() >= releaseInBackgroundSamples;
    });
    if (! large)
        return;

    // The previous release ended long ago unless two long recordings were let go within a second.
    joinIfRunning (releaseThread);
    try
    {
        releaseThread = std::thread (
            [buffers = std::move (buffers)]() mutable
            {
            for (const auto& buffer : buffers)
                if (buffer != nullptr && buffer.use_count() == 1)
                    for (int channel = 0; channel < buffer->getNumChannels(); ++channel)
                        platform::releasePagesBeforeFree (buffer->getReadPointer (channel),
                                                          sizeof (float) * (size_t) buffer->getNumSamples());
            buffers.clear();
        });
    }
    catch (const std::system_error&)
    {
        // No thread to be had: the buffers go here, as they always could.
    }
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

    joinIfRunning (processThread);

    processing = true;
    resultReady = false;
    progress.store (0.0f);
    const auto jobGeneration = ++generation;

    // The worker keeps its own reference to the audio; it hands the room tone back whole through the poster.
    processThread = std::thread (
        [audio = loadedAudio, rate = sampleRate, seconds, jobGeneration, flag = alive, post = poster, this]
        {
        auto roomTone =
            std::make_shared<const juce::AudioBuffer<float>> (makeRoomTone (*audio, rate, seconds, &progress));
        progress.store (1.0f);

        post (
            [this, flag, roomTone = std::move (roomTone), jobGeneration]() mutable
            {
            if (flag->load())
                installRoomTone (std::move (roomTone), jobGeneration);
        });
    });
    return true;
}

juce::String AudioLabSession::getProcessStep() const
{
    if (! processing)
        return {};
    const auto p = progress.load();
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

    joinIfRunning (exportThread);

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
    exportThread = std::thread (
        [job = std::move (job), flag = alive, post = poster, this]
        {
        auto result = job.run();
        post (
            [this, flag, result = std::move (result)]
            {
            if (flag->load())
                finishExport (result);
        });
    });
    return true;
}

void AudioLabSession::finishExport (const LabExportJob::Result& result)
{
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
