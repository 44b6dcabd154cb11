#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/AudioDeviceStart.h"
#include "app/DesktopPetWindow.h"
#include "app/EndOfProgramBound.h"
#include "metering/AudioHistoryBuffer.h"
#include "platform/InstanceChannel.h"
#include "style/VeldranixLookAndFeel.h"

#include <memory>

namespace veldranix
{

/** The program's application object. The standalone wrapper's entry point creates it through
    juce_CreateApplication.

    Start-up runs a headless Audio Doctor job when the command line names one (always in a process of its own);
    otherwise it makes the desktop window, listens for later starts of the program, and opens an Audio Doctor
    project named on the command line. A later start with a project path hands the path to the running instance
    (a user-private local socket) and ends; a later start without one ends at once. */
class VeldranixStandaloneApp : public juce::JUCEApplication
{
public:
    VeldranixStandaloneApp();
    ~VeldranixStandaloneApp() override;

    const juce::String getApplicationName() override { return "VELDRANIX"; }
    const juce::String getApplicationVersion() override;

    /** Only a job command line may start a second process. */
    bool moreThanOneInstanceAllowed() override;

    /** Hands a project path to a running instance before the framework's single-instance check (which on this
        platform passes nothing on), and ends this start when the running instance took it. */
    bool initialiseApp() override;

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;

    /** Runs the Audio Doctor job named on the command line, prints its response and, with
        quitWhenDone, sets the exit code (0 ok, 1 failed) and quits. False when the command
        line names no job. */
    bool runJobFromCommandLine (const juce::String& commandLine, bool quitWhenDone);

    /** Opens the Audio Doctor project named on the command line, if any. */
    void openProjectFromCommandLine (const juce::String& commandLine);

    /** Brings the main window forward and opens the project in the Audio Doctor window; a failure is told in the
        "Audio Doctor Project" alert. Nothing without a main window. */
    void openAudioDoctorProject (const juce::File& project);

    /** Where the program's own text for a failed project opening goes (an asynchronous alert unless replaced). */
    std::function<void (const juce::String& message)> showProjectAlert;

    DesktopPetWindow* getMainWindow() const noexcept { return mainWindow.get(); }

    /** The one bound of the program's end: from the quit request to the process's end (EndOfProgramBound; work
        still running when its waits are up is left to the process's end, without the framework's tear-down). */
    static constexpr int endOfProgramMs = EndOfProgramBound::boundMs;

    /** How long a quit waits for a rewind file still being written before it goes on without it (the end's bound then
        applies to it as to all let-go work). */
    static constexpr int rewindWaitMs = 10000;
    /** How often a waiting quit looks again. */
    static constexpr int rewindWaitStepMs = 50;

    /** The quit's wait for a rewind file being written: while one is and the quit has waited less than rewindWaitMs
        (counted in waits, which this steps and resets), retry is called again rewindWaitStepMs later and true is
        returned (the quit is put off, the messages go on); false when the quit goes on now. Message thread. */
    static bool putOffQuitForRewind (const AudioHistoryBuffer& rewind, int& waits, std::function<void()> retry);

    juce::ApplicationProperties appProperties;
    /** Made when the window starts: a headless job touches nothing of the desktop's (the look and feel's fonts
        would reach for the user's desktop settings). */
    std::unique_ptr<VeldranixLookAndFeel> lookAndFeel;
    std::unique_ptr<DesktopPetWindow> mainWindow;

private:
    /** Starts opening the holder's audio device (the saved one, else the default) on a worker; once it has opened,
        the editor is given the device manager and told what failed. */
    void openAudioDevice();
    void listenForLaterStarts();
    /** SIGTERM, SIGINT and SIGHUP run systemRequestedQuit, the menu's Quit sequence, on the message thread. */
    void quitOnSignals();
    /** A display server that goes away (a logout, a remote display lost) runs the same sequence, instead of the X
        library ending the process on the spot. */
    void quitWhenTheDisplayIsLost();

    /** The processor's state into the settings, as the quit stores it. */
    void storeProcessorState();
    /** What the quit stores (the processor's state, a recording finished, the device's set-up, the settings), at
        once: for an end the X library forces (a display lost while a connection opens). Message thread. */
    void storeAtAnAbruptEnd();

    /** Ends the process at once with the quit's exit code: for the end when let-go work still runs past its bound. */
    [[noreturn]] void endNowWithWorkStillRunning();

    std::unique_ptr<platform::InstanceChannel> instanceChannel;
    /** The audio device's open while it runs (and after, until the end): it uses mainWindow's holder. */
    std::unique_ptr<AudioDeviceOpening> deviceOpening;
    /** Started by the first quit request. */
    EndOfProgramBound endBound;
    /** When shutdown() began, for the end's report. */
    EndOfProgramBound::Clock::time_point endBegan;
    int quitRetries = 0;
    int rewindWaits = 0;
};

/** The framework's application properties options of the program: "VELDRANIX.settings" in the folder VELDRANIX
    of the user's configuration folder, XML, saved 3 s after a change. */
juce::PropertiesFile::Options applicationPropertiesOptions();

/** True when the desktop has at least one display (an X server could be reached). */
bool desktopHasDisplay();

} // namespace veldranix
