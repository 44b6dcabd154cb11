#include "app/VeldranixStandaloneApp.h"

#include "app/AudioDeviceStart.h"
#include "app/AudioDoctorWindow.h"
#include "app/CommandLineParsing.h"
#include "app/ProgramAlerts.h"
#include "app/state/SettingsFile.h"
#include "app/StandalonePiboEditor.h"
#include "audio_doctor/workspace/AudioDoctorContent.h"
#include "audio_doctor/jobs/AudioDoctorJobRunner.h"
#include "audio_lab/AudioLabSession.h"
#include "metering/VELDRANIXAudioProcessor.h"
#include "platform/DisplayLoss.h"
#include "platform/QuitSignals.h"
#include "platform/SpecialFolders.h"
#include "platform/WindowEventQueue.h"
#include "platform/WorkerThread.h"
#include "style/FontFolder.h"

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace veldranix
{

juce::PropertiesFile::Options applicationPropertiesOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "VELDRANIX";
    options.filenameSuffix = ".settings";
    // The platform's place for a program's settings folder: the user's configuration folder.
    options.folderName = platform::SpecialFolders::applicationData().getChildFile ("VELDRANIX").getFullPathName();
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}

bool desktopHasDisplay() { return ! juce::Desktop::getInstance().getDisplays().displays.isEmpty(); }

VeldranixStandaloneApp::VeldranixStandaloneApp()
{
    // Before the first text of a window or a job's figure is drawn.
    useProgramFontFolder();
    appProperties.setStorageParameters (applicationPropertiesOptions());
    showProjectAlert = [] (const juce::String& message) { showWarning ("Audio Doctor Project", message); };
}

VeldranixStandaloneApp::~VeldranixStandaloneApp()
{
    instanceChannel.reset();
    deviceOpening.reset(); // (ended in shutdown: it uses the window's holder)
    mainWindow.reset();
    lookAndFeel.reset();
}

const juce::String VeldranixStandaloneApp::getApplicationVersion() { return "1.0.2"; }

bool VeldranixStandaloneApp::moreThanOneInstanceAllowed()
{
    // One window per user is decided through this user's instance socket (initialiseApp and
    // initialise). The framework's own lock is one file in /var/tmp for every user of the machine:
    // it would end another user's start, or a start while any other copy runs, without a word.
    return true;
}

bool VeldranixStandaloneApp::initialiseApp()
{
    if (! isJobCommandLine (getCommandLineParameterArray()))
    {
        const auto project = findProjectPathOnCommandLine (getCommandLineParameters(), getCommandLineParameterArray());
        if (project != juce::File()
            && platform::InstanceChannel::sendPath (platform::InstanceChannel::defaultSocketFile(),
                                                    project.getFullPathName()))
        {
            std::cout << "VELDRANIX is already running: it opens " << project.getFullPathName() << std::endl;
            setApplicationReturnValue (0);
            return false;
        }
    }

    // (JUCEApplication's own step adds only the macOS menu bar.)
    return juce::JUCEApplicationBase::initialiseApp();
}

bool VeldranixStandaloneApp::runJobFromCommandLine (const juce::String& commandLine, bool quitWhenDone)
{
    const auto jobFile = findJobFileOnCommandLine (getCommandLineParameterArray(), commandLine);
    if (! jobFile.has_value())
        return false;

    juce::String responseText;
    bool ok = false;
    {
        audio_doctor::AudioDoctorJobRunner runner;
        ok = runner.run (*jobFile, responseText);
        if (runner.diagnostic().isNotEmpty())
            std::cerr << "VELDRANIX: " << runner.diagnostic() << std::endl;
    }

    std::cout << responseText.toStdString() << "\n" << std::flush;

    if (quitWhenDone)
    {
        setApplicationReturnValue (ok ? 0 : 1);
        quit();
    }

    return true;
}

void VeldranixStandaloneApp::initialise (const juce::String& commandLine)
{
    if (runJobFromCommandLine (commandLine, true))
        return;

    // First of all once the framework's display connection is open (it opens here): a display lost from then on
    // takes the usual way out too, instead of the X library's silent exit, at any step of the start.
    quitWhenTheDisplayIsLost();

    if (! desktopHasDisplay())
    {
        // A display there at first and lost while the desktop was being read is told as a loss.
        if (platform::DisplayLoss::checkForHangUp())
            return;

        // Nothing to show the window on: say so and end, rather than wait without a window.
        std::cout << "VELDRANIX: no display is available (no X server could be reached; DISPLAY is \""
                  << juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}) << "\"). The desktop window needs a "
                  << "graphical session. Without one, run an Audio Doctor job: VELDRANIX --audio-doctor-job <job.json>"
                  << std::endl;
        setApplicationReturnValue (1);
        quit();
        return;
    }

    if (platform::InstanceChannel::isRunning (platform::InstanceChannel::defaultSocketFile()))
    {
        // This user's window is already open (a project path would have been handed to it above); a project
        // named but not there is told here, where the start was asked for.
        const auto missing = findMissingProjectPathOnCommandLine (commandLine, getCommandLineParameterArray());
        std::cout << "VELDRANIX is already running: its window stays open."
                  << (missing != juce::File() ? " " + missingProjectMessage (missing) : juce::String()) << std::endl;
        setApplicationReturnValue (missing != juce::File() ? 1 : 0);
        quit();
        return;
    }

    // A display lost during the start is found at the next of its steps, which then ends the start: the quit the
    // loss posted follows at once, instead of after the rest of the start (the X library finds a loss only at the
    // connection's next use, and the window's pictures take a good part of a second to prepare).
    const auto displayLost = [] { return platform::DisplayLoss::checkForHangUp(); };
    if (displayLost())
        return;

    lookAndFeel = std::make_unique<VeldranixLookAndFeel>();
    juce::LookAndFeel::setDefaultLookAndFeel (lookAndFeel.get());

    // The processor builds the program's editor.
    StandalonePiboEditor::installAsProcessorEditor();

    // The framework's properties file parses its file as soon as it is made: an unsafe one is set aside first.
    SettingsFile::setAsideIfUnsafe (applicationPropertiesOptions().getDefaultFile());

    // The holder opens no device while it is made: the audio device opens once, after the window's first frame
    // (a device can take seconds to open), so that a device that fails to open is told with its error in the
    // menu and on the settings page (never in an alert at start-up).
    auto holder = AudioDeviceStart::makeHolder (appProperties.getUserSettings());
    // The holder would feed the processor silence instead of the live input.
    holder->getMuteInputValue().setValue (false);

    // (The processor's editor is given the holder's device manager once the device has opened.)

    // (The window looks for a loss itself once its editor is made, before it shows; the quit then stores the state of
    // the holder it was given.)
    mainWindow.reset();
    mainWindow = std::make_unique<DesktopPetWindow> (std::move (holder));
    if (displayLost())
        return;
    mainWindow->callAfterFirstPaint ([this] { openAudioDevice(); });

    // A settings file set aside (at this start or later) is told once, in the window.
    SettingsFile::setNoticeHandler ([] (const juce::String& notice) { showWarning ("Settings", notice); });

    // Events that a call of the message thread read off the display connection are handled, not left waiting.
    juce::String watchError;
    if (! platform::WindowEventQueue::start (watchError))
        std::cerr << "VELDRANIX: " << watchError << std::endl;

    listenForLaterStarts();
    quitOnSignals();
    openProjectFromCommandLine (commandLine);
}

void VeldranixStandaloneApp::openAudioDevice()
{
    // (A display lost by now ends the program without a device opened: an open can take a second.)
    if (mainWindow == nullptr || mainWindow->getPluginHolder() == nullptr || platform::DisplayLoss::checkForHangUp())
        return;

    // The open runs on a worker and the window answers meanwhile: until it has ended the device manager is the
    // worker's, and the editor, which reaches the manager through the processor only, is given it only then.
    if (auto* editor = dynamic_cast<StandalonePiboEditor*> (mainWindow->getEditor()))
        editor->setAudioDeviceOpening (true);
    deviceOpening = std::make_unique<AudioDeviceOpening> (*mainWindow->getPluginHolder(),
                                                          [this] (const AudioInputStatus::OpenFailure& deviceFailure)
                                                          {
        auto* holder = mainWindow != nullptr ? mainWindow->getPluginHolder() : nullptr;
        if (holder == nullptr)
            return;
        if (auto* processor = dynamic_cast<VELDRANIXAudioProcessor*> (holder->processor.get()))
            processor->deviceManager = &holder->deviceManager;
        if (auto* editor = dynamic_cast<StandalonePiboEditor*> (mainWindow->getEditor()))
        {
            editor->setAudioDeviceFailure (deviceFailure);
            editor->setAudioDeviceOpening (false);
        }
    });
}

void VeldranixStandaloneApp::quitOnSignals()
{
    // A logout's SIGTERM, Ctrl+C and the SIGHUP of a closed terminal take the same way out as the menu's Quit.
    // The end's bound starts when the signal arrived, however long the message thread took to come to it.
    juce::String error;
    if (! platform::QuitSignals::install (
            [] (const platform::QuitSignals::Request& request)
            {
        if (auto* app = dynamic_cast<VeldranixStandaloneApp*> (juce::JUCEApplicationBase::getInstance()))
        {
            app->endBound.asked (request.arrivedAt, request.signalNumber == SIGINT   ? "SIGINT"
                                                    : request.signalNumber == SIGHUP ? "SIGHUP"
                                                                                     : "SIGTERM");
            app->systemRequestedQuit();
        }
            },
            error))
        std::cerr << "VELDRANIX: " << error << std::endl;
}

void VeldranixStandaloneApp::quitWhenTheDisplayIsLost()
{
    // The end's bound starts when the loss was found.
    platform::DisplayLoss::install (
        [] (std::chrono::steady_clock::time_point foundAt)
        {
        std::cerr << "VELDRANIX: the connection to the display was lost: quitting." << std::endl;
        if (auto* app = dynamic_cast<VeldranixStandaloneApp*> (juce::JUCEApplicationBase::getInstance()))
        {
            app->endBound.asked (foundAt, "the display's loss");
            app->systemRequestedQuit();
        }
        },
        []
        {
        // Lost while a display connection opened (the framework's at the start, a window's later), inside the X
        // library's exit: what the quit would store is stored here, and the process ends.
        std::cerr << "VELDRANIX: the connection to the display was lost: quitting." << std::endl;
        if (auto* app = dynamic_cast<VeldranixStandaloneApp*> (juce::JUCEApplicationBase::getInstance()))
            app->storeAtAnAbruptEnd();
        std::cout.flush();
        std::cerr.flush();
        std::fflush (nullptr);
        std::_Exit (0);
    });
}

void VeldranixStandaloneApp::storeProcessorState()
{
    if (mainWindow != nullptr)
        if (auto* holder = mainWindow->getPluginHolder())
            if (holder->settings != nullptr && holder->processor != nullptr)
            {
                juce::MemoryBlock state;
                holder->processor->getStateInformation (state);
                holder->settings->setValue ("filterState", state.toBase64Encoding());
            }
}

void VeldranixStandaloneApp::storeAtAnAbruptEnd()
{
    // Before the window is made there is nothing of this session's to store: the earlier session's settings stay.
    if (mainWindow == nullptr)
        return;
    storeProcessorState();
    if (auto* holder = mainWindow->getPluginHolder())
    {
        if (auto* processor = dynamic_cast<VELDRANIXAudioProcessor*> (holder->processor.get()))
            processor->recorder.stopRecording();
        // (A device still opening on its worker is left: the set-up stored is the one the user saved.)
        if (deviceOpening == nullptr || ! deviceOpening->isOpening())
            holder->saveAudioDeviceState();
    }
    appProperties.saveIfNeeded();
}

void VeldranixStandaloneApp::listenForLaterStarts()
{
    instanceChannel = std::make_unique<platform::InstanceChannel> (platform::InstanceChannel::defaultSocketFile(),
                                                                   [] (const juce::String& path)
                                                                   {
        // On the channel's thread: the project opens on the message thread, if the program still runs then.
        juce::MessageManager::callAsync (
            [path]
            {
            if (auto* app = dynamic_cast<VeldranixStandaloneApp*> (juce::JUCEApplicationBase::getInstance()))
            {
                const juce::File project (path);
                if (isProjectPath (project))
                    app->openAudioDoctorProject (project);
            }
        });
    });

    juce::String error;
    if (! instanceChannel->listen (error))
    {
        std::cerr << "VELDRANIX: later starts cannot hand projects to this one: " << error << std::endl;
        instanceChannel.reset();
    }
}

void VeldranixStandaloneApp::openProjectFromCommandLine (const juce::String& commandLine)
{
    const auto project = findProjectPathOnCommandLine (commandLine, getCommandLineParameterArray());
    if (project != juce::File())
        openAudioDoctorProject (project);
    else if (const auto missing = findMissingProjectPathOnCommandLine (commandLine, getCommandLineParameterArray());
             missing != juce::File() && showProjectAlert != nullptr)
        showProjectAlert (missingProjectMessage (missing));
}

void VeldranixStandaloneApp::openAudioDoctorProject (const juce::File& project)
{
    if (mainWindow == nullptr)
        return;

    mainWindow->toFront (true);

    auto* editor = dynamic_cast<StandalonePiboEditor*> (mainWindow->getEditor());
    if (editor == nullptr)
        return;

    editor->openAudioDoctorWindow();

    juce::String message;
    if (auto* window = editor->getAudioDoctorWindow())
    {
        window->setVisible (true);
        window->toFront (true);
        if (auto* content = dynamic_cast<audio_doctor::AudioDoctorContent*> (window->getContentComponent()))
        {
            // The audio is decoded on the workspace's worker while the windows keep answering; a
            // failure is shown when it is known (a cancel by the user is not a failure).
            const auto opening = content->openProjectInBackground (project,
                                                                   [this] (bool opened, const juce::String& error)
                                                                   {
                if (! opened && error.isNotEmpty() && showProjectAlert != nullptr)
                    showProjectAlert (error);
            });
            if (opening)
                return;
            message = content->getStatusText();
        }
        else
        {
            message = "Audio Doctor content is not available.";
        }
    }
    else
    {
        message = "Audio Doctor window could not be opened.";
    }

    showProjectAlert (message);
}

void VeldranixStandaloneApp::systemRequestedQuit()
{
    // The end's bound starts at the first request (a signal's and a lost display's note their own moment first).
    endBound.asked (EndOfProgramBound::Clock::now());

    storeProcessorState();

    const auto hadModal = juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0;
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();

    // Dismissed dialogs go away on the next messages; the quit follows them, but a dialog that will not go never
    // holds the program up for more than a second.
    if (hadModal && ++quitRetries <= 10)
    {
        juce::Timer::callAfterDelay (100,
                                     []
                                     {
            if (auto* app = juce::JUCEApplicationBase::getInstance())
                app->systemRequestedQuit();
        });
        return;
    }
    quitRetries = 0;

    // A rewind file being written is finished first, as it always was (the messages go on meanwhile): it is what
    // the user asked to keep. One that takes longer than ten seconds is left to the end's bound. (A quit put off for
    // a file starts its bound when it is asked again.)
    if (mainWindow != nullptr)
        if (auto* holder = mainWindow->getPluginHolder())
            if (auto* processor = dynamic_cast<VELDRANIXAudioProcessor*> (holder->processor.get()))
                if (putOffQuitForRewind (processor->rewindHistory, rewindWaits,
                                         []
                                         {
                    if (auto* app = juce::JUCEApplicationBase::getInstance())
                        app->systemRequestedQuit();
                    }))
                {
                    endBound.putOff();
                    return;
                }
    rewindWaits = 0;

    // A project save or an export that is writing is finished first: quitting now would throw it away.
    if (mainWindow != nullptr)
        if (auto* editor = dynamic_cast<StandalonePiboEditor*> (mainWindow->getEditor()))
            if (editor->finishWritingBeforeQuit (
                    []
                    {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
                }))
            {
                endBound.putOff();
                return;
            }

    quit();
}

bool VeldranixStandaloneApp::putOffQuitForRewind (const AudioHistoryBuffer& rewind, int& waits,
                                                  std::function<void()> retry)
{
    if (! rewind.isExporting() || ++waits > rewindWaitMs / rewindWaitStepMs)
    {
        waits = 0;
        return false;
    }
    juce::Timer::callAfterDelay (rewindWaitStepMs, std::move (retry));
    return true;
}

namespace
{
    std::int64_t msLeftUntil (std::chrono::steady_clock::time_point end)
    {
        return std::chrono::duration_cast<std::chrono::milliseconds> (end - std::chrono::steady_clock::now()).count();
    }
} // namespace

void VeldranixStandaloneApp::shutdown()
{
    // One bound for everything the end waits for, counted from the quit request (EndOfProgramBound): the way to
    // here, the windows' own short waits as they go (a render's, a rewind file's), the audio device's close, and
    // then every worker let go on the way, which all count in one place (a render stuck in a plug-in, a cancelled
    // Audio Lab job, a rewind file still being written, the mascot's analysis of a file still being opened): each
    // was asked to stop, owns what it uses and posts nothing more.
    endBegan = EndOfProgramBound::Clock::now();
    const auto endBy = endBound.waitsEndBy (endBegan);

    SettingsFile::setNoticeHandler (nullptr);
    platform::QuitSignals::uninstall();
    platform::WindowEventQueue::stop();
    instanceChannel.reset();

    // An audio device still opening (a quit or a lost display in the first seconds) is waited for within the bound:
    // the holder goes only after it. One still opening past the bound is left to the process's end, with the
    // settings stored (the device's set-up in them is still the one the user saved). They are stored before each
    // wait that may run out the bound, so that the time they take to reach the disk (a busy disk: a few hundred
    // ms) is the wait's, not added after the bound.
    if (deviceOpening != nullptr && deviceOpening->isOpening())
    {
        appProperties.saveIfNeeded();
        if (! deviceOpening->finish ((int) std::max<std::int64_t> (0, msLeftUntil (endBy))))
            endNowWithWorkStillRunning();
    }
    deviceOpening.reset();

    // The window and its editor go first; the audio device closes within the bound on a worker (a device can take
    // seconds to close: the system's audio thread may sit in a wait of its own for the device). Before that, what
    // the holder would store at its end is stored and a recording is finished, so that a device still closing at
    // the bound leaves nothing unstored and no file cut: the process then ends with the holder (and the device)
    // left to it.
    std::unique_ptr<juce::StandalonePluginHolder> holder;
    if (mainWindow != nullptr)
        holder = mainWindow->releasePluginHolder();
    mainWindow.reset();
    if (holder != nullptr)
    {
        if (auto* processor = dynamic_cast<VELDRANIXAudioProcessor*> (holder->processor.get()))
            processor->recorder.stopRecording();
        holder->saveAudioDeviceState();
        appProperties.saveIfNeeded();
        if (! AudioDeviceStart::closeWithin (holder->deviceManager,
                                             (int) std::max<std::int64_t> (0, msLeftUntil (endBy))))
            endNowWithWorkStillRunning();
        holder.reset();
    }
    appProperties.saveIfNeeded();

    if (! platform::WorkerThread::waitForLetGoThreads ((int) std::max<std::int64_t> (0, msLeftUntil (endBy))))
        endNowWithWorkStillRunning();

    // (Only when the window made it: the desktop is not touched by a job.)
    if (lookAndFeel != nullptr)
    {
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        lookAndFeel.reset();
    }
}

void VeldranixStandaloneApp::endNowWithWorkStillRunning()
{
    // Work let go is still running past the bound (a plug-in stuck in its processing): the framework's shutdown
    // after this would close the plug-in modules under it and the process's statics would go with it still inside.
    // Everything the program keeps is stored by now (the settings above; every file is written whole or not at
    // all), so the process ends here, with the quit's exit code, and nothing is torn down under that work. It says
    // so: an end that waited out its bound is told apart from one that found nothing to wait for.
    std::cerr << "VELDRANIX: work still running at the end's bound of " << endOfProgramMs / 1000.0
              << " s is left to the process's end (the bound counted " << endBound.describe (endBegan) << ")."
              << std::endl;
    std::cout.flush();
    std::cerr.flush();
    std::fflush (nullptr);
    std::_Exit (getApplicationReturnValue());
}

void VeldranixStandaloneApp::anotherInstanceStarted (const juce::String& commandLine)
{
    if (! runJobFromCommandLine (commandLine, false))
        openProjectFromCommandLine (commandLine);
}

} // namespace veldranix

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication() { return new veldranix::VeldranixStandaloneApp(); }
