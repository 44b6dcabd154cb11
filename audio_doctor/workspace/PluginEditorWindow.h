#pragma once

#include "audio_doctor/workspace/PluginEditorChromeComponent.h"
#include "audio_doctor/workspace/PostedCloseWindow.h"

namespace veldranix::audio_doctor
{

/** The window of one plug-in slot's editor: the plug-in's own editor (or the generic parameter
    editor) above the gain and Render bar, in a resizable window with the native title bar. An
    editor without a size is shown at 620 by 360. */
class PluginEditorWindow : public PostedCloseWindow
{
public:
    static constexpr int fallbackEditorWidth = 620;
    static constexpr int fallbackEditorHeight = 360;

    PluginEditorWindow (const juce::String& title, std::unique_ptr<juce::AudioProcessorEditor> editor,
                        const WorkspacePalette& palette, double gainDb, std::function<void (double)> onGainChanged, std::function<void()> onRender);

    /** The plug-in's own editor when it has one and makes it, else the generic parameter editor. */
    static std::unique_ptr<juce::AudioProcessorEditor> createEditorFor (juce::AudioProcessor& processor);

    PluginEditorChromeComponent* getChrome() const;
};

} // namespace veldranix::audio_doctor
