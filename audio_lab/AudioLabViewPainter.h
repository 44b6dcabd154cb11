#pragma once

#include "audio_lab/AudioLabSession.h"
#include "audio_lab/AudioLabView.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace veldranix::audio_lab
{

/** Paints the Audio Lab window from what its content holds: the background and the view of the current mode
    (waveform lanes, Holo-PSR bars or the spectrogram), the progress of a room-tone job, the playhead and the status
    bar. Made for one paint call on the message thread; it refers to the content's state and changes none of it
    (the thumbnail draws through a pointer, as drawing a thumbnail is not const). */
class AudioLabViewPainter
{
public:
    AudioLabViewPainter (const AudioLabSession& session, AudioLabView viewMode, juce::AudioThumbnail& thumbnail,
                         const std::vector<float>& waveformPeaks, const juce::Image& spectrogramImage,
                         const juce::String& statusMessage, bool statusIsError, bool playheadShown);

    /** The Holo-PSR and spectrogram views' ink and background, which the window's controls take too. */
    static inline const juce::Colour holoInk { 0xFFD5D3DE };
    static inline const juce::Colour holoBackground { 0xFF1A1A24 };

    /** Colour of channel lane i in the Waveform view. */
    static juce::Colour channelColour (int channel) noexcept;

    /** The whole component's background for the view mode. */
    void paintBackground (juce::Graphics&, juce::Rectangle<int> bounds) const;
    /** The current view in its area, or a hint to import a file when there is nothing to show. */
    void drawView (juce::Graphics&, juce::Rectangle<int> area) const;
    void drawProgressOverlay (juce::Graphics&, juce::Rectangle<int> area) const;
    void drawPlayhead (juce::Graphics&, juce::Rectangle<int> area) const;
    void drawStatusBar (juce::Graphics&, juce::Rectangle<int> area) const;

    /** Where a room-tone job's step label and its running bar go in the status bar's right part: the label gets
        the width its text is drawn in, as long as that leaves the bar minStepBarWidth (else what it leaves). */
    struct StepPlaces
    {
        juce::Rectangle<int> label;
        juce::Rectangle<float> bar;
    };
    static StepPlaces stepPlaces (juce::Rectangle<int> right, const juce::Font& font, const juce::String& label);
    static constexpr int minStepBarWidth = 40;
    /** The step ("Finding the quiet parts", ...) with " ..." and the running bar in the status bar's right part, in
        the graphics' font; phase (0 to 1) is where the bar's block is in its run to and fro. */
    static void drawStepAndBar (juce::Graphics&, juce::Rectangle<int> right, const juce::String& step,
                                juce::Colour text, double phase);

    /** False when the message is too long for the status bar's two lines and shown cut at its end. */
    static bool statusShownWhole (const juce::String& message, juce::Rectangle<int> statusBar);

private:
    void drawWaveformView (juce::Graphics&, juce::Rectangle<int> area) const;
    void drawHoloView (juce::Graphics&, juce::Rectangle<int> area) const;
    void drawEmptyViewMessage (juce::Graphics&, juce::Rectangle<int> area) const;
    void drawSpectroView (juce::Graphics&, juce::Rectangle<int> area) const;

    const AudioLabSession& session;
    const AudioLabView viewMode;
    juce::AudioThumbnail* const thumbnail;
    const std::vector<float>& waveformPeaks;
    const juce::Image& spectrogramImage;
    const juce::String& statusMessage;
    const bool statusIsError;
    const bool playheadShown;
};

} // namespace veldranix::audio_lab
