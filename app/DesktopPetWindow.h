#pragma once

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

// The framework's standalone holder makes the processor through the plug-in entry point.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <memory>

namespace veldranix
{

/** The program's only main window: borderless, partly transparent, always on top, with a taskbar entry. It owns
    the framework's standalone holder (device manager, player, processor) and shows the processor's editor as its
    only child, which draws everything; the window itself paints nothing and never takes a click.

    The window takes pointer input only on the editor's hit areas: every time they change the window's input
    shape is set to them, so clicks on its transparent parts reach the programs behind it. */
class DesktopPetWindow : public juce::Component
{
public:
    explicit DesktopPetWindow (std::unique_ptr<juce::StandalonePluginHolder> holder);
    ~DesktopPetWindow() override;

    void userTriedToCloseWindow() override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;

    juce::StandalonePluginHolder* getPluginHolder() const noexcept { return pluginHolder.get(); }
    juce::AudioProcessorEditor* getEditor() const noexcept { return editor.get(); }

    /** The input shape last given to the window (editor coordinates); for checks. */
    const juce::RectangleList<int>& getInputAreas() const noexcept { return inputAreas; }

    /** The window's place for a window of this size on a display's work area: 30 px in from its bottom-right
        corner. */
    static juce::Point<int> placeOnWorkArea (juce::Rectangle<int> workArea, int width, int height) noexcept;

private:
    void applyInputShape (const juce::RectangleList<int>& areas);

    std::unique_ptr<juce::StandalonePluginHolder> pluginHolder;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    juce::RectangleList<int> inputAreas;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DesktopPetWindow)
};

} // namespace veldranix
