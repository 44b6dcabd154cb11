// The plug-in slots of the Audio Doctor workspace: the bundle chooser, the load dialog, loading,
// the editor windows and the output gain.

#include "audio_doctor/export/PluginRouteObjects.h"
#include "audio_doctor/workspace/AudioDoctorContent.h"
#include "audio_doctor/workspace/PluginArt.h"
#include "audio_doctor/workspace/WorkspacePalette.h"

namespace veldranix::audio_doctor
{

namespace
{
    // Takes a plug-in from the choice of a bundle to a loaded slot with an editor window, and
    // handles its output gain. A slot button opens the chooser, an accepted bundle goes to the
    // confirmation window, and a yes there calls loadPluginIntoSlot, which can open the editor.
    // The steps are joined by callbacks that hold a SafePointer and the slot, so a late answer
    // does nothing once the workspace is gone. One slot index serves the hosted plug-ins, their
    // gains and their windows alike.
    bool isPluginSlotIndex (int slot) noexcept { return slot >= 0 && slot < numPluginSlots; }

    // Clamps instead of refusing, so a message can still be built for a bad index: slot 7 gives
    // the letter of slot 2.
    juce::String letterOf (int slot) { return pluginSlotLetter (juce::jlimit (0, 2, slot)); }
} // namespace

void AudioDoctorContent::setupPluginSlots()
{
    for (int slot = 0; slot < numPluginSlots; ++slot)
    {
        const auto index = (size_t) slot;
        insertSlots[index].onClick = [this, slot]
        {
            // Tested at each click, not at setup, so the same slot first offers the chooser and
            // later its editor.
            if (state.hostedPlugins[(size_t) slot].loaded)
                showPluginEditor (slot);
            else
                choosePlugin (slot);
        };
        pluginButtons[index].onClick = [this, slot] { choosePlugin (slot); };
        showButtons[index].onClick = [this, slot] { showPluginEditor (slot); };
    }

    // An editor window always closes before its plug-in instance is released.
    state.beforePluginInstanceReleased = [this] (int slot) { closePluginEditorWindow (slot); };
}

void AudioDoctorContent::setStatusText (const juce::String& text)
{
    // Listeners of the label are called before this returns.
    statusLabel.setText (text, juce::sendNotificationSync);
}

juce::Colour AudioDoctorContent::pluginSlotAccent (int slot) const
{
    return themePalette().pluginAccents[(size_t) juce::jlimit (0, 2, slot)];
}

PluginEditorWindow* AudioDoctorContent::getPluginEditorWindow (int slot) const
{
    return isPluginSlotIndex (slot) ? pluginEditorWindows[(size_t) slot].get() : nullptr;
}

//==============================================================================
void AudioDoctorContent::choosePlugin (int slot)
{
    if (! isPluginSlotIndex (slot))
        return;

    // A confirmation still open from an earlier choice is dropped, so it can't be answered after a
    // new choice has begun.
    loadConfirmWindow.reset();

    if (pluginChooser == nullptr)
    {
        pluginChooser = std::make_unique<PluginChooserOverlay>();
        pluginChooser->setComponentID ("pluginChooser");
        // Added hidden: it is shown only once its callbacks, colours and bounds are set.
        addChildComponent (*pluginChooser);
    }

    juce::Component::SafePointer<AudioDoctorContent> safe (this);
    // One overlay serves all slots, so both callbacks are replaced on each call; otherwise a
    // choice would go to the slot that opened it before.
    pluginChooser->onChosen = [safe, slot] (const juce::File& file)
    {
        if (safe != nullptr)
            safe->onPluginBundleChosen (slot, file);
    };
    pluginChooser->onCancel = [safe]
    {
        if (safe == nullptr)
            return;
        if (safe->pluginChooser != nullptr)
            safe->pluginChooser->setVisible (false);
        safe->setStatusText ("Plugin selection cancelled.");
    };

    const auto letter = letterOf (slot);
    pluginChooser->configure ("Plugin " + letter, "VST3", lastPluginFolder, pluginSlotAccent (slot), themePalette());
    pluginChooser->setBounds (getLocalBounds());
    pluginChooser->setVisible (true);
    pluginChooser->toFront (false);
    pluginChooser->grabKeyboardFocus();

    setStatusText ("Choose Plugin " + letter + " from VST3 bundles.");
    repaint();
}

void AudioDoctorContent::onPluginBundleChosen (int slot, const juce::File& chosen)
{
    // Only ".vst3" bundles are offered to the load: loading runs the bundle's code.
    if (isVst3Bundle (chosen))
    {
        // A bundle may itself be a folder, so its parent is remembered as the place to start next
        // time.
        lastPluginFolder = chosen.getParentDirectory();
        if (pluginChooser != nullptr)
            pluginChooser->setVisible (false);
        confirmPluginLoad (slot, chosen);
        return;
    }

    // Anything else leaves the chooser open. A plain folder becomes the next starting place, and a
    // file gives the folder it lies in.
    lastPluginFolder = chosen.isDirectory() ? chosen : chosen.getParentDirectory();
    setStatusText ("Select one *.vst3 plugin bundle.");
}

void AudioDoctorContent::confirmPluginLoad (int slot, const juce::File& bundle)
{
    if (! isPluginSlotIndex (slot))
        return;

    loadConfirmWindow.reset();

    auto content = std::make_unique<PluginLoadConfirmComponent> (letterOf (slot), bundle.getFullPathName(),
                                                                 PluginArt::loadBackdrop(), themePalette());

    // A choice or close request posted just before the workspace went away finds it gone.
    juce::Component::SafePointer<AudioDoctorContent> safe (this);
    content->onResult = [safe, slot, bundle] (bool load)
    {
        if (safe == nullptr)
            return;
        safe->loadConfirmWindow.reset();
        if (load)
            safe->loadPluginIntoSlot (slot, bundle);
    };

    // The buttons' bodies in their own colours.
    content->getLoadButton().setLookAndFeel (&popupLookAndFeel);
    content->getCancelButton().setLookAndFeel (&popupLookAndFeel);
    loadConfirmWindow = std::make_unique<PluginLoadConfirmWindow> (std::move (content));
    loadConfirmWindow->onClose = [safe]
    {
        if (safe != nullptr)
            safe->loadConfirmWindow.reset();
    };
}

// Returns an empty string on success and the error text on failure. During an export nothing is
// loaded and the current status text is returned instead.
juce::String AudioDoctorContent::loadPluginIntoSlot (int slot, const juce::File& bundle, bool openEditor)
{
    if (refuseWhileExporting())
        return getStatusText();
    juce::String error;
    const bool loaded = state.loadPluginIntoSlot (slot, bundle, error);

    // Refreshed before the result is checked, so the label and buttons match the state after a
    // failed load too.
    updatePluginsLabel();
    updateButtonStates();

    if (! loaded)
    {
        auto text = error;
        // A failed load can leave the slot's earlier plug-in in place; the message then names it,
        // so the user knows what the slot still holds.
        if (isPluginSlotIndex (slot) && state.hostedPlugins[(size_t) slot].loaded)
            text << " | Plugin " << letterOf (slot) << " keeps " << state.hostedPlugins[(size_t) slot].getDisplayName()
                 << ".";
        setStatusText (text);
        repaint();
        return error;
    }

    refreshControls();
    if (openEditor)
        showPluginEditor (slot);

    // The load's own outcome stays in the status line, also when the editor opened with it.
    setStatusText ("Plugin " + letterOf (slot) + " loaded: " + state.hostedPlugins[(size_t) slot].getDisplayName());
    repaint();
    return {};
}

//==============================================================================
void AudioDoctorContent::showPluginEditor (int slot)
{
    if (! isPluginSlotIndex (slot))
        return;

    const auto letter = letterOf (slot);
    auto& plugin = state.hostedPlugins[(size_t) slot];
    if (! plugin.loaded)
    {
        setStatusText ("Choose Plugin " + letter + " first.");
        return;
    }

    state.parkOtherPluginInstances (slot);
    // The old window must go before createEditorFor runs: left to the assignment at the end, it
    // would still be open while the new editor is made.
    closePluginEditorWindow (slot);

    juce::String error;
    // A slot marked as loaded may still have no instance, and making one can fail. Past this
    // check, plugin.instance can be dereferenced.
    if (! plugin.ensureInstance (error))
    {
        setStatusText (error);
        return;
    }

    juce::Component::SafePointer<AudioDoctorContent> safe (this);
    auto window = std::make_unique<PluginEditorWindow> (
        "Plugin " + letter + ": " + plugin.getDisplayName(), PluginEditorWindow::createEditorFor (*plugin.instance),
        themePalette(), state.outputGainDb[(size_t) slot],
        [safe, slot] (double gainDb)
        {
        if (safe != nullptr)
            safe->setOutputGain (slot, gainDb);
        },
        [safe, slot]
        {
        if (safe == nullptr)
            return;
        // Looked up at the click, so a handler set after the window opened is still used.
        if (safe->renderSlotHandler)
            safe->renderSlotHandler (slot);
        else
            safe->setStatusText ("Render is not available in this build.");
    });
    if (auto* chrome = window->getChrome())
        chrome->getRenderButton().setLookAndFeel (&popupLookAndFeel);
    window->onClose = [safe, slot]
    {
        if (safe != nullptr)
            safe->closePluginEditorWindow (slot);
    };
    // The metrics panel lists each plug-in's changed parameters: it follows a change made in the editor at once.
    window->onParametersChanged = [safe]
    {
        if (safe != nullptr)
            safe->repaint (safe->layout.analysisArea);
    };
    // Stored only after its callbacks are wired. The array owns the window, and resetting the
    // entry closes it.
    pluginEditorWindows[(size_t) slot] = std::move (window);

    setStatusText ("Editing Plugin " + letter + ": " + plugin.getDisplayName());
}

void AudioDoctorContent::closePluginEditorWindow (int slot)
{
    // A bad index is ignored and resetting an empty entry does nothing, so callers need not check
    // whether a window is open.
    if (isPluginSlotIndex (slot))
        pluginEditorWindows[(size_t) slot].reset();
}

void AudioDoctorContent::closePluginEditorWindows()
{
    for (int slot = 0; slot < numPluginSlots; ++slot)
        closePluginEditorWindow (slot);
}

void AudioDoctorContent::closeOpenedWindows()
{
    // Resetting an empty pointer has no effect, so nothing here depends on which windows are open.
    // The pluginChooser overlay is a child component and is not touched.
    closePluginEditorWindows();
    loadConfirmWindow.reset();
    busRoutingWindow.reset();
    editWindow.reset();
    generateWindow.reset();
    importChooser.reset();
    projectSaveChooser.reset();
    projectOpenChooser.reset();
}

void AudioDoctorContent::setOutputGain (int slot, double gainDb)
{
    if (refuseWhileExporting())
        return;
    // When the state reports false, the status line and buttons stay as they were.
    if (! state.setOutputGain (slot, gainDb))
        return;

    const auto letter = letterOf (slot);
    // Reads the gain back from the state, so the message shows the value that was stored and not
    // the one asked for.
    setStatusText ("Plugin " + letter + " output gain set to " + formatOutputGain (state.outputGainDb[(size_t) slot])
                   + ". Render " + letter + " to apply.");
    updateButtonStates();
    repaint();
}

void AudioDoctorContent::renderPluginSlot (int slot)
{
    // The export's worker reads the workspace while it writes, so no render may start until it has
    // ended.
    if (refuseWhileExporting())
        return;
    renderer.renderPluginSlot (slot);
}

} // namespace veldranix::audio_doctor
