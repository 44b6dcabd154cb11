#pragma once

#include "audio_doctor/engine/Asset.h"
#include "audio_doctor/workspace/AudioDoctorPopupLookAndFeel.h"
#include "audio_doctor/workspace/WorkspacePalette.h"
#include "platform/WorkerThread.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace veldranix::audio_doctor
{

/** The content of a DRY slot's edit window: the source's waveform with a cursor, a selection, the
    trim points and the fades, and a silent playhead preview. The keys A and S set the head and tail
    trim from the cursor, D and F set an 8 ms fade-in and a 35 ms fade-out; Send hands the edit
    request {"trimStartS", "trimEndS", "fadeInMs", "fadeOutMs", "snapToZeroCrossing": true} to the
    send callback. It works on its own copy of the asset: nothing changes in the workspace before
    Send, and it never closes itself (the workspace does, after it applied the edit). It shares the slot's asset
    rather than copying it (nothing writes to an asset once it is in a slot), and reads the waveform it draws on a
    worker of its own: an hour of audio opens the window at once, its panel saying it is being read meanwhile.

    The buttons have the component ids "playButton", "startButton", "trimHeadButton",
    "trimTailButton", "fadeInButton", "fadeOutButton" and "sendButton". Message thread only. */
class AudioEditComponent : public juce::Component, private juce::Timer
{
public:
    using SendCallback = std::function<void (int slotIndex, const juce::var& edit)>;

    static constexpr double fadeInPresetMs = 8.0;
    static constexpr double fadeOutPresetMs = 35.0;

    /** The palette is the theme it is drawn in (one of the two tables, which outlive it). The source is
        shared, never written to. */
    AudioEditComponent (int slotIndex, std::shared_ptr<const Asset> source, SendCallback onSend,
                        const WorkspacePalette& palette);
    /** The same, on an asset of its own. */
    AudioEditComponent (int slotIndex, Asset asset, SendCallback onSend, const WorkspacePalette& palette);
    /** Asks the waveform's reading to stop and does not wait for it: the reading owns what it touches. */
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
    const Asset& getSource() const noexcept { return *source; }

    /** True once the worker has read the waveform (at once for a source without samples). Any thread. */
    bool isWaveformRead() const noexcept { return waveform->read.load (std::memory_order_acquire); }

    /** Called, when set, on the thread that reads a dialog's waveform, before it reads: for a test or a benchmark
        that asks where the reading runs. */
    using WaveformWatch = void (*)();
    static void setWaveformWatch (WaveformWatch watch) noexcept;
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
    /** The min/max of the channel mean over blocks of frames (one frame each for up to maxBlocks frames),
        read once on the worker; `read` is set when the blocks are whole. */
    struct WaveformBlocks
    {
        static constexpr int maxBlocks = 1 << 16;
        int framesPerBlock = 1;
        std::vector<std::pair<float, float>> blocks;
        std::atomic<bool> read { false }, stop { false };
    };
    static void readWaveform (const Asset& source, WaveformBlocks& waveform);
    void startReadingWaveform();

    void timerCallback() override;
    void stopPreview();
    float xOfTime (double seconds) const;
    /** The min/max of the channel mean per pixel column, from the waveform's blocks; rebuilt only when the
        column count changes or the blocks arrive. */
    void updateWaveformCache (int columns);

    std::shared_ptr<const Asset> source;
    int frames = 0;
    std::shared_ptr<WaveformBlocks> waveform = std::make_shared<WaveformBlocks>();
    platform::WorkerThread waveformReader;
    juce::String waveformProblem;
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
    std::array<int, 2> waveformKey { -1, -1 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioEditComponent)
};

} // namespace veldranix::audio_doctor
