#include "audio_doctor/workspace/PluginEditorWindow.h"

#include "audio_doctor/workspace/WorkspacePalette.h"

namespace veldranix::audio_doctor
{

PluginEditorWindow::PluginEditorWindow (const juce::String& title, std::unique_ptr<juce::AudioProcessorEditor> editor,
                                        const WorkspacePalette& palette, double gainDb,
                                        std::function<void (double)> onGainChanged, std::function<void()> onRender)
    : PostedCloseWindow (title, palette.editorWindowBackground, juce::DocumentWindow::closeButton, false)
{
    if (editor != nullptr && (editor->getWidth() <= 0 || editor->getHeight() <= 0))
        editor->setSize (fallbackEditorWidth, fallbackEditorHeight);

    const auto width = editor != nullptr ? editor->getWidth() : fallbackEditorWidth;
    const auto height =
        (editor != nullptr ? editor->getHeight() : fallbackEditorHeight) + PluginEditorChromeComponent::barHeight;
    watchedProcessor = editor != nullptr ? editor->getAudioProcessor() : nullptr;
    if (watchedProcessor != nullptr)
        watchedProcessor->addListener (this);

    setUsingNativeTitleBar (true);
    setResizable (true, true);
    setContentOwned (new PluginEditorChromeComponent (std::move (editor), palette, gainDb, std::move (onGainChanged),
                                                      std::move (onRender)),
                     true);
    centreWithSize (width, height);
    showOnDesktop (*this);
}

std::unique_ptr<juce::AudioProcessorEditor> PluginEditorWindow::createEditorFor (juce::AudioProcessor& processor)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    if (processor.hasEditor())
        editor.reset (processor.createEditorIfNeeded());
    if (editor == nullptr)
        editor = std::make_unique<juce::GenericAudioProcessorEditor> (processor);
    return editor;
}

PluginEditorWindow::~PluginEditorWindow()
{
    if (watchedProcessor != nullptr)
        watchedProcessor->removeListener (this);
    cancelPendingUpdate();
}

void PluginEditorWindow::audioProcessorParameterChanged (juce::AudioProcessor*, int, float) { triggerAsyncUpdate(); }

void PluginEditorWindow::audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details)
{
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
    return dynamic_cast<PluginEditorChromeComponent*> (getContentComponent());
}

} // namespace veldranix::audio_doctor
