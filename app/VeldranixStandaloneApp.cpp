#include "app/VeldranixStandaloneApp.h"

#include "app/CommandLineParsing.h"
#include "app/StandalonePiboEditor.h"
#include "audio_doctor/jobs/AudioDoctorJobRunner.h"

#include <iostream>

namespace veldranix
{

const juce::String VeldranixStandaloneApp::getApplicationVersion()
{
    return "1.0.2";
}

bool VeldranixStandaloneApp::moreThanOneInstanceAllowed()
{
    return isJobCommandLine (getCommandLineParameterArray());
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

    // The processor builds the program's editor from now on.
    StandalonePiboEditor::installAsProcessorEditor();

    // The desktop window is not part of this build yet: say so rather than wait without one.
    std::cout << "VELDRANIX: the desktop window is not available in this build yet. Run an Audio Doctor job with "
                 "--audio-doctor-job <job.json>."
              << std::endl;
    setApplicationReturnValue (1);
    quit();
}

void VeldranixStandaloneApp::anotherInstanceStarted (const juce::String& commandLine)
{
    runJobFromCommandLine (commandLine, false);
}

} // namespace veldranix

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new veldranix::VeldranixStandaloneApp();
}
