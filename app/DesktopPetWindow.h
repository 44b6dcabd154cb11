#pragma once

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

// The framework's standalone holder makes the processor through the plug-in entry point.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "app/UserActivity.h"
#include "platform/CompositorWatch.h"
#include "platform/WindowInputShape.h"

#include <functional>
#include <memory>
#include <utility>

namespace veldranix
{

/** The program's only main window: borderless, partly transparent, always on top, with a taskbar entry. It owns
    the framework's standalone holder (device manager, player, processor) and shows the processor's editor as its
    only child, which draws everything; the window itself paints nothing and never takes a click.

    The window takes pointer input only on the editor's hit areas: every time they change the window's input
    shape is set to them, so clicks on its transparent parts reach the programs behind it. Without a compositing
    manager the display would paint its transparent parts black over the desktop, so then the editor is painted
    with one-bit alpha and the window exists exactly where its pixels are drawn (its bounding shape follows them).
    With one the editor's soft edges show as drawn, and the shape leaves out only its fully transparent pixels: the
    moment the compositing manager ends, the display shows the window's pixels raw before the window can hear of it,
    and none is left that would show black. The window follows a compositing manager that starts or ends as it
    happens. */
class DesktopPetWindow : public juce::Component
{
public:
    explicit DesktopPetWindow (std::unique_ptr<juce::StandalonePluginHolder> holder);
    ~DesktopPetWindow() override;

    void userTriedToCloseWindow() override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics&) override;
    void moved() override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;

    juce::StandalonePluginHolder* getPluginHolder() const noexcept { return pluginHolder.get(); }
    juce::AudioProcessorEditor* getEditor() const noexcept { return editor.get(); }

    /** For the end of the program: the editor goes (as when the window goes) and the holder is handed over, so that
        its audio device can be closed apart from the window. The window shows nothing afterwards. */
    std::unique_ptr<juce::StandalonePluginHolder> releasePluginHolder();

    /** The input shape last given to the window (editor coordinates); for checks. */
    const juce::RectangleList<int>& getInputAreas() const noexcept { return inputAreas; }

    /** How many times the window has painted (any part of) itself; for checks. */
    int getFramesPainted() const noexcept { return framesPainted; }

    /** True while the window's bounding shape is the editor's drawn pixels: with one-bit alpha when no compositing
        manager runs, every pixel that is not fully transparent while one does. */
    bool isShapedToPaintedAreas() const noexcept { return shapedToPaintedAreas; }

    /** True while the window knows a compositing manager to run (it heard of the latest start or end). */
    bool followsACompositor() const noexcept { return compositorRunning; }

    /** How many frames the window has painted since it last heard a compositing manager start or end (since it
        opened, before it heard of any); for checks that need a frame painted the new way. */
    int getFramesPaintedSinceTheCompositorChanged() const noexcept
    {
        return framesPainted - framesWhenTheCompositorChanged;
    }

    /** The window's drawn pixels as last painted (window coordinates): with one-bit alpha when no compositing
        manager runs, every pixel that is not fully transparent while one does. */
    juce::RectangleList<int> getDrawnPixels() const;

    /** Calls afterPaint once, on the message thread, as soon as the window has painted its first frame (at once,
        asynchronously, when it has painted one already). Slow work of the start (opening the audio device) waits
        for it, so that the window shows first. */
    void callAfterFirstPaint (std::function<void()> afterPaint);

    /** The window's place for a window of this size on a display's work area: 30 px in from its bottom-right
        corner. */
    static juce::Point<int> placeOnWorkArea (juce::Rectangle<int> workArea, int width, int height) noexcept;

private:
    void deleteEditor();
    void applyInputShape (const juce::RectangleList<int>& areas);
    /** Tells the one-bit frames where the window goes (what it shows moves along or keeps its place). */
    void followBounds();
    /** Shapes the window to the editor's drawn pixels from now on: painted with one-bit alpha without a compositing
        manager, with their alpha as drawn (every pixel that is not fully transparent) with one. */
    void followPaintedAreas();

    std::unique_ptr<juce::StandalonePluginHolder> pluginHolder;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    juce::RectangleList<int> inputAreas;
    std::unique_ptr<veldranix::platform::CompositorWatch> compositorWatch;
    /** The one-bit frames and their shape, sent to the display together while no compositing manager runs. */
    platform::WindowShapedFrames shapedFrames;
    std::unique_ptr<UserActivity> userActivity;
    /** The windows' frame clock, which the display's paced timers keep step with. */
    std::unique_ptr<juce::VBlankAttachment> frameClock;
    std::function<void()> afterFirstPaint;
    /** Runs what waited for the first frame once the frame has settled. It is the window's own: a call still waiting
        when the program ends (a display lost right after the first frame) goes with the window, where a
        framework's timer of its own would be left at the end unfreed. */
    struct SettledCall : juce::Timer
    {
        void callAfter (int ms, std::function<void()> toCall)
        {
            call = std::move (toCall);
            startTimer (ms);
        }
        void timerCallback() override
        {
            stopTimer();
            if (auto toCall = std::exchange (call, nullptr))
                toCall();
        }
        std::function<void()> call;
    } afterFirstPaintSettles;
    static constexpr int firstPaintSettleMs = 100;
    int framesPainted = 0, framesWhenTheCompositorChanged = 0;
    bool shapedToPaintedAreas = false, compositorRunning = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DesktopPetWindow)
};

} // namespace veldranix
