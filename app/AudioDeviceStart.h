#pragma once

#include "app/DesktopPetWindow.h" // the framework's standalone holder
#include "app/AudioInputStatus.h"
#include "platform/WorkerThread.h"

#include <functional>
#include <memory>

/** The desktop program's audio device at start-up, opened once with its error kept.

    The framework's standalone holder opens the saved device (else the default one) while it is made and drops
    the error of a device that does not open. So the holder is made on settings that name no device, which it
    opens none for, and then points at the user's settings again; openDevice then opens the device the holder
    would have opened, in the same way (the saved set-up, and the default device when that fails), keeping the
    error. What the holder stores at the end (the saved set-up) is what it would have stored itself. */
class AudioDeviceStart
{
public:
    /** A holder that uses (and later stores into) userSettings but has opened no audio device. */
    static std::unique_ptr<juce::StandalonePluginHolder> makeHolder (juce::PropertySet* userSettings);

    /** Opens the audio device of a holder from makeHolder: the set-up saved in its settings ("audioSetup"), else
        (none saved, or it failed to open) the default device. Returns the device that failed, with its error and
        the input in use afterwards; an empty failure when the first device tried opened or there was none to
        open. */
    static AudioInputStatus::OpenFailure openDevice (juce::StandalonePluginHolder& holder);

    /** What openDevice opens for a holder: its channels and the set-up saved in its settings. */
    struct Request
    {
        int inputs = 0, outputs = 0;
        std::shared_ptr<const juce::XmlElement> saved; ///< null when none is saved
    };
    static Request requestFor (juce::StandalonePluginHolder& holder);

    /** openDevice's open of a request: it touches the manager alone (on any thread that has it to itself). */
    static AudioInputStatus::OpenFailure open (juce::AudioDeviceManager& manager, const Request& request);

    /** For the end of the program: closes the manager's device on a worker of its own (platform::WorkerThread) and
        waits for it at most timeoutMs. A device can take seconds to close (the system's audio thread in a wait of
        its own for the device). True when it has closed. False when the close still runs: it is let go, counted
        among the work the program's end waits for, and the manager must never go. Nothing else may touch the
        manager meanwhile. */
    static bool closeWithin (juce::AudioDeviceManager& manager, int timeoutMs);
};

/** openDevice on a worker of its own (platform::WorkerThread), so that the window answers while a device takes its
    time (a second and more on a busy machine).

    From the start until the result is handed over, the holder's device manager and player are the worker's: the
    processor is taken off the player (the device starting on the worker prepares nothing of it), and nothing on
    the message thread may touch the manager meanwhile (the program gives its windows the manager only once
    opened has been called). The worker also sizes the processor's rewind ring for the device (its longest part
    to prepare), which nothing reads before the processor plays. When the open has ended, on the message thread,
    the processor goes back to the player, which prepares it for the device there as before, and opened is called
    with what failed.

    Message thread only. The holder must outlive this, and the worker too when finish() let it go. */
class AudioDeviceOpening
{
public:
    using Opened = std::function<void (const AudioInputStatus::OpenFailure&)>;

    /** Starts opening the holder's device (a holder from AudioDeviceStart::makeHolder). */
    AudioDeviceOpening (juce::StandalonePluginHolder& holder, Opened opened);
    /** Waits for an open still running: the holder may go after this. */
    ~AudioDeviceOpening();

    AudioDeviceOpening (const AudioDeviceOpening&) = delete;
    AudioDeviceOpening& operator= (const AudioDeviceOpening&) = delete;

    /** True until opened has been called. */
    bool isOpening() const noexcept { return opening; }

    /** For the end of the program, before the holder goes: waits at most timeoutMs for an open still running. True
        when none runs any more (the holder may go; opened is not called then). False when it still runs: it is let
        go, counted among the work the program's end waits for, and the holder must never go. */
    bool finish (int timeoutMs);

private:
    void handOver (const AudioInputStatus::OpenFailure& failure);

    juce::StandalonePluginHolder& holder;
    Opened opened;
    veldranix::platform::WorkerThread worker;
    /** Gone with this: a result posted later finds nobody. */
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
    bool opening = true;
};
