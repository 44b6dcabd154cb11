// The DRY slots of the Audio Doctor workspace: the Load DRY and Edit menus, loading a file on the worker,
// the generate and edit windows.

#include "audio_doctor/engine/AudioFileIO.h"
#include "audio_doctor/workspace/AudioDoctorContent.h"
#include "audio_doctor/workspace/SourceSlotMenus.h"

namespace veldranix::audio_doctor
{

void AudioDoctorContent::sourcesChanged (const juce::String& status)
{
    setStatusText (status);
    updateButtonStates();
    refreshControls();
    repaint();
}

void AudioDoctorContent::showMenuUnder (juce::PopupMenu menu, juce::Component& target,
                                        void (AudioDoctorContent::*onChoice) (int))
{
    menu.setLookAndFeel (&popupLookAndFeel);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&target),
                        [safeThis = juce::Component::SafePointer<AudioDoctorContent> (this), onChoice] (int result)
                        {
        if (safeThis != nullptr)
            (safeThis.getComponent()->*onChoice) (result);
    });
}

void AudioDoctorContent::showLoadDryMenu()
{
    showMenuUnder (SourceSlotMenus::loadDryMenu(), loadDryButton, &AudioDoctorContent::handleLoadDryMenuChoice);
}

void AudioDoctorContent::handleLoadDryMenuChoice (int itemId)
{
    const auto slot = SourceSlotActions::drySlotOfMenuChoice (itemId, SourceSlotActions::loadDryMenuFirstId);
    if (slot >= 0)
        importIntoSlot ((SourceSlot) slot);
}

void AudioDoctorContent::importIntoSlot (SourceSlot slot)
{
    const auto target = SourceSlotActions::drySlotOrA (slot);
    auto onChosen =
        [safeThis = juce::Component::SafePointer<AudioDoctorContent> (this), target] (const juce::File& file)
    {
        if (safeThis != nullptr)
            safeThis->loadFileIntoSlot (file, target);
    };

    const auto title = SourceSlotActions::importDialogTitle (target);
    const auto wildcards = SourceSlotActions::importWildcards();
    if (importChooserLauncher != nullptr)
    {
        importChooserLauncher (title, lastImportFolder, wildcards, std::move (onChosen));
        return;
    }

    // The previous dialog goes with its pending callback: only the newest one answers.
    ProgramFileChooser::Request request;
    request.title = title;
    request.startAt = lastImportFolder;
    request.wildcards = wildcards;
    request.owner = this;
    importChooser = ProgramFileChooser::launch (request, std::move (onChosen));
}

bool AudioDoctorContent::loadFileIntoSlot (const juce::File& file, SourceSlot slot, std::function<void (bool)> onDone)
{
    if (file == juce::File())
        return false;

    lastImportFolder = file.getParentDirectory();
    const auto target = SourceSlotActions::drySlotOrA (slot);

    if (task.isRunning())
    {
        setStatusText (task.getDescription() + " is still running: wait for it or cancel it before loading "
                       + file.getFileName() + ".");
        return false;
    }

    // Reading, decoding and analysing run on the worker, which owns the file name and the new asset;
    // the slot changes only on the message thread, once the asset is complete.
    const auto description = "Loading " + file.getFileName() + " into " + SourceSlotActions::slotLabel (target);
    const juce::Component::SafePointer<AudioDoctorContent> safeThis (this);
    const bool started = task.start (description,
                                     [file, target, safeThis, onDone] (TaskProgress& progress) -> WorkspaceTask::Finish
                                     {
        auto asset = std::make_shared<Asset>();
        juce::String error;
        const bool loaded = loadAudioFileAsset (file, *asset, error, ProgressSpan (&progress));
        const bool cancelled = progress.isCancelled();
        return [safeThis, target, asset, loaded, cancelled, error, onDone]
        {
            if (safeThis != nullptr)
                safeThis->finishLoad (target, asset, loaded && ! cancelled, cancelled, error, onDone);
            };
    });

    if (started)
        setStatusText (description + " ...");
    return started;
}

void AudioDoctorContent::finishLoad (SourceSlot target, std::shared_ptr<Asset> asset, bool loaded, bool cancelled,
                                     const juce::String& error, const std::function<void (bool)>& onDone)
{
    if (! loaded)
    {
        setStatusText (cancelled ? "Loading cancelled. " + SourceSlotActions::slotLabel (target) + " is unchanged."
                                 : error);
    }
    else
    {
        figureDrawing.stopReading();
        const auto outcome = SourceSlotActions::placeLoadedAsset (state, std::move (*asset), target);
        closeEditWindowOf (target);
        sourcesChanged (outcome.status);
    }

    if (onDone != nullptr)
        onDone (loaded);
}

void AudioDoctorContent::openGenerateWindow()
{
    if (generateWindow != nullptr)
    {
        generateWindow->toFront (true);
        return;
    }

    const juce::Component::SafePointer<AudioDoctorContent> safeThis (this);
    auto dialog = std::make_unique<GenerateSignalComponent> (
        themePalette(),
        [safeThis] (SourceSlot slot, const GeneratedSignalSpec& spec)
        {
        if (safeThis != nullptr)
            safeThis->generateIntoSlot (slot, spec);
        },
        nullptr);
    auto* dialogPointer = dialog.get();
    generateWindow = std::make_unique<GenerateSignalWindow> (std::move (dialog));

    // Posted closes name the window they were made for: a late one finds its window gone (or
    // another window in its place) and leaves the newer one alone.
    const juce::Component::SafePointer<GenerateSignalWindow> safeWindow (generateWindow.get());
    const auto close = [safeThis, safeWindow]
    {
        if (safeThis != nullptr && safeWindow != nullptr && safeThis->generateWindow.get() == safeWindow.getComponent())
            safeThis->generateWindow.reset();
    };
    dialogPointer->onClose = close;
    generateWindow->onClose = close;
}

void AudioDoctorContent::generateIntoSlot (SourceSlot slot, const GeneratedSignalSpec& spec)
{
    if (refuseWhileExporting())
        return;
    closeEditWindowOf (SourceSlotActions::drySlotOrA (slot));
    sourcesChanged (SourceSlotActions::generateIntoSlot (state, slot, spec).status);
}

void AudioDoctorContent::showEditMenu()
{
    showMenuUnder (SourceSlotMenus::editMenu (state), editButton, &AudioDoctorContent::handleEditMenuChoice);
}

void AudioDoctorContent::handleEditMenuChoice (int itemId)
{
    const auto slot = SourceSlotActions::drySlotOfMenuChoice (itemId, SourceSlotActions::editMenuFirstId);
    if (slot >= 0)
        openEditWindow ((SourceSlot) slot);
}

void AudioDoctorContent::openEditWindow (SourceSlot slot)
{
    if ((int) slot < 0 || (int) slot >= numSourceSlots || state.sources[(size_t) slot] == nullptr)
        return;

    // The dialog shares the slot's asset (a slot's asset is replaced, never written to) and reads its waveform on
    // a worker: an hour of audio opens it at once.
    editWindow.reset();
    editWindow = std::make_unique<AudioEditWindow> (
        SourceSlotActions::slotLabel (slot) + " Editor",
        std::make_unique<AudioEditComponent> (slot, std::shared_ptr<const Asset> (state.sources[(size_t) slot]),
                                              nullptr, themePalette()));

    // Every callback names the window it was made for and does nothing once that window (or the
    // workspace) is gone, so a late close never takes a newer window with it. The window is never
    // deleted inside its own Send click: the close after a sent edit is posted.
    const juce::Component::SafePointer<AudioDoctorContent> safeThis (this);
    const juce::Component::SafePointer<AudioEditWindow> safeWindow (editWindow.get());
    const auto isCurrent = [safeThis, safeWindow]
    { return safeThis != nullptr && safeWindow != nullptr && safeThis->editWindow.get() == safeWindow.getComponent(); };
    const auto close = [safeThis, isCurrent]
    {
        if (isCurrent())
            safeThis->editWindow.reset();
    };

    editWindow->onClose = close;
    editWindow->getEditor()->onSend = [safeThis, isCurrent, close] (int slotIndex, const juce::var& edit)
    {
        if (isCurrent())
            safeThis->applyEditToSlot ((SourceSlot) slotIndex, edit,
                                       [close] (bool applied)
                                       {
                if (applied)
                    juce::MessageManager::callAsync (close);
            });
    };
}

void AudioDoctorContent::closeEditWindowOf (SourceSlot slot)
{
    if (editWindow != nullptr && editWindow->getEditor() != nullptr && editWindow->getEditor()->slotIndex == (int) slot)
        editWindow.reset();
}

bool AudioDoctorContent::applyEditToSlot (SourceSlot slot, const juce::var& edit, std::function<void (bool)> onDone)
{
    if (refuseWhileExporting())
        return false;
    const std::shared_ptr<const Asset> source =
        state.sources[(size_t) juce::jlimit (0, numSourceSlots - 1, (int) slot)];
    if (source == nullptr || (int) slot < 0 || (int) slot >= numSourceSlots)
        return false;
    if (task.isRunning())
    {
        setStatusText (task.getDescription() + " is still running: wait for it or cancel it before sending an edit.");
        return false;
    }

    juce::File folder;
    juce::String folderError;
    if (! SourceSlotActions::derivedFolderFor (getBaseFolder(), folder, folderError))
    {
        setStatusText (folderError);
        return false;
    }

    // The worker reads the source where it is: the task shares it, so a slot that lets go of it meanwhile (a
    // reset, a load) takes nothing from under the edit, whose result is then dropped.
    const auto label = SourceSlotActions::slotLabel (slot);
    const juce::Component::SafePointer<AudioDoctorContent> safeThis (this);
    const bool started = task.start (
        "Editing " + label,
        [source, edit, folder, label, slot, safeThis, onDone] (TaskProgress& progress) -> WorkspaceTask::Finish
        {
        juce::String error;
        std::shared_ptr<Asset> edited = source->makeEdited (edit, folder, label, error, ProgressSpan (&progress));
        const bool cancelled = progress.isCancelled();
        return [safeThis, source, edited, error, cancelled, slot, onDone]() mutable
        {
            if (safeThis != nullptr)
                safeThis->finishEdit (slot, source, std::move (edited), cancelled, error, onDone);
            };
        });

    if (started)
        setStatusText ("Editing " + label + " ...");
    return started;
}

void AudioDoctorContent::finishEdit (SourceSlot slot, const std::shared_ptr<const Asset>& source,
                                     std::shared_ptr<Asset> edited, bool cancelled, const juce::String& error,
                                     const std::function<void (bool)>& onDone)
{
    SourceSlotOutcome outcome;
    if (cancelled)
        outcome.status = "Edit cancelled. " + SourceSlotActions::slotLabel (slot) + " is unchanged.";
    else if (edited == nullptr)
        outcome.status =
            error.isNotEmpty() ? error : "Nothing to edit: " + SourceSlotActions::slotLabel (slot) + " is unchanged.";
    else
    {
        figureDrawing.stopReading();
        outcome =
            SourceSlotActions::placeEditedAsset (state, slot, source, std::make_unique<Asset> (std::move (*edited)));
    }

    if (outcome.changed)
        sourcesChanged (outcome.status);
    else if (outcome.status.isNotEmpty())
        setStatusText (outcome.status);

    if (onDone != nullptr)
        onDone (outcome.changed);
}

void AudioDoctorContent::resetDisplaySlots (SourceSlot preferredDry)
{
    SourceSlotActions::resetDisplaySlots (state, preferredDry);
}

} // namespace veldranix::audio_doctor
