#pragma once

#include "audio_doctor/engine/Asset.h"
#include "audio_doctor/workspace/AudioDoctorPopupLookAndFeel.h"
#include "audio_doctor/workspace/WorkspacePalette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <vector>

namespace veldranix::audio_doctor
{

/** The content of a DRY slot's edit window: the source's waveform with a cursor, a selection, the
    trim points and the fades, and a silent playhead preview. The keys A and S set the head and tail
    trim from the cursor, D and F set an 8 ms fade-in and a 35 ms fade-out; Send hands the edit
    request {"trimStartS", "trimEndS", "fadeInMs", "fadeOutMs", "snapToZeroCrossing": true} to the
    send callback. It works on its own copy of the asset: nothing changes in the workspace before
    Send, and it never closes itself (the workspace does, after it applied the edit).

    The buttons have the component ids "playButton", "startButton", "trimHeadButton",
    "trimTailButton", "fadeInButton", "fadeOutButton" and "sendButton". Message thread only. */
class AudioEditComponent : public juce::Component, private juce::Timer
{
public:
    using SendCallback = std::function<void (int slotIndex, const juce::var& edit)>;

    static constexpr double fadeInPresetMs = 8.0;
    static constexpr double fadeOutPresetMs = 35.0;

    /** The palette is the theme it is drawn in (one of the two tables, which outlive it). */
    AudioEditComponent (int slotIndex, Asset asset, SendCallback onSend, const WorkspacePalette& palette);
    ~AudioEditComponent() override;

    /** May be empty. */
    SendCallback onSend;

    const int slotIndex;
    const WorkspacePalette& palette;

    //==============================================================================
    // The actions of the buttons and keys.

    void togglePlay();
    void moveCursorToStart()
    {
        cursor = 0.0;
        repaint();
    }
    void trimHead();
    void trimTail();
    void setFadeIn();
    void setFadeOut();
    void send();

    /** The edit request of the current values. */
    juce::var buildEditRequest() const;

    /** The preview's step at a clock reading in milliseconds: the cursor runs on by the time since the
        last step and stops (back at the trim start) when it reaches the trim end. */
    void advancePreview (double nowMs);

    //==============================================================================
    double getDurationSeconds() const noexcept { return durationSeconds; }
    double getCursor() const noexcept { return cursor; }
    double getTrimStart() const noexcept { return trimStart; }
    double getTrimEnd() const noexcept { return trimEnd; }
    double getSelectionStart() const noexcept { return selectionStart; }
    double getSelectionEnd() const noexcept { return selectionEnd; }
    double getFadeInMs() const noexcept { return fadeInMs; }
    double getFadeOutMs() const noexcept { return fadeOutMs; }
    bool isPlaying() const noexcept { return playing; }
    juce::Rectangle<float> getWaveformArea() const noexcept { return waveformArea; }

    /** The time under an x position of the waveform panel; its first and last 14 px map to the
        start and the end. */
    double timeAtX (float x) const;

    /** The status line text under the waveform. */
    juce::String statusText() const;

    void resized() override;
    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;

private:
    void timerCallback() override;
    void stopPreview();
    float xOfTime (double seconds) const;
    /** The min/max of the channel mean per pixel column, rebuilt only when the column count or
        the audio's shape changes. */
    void updateWaveformCache (int columns);

    Asset asset;
    double durationSeconds = 0.0;

    double trimStart = 0.0, trimEnd = 0.0;
    double selectionStart = 0.0, selectionEnd = 0.0;
    double cursor = 0.0;
    double fadeInMs = 0.0, fadeOutMs = 0.0;
    bool playing = false;
    double lastTickMs = 0.0;
    bool dragging = false;

    AudioDoctorPopupLookAndFeel buttonLookAndFeel;
    juce::TextButton playButton { "Play" }, startButton { "Start" }, trimHeadButton { "A Trim" },
        trimTailButton { "S Trim" }, fadeInButton { "D Fade" }, fadeOutButton { "F Fade" }, sendButton { "Send" };
    juce::Rectangle<float> waveformArea;

    std::vector<std::pair<float, float>> waveformColumns;
    std::array<int, 3> waveformKey { -1, -1, -1 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioEditComponent)
};

} // namespace veldranix::audio_doctor
