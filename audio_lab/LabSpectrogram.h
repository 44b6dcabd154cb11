#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_graphics/juce_graphics.h>

#include <array>
#include <atomic>
#include <vector>

namespace veldranix::audio_lab
{

/** The data of the Audio Lab's Spectro view: at most 2048 columns of 512 magnitudes over the whole recording.

    Columns are frames of the mono mix that last as long at every rate (21.3 ms: 1024 samples at 48 kHz), a hop of
    5.33 ms apart on a grid through the recording's onset (its first sample within 36 dB of its loudest), so that the
    same sound reads the same columns at every rate and after any silence. The frame that starts at the onset is always
    read, zero-padded past the recording's end as digital silence after the sound would be, so a recording shorter than
    a frame reads the columns the same samples read inside a longer one. A recording with more than 2048 frames has 2048
    of them spread evenly, so the cost is bounded for any length. Each frame is weighted by a Hann window scaled to the
    sum of a 1024-sample one at an average of 1 (so a sine of amplitude A reads 512 A at every rate) and zero-padded to
    a transform of at least four times its length (its bins then lie at most an eighth of the window's resolution from
    any tone, which reads at most 0.09 dB low). Row j stands for the frequency j x rate / 1024 (512 rows reach the
    Nyquist frequency) and keeps the largest of the bins within half a row of it, both ends included (at 48 kHz row j is
    centred on bin j of a 1024-point transform), so a tone reads its level at every rate. A noise's row is a band of
    rate / 1024 Hz, wider at a higher rate, so its largest bin lies higher there (about 1 dB per doubling of the rate).
    Computed once per import; the view draws the coloured image, never a transform. No UI; any thread.
*/
class LabSpectrogram
{
public:
    static constexpr double frameSeconds = 1024.0 / 48000.0;
    static constexpr double hopSeconds = 256.0 / 48000.0;
    static constexpr float onsetDbBelowPeak = 36.0f;
    static constexpr int numBins = 512;
    static constexpr int maxColumns = 2048;

    using Column = std::array<float, numBins>;

    /** Columns of a recording at sampleRate; none when the rate is not positive or the recording holds no sample,
        and none when cancel (looked at before each column and every 65536 samples of the onset search) is raised. */
    static LabSpectrogram compute (const juce::AudioBuffer<float>& recording, double sampleRate,
                                   const std::atomic<bool>* cancel = nullptr);

    /** The onset of the recording's mono mix: its first sample within onsetDbBelowPeak of its loudest (0 for
        silence); -1 when cancel is raised. */
    static juce::int64 onsetOf (const juce::AudioBuffer<float>& recording, const std::atomic<bool>* cancel = nullptr);

    /** The size of the transform that reads frames of frameSamples: the power of two at or above four times that,
        at least 2048. */
    static int transformSizeFor (int frameSamples) noexcept;

    bool isEmpty() const noexcept { return columns.empty(); }
    int getColumnCount() const noexcept { return (int) columns.size(); }
    const std::vector<Column>& getColumns() const noexcept { return columns; }
    /** log10 of the largest magnitude (from 1e-10). */
    float getMaxLog() const noexcept { return maxLog; }
    /** The number of frames of the grid, of which the columns show at most 2048. */
    juce::int64 getFrameCount() const noexcept { return frameCount; }
    /** The samples of a frame at the recording's rate. */
    int getFrameSamples() const noexcept { return frameSamples; }
    /** The first sample of each column's frame (where the recording ends less than a frame after its onset, the
        frame at the onset runs past the end). */
    const std::vector<juce::int64>& getColumnStarts() const noexcept { return columnStarts; }

    /** An ARGB image of columns x 512 pixels (low bins at the bottom) showing the top four decades in the cool
        (blue to ice) or warm (amber to cream) ramp; a null image when there are no columns, and when cancel
        (looked at before each column) is raised. */
    juce::Image render (bool warm, const std::atomic<bool>* cancel = nullptr) const;

    /** The colour of a level e in 0..1 on the cool or warm ramp. */
    static juce::Colour rampColour (float e, bool warm) noexcept;

private:
    std::vector<Column> columns;
    std::vector<juce::int64> columnStarts;
    juce::int64 frameCount = 0;
    int frameSamples = 0;
    float maxLog = -10.0f;
};

} // namespace veldranix::audio_lab
