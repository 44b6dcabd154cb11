// The spectrogram's cells and the spatial heatmap's over a family drawn at random (the seed is printed;
// SPECTROGRAM_FAMILY_SEED chooses another and SPECTROGRAM_FAMILY_DRAWS how many): tones of 20 Hz to 20 kHz, band-limited
// white and pink noise with or without fades, and tones in noise, of 30 ms to 1 s, at 44.1, 48 and 96 kHz, between
// stretches of digital silence of 0 to 0.25 s, the right channel a gain of the left. Each sound is a function of time,
// so that the same sound can be sampled at another rate. The truth is independent of the program's code: numpy's
// short-time transforms of the same samples as the images and the heatmap are stated to read them (frames of 21.3 ms a
// 5.33 ms hop apart on a grid through the onset; the spectrogram a Kaiser window of 85.3 ms in a transform of the power
// of two at or above twice its length, each row the largest bin of a band of rate / 1024 Hz; the heatmap a Hann window
// of 21.3 ms scaled to the sum of one of 1024 samples, in a transform of the power of two at or above it, at least
// 1024), and a tone's known level (a sine of amplitude A reads 20 log10 (A / 2) dB in the spectrogram's cells).
//
// - numpy: every spectrogram cell within 60 dB of the file's loudest, and every stored heatmap cell, reads numpy's
//   value of the same samples within 0.1 dB.
// - Tone: the spectrogram's row of a steady tone reads its level within 0.3 dB where the window lies inside it.
// - Storage: the same sound at another rate, with other silence before and after it, reads the same within 0.3 dB
//   at every common time and frequency: a tone's row; a noise's cells one by one where the rows of one rate are
//   those of the other (48 and 96 kHz: a row of 96 kHz is the larger of two of 48 kHz), and its mean power from
//   500 Hz to 12 kHz where they are other bands of as many bins (44.1 and 48 kHz); the heatmap's stored cells one by
//   one where the bins are the same (48 and 96 kHz). Across rates, windows that hold the sound's abrupt start or end
//   are not compared (the grid runs through the onset, which another rate's samples can place a few samples
//   elsewhere, and such a window reads where in it the edge falls); the same rate with other
//   silence reads every cell alike (0.01 dB). A noise's row at 88.2 or 96 kHz is a band twice as wide as at 44.1 or
//   48 kHz (512 rows reach the Nyquist frequency), so its largest bin lies about 1 dB higher: that is not compared.
#include "audio_doctor/engine/SpectrogramAnalysis.h"
#include "tests/audio_doctor/engine/EngineTestSupport.h"
#include "tests/audio_doctor/engine/SoundFamily.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>

using namespace veldranix::audio_doctor;

namespace
{

using Kind = engine_test::SoundKind;
using engine_test::Worst;

struct Draw : engine_test::SoundDraw
{
    juce::String name() const { return SoundDraw::name (false); }
    /** The right channel is the left times this gain. */
    double rightGain() const { return std::pow (10.0, gainDb / 20.0); }
};

std::vector<Draw> drawFamily (std::uint64_t seed, int count)
{
    std::vector<Draw> draws;
    for (const auto& d : engine_test::drawSoundFamily (seed, count, engine_test::SoundFamilyRanges {}))
        draws.push_back ({ d });
    return draws;
}

/** The draw's sound at a rate (left; right a gain of it) after lead and before tail seconds of digital silence. */
juce::AudioBuffer<float> render (const Draw& d, double rate, double lead, double tail)
{
    const int leadSamples = static_cast<int> (std::llround (lead * rate));
    const int length = static_cast<int> (std::llround (d.seconds * rate));
    const int total = leadSamples + length + static_cast<int> (std::llround (tail * rate));
    juce::AudioBuffer<float> buffer (2, total);
    buffer.clear();
    const auto noise = d.noiseOf (d.seconds);
    const double rightGain = d.rightGain();
    for (int i = 0; i < length; ++i)
    {
        const double v = d.valueAt (i / rate, d.seconds, noise.get());
        buffer.setSample (0, leadSamples + i, static_cast<float> (v));
        buffer.setSample (1, leadSamples + i, static_cast<float> (v * rightGain));
    }
    return buffer;
}

/** What one file reads: the spectrogram's cells and the heatmap, with the lead silence it was stored after. */
struct Reading
{
    juce::AudioBuffer<float> buffer;
    double rate = 48000.0, lead = 0.0;
    SpectrogramLevels cells;
    SpatialHeatmap map;
};

Reading readingOf (const Draw& d, double rate, double lead, double tail)
{
    Reading r;
    r.buffer = render (d, rate, lead, tail);
    r.rate = rate;
    r.lead = static_cast<double> (std::llround (lead * rate)) / rate;
    r.cells = spectrogramLevels (r.buffer, rate);
    r.map = computeSpatialHeatmap (r.buffer, rate, 1536, 10);
    return r;
}

/** numpy's readings of each file: the spectrogram's cells (row by row, float32) and, per heatmap frame, its start
    sample and the energies of bins 1 to 511 (float32), as the images and the heatmap are stated to read them. */
const char* const truthScript = R"PY(
import sys, numpy as np
hop = 256 / 48000
for line in open(sys.argv[1]).read().split('\n'):
    if not line:
        continue
    base, rate = line.split('|'); rate = float(rate)
    L = np.fromfile(base + '.l', dtype=np.float32); R = np.fromfile(base + '.r', dtype=np.float32)
    m = ((L + R) * np.float32(0.5)).astype(np.float64); L = L.astype(np.float64); R = R.astype(np.float64)
    n = len(m)
    peak = np.max(np.abs(m))
    onset = int(np.argmax(np.abs(m) >= peak * 10 ** (-36 / 20))) if peak > 0 else 0
    rnd = lambda v: int(np.sign(v) * np.floor(abs(v) + 0.5))
    def grid(frame):
        # frame starts a whole number of hops (each rounded to the sample) from the onset, from the file's start, up
        # to the last that ends within the file or (past its end, as silence after it would read) starts at the onset
        fs = rnd(frame * rate)
        end = max(n, onset + fs)
        i = -int(np.floor(onset / (hop * rate)))
        while onset + rnd((i - 1) * hop * rate) >= 0: i -= 1
        while onset + rnd(i * hop * rate) < 0: i += 1
        s = []
        while onset + rnd(i * hop * rate) + fs <= end:
            s.append(onset + rnd(i * hop * rate)); i += 1
        return fs, s
    # spectrogram
    fs, starts = grid(1024 / 48000)
    M = rnd(4096 / 48000 * rate); w = np.kaiser(M, 11.5); w /= w.sum()
    N = 1 << int(np.ceil(np.log2(2 * M)))
    padded = np.concatenate([np.zeros(M), m, np.zeros(M)])
    b = N // 1024
    cols = []
    for s in starts:
        a = s + fs // 2 - M // 2
        X = np.abs(np.fft.rfft(padded[a + M:a + 2 * M] * w, N))
        cols.append(20 * np.log10(np.maximum([X[r * b:(r + 1) * b + 1].max() for r in range(512)], 1e-30)))
    np.array(cols, dtype=np.float32).T.copy().tofile(base + '.sg')
    # heatmap
    fs, starts = grid(1024 / 48000)
    L = np.concatenate([L, np.zeros(fs)]); R = np.concatenate([R, np.zeros(fs)])
    w = np.hanning(fs) * (np.hanning(1024).sum() / np.hanning(fs).sum())
    Nh = max(1024, 1 << int(np.ceil(np.log2(fs))))
    out = []
    for s in starts:
        XL = np.fft.rfft(L[s:s + fs] * w, Nh)[1:512]; XR = np.fft.rfft(R[s:s + fs] * w, Nh)[1:512]
        out.append(np.concatenate([[s], 10 * np.log10((np.abs(XL) ** 2 + np.abs(XR) ** 2) / 2 + 1e-18)]))
    np.array(out, dtype=np.float32).tofile(base + '.hm')
)PY";

/** The columns of two readings that stand at the same time of the sound (within a tenth of a millisecond). */
std::vector<std::pair<int, int>> commonColumns (const Reading& a, const Reading& b)
{
    std::vector<std::pair<int, int>> pairs;
    int k = 0;
    for (int j = 0; j < a.cells.columns; ++j)
    {
        const double t = a.cells.columnCentreSeconds[(size_t) j] - a.lead;
        while (k < b.cells.columns && b.cells.columnCentreSeconds[(size_t) k] - b.lead < t - 1.0e-4)
            ++k;
        if (k < b.cells.columns && std::abs (b.cells.columnCentreSeconds[(size_t) k] - b.lead - t) <= 1.0e-4)
            pairs.emplace_back (j, k);
    }
    return pairs;
}

/** Whether the Kaiser window of a column lies inside the sound (the sound spans lead .. lead + seconds). */
bool windowInside (const Reading& r, int column, double seconds)
{
    const double c = r.cells.columnCentreSeconds[(size_t) column];
    const double half = 0.5 * spectrogramWindowSeconds;
    return c - half >= r.lead && c + half <= r.lead + seconds;
}

/** Whether the Kaiser window of a column holds the sound's abrupt start or end (no fade there): where it does, the
    few samples by which another rate's onset can place the grid elsewhere move the cells. */
bool windowHoldsAnEdge (const Reading& r, int column, const Draw& d)
{
    const double c = r.cells.columnCentreSeconds[(size_t) column] - r.lead;
    const double half = 0.5 * spectrogramWindowSeconds;
    return (d.fadeIn == 0.0 && c - half < 0.0 && c + half > 0.0)
           || (d.fadeOut == 0.0 && c - half < d.seconds && c + half > d.seconds);
}

int rowOf (const Reading& r, double hz) { return std::min (511, static_cast<int> (std::floor (hz / r.cells.rowHz))); }

double powerOf (double dB) { return std::pow (10.0, dB / 10.0); }
} // namespace

TEST (SpectrogramFamily, OneSoundOneSpectrogramAndHeatmapAtEveryRateAndSilence)
{
    const auto family = veldranix::test::familyChoice ("SpectrogramFamily", "SPECTROGRAM_FAMILY", 20261218, 120);
    const auto seed = family.seed;
    const auto draws = drawFamily (seed, family.count);

    const auto results = veldranix::test::readThreeWays (draws, readingOf);

    // numpy's readings of the primary and other-rate files, kept in the build folder under the key of all they
    // depend on
    juce::String error;
    const auto cache =
        veldranix::test::numpyReadingsOfTwoStorages ("spectrogram-family-truth", truthScript, results, error);
    ASSERT_TRUE (error.isEmpty()) << error;
    const auto truthFile = [&cache] (size_t i, int pass, const char* what)
    { return veldranix::test::numpyReadingFile (cache, i, pass, what); };

    const char* const verbose = family.verboseVariable.c_str();
    Worst numpyCells { "spectrogram: cell - numpy (within 60 dB of the top)", 0.1, verbose },
        numpyHeatmap { "heatmap: stored cell - numpy", 0.1, verbose },
        toneLevel { "spectrogram: steady tone's row - its level", 0.3, verbose },
        storageTone { "storage: tone's row, other rate and silence", 0.3, verbose },
        storageCells { "storage: cells, 48 <-> 96 kHz and other silence", 0.3, verbose },
        storageOctaves { "storage: noise power 0.5-12 kHz, 44.1 <-> 48 kHz", 0.3, verbose },
        storageHeatmap { "storage: heatmap cells, same bins", 0.3, verbose },
        silenceCells { "storage: every cell, same rate, other silence", 0.01, verbose };

    for (size_t i = 0; i < draws.size(); ++i)
    {
        const auto& d = draws[i];
        const auto& r = results[i];
        const auto name = d.name();
        const bool hasTone = d.kind == Kind::tone || d.kind == Kind::toneInNoise;

        // numpy
        for (int pass = 0; pass < 2; ++pass)
        {
            const auto& reading = pass == 0 ? r.primary : r.other;
            const auto where = name + (pass == 0 ? "" : " (at " + juce::String (reading.rate) + " Hz)");
            const auto sg = veldranix::test::readFloat32s (truthFile (i, pass, ".sg"));
            ASSERT_EQ (sg.size(), reading.cells.dB.size()) << where;
            const float top = *std::max_element (reading.cells.dB.begin(), reading.cells.dB.end());
            for (size_t c = 0; c < sg.size(); ++c)
                if (reading.cells.dB[c] > top - 60.0f)
                    numpyCells.add (reading.cells.dB[c] - sg[c],
                                    where + " row " + juce::String ((int) (c / (size_t) reading.cells.columns))
                                        + " column " + juce::String ((int) (c % (size_t) reading.cells.columns)));

            const auto hm = veldranix::test::readFloat32s (truthFile (i, pass, ".hm"));
            ASSERT_EQ (hm.size() % 512, 0u);
            std::map<std::int64_t, size_t> frameAt;
            for (size_t f = 0; f < hm.size() / 512; ++f)
                frameAt[(std::int64_t) hm[f * 512]] = f;
            ASSERT_EQ ((int) frameAt.size(), reading.map.timeBins) << where;
            const double binHz = reading.rate / reading.map.fftSize;
            for (const auto& cell : reading.map.cells)
            {
                const auto start = std::llround ((double) cell.timeStartSeconds * reading.rate);
                auto found = frameAt.find (start);
                for (std::int64_t s = start - 1; s <= start + 1 && found == frameAt.end(); ++s)
                    found = frameAt.find (s);
                ASSERT_NE (found, frameAt.end()) << where << " at " << cell.timeStartSeconds << " s";
                const auto bin = (int) std::lround (0.5 * (cell.frequencyLowHz + cell.frequencyHighHz) / binHz);
                numpyHeatmap.add (cell.energyDb - hm[found->second * 512 + (size_t) bin],
                                  where + " at " + juce::String (cell.timeStartSeconds, 4) + " s, bin "
                                      + juce::String (bin));
            }
        }

        // a steady tone's level, where its lobe stands clear of any noise (20 dB) and of the image's edges
        const double levelDb = 20.0 * std::log10 (0.5 * d.amplitude * (1.0 + d.rightGain()) / 2.0);
        if (d.kind == Kind::tone && d.hz < 0.45 * d.rate && d.hz > 60.0)
            for (int k = 0; k < r.primary.cells.columns; ++k)
                if (windowInside (r.primary, k, d.seconds))
                    toneLevel.add (r.primary.cells.at (rowOf (r.primary, d.hz), k) - levelDb,
                                   name + " column " + juce::String (k));

        // the same sound at another rate and after other silence
        const auto pairs = commonColumns (r.primary, r.other);
        const bool nested = std::min (d.rate, d.otherRate) == 48000.0 && std::max (d.rate, d.otherRate) == 96000.0;
        const bool sameRows = d.rate == d.otherRate || nested;
        const float topPrimary = *std::max_element (r.primary.cells.dB.begin(), r.primary.cells.dB.end());
        const auto how = " vs " + juce::String (d.otherRate) + " Hz";
        if (hasTone && d.hz < 0.45 * std::min (d.rate, d.otherRate))
        {
            for (const auto& [a, b] : pairs)
            {
                const float va = r.primary.cells.at (rowOf (r.primary, d.hz), a);
                if (va > topPrimary - 40.0f && ! windowHoldsAnEdge (r.primary, a, d))
                    storageTone.add (r.other.cells.at (rowOf (r.other, d.hz), b) - va,
                                     name + how + " column " + juce::String (a));
            }
        }
        else if (! hasTone)
        {
            if (sameRows)
            {
                // the coarser rows are each the larger of two of the finer ones
                const auto& fine = d.rate <= d.otherRate ? r.primary : r.other;
                const auto& coarse = d.rate <= d.otherRate ? r.other : r.primary;
                const int ratio = (int) std::lround (coarse.cells.rowHz / fine.cells.rowHz);
                for (const auto& [a, b] : pairs)
                {
                    const int fineColumn = &fine == &r.primary ? a : b, coarseColumn = &fine == &r.primary ? b : a;
                    if (windowHoldsAnEdge (r.primary, a, d))
                        continue;
                    for (int row = 0; row < 512 && (row + 1) * coarse.cells.rowHz <= 14000.0; ++row)
                    {
                        float f = -1000.0f;
                        for (int q = 0; q < ratio; ++q)
                            f = std::max (f, fine.cells.at (row * ratio + q, fineColumn));
                        const float c = coarse.cells.at (row, coarseColumn);
                        if (std::max (c, f) > topPrimary - 40.0f)
                            storageCells.add (&fine == &r.primary ? c - f : f - c, name + how + " row "
                                                                                       + juce::String (row) + " column "
                                                                                       + juce::String (a));
                    }
                }
            }
            else if (std::max (d.rate, d.otherRate) == 48000.0)
            {
                // other bands of as many bins: the mean power from 500 Hz to 12 kHz over the whole sound's columns
                // (the rows of 44.1 kHz are bands of 43.1 Hz, those of 48 kHz of 46.9 Hz)
                double sumA = 0.0, sumB = 0.0;
                int countA = 0, countB = 0;
                for (const auto& [a, b] : pairs)
                {
                    for (int row = (int) std::ceil (500.0 / r.primary.cells.rowHz);
                         (row + 1) * r.primary.cells.rowHz <= 12000.0; ++row, ++countA)
                        sumA += powerOf (r.primary.cells.at (row, a));
                    for (int row = (int) std::ceil (500.0 / r.other.cells.rowHz);
                         (row + 1) * r.other.cells.rowHz <= 12000.0; ++row, ++countB)
                        sumB += powerOf (r.other.cells.at (row, b));
                }
                if (countA > 0 && countB > 0)
                    storageOctaves.add (10.0 * std::log10 ((sumB / countB) / (sumA / countA)),
                                        name + how + " 500 Hz to 12 kHz");
            }
        }

        // the heatmap's stored cells at the same time and bin (48 and 96 kHz read the same bins)
        if (sameRows)
        {
            std::map<std::pair<std::int64_t, int>, SpatialHeatmapCell> otherCells;
            for (const auto& c : r.other.map.cells)
                otherCells[{ std::llround ((c.timeStartSeconds - r.other.lead) / heatmapHopSeconds),
                             (int) std::lround (0.5 * (c.frequencyLowHz + c.frequencyHighHz) / 46.875 * 2.0) }] = c;
            for (const auto& c : r.primary.map.cells)
            {
                const auto found = otherCells.find (
                    { std::llround ((c.timeStartSeconds - r.primary.lead) / heatmapHopSeconds),
                      (int) std::lround (0.5 * (c.frequencyLowHz + c.frequencyHighHz) / 46.875 * 2.0) });
                // away from the sound's abrupt start and end, whose place in a frame a sample's rounding moves
                const double t = c.timeStartSeconds - r.primary.lead;
                const bool edge = (t < 0.0 && t + heatmapFrameSeconds > 0.0)
                                  || (t < d.seconds && t + heatmapFrameSeconds > d.seconds);
                // and within 30 dB of the ceiling (the test noise sampled at two rates differs by its interpolation's
                // error, about 70 dB under its level, which moves cells near the heatmap's floor)
                // at the same time of the sound (within 0.1 ms: the grid runs through the onset, which another rate's
                // samples of a slowly rising sound can place elsewhere)
                if (found != otherCells.end() && ! edge && c.energyDb > r.primary.map.ceilingDb - 30.0f
                    && std::abs ((found->second.timeStartSeconds - r.other.lead) - t) <= 1.0e-4
                    && 0.5 * (c.frequencyLowHz + c.frequencyHighHz) < (hasTone ? 20000.0 : 14000.0))
                    storageHeatmap.add (found->second.energyDb - c.energyDb,
                                        name + how + " at " + juce::String (c.timeStartSeconds, 4) + " s");
            }
        }

        // the same rate after other silence: every cell alike
        for (const auto& [a, b] : commonColumns (r.primary, r.otherSilence))
            for (int row = 0; row < 512; ++row)
            {
                const float va = r.primary.cells.at (row, a);
                if (va > topPrimary - 60.0f)
                    silenceCells.add (r.otherSilence.cells.at (row, b) - va,
                                      name + " vs other silence, row " + juce::String (row));
            }
    }

    const Worst* all[] = { &numpyCells,   &numpyHeatmap,   &toneLevel,      &storageTone,
                           &storageCells, &storageOctaves, &storageHeatmap, &silenceCells };
    for (const auto* w : all)
        w->print();
    for (const auto* w : all)
        EXPECT_EQ (w->failures, 0) << w->relation << ": worst " << w->error << " at " << w->where << " (seed " << seed
                                   << ")";
}

// A sound shorter than one frame (21.3 ms) stored alone reads what the same samples read inside a longer file, after
// silence and before more of it: every column of the file alone stands at a time of the sound where the longer file
// has one, and reads its cells (within 60 dB of its loudest) and its stored heatmap cells alike. Drawn from a stream of
// its own (SPECTROGRAM_FAMILY_SEED chooses another): tones, noise and tones in noise of 0.05 to 21.3 ms at 44.1, 48 and
// 96 kHz.
TEST (SpectrogramFamily, ASoundShorterThanAFrameReadsAloneAsInALongerFile)
{
    const auto family =
        veldranix::test::familyChoice ("SpectrogramFamily (shorter than a frame)", "SPECTROGRAM_FAMILY", 20261218, 120);
    engine_test::SoundFamilyRanges ranges;
    ranges.shortestSeconds = 0.00005;
    ranges.longestSeconds = spectrogramFrameSeconds;
    std::vector<Draw> draws;
    for (const auto& d : engine_test::drawSoundFamily (family.seed ^ 0x9e3779b97f4a7c15ull, family.count / 2, ranges))
        draws.push_back ({ d });

    struct Result
    {
        Reading alone, longer;
    };
    std::vector<Result> results (draws.size());
    veldranix::test::forEachIndexOnThreads (draws.size(), 3,
                                            [&] (size_t i)
                                            {
        const auto& d = draws[i];
        results[i].alone = readingOf (d, d.rate, 0.0, 0.0);
        // silence after it of more than two frames, so that every frame through the sound lies within the file
        results[i].longer = readingOf (d, d.rate, d.lead, d.tail + 2.0 * spectrogramWindowSeconds);
    });

    const char* const verbose = family.verboseVariable.c_str();
    Worst read { "alone: columns and heatmap (1: none)", 0.0, verbose },
        unmatched { "alone: columns without one in the longer file", 0.0, verbose },
        cells { "alone: cell - the longer file's (within 60 dB)", 0.01, verbose },
        heatmap { "alone: stored heatmap cell - the longer file's", 0.01, verbose };
    for (size_t i = 0; i < draws.size(); ++i)
    {
        const auto& d = draws[i];
        const auto& alone = results[i].alone;
        const auto& longer = results[i].longer;
        const auto name = d.name();
        read.add (alone.cells.columns > 0 && alone.map.valid && alone.map.timeBins > 0 ? 0.0 : 1.0, name);
        if (alone.cells.columns == 0)
            continue;

        const auto pairs = commonColumns (alone, longer);
        unmatched.add (alone.cells.columns - (double) pairs.size(), name);
        const float top = *std::max_element (alone.cells.dB.begin(), alone.cells.dB.end());
        for (const auto& [a, b] : pairs)
            for (int row = 0; row < 512; ++row)
                if (alone.cells.at (row, a) > top - 60.0f)
                    cells.add (longer.cells.at (row, b) - alone.cells.at (row, a),
                               name + " column " + juce::String (a) + " row " + juce::String (row));

        std::map<std::pair<std::int64_t, int>, float> longerCells;
        const double binHz = d.rate / longer.map.fftSize;
        for (const auto& c : longer.map.cells)
            longerCells[{ std::llround ((c.timeStartSeconds - longer.lead) * d.rate),
                          (int) std::lround (0.5 * (c.frequencyLowHz + c.frequencyHighHz) / binHz) }] = c.energyDb;
        for (const auto& c : alone.map.cells)
        {
            // every cell the longer file stores too (it stores what lies within 70 dB of its own loudest bin)
            if (c.energyDb < longer.map.ceilingDb - 66.0f)
                continue;
            const auto at = std::llround (c.timeStartSeconds * d.rate);
            const auto bin = (int) std::lround (0.5 * (c.frequencyLowHz + c.frequencyHighHz) / binHz);
            auto found = longerCells.find ({ at, bin });
            for (std::int64_t s = at - 1; s <= at + 1 && found == longerCells.end(); ++s)
                found = longerCells.find ({ s, bin });
            heatmap.add (found == longerCells.end() ? 99.0 : found->second - c.energyDb,
                         name + " at " + juce::String (c.timeStartSeconds, 4) + " s, bin " + juce::String (bin));
        }
    }

    const Worst* all[] = { &read, &unmatched, &cells, &heatmap };
    for (const auto* w : all)
        w->print();
    for (const auto* w : all)
        EXPECT_EQ (w->failures, 0) << w->relation << ": worst " << w->error << " at " << w->where << " (seed "
                                   << family.seed << ")";
}
