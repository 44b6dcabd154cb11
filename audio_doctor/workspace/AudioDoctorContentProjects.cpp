// Audio Doctor projects in the workspace: Reset, opening a project from a path, and the save.

#include "audio_doctor/export/OutputFolder.h"
#include "audio_doctor/export/ProjectPaths.h"
#include "audio_doctor/export/ProjectReader.h"
#include "audio_doctor/export/ProjectSaveLeftovers.h"
#include "audio_doctor/export/ProjectWriter.h"
#include "audio_doctor/workspace/AudioDoctorContent.h"
#include "audio_doctor/workspace/state/WorkspaceProject.h"

namespace veldranix::audio_doctor
{

void AudioDoctorContent::syncSelectorsFromState()
{
    const auto select = [] (juce::ComboBox& box, int id)
    {
        if (box.getSelectedId() != id)
            box.setSelectedId (id, juce::dontSendNotification);
    };

    select (viewBox, state.viewId);
    select (themeBox, state.themeId);
    select (bandBox, state.bandId);
    for (size_t i = 0; i < 3; ++i)
        select (stemBoxes[i], state.stemIds[i]);
    select (bounceBox, state.bounceId);
    select (figureBox, state.figureId);
    select (angleBox, (int) state.terrainCamera + 1);
    projectionButton.setToggleState (state.terrainProjectionEnabled, juce::dontSendNotification);
    flipTimeButton.setToggleState (state.terrainTimeReversed, juce::dontSendNotification);
}

void AudioDoctorContent::reset()
{
    if (refuseWhileExporting())
        return;

    // Dialogs and editor windows close before the sources and plug-ins they show go.
    pluginChooser.reset();
    loadConfirmWindow.reset();
    generateWindow.reset();
    busRoutingWindow.reset();
    closePluginEditorWindows();
    editWindow.reset(); // it edits a copy of a source that goes now
    state.reset();
    viewZoom.reset();
    syncSelectorsFromState();
    updatePluginsLabel();
    statusLabel.setText ("Reset. Load Dry audio, generate a signal, or choose Plugin A/B/C.",
                         juce::dontSendNotification);
    updateButtonStates();
    refreshControls();
    repaint();
}

bool AudioDoctorContent::openProjectInBackground (const juce::File& path,
                                                  std::function<void (bool, const juce::String&)> onDone)
{
    if (task.isRunning())
    {
        setStatusText (task.getDescription() + " is still running: wait for it or cancel it before opening a project.");
        return false;
    }

    // The worker reads the manifest and decodes every saved source into a project it owns; the
    // workspace is reset and restored from it on the message thread, and only when all of it was read.
    const auto description = "Opening Audio Doctor project " + path.getFileName();
    const juce::Component::SafePointer<AudioDoctorContent> safeThis (this);
    const bool started = task.start (description,
                                     [path, safeThis, onDone] (TaskProgress& progress) -> WorkspaceTask::Finish
                                     {
        auto project = std::make_shared<AudioDoctorProject>();
        juce::String error;
        // Reading is most of the work; the WETs' render references and comparisons follow, here too.
        const bool read = readAudioDoctorProject (path, *project, error, ProgressSpan (&progress, 0.0f, 0.8f))
                          && prepareOpenedProject (*project, ProgressSpan (&progress, 0.8f, 1.0f));
        const bool cancelled = progress.isCancelled();
        return [safeThis, project, read, cancelled, error, onDone]
        {
            if (safeThis == nullptr)
                return;

            const auto opened = read && ! cancelled;
            auto reason = error;
            if (cancelled)
                reason = "Opening the project was cancelled. The workspace is unchanged.";
            else if (opened && safeThis->exporting)
                reason = safeThis->stillWritingText();

            if (opened && reason.isEmpty())
                safeThis->applyOpenedProject (*project);
            else
                safeThis->setStatusText (reason);

            if (onDone != nullptr)
                onDone (opened && reason.isEmpty(), cancelled ? juce::String() : reason);
            };
    });

    if (started)
        setStatusText (description + " ...");
    return started;
}

void AudioDoctorContent::applyOpenedProject (AudioDoctorProject& project)
{
    reset();

    juce::StringArray warnings;
    restoreProjectIntoState (state, project, warnings);
    lastImportFolder = project.folder.getChildFile (projectAudioFolderName);

    syncSelectorsFromState();
    applyTheme();
    updatePluginsLabel();
    updateButtonStates();
    refreshControls();
    resized();
    repaint();

    auto status = "Opened Audio Doctor project: " + project.folder.getFileName();
    if (! warnings.isEmpty())
        status << " | " << warnings.joinIntoString (" ; ");
    statusLabel.setText (status, juce::dontSendNotification);
}

void AudioDoctorContent::reportProjectSave (const juce::File& chosen, bool saved, const juce::String& error)
{
    if (! saved)
    {
        statusLabel.setText (error, juce::dontSendNotification);
        return;
    }

    const auto folder = withProjectExtension (chosen);
    statusLabel.setText ("Saved Audio Doctor project: " + folder.getFileName() + " in "
                             + folder.getParentDirectory().getFullPathName(),
                         juce::dontSendNotification);
    if (revealFile != nullptr)
        revealFile (folder);
}

bool AudioDoctorContent::saveProjectInBackground (const juce::File& chosen,
                                                  std::function<void (bool, const juce::String&)> onDone)
{
    if (task.isRunning())
    {
        setStatusText (task.getDescription()
                       + " is still running: wait for it or cancel it before saving the project.");
        return false;
    }

    // The plug-in states are captured here, on the message thread; the worker writes and hashes the
    // sources' audio where they are, while the workspace holds still, and touches no plug-in.
    auto input = std::make_shared<ProjectSaveInput> (projectSaveInputFor (state));
    takeProjectPluginObjects (*input);

    const auto folder = withProjectExtension (chosen);
    const bool replacing = folder.isDirectory();
    const auto description =
        "Saving Audio Doctor project " + folder.getFileName() + " in " + folder.getParentDirectory().getFullPathName();
    const juce::Component::SafePointer<AudioDoctorContent> safeThis (this);
    exporting = savingProject = true;
    writingName = folder.getFileName();
    // The sources it writes are the workspace's: the worker shares the workspace, which stays until the save has
    // ended when it goes before.
    const bool started = task.start (description,
                                     [input, workspace = sharedState, chosen, folder, replacing, safeThis,
                                      onDone] (TaskProgress& progress) -> WorkspaceTask::Finish
                                     {
        juce::String error;
        const bool saved = writeAudioDoctorProject (chosen, *input, error, ProgressSpan (&progress));
        const bool cancelled = ! saved && progress.isCancelled();
        return [safeThis, chosen, folder, replacing, saved, cancelled, error, onDone]
        {
            if (safeThis == nullptr)
                return;

            safeThis->exporting = safeThis->savingProject = false;
            safeThis->lastWriteComplete = saved;
            safeThis->renderer.releaseHeldCompletions();
            if (cancelled)
                safeThis->setStatusText (
                    "Saving the project was cancelled. "
                    + (replacing ? folder.getFileName() + " is unchanged." : juce::String ("Nothing was written.")));
            else
                safeThis->reportProjectSave (chosen, saved, error);

            if (onDone != nullptr)
                onDone (saved, cancelled ? juce::String() : error);
            };
    });

    if (! started)
    {
        exporting = savingProject = false;
        return false;
    }

    setStatusText (description + " ...");
    workStateChanged();
    return true;
}

juce::File AudioDoctorContent::projectSaveFolder() const
{
    // Made inside the base folder only while that exists: a chosen folder that is gone is never made again.
    const auto base = getBaseFolder();
    juce::File projects;
    juce::String why;
    return makeFolderInside (base, "AudioDoctor_Projects", projects, why) ? projects : base;
}

void AudioDoctorContent::chooseProjectSaveFile()
{
    if (! state.anySourceLoaded())
    {
        statusLabel.setText ("Nothing to save yet.", juce::dontSendNotification);
        return;
    }

    const auto projects = projectSaveFolder();
    const auto name = state.getExportBaseName (juce::Time::getCurrentTime().formatted ("%Y%m%d_%H%M%S"));
    const auto initial = withProjectExtension (projects.getChildFile (name));

    ProgramFileChooser::Request request;
    request.title = "Save Audio Doctor Project";
    request.startAt = initial;
    request.wildcards = "*.clz";
    request.save = true;
    request.files = false;
    request.folders = true; // a project is a folder
    request.itemWord = "project";
    request.owner = this;
    request.writtenPath = [] (const juce::File& chosen) { return withProjectExtension (chosen); };
    // What a save refuses is said at once, not after a question about replacing it.
    request.refusesToReplace = [] (const juce::File& written) { return projectTargetRefusal (written).isNotEmpty(); };
    projectSaveChooser = ProgramFileChooser::launch (
        request,
        [safe = juce::Component::SafePointer<AudioDoctorContent> (this)] (const juce::File& chosen)
        {
        if (safe != nullptr && chosen != juce::File())
            safe->saveProjectInBackground (chosen);
        });
}

void AudioDoctorContent::chooseProjectOpenFile()
{
    const auto base = getBaseFolder();
    const auto projects = base.getChildFile ("AudioDoctor_Projects");
    ProgramFileChooser::Request request;
    request.title = "Open Audio Doctor Project";
    request.startAt = projects.isDirectory() ? projects : base;
    request.wildcards = "*.clz;*.veldranixdoctor;project.json";
    request.folders = true;
    request.itemWord = "project";
    request.owner = this;
    request.opensMissing = [] (const juce::File& chosen)
    { return isProjectPath (chosen) && canPutBackProject (chosen); };
    projectOpenChooser = ProgramFileChooser::launch (
        request,
        [safe = juce::Component::SafePointer<AudioDoctorContent> (this)] (const juce::File& chosen)
        {
        // A failure's reason goes to the status line.
        if (safe != nullptr && chosen != juce::File())
            safe->openProjectInBackground (chosen);
        });
}

} // namespace veldranix::audio_doctor
