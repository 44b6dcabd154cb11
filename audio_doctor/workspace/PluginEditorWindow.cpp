/*
 * Opens a desktop window around a PluginEditorChromeComponent and listens to the processor behind
 * the editor. Parameter and program changes pass through the AsyncUpdater, which merges them and
 * calls onParametersChanged on the message thread. The window holds a plain pointer to the
 * processor, so the processor must outlive it.
 */
#include "audio_doctor/workspace/PluginEditorWindow.h"

#include "audio_doctor/workspace/WorkspacePalette.h"
#include "platform/WindowSizeLimits.h"

namespace veldranix::audio_doctor
{

PluginEditorWindow::PluginEditorWindow (const juce::String& title, std::unique_ptr<juce::AudioProcessorEditor> editor,
                                        const WorkspacePalette& palette, double gainDb,
                                        std::function<void (double)> onGainChanged, std::function<void()> onRender)
    : PostedCloseWindow (title, palette.editorWindowBackground, juce::DocumentWindow::closeButton, false)
{
    // If either side is missing, both are replaced, so a 500 by 0 editor becomes 620 by 360.
    if (editor != nullptr && (editor->getWidth() <= 0 || editor->getHeight() <= 0))
        editor->setSize (fallbackEditorWidth, fallbackEditorHeight);

    // However narrow the plug-in's editor, the window keeps the bar below it whole.
    const auto width = juce::jmax (PluginEditorChromeComponent::minimumWidth,
                                   editor != nullptr ? editor->getWidth() : fallbackEditorWidth);
    // Measured before the editor is moved into the chrome, whose constructor resizes it; a 620 by
    // 360 editor gives a height of 406.
    const auto height =
        (editor != nullptr ? editor->getHeight() : fallbackEditorHeight) + PluginEditorChromeComponent::barHeight;
    // Also has to be read before the move below, which leaves the local pointer null.
    watchedProcessor = editor != nullptr ? editor->getAudioProcessor() : nullptr;
    if (watchedProcessor != nullptr)
        watchedProcessor->addListener (this);

    setUsingNativeTitleBar (true);
    setResizable (true, true);
    setResizeLimits (PluginEditorChromeComponent::minimumWidth, PluginEditorChromeComponent::barHeight, maximumSize,
                     maximumSize);
    // The final true makes the window follow its content's size, so an editor that resizes itself
    // takes the window along.
    setContentOwned (new PluginEditorChromeComponent (std::move (editor), palette, gainDb, std::move (onGainChanged),
                                                      std::move (onRender)),
                     true);
    centreWithSize (width, height);
    // The window manager holds a drag of the window's edge to the limits too (the framework's own size hints go with
    // its next move); the watch opens its connection before the window shows.
    sizeLimits =
        std::make_unique<platform::WindowSizeLimits> (*this, PluginEditorChromeComponent::minimumWidth,
                                                      PluginEditorChromeComponent::barHeight, maximumSize, maximumSize);
    showOnDesktop (*this);
    sizeLimits->follow();
}

std::unique_ptr<juce::AudioProcessorEditor> PluginEditorWindow::createEditorFor (juce::AudioProcessor& processor)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    if (processor.hasEditor())
        editor.reset (processor.createEditorIfNeeded());
    // Covers both a processor without an editor and one that returned null when asked for it.
    if (editor == nullptr)
        editor = std::make_unique<juce::GenericAudioProcessorEditor> (processor);
    return editor;
}

PluginEditorWindow::~PluginEditorWindow()
{
    // Unregistering precedes the cancel: in the reverse order a parameter change in between could
    // queue another update for a window that is going away.
    if (watchedProcessor != nullptr)
        watchedProcessor->removeListener (this);
    cancelPendingUpdate();
}

// Can arrive on a thread other than the message thread, so it touches no component and only queues
// the update.
void PluginEditorWindow::audioProcessorParameterChanged (juce::AudioProcessor*, int, float) { triggerAsyncUpdate(); }

void PluginEditorWindow::audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details)
{
    // Other changes, such as latency alone, do not trigger an update.
    if (details.parameterInfoChanged || details.programChanged)
        triggerAsyncUpdate();
}

void PluginEditorWindow::handleAsyncUpdate()
{
    if (onParametersChanged != nullptr)
        onParametersChanged();
}

PluginEditorChromeComponent* PluginEditorWindow::getChrome() const
{
    // Gives null when the content is absent or of another type.
    return dynamic_cast<PluginEditorChromeComponent*> (getContentComponent());
}

} // namespace veldranix::audio_doctor
