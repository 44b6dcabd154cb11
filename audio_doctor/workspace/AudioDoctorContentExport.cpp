// The Export button of the Audio Doctor workspace: its menu and the export bundle.

#include "audio_doctor/workspace/AudioDoctorContent.h"
#include "audio_doctor/workspace/AnalysisCharts.h"
#include "audio_doctor/workspace/state/WorkspaceExport.h"

namespace veldranix::audio_doctor
{

juce::PopupMenu AudioDoctorContent::buildExportMenu()
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&popupLookAndFeel);
    // The items that apply: a fresh workspace can only open a project.
    const auto rules = state.computeButtonStates();
    menu.addItem (1, "Export figure + data", rules.exportBundle);
    menu.addSeparator();
    menu.addItem (2, "Save Audio Doctor project...", rules.exportMenu && state.anySourceLoaded());
    menu.addItem (3, "Open Audio Doctor project...", rules.exportMenu);
    return menu;
}

void AudioDoctorContent::handleExportMenuResult (int result)
{
    switch (result)
    {
        case 1:
            exportFigureAndData();
            break;
        case 2:
            chooseProjectSaveFile();
            break;
        case 3:
            chooseProjectOpenFile();
            break;
        default:
            break;
    }
}

void AudioDoctorContent::showExportMenu()
{
    showMenuUnder (buildExportMenu(), exportButton, &AudioDoctorContent::handleExportMenuResult);
}

void AudioDoctorContent::exportFigureAndData (std::function<void()> onDone)
{
    if (task.isRunning())
    {
        setStatusText (task.getDescription() + " is still running: wait for it or cancel it before exporting.");
        return;
    }

    // Checks, names, the figure snapshot and the plug-in states are taken here; the figures, data
    // files and manifest are written on the worker while the workspace holds still.
    auto plan = std::make_shared<WorkspaceExportPlan> (
        prepareExport (state, getBaseFolder(), getWidth(), juce::Time::getCurrentTime()));
    if (! plan->ready)
    {
        statusLabel.setText (plan->status, juce::dontSendNotification);
        if (onDone != nullptr)
            onDone();
        return;
    }

    stopPlayback();
    // The figures span the whole range whatever the zoom on screen: a zoomed view is told so with the result.
    const auto rangeNote = AnalysisCharts (AnalysisChartInputs::fromState (state, viewZoom))
                               .exportRangeNote (state.getView(), state.drawsFigureInAnalysisArea());
    const auto folder = plan->exportFolder.getFullPathName();
    const auto description =
        "Exporting " + plan->baseName + " (dark and light PNG, CSV data, JSON manifest) to " + folder;
    const juce::Component::SafePointer<AudioDoctorContent> safeThis (this);
    // The worker shares the workspace it reads: a workspace that goes before the export has ended stays until then.
    std::shared_ptr<const AudioDoctorWorkspaceState> workspace = sharedState;
    exporting = true;
    writingName = plan->baseName;
    const bool started = task.start (
        description,
        [plan, workspace, safeThis, folder, rangeNote, onDone] (TaskProgress& progress) -> WorkspaceTask::Finish
        {
        const auto result = writeExport (*workspace, *plan, ProgressSpan (&progress));
        return [safeThis, result, folder, rangeNote, onDone]
        {
            if (safeThis == nullptr)
                return;

            safeThis->exporting = false;
            safeThis->lastWriteComplete = result.complete;
            const bool wrote = result.complete || result.status.startsWith ("Export incomplete");
            const auto note = rangeNote.isNotEmpty() ? ". " + rangeNote : juce::String();
            safeThis->statusLabel.setText (wrote ? result.status + " in " + folder + note : result.status,
                                           juce::dontSendNotification);
            if (result.complete && safeThis->revealFile != nullptr)
                safeThis->revealFile (result.darkFigure);
            safeThis->renderer.releaseHeldCompletions();
            if (onDone != nullptr)
                onDone();
            };
        });

    if (! started)
    {
        exporting = false;
        if (onDone != nullptr)
            onDone();
        return;
    }

    statusLabel.setText (description + " ...", juce::dontSendNotification);
    workStateChanged();
}

} // namespace veldranix::audio_doctor
