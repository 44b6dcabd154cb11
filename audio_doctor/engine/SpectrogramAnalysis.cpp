#include "audio_doctor/engine/SpectrogramAnalysis.h"

#include "audio_doctor/engine/LevelAnalysis.h"
#include "audio_doctor/engine/ComplexFft.h"
#include "audio_doctor/engine/MonoAnalysis.h"
#include "audio_doctor/engine/SpectrumAnalysis.h"
#include "audio_doctor/engine/WorkPool.h"
#include "signal_frames/FrameGrid.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <optional>

namespace veldranix::audio_doctor
{

namespace
{
    // Columns stand a hop (spectrogramHopSeconds) apart at the frames of a grid of spectrogramFrameSeconds (a frame's
    // place and the image's size follow that grid); each is analysed through a Kaiser window of
    // spectrogramWindowSeconds centred on its frame, whose side lobes lie more than 80 dB down, so a steady sine stays
    // a line at most a third of an octave wide over the whole 80 dB range from 1 kHz up (the window's main lobe is
    // about 40 Hz either side; its price is a longer smear in time, about 40 ms either side at the floor of the
    // range). The window is zero-padded to a transform of twice its length at 48 kHz (the spectrum's rule for the
    // rate), so its bins are half the lobe's resolution apart and a tone between two of them reads at most 0.2 dB
    // low. Each of the 512 rows is a band of rate / 1024 Hz and keeps the largest of the bins from its lower edge to
    // its upper one, both included (a tone anywhere in the band has a bin within half a bin of it).
    constexpr int spectrogramFftOrderAt48k = 13;
    constexpr int spectrogramRows = 512;
    constexpr int maxSpectrogramColumns = 2048;
    constexpr double spectrogramKaiserBeta = 11.5; // side lobes 86 dB down

    // Below this magnitude (of a window normalised to a sum of 1; 160 dB under a full-scale sine's peak bin) a bin is
    // silence: it draws the floor colour also in a file that holds nothing louder.
    constexpr float spectrogramSilence = 0.5f * 1.0e-8f;

    using signal_frames::FrameGrid;
    using signal_frames::framesThroughOnset;

    /** The order of a transform that lasts as long at this rate as one of orderAt48k does at 48 kHz (the spectrum's
        rule), raised where that would not hold a window of this many samples or 1024 bins. */
    int frameTransformOrder (int orderAt48k, double sampleRate, int windowSamples) noexcept
    {
        int order = spectrumTransformOrder (orderAt48k, sampleRate);
        while (order < 24 && ((1 << order) < windowSamples || (1 << order) < 1024))
            ++order;
        return order;
    }

    // Silence (the floor of the range) is one colour in every palette.
    constexpr juce::uint32 paletteStops[3][4] = {
        { 0xFF0A0A12, 0xFF2244AA, 0xFF40C8E0, 0xFFE8E4F0 }, // blue
        { 0xFF0A0A12, 0xFF8B6600, 0xFFFFD700, 0xFFFFF8E8 }, // yellow
        { 0xFF0A0A12, 0xFF9A1E65, 0xFFFF3E91, 0xFFFFE8F4 }, // pink
    };

    /** A two-colour ramp with the exact results of Colour::interpolatedWith, which quantises
        the proportion to 1/255 steps: a table of the 256 tweened colours plus the exact end colour
        (a proportion of 1 or more gives the end colour itself, not the 255/256 tween). */
    class ColourRamp
    {
    public:
        ColourRamp() = default;
        ColourRamp (juce::uint32 from, juce::uint32 to)
        {
            const juce::Colour a (from), b (to);
            for (int q = 0; q < 256; ++q)
                colours[q] = a.interpolatedWith (b, q == 255 ? 254.6f / 255.0f : static_cast<float> (q) / 255.0f);
            colours[256] = b;
        }

        /** Index into the table for a proportion (the same rounding as interpolatedWith). */
        static int indexFor (float proportion) noexcept
        {
            if (proportion <= 0.0f)
                return 0;
            if (proportion >= 1.0f)
                return 256;
            return juce::roundToInt (proportion * 255.0f);
        }

        juce::Colour at (int index) const noexcept { return colours[index]; }

    private:
        juce::Colour colours[257];
    };

    /** Position of a level v in 0..1 on a four-stop palette: segment * 257 + ramp index. */
    int paletteIndex (float v) noexcept
    {
        if (v <= 0.3f)
            return ColourRamp::indexFor (v / 0.3f);
        if (v <= 0.6f)
            return 257 + ColourRamp::indexFor ((v - 0.3f) / 0.3f);
        return 2 * 257 + ColourRamp::indexFor ((v - 0.6f) / 0.4f);
    }

    /** Premultiplied pixels of a palette for every paletteIndex. */
    std::vector<juce::PixelARGB> palettePixels (int palette)
    {
        std::vector<juce::PixelARGB> pixels (3 * 257);
        const auto& stops = paletteStops[palette];
        for (int s = 0; s < 3; ++s)
        {
            const ColourRamp ramp (stops[s], stops[s + 1]);
            for (int i = 0; i < 257; ++i)
                pixels[static_cast<size_t> (s * 257 + i)] = ramp.at (i).getPixelARGB();
        }
        return pixels;
    }

    const ColourRamp& heatmapRampLow()
    {
        static const ColourRamp ramp (0xFF22D3EE, 0xFFFFD166);
        return ramp;
    }

    const ColourRamp& heatmapRampHigh()
    {
        static const ColourRamp ramp (0xFFFFD166, 0xFFE6335F);
        return ramp;
    }

    juce::uint8 alphaByteOf (float alpha) noexcept
    {
        if (! (alpha > 0.0f))
            return 0;
        if (alpha >= 1.0f)
            return 255;
        return static_cast<juce::uint8> (std::nearbyint (alpha * 255.0f));
    }

    /** A spectrogram's image in one palette that keeps only each pixel's palette position (shared
        by the palettes of one spectrogram) and colours the pixels of a region as they are read:
        three ARGB images of every spectrogram would hold six times as much for the whole job.
        Reading gives the pixels an image coloured once would hold; the image is not drawn into. */
    class PalettePixelData final : public juce::ImagePixelData
    {
    public:
        PalettePixelData (std::shared_ptr<const std::vector<std::uint16_t>> levelsToColour, int columns, int rows,
                          std::vector<juce::PixelARGB> paletteColours)
            : juce::ImagePixelData (juce::Image::ARGB, columns, rows), levels (std::move (levelsToColour)),
              colours (std::move (paletteColours))
        {
        }

        std::unique_ptr<juce::LowLevelGraphicsContext> createLowLevelContext() override
        {
            // Nothing draws into an analysis image; what would be drawn goes into a copy.
            jassertfalse;
            juce::Image copy (clone());
            return std::make_unique<juce::LowLevelGraphicsSoftwareRenderer> (copy);
        }

        void initialiseBitmapData (juce::Image::BitmapData& bitmap, int x, int y,
                                   juce::Image::BitmapData::ReadWriteMode) override
        {
            auto region = std::make_unique<Region>();
            region->pixels.allocate ((size_t) bitmap.width * (size_t) bitmap.height, false);
            for (int row = 0; row < bitmap.height; ++row)
            {
                // Row 0 of the image is the highest bin.
                const auto* source = levels->data() + (size_t) (height - 1 - (y + row)) * (size_t) width + (size_t) x;
                auto* dest = region->pixels.get() + (size_t) row * (size_t) bitmap.width;
                for (int k = 0; k < bitmap.width; ++k)
                    dest[k] = colours[source[k]];
            }

            bitmap.data = reinterpret_cast<juce::uint8*> (region->pixels.get());
            bitmap.size = (size_t) bitmap.width * (size_t) bitmap.height * sizeof (juce::PixelARGB);
            bitmap.pixelFormat = juce::Image::ARGB;
            bitmap.pixelStride = (int) sizeof (juce::PixelARGB);
            bitmap.lineStride = bitmap.width * (int) sizeof (juce::PixelARGB);
            bitmap.dataReleaser = std::move (region);
        }

        Ptr clone() override
        {
            juce::Image copy (juce::Image::ARGB, width, height, false, juce::SoftwareImageType());
            {
                const juce::Image::BitmapData coloured (juce::Image (Ptr (this)), juce::Image::BitmapData::readOnly);
                juce::Image::BitmapData dest (copy, juce::Image::BitmapData::writeOnly);
                for (int row = 0; row < height; ++row)
                    std::copy_n (coloured.getLinePointer (row), (size_t) width * sizeof (juce::PixelARGB),
                                 dest.getLinePointer (row));
            }
            return copy.getPixelData();
        }

        std::unique_ptr<juce::ImageType> createType() const override
        {
            return std::make_unique<juce::SoftwareImageType>();
        }

    private:
        struct Region : juce::Image::BitmapData::BitmapDataReleaser
        {
            juce::HeapBlock<juce::PixelARGB> pixels;
        };

        std::shared_ptr<const std::vector<std::uint16_t>> levels;
        std::vector<juce::PixelARGB> colours;
    };

    juce::PixelARGB* pixelAt (const juce::Image::BitmapData& data, int x, int y) noexcept
    {
        return reinterpret_cast<juce::PixelARGB*> (data.getPixelPointer (x, y));
    }
} // namespace

juce::Colour heatmapColour (float value, float alpha)
{
    const juce::Colour base = value < 0.5f ? heatmapRampLow().at (ColourRamp::indexFor (2.0f * value))
                                           : heatmapRampHigh().at (ColourRamp::indexFor (2.0f * (value - 0.5f)));
    return base.withAlpha (alphaByteOf (alpha));
}

namespace
{
    /** The heatmap's frames: Hann windows of heatmapFrameSeconds every heatmapHopSeconds, in a transform of the
        spectrum's size for the rate (1024 points at 44.1 and 48 kHz, 2048 at 88.2 and 96 kHz); 512 frequency rows,
        bin b of the transform each (up to 24 kHz at 96 kHz). */
    constexpr int heatmapFftOrderAt48k = 10;
    constexpr int heatmapRows = 512;

    /** Sums of the squared samples of each channel over the whole buffer. */
    struct ChannelSquares
    {
        double left = 0.0;
        double right = 0.0;
    };

    /** The frames the heatmap's columns show: timeBins of them spread evenly over all frames of the grid, and the
        transform that reads them. */
    struct HeatmapColumns
    {
        FrameGrid grid;
        int timeBins = 0;
        int order = 0;
        int fftSize = 0;

        std::int64_t frameStart (int j) const noexcept
        {
            return grid.startOf (static_cast<std::int64_t> (j) * grid.frames / timeBins);
        }
        int frameSamples() const noexcept { return grid.frameSamples; }
        double binHz() const noexcept { return grid.sampleRate / fftSize; }
    };

    HeatmapColumns heatmapColumns (std::int64_t length, double sampleRate, std::int64_t onset, int maxTimeBins)
    {
        HeatmapColumns columns;
        columns.grid = framesThroughOnset (length, sampleRate, onset, heatmapFrameSeconds, heatmapHopSeconds);
        columns.timeBins = static_cast<int> (std::min<std::int64_t> (columns.grid.frames, std::max (maxTimeBins, 1)));
        columns.order = frameTransformOrder (heatmapFftOrderAt48k, sampleRate, columns.grid.frameSamples);
        columns.fftSize = 1 << columns.order;
        return columns;
    }

    /** Spectra of one stereo frame. Left and right are transformed together as one complex signal
        l + i*r with a symmetric Hann window of the frame's length, scaled to the sum of the one of 1024 samples
        (a tone reads one level at every rate), and separated by conjugate symmetry; bins 1..511 are
        kept, and only for the frame last transformed. */
    class StereoFrameSpectrum
    {
    public:
        StereoFrameSpectrum (const float* leftChannel, const float* rightChannel, std::int64_t channelLength,
                             const HeatmapColumns& columns)
            : left (leftChannel), right (rightChannel), length (channelLength), frame (columns.frameSamples()),
              n (columns.fftSize), window (static_cast<size_t> (frame)), fft (columns.order),
              in (static_cast<size_t> (n)), out (static_cast<size_t> (n)),
              spectrum (static_cast<size_t> (heatmapRows) * 2)
        {
            const auto hann = [] (int i, int length)
            { return 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / (length - 1)); };
            double sum = 0.0, referenceSum = 0.0;
            for (int i = 0; i < frame; ++i)
                sum += hann (i, frame);
            for (int i = 0; i < 1024; ++i)
                referenceSum += hann (i, 1024);
            const double scale = frame == 1024 || ! (sum > 0.0) ? 1.0 : referenceSum / sum;
            for (int i = 0; i < frame; ++i)
                window[static_cast<size_t> (i)] = static_cast<float> (hann (i, frame) * scale);
        }

        /** The frame from start; samples past the end of the channels are digital silence. */
        void transform (std::int64_t start)
        {
            const auto inFile = static_cast<int> (std::clamp<std::int64_t> (length - start, 0, frame));
            for (int i = 0; i < inFile; ++i)
                in[static_cast<size_t> (i)] = { left[start + i] * window[static_cast<size_t> (i)],
                                                right[start + i] * window[static_cast<size_t> (i)] };
            std::fill (in.begin() + inFile, in.end(), std::complex<float>());
            fft.perform (in.data(), out.data());
            for (int b = 1; b < heatmapRows; ++b)
            {
                const auto xk = out[static_cast<size_t> (b)];
                const auto xnk = std::conj (out[static_cast<size_t> (n - b)]);
                spectrum[static_cast<size_t> (2 * b)] = (xk + xnk) * 0.5f;
                spectrum[static_cast<size_t> (2 * b + 1)] = (xk - xnk) * std::complex<float> (0.0f, -0.5f);
            }
        }

        std::complex<float> leftBin (int b) const noexcept { return spectrum[static_cast<size_t> (2 * b)]; }
        std::complex<float> rightBin (int b) const noexcept { return spectrum[static_cast<size_t> (2 * b + 1)]; }

    private:
        const float* left;
        const float* right;
        std::int64_t length;
        int frame, n;
        std::vector<float> window;
        const ComplexFft fft;
        std::vector<std::complex<float>> in, out, spectrum;
    };

    /** Columns of the heatmap transformed between two looks at a stop request. */
    constexpr int heatmapColumnsBetweenLooks = 64;

    /** The largest mean power of left and right in any bin of the shown frames (at least 1e-18); a stop request of
        progress is looked at every few columns (stopped: the columns so far). */
    double largestBinPower (StereoFrameSpectrum& spectrum, const HeatmapColumns& columns,
                            const ProgressSpan& progress = {})
    {
        double largestPower = 1.0e-18;
        for (int j = 0; j < columns.timeBins; ++j)
        {
            if (j % heatmapColumnsBetweenLooks == 0 && progress.stopRequested())
                break;
            spectrum.transform (columns.frameStart (j));
            for (int b = 1; b < heatmapRows; ++b)
            {
                const double p =
                    (static_cast<double> (std::norm (spectrum.leftBin (b))) + std::norm (spectrum.rightBin (b))) * 0.5;
                largestPower = std::max (largestPower, p);
            }
        }
        return largestPower;
    }

    /** The level scale (72 dB below the loudest bin), the shown frequency range and the time span,
        with the tail starting where the reverb analysis's late window does, 80 ms after the onset (at half the
        duration when that is past the end). */
    void setScaleAndTimes (SpatialHeatmap& map, double largestPower, double sampleRate, std::int64_t length,
                           std::int64_t onset)
    {
        map.ceilingDb = static_cast<float> (10.0 * std::log10 (largestPower + 1.0e-18));
        map.floorDb = map.ceilingDb - 72.0f;
        map.maxFrequencyHz = static_cast<float> (std::min (sampleRate / 2.0, 20000.0));
        map.durationSeconds = static_cast<double> (length) / sampleRate;
        map.tailStartSeconds = static_cast<double> (onset) / sampleRate + reverbEarlyWindowEndSeconds;
        if (map.tailStartSeconds >= map.durationSeconds)
            map.tailStartSeconds = map.durationSeconds * 0.5;
    }

    /** Where a bin's level counts: its height on the drawn scale, and the lowest level (42 dB below
        the ceiling) and frequency range at which it enters the summary measures. */
    struct HeatmapScale
    {
        float floorDb;
        float range;
        float reliableDb;
        float maxFrequencyHz;
    };

    HeatmapScale heatmapScaleOf (const SpatialHeatmap& map)
    {
        const double floorDb = map.floorDb, ceilingDb = map.ceilingDb;
        const double range = std::max (ceilingDb - floorDb, 1.0);
        const double reliableDb = ceilingDb - 42.0;
        return { map.floorDb, static_cast<float> (range), static_cast<float> (reliableDb), map.maxFrequencyHz };
    }

    /** The energies of one bin. Per-bin values are in single precision (they are stored as floats). */
    struct BinEnergy
    {
        float ll, rr; // left and right power
        float p;      // their mean
        float energyDb;
        float h; // height on the level scale, 0..1
    };

    BinEnergy binEnergy (std::complex<float> l, std::complex<float> r, const HeatmapScale& scale)
    {
        const float ll = std::norm (l), rr = std::norm (r);
        const float p = (ll + rr) * 0.5f;
        const float energyDb = 10.0f * std::log10 (p + 1.0e-18f);
        const float h = juce::jlimit (0.0f, 1.0f, (energyDb - scale.floorDb) / scale.range);
        return { ll, rr, p, energyDb, h };
    }

    /** Mid and side power of a bin and the correlation of left and right in it. */
    struct BinStereo
    {
        float midPower;
        float sidePower;
        float correlation;
    };

    BinStereo binStereo (std::complex<float> l, std::complex<float> r, const BinEnergy& energy)
    {
        const float lr = l.real() * r.real() + l.imag() * r.imag();
        const float midPower = std::norm ((l + r) * 0.5f);
        const float sidePower = std::norm ((l - r) * 0.5f);
        const float correlation =
            juce::jlimit (-1.0f, 1.0f, lr / std::sqrt ((energy.ll + 1.0e-18f) * (energy.rr + 1.0e-18f)));
        return { midPower, sidePower, correlation };
    }

    /** How wide a bin sounds: side over mid, the left/right balance, and the width index that
        weighs them with the decorrelation. */
    struct BinWidth
    {
        float sideToMidDb;
        float lrBalanceDb;
        float widthIndex;
    };

    BinWidth binWidth (const BinEnergy& energy, const BinStereo& stereo)
    {
        const float sideToMidDb = 10.0f * std::log10 ((stereo.sidePower + 1.0e-18f) / (stereo.midPower + 1.0e-18f));
        const float lrBalanceDb = 10.0f * std::log10 ((energy.rr + 1.0e-18f) / (energy.ll + 1.0e-18f));
        const float widthIndex = juce::jlimit (0.0f, 1.0f,
                                               0.2f * juce::jlimit (0.0f, 1.0f, (1.0f - stereo.correlation) / 2.0f)
                                                   + 0.72f * juce::jlimit (0.0f, 1.0f, (sideToMidDb + 30.0f) / 36.0f)
                                                   + 0.08f * juce::jlimit (0.0f, 1.0f, std::abs (lrBalanceDb) / 18.0f));
        return { sideToMidDb, lrBalanceDb, widthIndex };
    }

    /** One reliable bin's L/R correlation and the power it carries. */
    struct WeightedCorrelation
    {
        float correlation;
        float power;
    };

    /** Running sums over the reliable bins, for the summary measures. */
    struct ReliableBinSums
    {
        double correlationWeighted = 0.0, powerSum = 0.0;
        double midAll = 0.0, sideAll = 0.0, midTail = 0.0, sideTail = 0.0;
        std::vector<WeightedCorrelation> correlations;

        void add (const BinEnergy& energy, const BinStereo& stereo, bool inTail)
        {
            correlationWeighted += static_cast<double> (stereo.correlation) * energy.p;
            powerSum += energy.p;
            correlations.push_back ({ stereo.correlation, energy.p });
            midAll += stereo.midPower;
            sideAll += stereo.sidePower;
            if (inTail)
            {
                midTail += stereo.midPower;
                sideTail += stereo.sidePower;
            }
        }
    };

    /** A stored cell: one bin of one column, spanning a hop in time (its analysis window spans the
        whole frame) and half a bin either side of its frequency. */
    SpatialHeatmapCell storedCell (std::int64_t start, const HeatmapColumns& columns, double f, const BinEnergy& energy,
                                   const BinStereo& stereo, const BinWidth& width)
    {
        const double sampleRate = columns.grid.sampleRate;
        const double halfBin = 0.5 * columns.binHz();
        SpatialHeatmapCell c;
        c.timeStartSeconds = static_cast<float> (static_cast<double> (start) / sampleRate);
        c.timeEndSeconds = static_cast<float> (static_cast<double> (start) / sampleRate + columns.grid.hopSeconds);
        c.displayTimeStartSeconds = c.timeStartSeconds;
        c.displayTimeEndSeconds = c.timeEndSeconds;
        c.analysisWindowStartSeconds = c.timeStartSeconds;
        c.analysisWindowEndSeconds =
            static_cast<float> (static_cast<double> (start + columns.frameSamples()) / sampleRate);
        c.frequencyLowHz = static_cast<float> (std::max (0.0, f - halfBin));
        c.frequencyHighHz = static_cast<float> (f + halfBin);
        c.energyDb = energy.energyDb;
        c.widthIndex = width.widthIndex;
        c.sideToMidDb = width.sideToMidDb;
        c.lrBalanceDb = width.lrBalanceDb;
        c.correlation = stereo.correlation;
        return c;
    }

    /** The powers of one stored row summed over the columns of a cell group, for the cell that stands for them. */
    struct StoredRowSums
    {
        double ll = 0.0, rr = 0.0, lr = 0.0, mid = 0.0, side = 0.0;
    };

    /** Where the stored cells are taken. A file of more time bins than cells keeps one cell a row for each group of
        cellStride consecutive columns: the cell stands for the whole group (its display window runs from the group's
        first frame to the next group's, its values are the group's mean powers), so a stretch of any length between
        two groups' first frames is read and shown, never a few milliseconds every cellStride columns. */
    struct CellGroups
    {
        int cellStride = 1;
        std::vector<StoredRowSums> rows; // by b / 6, while cellStride > 1

        bool grouped() const noexcept { return cellStride > 1; }
        bool groupStart (int j) const noexcept { return j % cellStride == 0; }
        bool groupEnd (int j, int timeBins) const noexcept
        {
            return j % cellStride == cellStride - 1 || j == timeBins - 1;
        }
    };

    /** The cell of one stored row over a group of columns (from firstColumn to lastColumn) out of their summed powers,
        or nothing where its mean level lies at or below 2.5 % of the scale. */
    std::optional<SpatialHeatmapCell> groupCell (const StoredRowSums& sums, int firstColumn, int lastColumn,
                                                 const HeatmapColumns& columns, double sampleRate, double f,
                                                 const HeatmapScale& scale)
    {
        const auto n = static_cast<double> (lastColumn - firstColumn + 1);
        const auto ll = static_cast<float> (sums.ll / n), rr = static_cast<float> (sums.rr / n);
        const float p = (ll + rr) * 0.5f;
        const float energyDb = 10.0f * std::log10 (p + 1.0e-18f);
        const float h = juce::jlimit (0.0f, 1.0f, (energyDb - scale.floorDb) / scale.range);
        if (! (h > 0.025f))
            return std::nullopt;

        const BinEnergy energy { ll, rr, p, energyDb, h };
        const BinStereo stereo { static_cast<float> (sums.mid / n), static_cast<float> (sums.side / n),
                                 juce::jlimit (
                                     -1.0f, 1.0f,
                                     static_cast<float> ((sums.lr / n)
                                                         / std::sqrt ((static_cast<double> (ll) + 1.0e-18)
                                                                      * (static_cast<double> (rr) + 1.0e-18)))) };
        const auto start = columns.frameStart (firstColumn);
        auto c = storedCell (start, columns, f, energy, stereo, binWidth (energy, stereo));
        c.displayTimeEndSeconds = static_cast<float> (
            static_cast<double> (lastColumn + 1 < columns.timeBins ? columns.frameStart (lastColumn + 1)
                                                                   : columns.grid.startOf (columns.grid.frames))
            / sampleRate);
        c.analysisWindowEndSeconds = static_cast<float> (
            static_cast<double> (columns.frameStart (lastColumn) + columns.frameSamples()) / sampleRate);
        return c;
    }

    /** One column of the heatmap: every bin loud enough to be drawn (above 1 % of the scale) gets the
        colour of its width index with an opacity from its height (when there are pixels to draw into);
        reliable bins (20 Hz up to the shown range, within 42 dB of the ceiling) enter the sums; every sixth row
        enters the stored cells (see CellGroups; a column of its own is stored where above 2.5 % of the scale). */
    void analyseColumn (int j, StereoFrameSpectrum& spectrum, const HeatmapColumns& columns, const HeatmapScale& scale,
                        double sampleRate, double tailStartSeconds, CellGroups& groups,
                        const juce::Image::BitmapData* pixels, ReliableBinSums& sums,
                        std::vector<SpatialHeatmapCell>& cells)
    {
        const bool directPixels =
            pixels != nullptr && pixels->pixelStride == static_cast<int> (sizeof (juce::PixelARGB));
        const double binHz = columns.binHz();
        const std::int64_t start = columns.frameStart (j);
        const double startSeconds = static_cast<double> (start) / sampleRate;
        const bool inTail = startSeconds >= tailStartSeconds;
        const bool grouped = groups.grouped();
        const bool cellColumn = groups.groupStart (j);
        spectrum.transform (start);

        for (int b = 1; b < heatmapRows; ++b)
        {
            const std::complex<float> l = spectrum.leftBin (b), r = spectrum.rightBin (b);
            const auto energy = binEnergy (l, r, scale);

            const double f = b * binHz;
            const bool drawn = pixels != nullptr && energy.h > 0.01f;
            const bool reliable = f >= 20.0 && f <= scale.maxFrequencyHz && energy.energyDb >= scale.reliableDb;
            const bool summed = grouped && b % 6 == 0;
            const bool stored = ! grouped && cellColumn && b % 6 == 0 && energy.h > 0.025f;
            if (! (drawn || reliable || stored || summed))
                continue;

            const auto stereo = binStereo (l, r, energy);

            if (reliable)
                sums.add (energy, stereo, inTail);

            if (summed)
            {
                auto& row = groups.rows[static_cast<size_t> (b / 6)];
                row.ll += energy.ll;
                row.rr += energy.rr;
                row.lr += l.real() * r.real() + l.imag() * r.imag();
                row.mid += stereo.midPower;
                row.side += stereo.sidePower;
            }

            if (! (drawn || stored))
                continue;

            const auto width = binWidth (energy, stereo);

            if (drawn)
            {
                const auto colour =
                    heatmapColour (width.widthIndex, juce::jlimit (0.0f, 1.0f, std::pow (energy.h, 0.64f) * 0.96f));
                if (directPixels)
                    pixelAt (*pixels, j, heatmapRows - 1 - b)->set (colour.getPixelARGB());
                else
                    pixels->setPixelColour (j, heatmapRows - 1 - b, colour);
            }

            if (stored)
                cells.push_back (storedCell (start, columns, f, energy, stereo, width));
        }

        if (grouped && groups.groupEnd (j, columns.timeBins))
        {
            const int first = j - j % groups.cellStride;
            for (int b = 6; b < heatmapRows; b += 6)
            {
                auto& row = groups.rows[static_cast<size_t> (b / 6)];
                if (const auto cell = groupCell (row, first, j, columns, sampleRate, b * binHz, scale))
                    cells.push_back (*cell);
                row = {};
            }
        }
    }

    /** The power-weighted 5th percentile of the correlations: the lowest correlation at which the bins at or below it
        carry 5 % of the power of all (the weights of the power-weighted mean, so both describe the same values). The
        bins are bucketed by correlation first and only the bucket that reaches 5 % is sorted. */
    float lowCorrelation (const std::vector<WeightedCorrelation>& correlations, double totalPower)
    {
        constexpr int buckets = 4096;
        const auto bucketOf = [] (float c) {
            return juce::jlimit (0, buckets - 1,
                                 static_cast<int> ((juce::jlimit (-1.0f, 1.0f, c) + 1.0f) * 0.5f * buckets));
        };

        std::vector<double> bucketPower (static_cast<size_t> (buckets), 0.0);
        for (const auto& c : correlations)
            bucketPower[static_cast<size_t> (bucketOf (c.correlation))] += c.power;

        const double target = 0.05 * totalPower;
        double below = 0.0;
        int bucket = 0;
        while (bucket < buckets - 1 && below + bucketPower[static_cast<size_t> (bucket)] < target)
            below += bucketPower[static_cast<size_t> (bucket++)];

        std::vector<WeightedCorrelation> inBucket;
        for (const auto& c : correlations)
            if (bucketOf (c.correlation) == bucket)
                inBucket.push_back (c);
        std::sort (inBucket.begin(), inBucket.end(),
                   [] (const WeightedCorrelation& a, const WeightedCorrelation& b)
                   { return a.correlation < b.correlation || (a.correlation == b.correlation && a.power < b.power); });
        for (const auto& c : inBucket)
        {
            below += c.power;
            if (below >= target)
                return c.correlation;
        }
        return inBucket.empty() ? 0.0f : inBucket.back().correlation;
    }
} // namespace

namespace mono
{

    juce::Point<int> spectrogramSize (std::int64_t length, double sampleRate, std::int64_t onset) noexcept
    {
        const auto grid =
            framesThroughOnset (length, sampleRate, onset, spectrogramFrameSeconds, spectrogramHopSeconds);
        if (grid.frames == 0)
            return {};
        return { static_cast<int> (std::min<std::int64_t> (grid.frames, maxSpectrogramColumns)), spectrogramRows };
    }

    SpectrogramLevels spectrogramLevels (const MonoSignal& x, double sampleRate, std::int64_t onset)
    {
        SpectrogramLevels levels;
        const std::int64_t length = x.size();
        const auto grid =
            framesThroughOnset (length, sampleRate, onset, spectrogramFrameSeconds, spectrogramHopSeconds);
        if (grid.frames == 0)
            return levels;
        const int columns = static_cast<int> (std::min<std::int64_t> (grid.frames, maxSpectrogramColumns));

        // The Kaiser window lasts spectrogramWindowSeconds at every rate, normalised to a sum of 1 (a sine of
        // amplitude A reads A / 2 at its peak), in a transform of the spectrum's size for the rate.
        const int windowSamples = std::max (2, static_cast<int> (std::llround (spectrogramWindowSeconds * sampleRate)));
        const int order = frameTransformOrder (spectrogramFftOrderAt48k, sampleRate, windowSamples);
        const int n = 1 << order;
        const int binsPerRow = n / (2 * spectrogramRows);
        std::vector<float> window (static_cast<size_t> (windowSamples));
        {
            double sum = 0.0;
            std::vector<double> w (static_cast<size_t> (windowSamples));
            for (int i = 0; i < windowSamples; ++i)
            {
                const auto r = 2.0 * i / (windowSamples - 1) - 1.0;
                w[static_cast<size_t> (i)] =
                    std::cyl_bessel_i (0.0, spectrogramKaiserBeta * std::sqrt (std::max (0.0, 1.0 - r * r)));
                sum += w[static_cast<size_t> (i)];
            }
            for (int i = 0; i < windowSamples; ++i)
                window[static_cast<size_t> (i)] = static_cast<float> (w[static_cast<size_t> (i)] / sum);
        }

        levels.columns = columns;
        levels.rows = spectrogramRows;
        levels.rowHz = sampleRate / (2.0 * spectrogramRows);
        levels.fftSize = n;
        levels.windowSamples = windowSamples;
        levels.columnCentreSeconds.resize (static_cast<size_t> (columns));
        levels.dB.assign (static_cast<size_t> (columns) * spectrogramRows, 0.0f);

        // Column k stands for frame floor (k x frames / columns); its window is centred on that frame's centre and
        // reads silence outside the file, as it would read digital silence around the sound.
        std::vector<std::int64_t> windowStart (static_cast<size_t> (columns));
        for (int k = 0; k < columns; ++k)
        {
            const auto frame = static_cast<std::int64_t> (k) * grid.frames / columns;
            const auto centre = grid.startOf (frame) + grid.frameSamples / 2;
            levels.columnCentreSeconds[static_cast<size_t> (k)] = static_cast<double> (centre) / sampleRate;
            windowStart[static_cast<size_t> (k)] = centre - windowSamples / 2;
        }
        const auto samplesOf = [&x, length, windowSamples] (std::int64_t start, float* scratch)
        {
            if (start >= 0 && start + windowSamples <= length)
                return x.samplesAt (start, windowSamples, scratch);
            std::fill (scratch, scratch + windowSamples, 0.0f);
            const auto from = std::max<std::int64_t> (start, 0);
            const auto to = std::min<std::int64_t> (start + windowSamples, length);
            if (to > from)
                x.read (from, static_cast<int> (to - from), scratch + (from - start));
            return static_cast<const float*> (scratch);
        };

        // Two columns per complex transform (column a as the real part, column b as the imaginary part), separated by
        // conjugate symmetry.
        const ComplexFft fft (order);
        std::vector<std::complex<float>> in (static_cast<size_t> (n)), out (static_cast<size_t> (n));
        std::vector<float> scratchA (static_cast<size_t> (windowSamples)),
            scratchB (static_cast<size_t> (windowSamples));
        for (int k = 0; k < columns; k += 2)
        {
            const bool pair = k + 1 < columns;
            const float* a = samplesOf (windowStart[static_cast<size_t> (k)], scratchA.data());
            const float* b = pair ? samplesOf (windowStart[static_cast<size_t> (k + 1)], scratchB.data()) : nullptr;
            for (int i = 0; i < windowSamples; ++i)
                in[static_cast<size_t> (i)] = { a[i] * window[static_cast<size_t> (i)],
                                                pair ? b[i] * window[static_cast<size_t> (i)] : 0.0f };
            std::fill (in.begin() + windowSamples, in.end(), std::complex<float>());
            fft.perform (in.data(), out.data());

            for (int row = 0; row < spectrogramRows; ++row)
            {
                float ma = 0.0f, mb = 0.0f;
                for (int bin = binsPerRow * row; bin <= binsPerRow * (row + 1); ++bin)
                {
                    const auto z = out[static_cast<size_t> (bin)];
                    const auto zc = std::conj (out[static_cast<size_t> ((n - bin) & (n - 1))]);
                    ma = std::max (ma, magnitudeOf ((z + zc) * 0.5f));
                    if (pair)
                        mb = std::max (mb, magnitudeOf ((z - zc) * 0.5f));
                }
                const auto cell = static_cast<size_t> (row) * static_cast<size_t> (columns) + static_cast<size_t> (k);
                levels.dB[cell] = 20.0f * std::log10 (std::max (ma, 1.0e-30f));
                if (pair)
                    levels.dB[cell + 1] = 20.0f * std::log10 (std::max (mb, 1.0e-30f));
            }
        }
        return levels;
    }

    std::array<juce::Image, 3> spectrogramImages (const MonoSignal& x, double sampleRate, std::int64_t onset,
                                                  const std::array<bool, 3>& palettesWanted)
    {
        std::array<juce::Image, 3> images;
        const auto cells = spectrogramLevels (x, sampleRate, onset);
        const int columns = cells.columns;
        if (columns == 0)
            return images;

        // Level of every cell on an 80 dB range below the loudest cell of the file, as a palette position, stored
        // row by row; silence is the floor of the range.
        const float silenceDb = 20.0f * std::log10 (spectrogramSilence);
        const float largestDb = *std::max_element (cells.dB.begin(), cells.dB.end());
        const bool silent = largestDb < silenceDb;
        const float top = std::max (largestDb, silenceDb);
        auto levels = std::make_shared<std::vector<std::uint16_t>> (cells.dB.size());
        for (size_t i = 0; i < cells.dB.size(); ++i)
        {
            const float db = cells.dB[i];
            const float v = silent || db < silenceDb
                                ? 0.0f
                                : juce::jlimit (0.0f, 1.0f, (db - (top - spectrogramRangeDb)) / spectrogramRangeDb);
            (*levels)[i] = static_cast<std::uint16_t> (paletteIndex (v));
        }

        // The palettes wanted share the palette positions; each colours them as it is read.
        const std::shared_ptr<const std::vector<std::uint16_t>> shared (std::move (levels));
        for (int palette = 0; palette < 3; ++palette)
            if (palettesWanted[static_cast<size_t> (palette)])
                images[static_cast<size_t> (palette)] =
                    juce::Image (new PalettePixelData (shared, columns, spectrogramRows, palettePixels (palette)));
        return images;
    }

    SpatialHeatmap spatialHeatmap (const juce::AudioBuffer<float>& buffer, double sampleRate, int maxTimeBins,
                                   std::int64_t onset, bool withImage, const ChannelProducts* products,
                                   ProgressSpan progress)
    {
        SpatialHeatmap map;
        const std::int64_t length = buffer.getNumSamples();
        if (sampleRate <= 0.0 || buffer.getNumChannels() < 1)
            return map;
        const auto columns = heatmapColumns (length, sampleRate, onset, maxTimeBins);
        if (columns.grid.frames == 0)
            return map;

        const float* left = buffer.getReadPointer (0);
        const float* right = buffer.getNumChannels() > 1 ? buffer.getReadPointer (1) : left;
        const int timeBins = columns.timeBins;

        // Each channel's energy (a pass over the whole file each), unless known, is summed beside the frames.
        ChannelSquares squares;
        if (products != nullptr)
            squares = { products->leftLeft, products->rightRight };
        juce::Image image;
        if (withImage)
            image = juce::Image (juce::Image::ARGB, timeBins, heatmapRows, true);
        ReliableBinSums sums;

        WorkPool::forEachOnActive (products == nullptr ? 3 : 1,
                                   [&] (int part)
                                   {
            // (The left channel's sum, the longest part, moves the progress; the right one's only looks at the stop.)
            if (part == 1)
            {
                squares.left = sumOfSquares (MonoSignal (left, length), 0, length, progress);
                return;
            }
            if (part == 2)
            {
                squares.right = sumOfSquares (MonoSignal (right, length), 0, length, progress.part (0.0f, 0.0f));
                return;
            }

            // Two passes over the same frames: the first finds the loudest bin that sets the level
            // scale, the second draws and measures against it. No spectra are kept between them.
            StereoFrameSpectrum spectrum (left, right, length, columns);
            setScaleAndTimes (map, largestBinPower (spectrum, columns, progress), sampleRate, length, onset);

            // At most every sixth row of one column in cellStride (a group of them) is stored: room for exactly that
            // many.
            CellGroups groups;
            groups.cellStride = std::max (1, timeBins / 150);
            if (groups.grouped())
                groups.rows.resize (static_cast<size_t> (heatmapRows / 6 + 1));
            map.cells.reserve (static_cast<size_t> ((timeBins + groups.cellStride - 1) / groups.cellStride)
                               * ((heatmapRows - 1) / 6));
            const auto scale = heatmapScaleOf (map);
            sums.correlations.reserve (static_cast<size_t> (timeBins) * (heatmapRows - 1));

            std::optional<juce::Image::BitmapData> pixels;
            if (image.isValid())
                pixels.emplace (image, juce::Image::BitmapData::writeOnly);
            for (int j = 0; j < timeBins; ++j)
            {
                if (j % heatmapColumnsBetweenLooks == 0 && progress.stopRequested())
                    return;
                analyseColumn (j, spectrum, columns, scale, sampleRate, map.tailStartSeconds, groups,
                               pixels ? &*pixels : nullptr, sums, map.cells);
            }
        });
        if (progress.isCancelled())
            return {};

        map.valid = true;
        map.image = image;
        map.tailEndSeconds = map.durationSeconds;
        map.timeBins = timeBins;
        map.frequencyBins = heatmapRows;
        map.fftSize = columns.fftSize;
        map.hopSize = static_cast<int> (std::llround (heatmapHopSeconds * sampleRate));
        map.stereoCorrelationMean =
            sums.powerSum > 1.0e-18 ? static_cast<float> (sums.correlationWeighted / sums.powerSum) : 0.0f;
        if (! sums.correlations.empty())
            map.stereoCorrelationMin = lowCorrelation (sums.correlations, sums.powerSum);
        map.sideToMidDbMean =
            static_cast<float> (10.0 * std::log10 ((sums.sideAll + 1.0e-18) / (sums.midAll + 1.0e-18)));
        map.sideToMidDbTail =
            static_cast<float> (10.0 * std::log10 ((sums.sideTail + 1.0e-18) / (sums.midTail + 1.0e-18)));
        map.leftRmsDb = amplitudeToDb (
            static_cast<float> (std::sqrt (squares.left / static_cast<double> (std::max<std::int64_t> (length, 1)))));
        map.rightRmsDb = amplitudeToDb (
            static_cast<float> (std::sqrt (squares.right / static_cast<double> (std::max<std::int64_t> (length, 1)))));
        map.lrRmsDiffDb = map.rightRmsDb - map.leftRmsDb;
        return map;
    }

} // namespace mono

juce::Colour spectrogramPaletteColour (int palette, float level)
{
    const auto chosen = (palette == 1 || palette == 2) ? palette : 0;
    const auto index = paletteIndex (juce::jlimit (0.0f, 1.0f, level));
    const auto& stops = paletteStops[chosen];
    const ColourRamp ramp (stops[index / 257], stops[juce::jmin (3, index / 257 + 1)]);
    return ramp.at (index % 257);
}

juce::Image renderSpectrogramImage (const juce::AudioBuffer<float>& buffer, double sampleRate, int palette)
{
    const int chosen = (palette == 1 || palette == 2) ? palette : 0;
    std::array<bool, 3> wanted { false, false, false };
    wanted[static_cast<size_t> (chosen)] = true;
    const MonoSignal x (buffer);
    return mono::spectrogramImages (x, sampleRate, mono::onsetSample (x, 36.0f), wanted)[static_cast<size_t> (chosen)];
}

std::array<juce::Image, 3> renderSpectrogramImages (const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    const MonoSignal x (buffer);
    return mono::spectrogramImages (x, sampleRate, mono::onsetSample (x, 36.0f), { true, true, true });
}

SpectrogramLevels spectrogramLevels (const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    const MonoSignal x (buffer);
    return mono::spectrogramLevels (x, sampleRate, mono::onsetSample (x, 36.0f));
}

SpatialHeatmap computeSpatialHeatmap (const juce::AudioBuffer<float>& buffer, double sampleRate, int maxTimeBins,
                                      int fftOrder, ProgressSpan progress)
{
    juce::ignoreUnused (fftOrder); // the analysis is defined for a 1024-point transform
    if (buffer.getNumChannels() < 1 || buffer.getNumSamples() < 1)
        return {};
    const auto onset = mono::onsetSample (MonoSignal (buffer), 36.0f, progress);
    if (progress.isCancelled())
        return {};
    progress.set (0.2f);
    return mono::spatialHeatmap (buffer, sampleRate, maxTimeBins, onset, true, nullptr, progress.part (0.2f, 1.0f));
}

} // namespace veldranix::audio_doctor
