#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_graphics/juce_graphics.h>

#include <array>
#include <atomic>
#include <vector>

namespace veldranix::audio_lab
{

/** The data of the Audio Lab's Spectro view: at most 2048 columns of 512 magnitudes over the whole recording.

    Columns are 1024-sample frames of the mono mix (Hann window normalised to an average of 1, 1024-point FFT,
    bins 0 to 511) every 256 samples; a recording with more than 2048 hops has its 2048 columns spread evenly, so
    the cost is bounded for any length. Computed once per import; the view draws the coloured image, never a
    transform. No UI; any thread.
*/
class LabSpectrogram
{
public:
    static constexpr int frameLength = 1024;
    static constexpr int hop = 256;
    static constexpr int numBins = 512;
    static constexpr int maxColumns = 2048;

    using Column = std::array<float, numBins>;

    /** Columns of the recording; none for fewer than 1024 samples, and none when cancel (looked at before each
        column) is raised. */
    static LabSpectrogram compute (const juce::AudioBuffer<float>& recording,
                                   const std::atomic<bool>* cancel = nullptr);

    /** The number of 256-sample hops of a recording of this length: (length - 1024) / 256 + 1 (0 when shorter). */
    static juce::int64 hopsFor (juce::int64 length) noexcept;
    /** The first sample of column k of count over hops hops: 256 x trunc (k x hops / count). */
    static juce::int64 columnStart (int k, int count, juce::int64 hops) noexcept;

    bool isEmpty() const noexcept { return columns.empty(); }
    int getColumnCount() const noexcept { return (int) columns.size(); }
    const std::vector<Column>& getColumns() const noexcept { return columns; }
    /** log10 of the largest magnitude (from 1e-10). */
    float getMaxLog() const noexcept { return maxLog; }

    /** An ARGB image of columns x 512 pixels (low bins at the bottom) showing the top four decades in the cool
        (blue to ice) or warm (amber to cream) ramp; a null image when there are no columns, and when cancel
        (looked at before each column) is raised. */
    juce::Image render (bool warm, const std::atomic<bool>* cancel = nullptr) const;

    /** The colour of a level e in 0..1 on the cool or warm ramp. */
    static juce::Colour rampColour (float e, bool warm) noexcept;

private:
    std::vector<Column> columns;
    float maxLog = -10.0f;
};

} // namespace veldranix::audio_lab
