#pragma once

#include "audio_doctor/workspace/PluginEditorChromeComponent.h"
#include "audio_doctor/workspace/PostedCloseWindow.h"

namespace veldranix::platform
{
class WindowSizeLimits;
} // namespace veldranix::platform

namespace veldranix::audio_doctor
{

/** The window of one plug-in slot's editor: the plug-in's own editor (or the generic parameter
    editor) above the gain and Render bar, in a resizable window with the native title bar, never narrower than
    the bar needs (a narrower editor is widened to it). An editor without a size is shown at 620 by 360. While it is open it follows the plug-in's parameters:
    onParametersChanged is called on the message thread after one or more of them changed (from the editor,
    automation or the plug-in itself, on whatever thread the plug-in tells it), at most once per message. */
class PluginEditorWindow : public PostedCloseWindow, private juce::AudioProcessorListener, private juce::AsyncUpdater
{
public:
    static constexpr int fallbackEditorWidth = 620;
    static constexpr int fallbackEditorHeight = 360;

    PluginEditorWindow (const juce::String& title, std::unique_ptr<juce::AudioProcessorEditor> editor,
                        const WorkspacePalette& palette, double gainDb, std::function<void (double)> onGainChanged,
                        std::function<void()> onRender);

    /** The plug-in's own editor when it has one and makes it, else the generic parameter editor. */
    static std::unique_ptr<juce::AudioProcessorEditor> createEditorFor (juce::AudioProcessor& processor);

    ~PluginEditorWindow() override;

    PluginEditorChromeComponent* getChrome() const;

    std::function<void()> onParametersChanged;

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override;
    void handleAsyncUpdate() override;

    /** The largest the window may be made, either way. */
    static constexpr int maximumSize = 16384;

    juce::AudioProcessor* watchedProcessor = nullptr;
    std::unique_ptr<platform::WindowSizeLimits> sizeLimits;
};

} // namespace veldranix::audio_doctor
