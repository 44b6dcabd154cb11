#include "audio_doctor/engine/SpectrogramAnalysis.h"

#include "audio_doctor/engine/LevelAnalysis.h"
#include "audio_doctor/engine/MonoAnalysis.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <complex>

namespace veldranix::audio_doctor
{

namespace
{
    constexpr int spectrogramFftOrder = 10;
    constexpr int spectrogramFftSize = 1 << spectrogramFftOrder;  // 1024
    constexpr int spectrogramRows = spectrogramFftSize / 2;       // 512
    constexpr int spectrogramHop = 256;
    constexpr int maxSpectrogramColumns = 2048;

    constexpr juce::uint32 paletteStops[3][4] = {
        { 0xFF0A0A18, 0xFF2244AA, 0xFF40C8E0, 0xFFE8E4F0 },  // blue
        { 0xFF0A0A04, 0xFF8B6600, 0xFFFFD700, 0xFFFFF8E8 },  // yellow
        { 0xFF140812, 0xFF9A1E65, 0xFFFF3E91, 0xFFFFE8F4 },  // pink
    };

    /** The palette colour at v in 0..1. Colour::interpolatedWith quantises the proportion to
        1/255 steps, so a table per segment gives exactly its results without its per-pixel cost. */
    class PaletteTable
    {
    public:
        explicit PaletteTable (int palette)
        {
            const auto& stops = paletteStops[palette];
            for (int s = 0; s < 3; ++s)
                for (int q = 0; q < 256; ++q)
                    table[s][q] = juce::Colour (stops[s]).interpolatedWith (juce::Colour (stops[s + 1]),
                                                                            static_cast<float> (q) / 255.0f);
        }

        juce::Colour at (float v) const noexcept
        {
            int segment;
            float proportion;
            if (v <= 0.3f)
            {
                segment = 0;
                proportion = v / 0.3f;
            }
            else if (v <= 0.6f)
            {
                segment = 1;
                proportion = (v - 0.3f) / 0.3f;
            }
            else
            {
                segment = 2;
                proportion = (v - 0.6f) / 0.4f;
            }
            if (proportion <= 0.0f)
                return table[segment][0];
            if (proportion >= 1.0f)
                return table[segment][255];
            return table[segment][juce::roundToInt (proportion * 255.0f)];
        }

    private:
        juce::Colour table[3][256];
    };

    juce::Colour interpolatedColour (juce::uint32 from, juce::uint32 to, float proportion)
    {
        return juce::Colour (from).interpolatedWith (juce::Colour (to), proportion);
    }
}

juce::Colour heatmapColour (float value, float alpha)
{
    const juce::Colour base = value < 0.5f ? interpolatedColour (0xFF22D3EE, 0xFFFFD166, 2.0f * value)
                                           : interpolatedColour (0xFFFFD166, 0xFFE6335F, 2.0f * (value - 0.5f));
    juce::uint8 alphaByte;
    if (! (alpha > 0.0f))
        alphaByte = 0;
    else if (alpha >= 1.0f)
        alphaByte = 255;
    else
        alphaByte = static_cast<juce::uint8> (std::nearbyint (alpha * 255.0f));
    return base.withAlpha (alphaByte);
}

namespace mono
{

std::array<juce::Image, 3> spectrogramImages (const float* x, std::int64_t length, double sampleRate,
                                              const std::array<bool, 3>& palettesWanted)
{
    std::array<juce::Image, 3> images;
    if (sampleRate <= 0.0 || length < spectrogramFftSize)
        return images;

    const std::int64_t frames = (length - spectrogramFftSize) / spectrogramHop + 1;
    const int columns = static_cast<int> (std::min<std::int64_t> (frames, maxSpectrogramColumns));

    std::vector<float> window (spectrogramFftSize);
    juce::dsp::WindowingFunction<float>::fillWindowingTables (window.data(), spectrogramFftSize,
                                                              juce::dsp::WindowingFunction<float>::hann, true);

    juce::dsp::FFT fft (spectrogramFftOrder);
    std::vector<float> work (2 * spectrogramFftSize);
    std::vector<float> magnitudes (static_cast<size_t> (columns) * spectrogramRows);
    float largest = 1.0e-10f;

    for (int k = 0; k < columns; ++k)
    {
        const std::int64_t start = (static_cast<std::int64_t> (k) * frames / columns) * spectrogramHop;
        const float* src = x + start;
        for (int i = 0; i < spectrogramFftSize; ++i)
            work[static_cast<size_t> (i)] = src[i] * window[static_cast<size_t> (i)];
        std::fill (work.begin() + spectrogramFftSize, work.end(), 0.0f);
        fft.performFrequencyOnlyForwardTransform (work.data(), true);
        float* column = magnitudes.data() + static_cast<size_t> (k) * spectrogramRows;
        for (int b = 0; b < spectrogramRows; ++b)
        {
            column[b] = work[static_cast<size_t> (b)];
            largest = std::max (largest, column[b]);
        }
    }

    // Level of every cell on an 80 dB range below the loudest bin of the file.
    const float top = std::log10 (1.0e-10f + largest);
    for (auto& m : magnitudes)
        m = juce::jlimit (0.0f, 1.0f, (std::log10 (1.0e-10f + m) - (top - 4.0f)) / 4.0f);

    for (int palette = 0; palette < 3; ++palette)
    {
        if (! palettesWanted[static_cast<size_t> (palette)])
            continue;
        const PaletteTable table (palette);
        juce::Image image (juce::Image::ARGB, columns, spectrogramRows, true);
        {
            juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
            for (int k = 0; k < columns; ++k)
            {
                const float* column = magnitudes.data() + static_cast<size_t> (k) * spectrogramRows;
                for (int b = 0; b < spectrogramRows; ++b)
                    pixels.setPixelColour (k, spectrogramRows - 1 - b, table.at (column[b]));
            }
        }
        images[static_cast<size_t> (palette)] = image;
    }
    return images;
}

SpatialHeatmap spatialHeatmap (const juce::AudioBuffer<float>& buffer, double sampleRate, int maxTimeBins,
                               std::int64_t onset)
{
    constexpr int n = 1024;
    constexpr int hop = 256;
    constexpr int rows = 512;

    SpatialHeatmap map;
    const std::int64_t length = buffer.getNumSamples();
    if (sampleRate <= 0.0 || length < n || buffer.getNumChannels() < 1)
        return map;

    const float* left = buffer.getReadPointer (0);
    const float* right = buffer.getNumChannels() > 1 ? buffer.getReadPointer (1) : left;

    double leftSquares = 0.0, rightSquares = 0.0;
    for (std::int64_t i = 0; i < length; ++i)
    {
        leftSquares += static_cast<double> (left[i]) * left[i];
        rightSquares += static_cast<double> (right[i]) * right[i];
    }

    const std::int64_t frames = (length - n) / hop + 1;
    const int timeBins = static_cast<int> (std::min<std::int64_t> (frames, std::max (maxTimeBins, 1)));

    std::vector<float> window (n);
    for (int i = 0; i < n; ++i)
        window[static_cast<size_t> (i)] = static_cast<float> (0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / (n - 1)));

    // Left and right are transformed together as one complex signal l + i*r and separated by
    // conjugate symmetry; the spectra of all time bins are kept for the second pass.
    juce::dsp::FFT fft (10);
    std::vector<juce::dsp::Complex<float>> in (n), out (n);
    std::vector<std::complex<float>> spectra (static_cast<size_t> (timeBins) * rows * 2);
    std::vector<std::int64_t> frameStarts (static_cast<size_t> (timeBins));
    double largestPower = 1.0e-18;

    for (int j = 0; j < timeBins; ++j)
    {
        const std::int64_t start = (static_cast<std::int64_t> (j) * frames / timeBins) * hop;
        frameStarts[static_cast<size_t> (j)] = start;
        for (int i = 0; i < n; ++i)
            in[static_cast<size_t> (i)] = { left[start + i] * window[static_cast<size_t> (i)],
                                            right[start + i] * window[static_cast<size_t> (i)] };
        fft.perform (in.data(), out.data(), false);

        auto* cell = spectra.data() + static_cast<size_t> (j) * rows * 2;
        for (int b = 1; b < rows; ++b)
        {
            const auto xk = out[static_cast<size_t> (b)];
            const auto xnk = std::conj (out[static_cast<size_t> (n - b)]);
            const auto l = (xk + xnk) * 0.5f;
            const auto r = (xk - xnk) * std::complex<float> (0.0f, -0.5f);
            cell[2 * b] = l;
            cell[2 * b + 1] = r;
            const double p = (static_cast<double> (std::norm (l)) + std::norm (r)) * 0.5;
            largestPower = std::max (largestPower, p);
        }
    }

    map.ceilingDb = static_cast<float> (10.0 * std::log10 (largestPower + 1.0e-18));
    map.floorDb = map.ceilingDb - 72.0f;
    map.maxFrequencyHz = static_cast<float> (std::min (sampleRate / 2.0, 20000.0));
    map.durationSeconds = static_cast<double> (length) / sampleRate;
    map.tailStartSeconds = static_cast<double> (onset) / sampleRate + 0.08;
    if (map.tailStartSeconds >= map.durationSeconds)
        map.tailStartSeconds = map.durationSeconds * 0.5;

    juce::Image image (juce::Image::ARGB, timeBins, rows, true);
    map.cells.reserve (12000);
    const int cellStride = std::max (1, timeBins / 150);

    const double floorDb = map.floorDb, ceilingDb = map.ceilingDb;
    const double range = std::max (ceilingDb - floorDb, 1.0);
    const double reliableDb = ceilingDb - 42.0;
    double correlationWeighted = 0.0, powerSum = 0.0;
    double midAll = 0.0, sideAll = 0.0, midTail = 0.0, sideTail = 0.0;
    std::vector<float> correlations;

    {
        juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
        for (int j = 0; j < timeBins; ++j)
        {
            const std::int64_t start = frameStarts[static_cast<size_t> (j)];
            const double startSeconds = static_cast<double> (start) / sampleRate;
            const bool inTail = startSeconds >= map.tailStartSeconds;
            const auto* cell = spectra.data() + static_cast<size_t> (j) * rows * 2;

            for (int b = 1; b < rows; ++b)
            {
                const std::complex<double> l (cell[2 * b]), r (cell[2 * b + 1]);
                const double ll = std::norm (l), rr = std::norm (r);
                const double p = (ll + rr) * 0.5;
                const double energyDb = 10.0 * std::log10 (p + 1.0e-18);
                const double h = juce::jlimit (0.0, 1.0, (energyDb - floorDb) / range);

                const auto mid = (l + r) * 0.5;
                const auto side = (l - r) * 0.5;
                const double midPower = std::norm (mid), sidePower = std::norm (side);
                const double correlation = juce::jlimit (-1.0, 1.0, (l * std::conj (r)).real()
                                                                        / std::sqrt ((ll + 1.0e-18) * (rr + 1.0e-18)));
                const double sideToMidDb = 10.0 * std::log10 ((sidePower + 1.0e-18) / (midPower + 1.0e-18));
                const double lrBalanceDb = 10.0 * std::log10 ((rr + 1.0e-18) / (ll + 1.0e-18));
                const double widthIndex = juce::jlimit (0.0, 1.0,
                    0.2 * juce::jlimit (0.0, 1.0, (1.0 - correlation) / 2.0)
                  + 0.72 * juce::jlimit (0.0, 1.0, (sideToMidDb + 30.0) / 36.0)
                  + 0.08 * juce::jlimit (0.0, 1.0, std::abs (lrBalanceDb) / 18.0));

                if (h > 0.01)
                    pixels.setPixelColour (j, rows - 1 - b,
                                           heatmapColour (static_cast<float> (widthIndex),
                                                          static_cast<float> (juce::jlimit (0.0, 1.0, std::pow (h, 0.64) * 0.96))));

                const double f = b * sampleRate / n;
                if (f >= 20.0 && f <= map.maxFrequencyHz && energyDb >= reliableDb)
                {
                    correlationWeighted += correlation * p;
                    powerSum += p;
                    correlations.push_back (static_cast<float> (correlation));
                    midAll += midPower;
                    sideAll += sidePower;
                    if (inTail)
                    {
                        midTail += midPower;
                        sideTail += sidePower;
                    }
                }

                if (j % cellStride == 0 && b % 6 == 0 && h > 0.025)
                {
                    SpatialHeatmapCell c;
                    c.timeStartSeconds = static_cast<float> (startSeconds);
                    c.timeEndSeconds = static_cast<float> (static_cast<double> (start + hop) / sampleRate);
                    c.displayTimeStartSeconds = c.timeStartSeconds;
                    c.displayTimeEndSeconds = c.timeEndSeconds;
                    c.analysisWindowStartSeconds = c.timeStartSeconds;
                    c.analysisWindowEndSeconds = static_cast<float> (static_cast<double> (start + n) / sampleRate);
                    const double halfBin = sampleRate / 2048.0;
                    c.frequencyLowHz = static_cast<float> (std::max (0.0, f - halfBin));
                    c.frequencyHighHz = static_cast<float> (f + halfBin);
                    c.energyDb = static_cast<float> (energyDb);
                    c.widthIndex = static_cast<float> (widthIndex);
                    c.sideToMidDb = static_cast<float> (sideToMidDb);
                    c.lrBalanceDb = static_cast<float> (lrBalanceDb);
                    c.correlation = static_cast<float> (correlation);
                    map.cells.push_back (c);
                }
            }
        }
    }

    map.valid = true;
    map.image = image;
    map.tailEndSeconds = map.durationSeconds;
    map.timeBins = timeBins;
    map.frequencyBins = rows;
    map.fftSize = n;
    map.hopSize = hop;
    map.stereoCorrelationMean = powerSum > 1.0e-18 ? static_cast<float> (correlationWeighted / powerSum) : 0.0f;
    if (! correlations.empty())
    {
        const auto count = static_cast<std::int64_t> (correlations.size());
        const auto index = juce::jlimit<std::int64_t> (0, count - 1, std::llround (static_cast<double> (count - 1) * 0.05));
        std::nth_element (correlations.begin(), correlations.begin() + index, correlations.end());
        map.stereoCorrelationMin = correlations[static_cast<size_t> (index)];
    }
    map.sideToMidDbMean = static_cast<float> (10.0 * std::log10 ((sideAll + 1.0e-18) / (midAll + 1.0e-18)));
    map.sideToMidDbTail = static_cast<float> (10.0 * std::log10 ((sideTail + 1.0e-18) / (midTail + 1.0e-18)));
    map.leftRmsDb = amplitudeToDb (static_cast<float> (std::sqrt (leftSquares / static_cast<double> (std::max<std::int64_t> (length, 1)))));
    map.rightRmsDb = amplitudeToDb (static_cast<float> (std::sqrt (rightSquares / static_cast<double> (std::max<std::int64_t> (length, 1)))));
    map.lrRmsDiffDb = map.rightRmsDb - map.leftRmsDb;
    return map;
}

} // namespace mono

juce::Image renderSpectrogramImage (const juce::AudioBuffer<float>& buffer, double sampleRate, int palette)
{
    const int chosen = (palette == 1 || palette == 2) ? palette : 0;
    std::array<bool, 3> wanted { false, false, false };
    wanted[static_cast<size_t> (chosen)] = true;
    std::vector<float> x;
    mono::mixInto (buffer, x);
    return mono::spectrogramImages (x.data(), static_cast<std::int64_t> (x.size()), sampleRate, wanted)[static_cast<size_t> (chosen)];
}

std::array<juce::Image, 3> renderSpectrogramImages (const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    std::vector<float> x;
    mono::mixInto (buffer, x);
    return mono::spectrogramImages (x.data(), static_cast<std::int64_t> (x.size()), sampleRate, { true, true, true });
}

SpatialHeatmap computeSpatialHeatmap (const juce::AudioBuffer<float>& buffer, double sampleRate, int maxTimeBins, int fftOrder)
{
    juce::ignoreUnused (fftOrder);  // the analysis is defined for a 1024-point transform
    if (buffer.getNumChannels() < 1 || buffer.getNumSamples() < 1)
        return {};
    std::vector<float> x;
    mono::mixInto (buffer, x);
    const auto onset = mono::onsetSample (x.data(), static_cast<std::int64_t> (x.size()), 36.0f);
    return mono::spatialHeatmap (buffer, sampleRate, maxTimeBins, onset);
}

} // namespace veldranix::audio_doctor
