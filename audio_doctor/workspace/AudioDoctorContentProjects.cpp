// Audio Doctor projects in the workspace: Reset, opening a project from a path, and the save.

#include "audio_doctor/export/ProjectPaths.h"
#include "audio_doctor/export/ProjectReader.h"
#include "audio_doctor/export/ProjectWriter.h"
#include "audio_doctor/workspace/AudioDoctorContent.h"
#include "audio_doctor/workspace/WorkspaceProject.h"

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
    // Dialogs and editor windows close before the sources and plug-ins they show go.
    pluginChooser.reset();
    loadConfirmWindow.reset();
    generateWindow.reset();
    busRoutingWindow.reset();
    closePluginEditorWindows();
    editWindow.reset();   // it edits a copy of a source that goes now
    state.reset();
    viewZoom.reset();
    syncSelectorsFromState();
    updatePluginsLabel();
    statusLabel.setText ("Reset. Load Dry audio, generate a signal, or choose Plugin A/B/C.", juce::dontSendNotification);
    updateButtonStates();
    refreshControls();
    repaint();
}

bool AudioDoctorContent::openProject (const juce::File& path, juce::String& error)
{
    // Everything is read and decoded first: a project that cannot open leaves the work as it is.
    AudioDoctorProject project;
    if (! readAudioDoctorProject (path, project, error))
        return false;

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

    error = {};
    return true;
}

bool AudioDoctorContent::writeProject (const juce::File& chosen, juce::String& error)
{
    return writeAudioDoctorProject (chosen, projectSaveInputFor (state), error);
}

void AudioDoctorContent::saveProjectTo (const juce::File& chosen)
{
    juce::String error;
    if (! writeProject (chosen, error))
    {
        statusLabel.setText (error, juce::dontSendNotification);
        return;
    }

    const auto folder = withProjectExtension (chosen);
    statusLabel.setText ("Saved Audio Doctor project: " + folder.getFileName(), juce::dontSendNotification);
    if (revealFile != nullptr)
        revealFile (folder);
}

void AudioDoctorContent::chooseProjectSaveFile()
{
    if (! state.anySourceLoaded())
    {
        statusLabel.setText ("Nothing to save yet.", juce::dontSendNotification);
        return;
    }

    const auto projects = baseFolder.getChildFile ("AudioDoctor_Projects");
    if (! projects.exists())
        projects.createDirectory();

    const auto name = state.getExportBaseName (juce::Time::getCurrentTime().formatted ("%Y%m%d_%H%M%S"));
    const auto initial = withProjectExtension (projects.getChildFile (name));

    projectSaveChooser = std::make_unique<juce::FileChooser> ("Save Audio Doctor Project", initial, "*.clz", true);
    const auto flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectDirectories
                     | juce::FileBrowserComponent::warnAboutOverwriting;
    projectSaveChooser->launchAsync (flags, [safe = juce::Component::SafePointer<AudioDoctorContent> (this)]
                                            (const juce::FileChooser& chooser)
    {
        const auto chosen = chooser.getResult();
        if (safe != nullptr && chosen != juce::File())
            safe->saveProjectTo (chosen);
    });
}

void AudioDoctorContent::chooseProjectOpenFile()
{
    const auto projects = baseFolder.getChildFile ("AudioDoctor_Projects");
    projectOpenChooser = std::make_unique<juce::FileChooser> ("Open Audio Doctor Project",
                                                              projects.isDirectory() ? projects : baseFolder,
                                                              "*.clz;*.veldranixdoctor;project.json", true);
    const auto flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                     | juce::FileBrowserComponent::canSelectDirectories;
    projectOpenChooser->launchAsync (flags, [safe = juce::Component::SafePointer<AudioDoctorContent> (this)]
                                            (const juce::FileChooser& chooser)
    {
        const auto chosen = chooser.getResult();
        if (safe == nullptr || chosen == juce::File())
            return;

        juce::String error;
        if (! safe->openProject (chosen, error))
            safe->statusLabel.setText (error, juce::dontSendNotification);
    });
}

} // namespace veldranix::audio_doctor
