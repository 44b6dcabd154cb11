// The Audio Lab's spectrogram over a family drawn at random (the seed is printed; LAB_SPECTROGRAM_FAMILY_SEED chooses
// another and LAB_SPECTROGRAM_FAMILY_DRAWS how many): tones of 20 Hz up to 0.45 times the lower rate, a noise of 48
// sines (100 Hz to 9 kHz) with or without fades, and tones in that noise, of 30 ms to 3 s (one in ten of 11 to 14 s,
// more frames than the columns), mono or stereo, at rates drawn over 22.05 to 192 kHz (most of them not a common
// rate), between stretches of digital silence of 0 to 1 s. Each sound is a function of time, so that the same sound
// can be sampled at another rate. The truth is independent of the program's code: numpy's short-time transforms of
// the same samples as the spectrogram is stated to read them (frames of 21.3 ms a 5.33 ms hop apart on a grid through
// the onset, at most 2048 spread evenly; a Hann window scaled to a sum of 1024, zero-padded to the power of two at or
// above four times the frame and at least 2048; row j the largest bin within half a row of j x rate / 1024), and a
// tone's known level (a sine of amplitude A reads 512 A).
//
// - numpy: the columns' frames are numpy's, and every cell within 60 dB of the file's loudest reads numpy's value of
//   the same samples within 0.1 dB.
// - Tone: the row of a steady tone (100 Hz up, where its lobe stands clear of its mirror image at 0 Hz, whose main
//   lobe reaches 46.9 Hz at every rate) reads its level within 0.2 dB in every column whose frame lies inside it, at
//   every rate.
// - Storage: the same sound at another rate, with other silence before and after it, reads the same tone row (100 Hz
//   up) within 0.3 dB at every common time (frames that hold the sound's abrupt start or end are not compared across
//   rates: the grid runs through the onset, which another rate's samples can place a fraction of a sample elsewhere);
//   the same rate with other silence reads every cell alike (0.01 dB). A noise's row is a band of rate / 1024 Hz,
//   wider at a higher rate, so its largest bin lies higher there: noise is held against numpy at each rate, not
//   across rates.
#include "audio_lab/LabSpectrogram.h"
#include "tests/common/IndependentTruth.h"

#include <gtest/gtest.h>

#include <complex>
#include <cstring>

using namespace veldranix::audio_lab;
using veldranix::test::Worst;

namespace
{
constexpr double pi = 3.14159265358979323846;

struct Draw
{
    int index = 0;
    bool tone = true, noise = false;
    double rate = 48000.0, otherRate = 48000.0;
    double hz = 1000.0, amplitude = 0.25, phase = 0.0, noiseRms = 0.1;
    double seconds = 0.1, fadeIn = 0.0, fadeOut = 0.0;
    double lead = 0.0, tail = 0.0, otherLead = 0.0, otherTail = 0.0;
    int channels = 1;
    double rightGain = 1.0;
    std::uint64_t noiseSeed = 1;

    juce::String name() const
    {
        juce::String s;
        s << "#" << index << (tone && noise ? " tone+noise" : tone ? " tone" : " noise");
        if (tone)
            s << " " << juce::String (hz, 2) << " Hz " << juce::String (20.0 * std::log10 (amplitude), 1) << " dBFS";
        if (noise)
            s << " noise " << juce::String (20.0 * std::log10 (noiseRms), 1) << " dBFS";
        s << ", " << juce::String (seconds * 1000.0, 2) << " ms";
        if (fadeIn > 0.0 || fadeOut > 0.0)
            s << " (fades " << juce::String (fadeIn * 1000.0, 1) << "/" << juce::String (fadeOut * 1000.0, 1) << " ms)";
        s << ", " << channels << " ch at " << rate << " Hz after " << juce::String (lead, 3) << " s, before "
          << juce::String (tail, 3) << " s";
        return s;
    }
};

std::vector<Draw> drawFamily (std::uint64_t seed, int count)
{
    std::mt19937_64 g (seed);
    const auto uniform = [&g] (double lo, double hi) { return std::uniform_real_distribution<double> (lo, hi) (g); };
    const double commonRates[] = { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 };
    const auto rate = [&]
    {
        if (uniform (0.0, 1.0) < 0.25)
            return commonRates[std::uniform_int_distribution<int> (0, 6) (g)];
        return std::round (veldranix::test::logUniform (g, 22050.0, 192000.0));
    };
    const auto silence = [&] { return uniform (0.0, 1.0) < 0.3 ? 0.0 : veldranix::test::logUniform (g, 0.001, 1.0); };
    std::vector<Draw> draws;
    for (int i = 0; i < count; ++i)
    {
        Draw d;
        d.index = i;
        const double k = uniform (0.0, 1.0);
        d.tone = k < 0.75;
        d.noise = k >= 0.45;
        d.rate = rate();
        d.otherRate = rate();
        d.hz = veldranix::test::logUniform (g, 20.0, std::min (20000.0, 0.45 * std::min (d.rate, d.otherRate)));
        d.amplitude = std::pow (10.0, uniform (-50.0, -3.0) / 20.0);
        d.phase = uniform (0.0, 2.0 * pi);
        d.noiseRms = d.tone ? d.amplitude * std::pow (10.0, -uniform (20.0, 40.0) / 20.0)
                            : std::pow (10.0, uniform (-50.0, -12.0) / 20.0);
        d.seconds = uniform (0.0, 1.0) < 0.1 ? uniform (11.0, 14.0) : veldranix::test::logUniform (g, 0.03, 3.0);
        if (! d.tone && uniform (0.0, 1.0) < 0.5)
        {
            d.fadeIn = uniform (0.0, 0.3) * d.seconds;
            d.fadeOut = uniform (0.0, 0.3) * d.seconds;
        }
        d.lead = silence();
        d.tail = silence();
        d.otherLead = silence();
        d.otherTail = silence();
        d.channels = uniform (0.0, 1.0) < 0.5 ? 1 : 2;
        d.rightGain = std::pow (10.0, uniform (-12.0, 0.0) / 20.0);
        d.noiseSeed = g();
        draws.push_back (d);
    }
    return draws;
}

/** The draw's sound at a rate (the right channel a gain of the left) after lead and before tail seconds of digital
    silence. The noise is 48 sines of frequencies from 100 Hz to 9 kHz (even on a logarithmic scale) and random
    phases, the same sound at every rate from 22.05 kHz up; each sine runs as a rotating phasor. */
juce::AudioBuffer<float> render (const Draw& d, double rate, double lead, double tail)
{
    const int leadSamples = static_cast<int> (std::llround (lead * rate));
    const int length = static_cast<int> (std::llround (d.seconds * rate));
    const int total = leadSamples + length + static_cast<int> (std::llround (tail * rate));
    juce::AudioBuffer<float> buffer (d.channels, total);
    buffer.clear();

    std::vector<std::complex<double>> phasors, steps;
    if (d.tone)
    {
        phasors.push_back (std::polar (d.amplitude, d.phase));
        steps.push_back (std::polar (1.0, 2.0 * pi * d.hz / rate));
    }
    if (d.noise)
    {
        std::mt19937_64 g (d.noiseSeed);
        constexpr int sines = 48;
        const double each = d.noiseRms * std::sqrt (2.0 / sines);
        for (int s = 0; s < sines; ++s)
        {
            const double hz =
                100.0 * std::pow (90.0, (s + std::uniform_real_distribution<double> (0.0, 1.0) (g)) / sines);
            phasors.push_back (std::polar (each, std::uniform_real_distribution<double> (0.0, 2.0 * pi) (g)));
            steps.push_back (std::polar (1.0, 2.0 * pi * hz / rate));
        }
    }

    auto* left = buffer.getWritePointer (0) + leadSamples;
    for (int i = 0; i < length; ++i)
    {
        double v = 0.0;
        for (size_t s = 0; s < phasors.size(); ++s)
        {
            v += phasors[s].imag();
            phasors[s] *= steps[s];
        }
        const double t = i / rate;
        if (d.fadeIn > 0.0 && t < d.fadeIn)
            v *= 0.5 - 0.5 * std::cos (pi * t / d.fadeIn);
        if (d.fadeOut > 0.0 && d.seconds - t < d.fadeOut)
            v *= 0.5 - 0.5 * std::cos (pi * (d.seconds - t) / d.fadeOut);
        left[i] = static_cast<float> (v);
    }
    if (d.channels > 1)
    {
        buffer.copyFrom (1, 0, buffer, 0, 0, total);
        buffer.applyGain (1, 0, total, static_cast<float> (d.rightGain));
    }
    return buffer;
}

/** What one file reads, with the lead silence (in samples) it was stored after. */
struct Reading
{
    juce::AudioBuffer<float> buffer;
    double rate = 48000.0;
    juce::int64 leadSamples = 0;
    LabSpectrogram spectrogram;

    float dB (int column, int row) const
    {
        const auto m = spectrogram.getColumns()[(size_t) column][(size_t) row];
        return 20.0f * std::log10 (std::max (m, 1.0e-30f));
    }
    /** The time of a column's frame start from the sound's start. */
    double secondsOf (int column) const
    {
        return (double) (spectrogram.getColumnStarts()[(size_t) column] - leadSamples) / rate;
    }
    double frameSeconds() const { return spectrogram.getFrameSamples() / rate; }
    int rowOf (double hz) const { return std::min (511, (int) std::lround (hz / (rate / 1024.0))); }
    float top() const
    {
        float t = -1000.0f;
        for (int k = 0; k < spectrogram.getColumnCount(); ++k)
            for (int r = 0; r < 512; ++r)
                t = std::max (t, dB (k, r));
        return t;
    }
};

/** The pairs of columns of two readings of a sound whose frames start at the same time of the sound (within 0.1 ms),
    in time order. */
std::vector<std::pair<int, int>> commonColumns (const Reading& a, const Reading& b)
{
    std::vector<std::pair<int, int>> pairs;
    int kb = 0;
    for (int ka = 0; ka < a.spectrogram.getColumnCount(); ++ka)
    {
        const double t = a.secondsOf (ka);
        while (kb < b.spectrogram.getColumnCount() && b.secondsOf (kb) < t - 1.0e-4)
            ++kb;
        if (kb < b.spectrogram.getColumnCount() && std::abs (b.secondsOf (kb) - t) <= 1.0e-4)
            pairs.emplace_back (ka, kb);
    }
    return pairs;
}

Reading readingOf (const Draw& d, double rate, double lead, double tail)
{
    Reading r;
    r.buffer = render (d, rate, lead, tail);
    r.rate = rate;
    r.leadSamples = std::llround (lead * rate);
    r.spectrogram = LabSpectrogram::compute (r.buffer, rate);
    return r;
}

/** What numpy's readings share: the files listed (each file's mono mix, in float32 as the program mixes it, then in
    double), a frame's samples at a rate, a file's onset (its first sample within 36 dB of its loudest) and the cells
    of frames (a Hann window scaled to a sum of 1024, zero-padded to the power of two at or above four times the frame
    and at least 2048; row j the largest bin within half a row of j x rate / 1024), in dB. */
const char* const numpyPieces = R"PY(
import os, sys, numpy as np
hop = 256 / 48000
rnd = lambda v: int(np.sign(v) * np.floor(abs(v) + 0.5))
def files():
    for line in open(sys.argv[1]).read().split('\n'):
        if not line:
            continue
        base, rate = line.split('|'); rate = float(rate)
        if not os.path.exists(base + '.r'):
            m = np.fromfile(base + '.l', dtype=np.float32)
        else:
            m = (np.fromfile(base + '.l', dtype=np.float32) * np.float32(0.5)
                 + np.fromfile(base + '.r', dtype=np.float32) * np.float32(0.5))
        yield base, rate, m.astype(np.float64)
def frame_samples(rate):
    return rnd(1024 / 48000 * rate)
def onset_of(m):
    peak = np.max(np.abs(m)) if len(m) else 0.0
    return int(np.argmax(np.abs(m) >= peak * 10 ** (-36 / 20))) if peak > 0 else 0
def cells(frames, fs):
    w = np.hanning(fs); w *= 1024 / w.sum()
    N = 2048
    while N < 4 * fs: N *= 2
    b = N // 1024
    rows = np.abs(np.arange(512)[:, None] * b + np.arange(-(b // 2), b // 2 + 1)[None, :])
    X = np.abs(np.fft.rfft(frames * w, N, axis=1))
    return 20 * np.log10(np.maximum(X[:, rows].max(axis=2), 1e-30))
)PY";

/** numpy's reading of each file: its columns' frame starts (int64) and cells (float32 dB, column by column), as the
    spectrogram is stated to read them. */
const char* const truthScript = R"PY(
for base, rate, m in files():
    n = len(m)
    fs = frame_samples(rate)
    onset = onset_of(m)
    def starts(anchor):
        i = -int(np.floor(anchor / (hop * rate)))
        while anchor + rnd((i - 1) * hop * rate) >= 0: i -= 1
        while anchor + rnd(i * hop * rate) < 0: i += 1
        out = []
        while anchor + rnd(i * hop * rate) + fs <= n:
            out.append(anchor + rnd(i * hop * rate)); i += 1
        return out
    s = starts(onset) if n >= fs else []
    if not s and n >= fs:
        s = starts(0)
    count = min(len(s), 2048)
    s = [s[k * len(s) // count] for k in range(count)]
    np.array(s, dtype=np.int64).tofile(base + '.st')
    out = []
    for c in range(0, count, 128):
        out.append(cells(np.array([m[a:a + fs] for a in s[c:c + 128]]), fs))
    (np.concatenate(out) if out else np.zeros((0, 512))).astype(np.float32).tofile(base + '.sg')
)PY";

/** numpy's reading of the frame at each file's onset, the file's samples followed by digital silence: the onset
    (int64) and the frame's cells (float32 dB). */
const char* const onsetFrameScript = R"PY(
for base, rate, m in files():
    fs = frame_samples(rate)
    onset = onset_of(m)
    frame = np.zeros(fs)
    part = m[onset:onset + fs]
    frame[:len(part)] = part
    np.array([onset], dtype=np.int64).tofile(base + '.on')
    cells(frame[None, :], fs).astype(np.float32).tofile(base + '.sg')
)PY";
} // namespace

TEST (LabSpectrogramFamily, OneSoundOneSpectrogramAtEveryRateAndSilence)
{
    const auto family = veldranix::test::familyChoice ("LabSpectrogramFamily", "LAB_SPECTROGRAM_FAMILY", 20261219, 100);
    const auto seed = family.seed;
    const auto draws = drawFamily (seed, family.count);

    const auto results = veldranix::test::readThreeWays (draws, readingOf);

    // numpy's readings of the primary and other-rate files, kept in the build folder under the key of all they
    // depend on
    juce::String error;
    const auto cache = veldranix::test::numpyReadingsOfTwoStorages (
        "lab-spectrogram-family-truth", juce::String (numpyPieces) + truthScript, results, error);
    ASSERT_TRUE (error.isEmpty()) << error;
    const auto truthFile = [&cache] (size_t i, int pass, const char* what)
    { return veldranix::test::numpyReadingFile (cache, i, pass, what); };

    const char* const verbose = family.verboseVariable.c_str();
    Worst numpyGrid { "frames: column starts - numpy's (samples)", 0.0, verbose },
        numpyCells { "cell - numpy (within 60 dB of the top)", 0.1, verbose },
        toneLevel { "steady tone's row - its level (100 Hz up)", 0.2, verbose },
        storageTone { "storage: tone's row, other rate and silence", 0.3, verbose },
        silenceCells { "storage: every cell, same rate, other silence", 0.01, verbose };

    for (size_t i = 0; i < draws.size(); ++i)
    {
        const auto& d = draws[i];
        const auto& r = results[i];
        const auto name = d.name();

        // numpy
        for (int pass = 0; pass < 2; ++pass)
        {
            const auto& reading = pass == 0 ? r.primary : r.other;
            const auto where = name + (pass == 0 ? "" : " (at " + juce::String (reading.rate) + " Hz)");
            juce::MemoryBlock startBytes;
            ASSERT_TRUE (truthFile (i, pass, ".st").loadFileAsData (startBytes)) << where;
            std::vector<juce::int64> starts (startBytes.getSize() / sizeof (juce::int64));
            std::memcpy (starts.data(), startBytes.getData(), starts.size() * sizeof (juce::int64));
            const auto& columnStarts = reading.spectrogram.getColumnStarts();
            ASSERT_EQ (starts.size(), columnStarts.size()) << where;
            for (size_t k = 0; k < starts.size(); ++k)
                numpyGrid.add ((double) (columnStarts[k] - starts[k]), where + " column " + juce::String ((int) k));

            const auto sg = veldranix::test::readFloat32s (truthFile (i, pass, ".sg"));
            ASSERT_EQ (sg.size(), starts.size() * 512u) << where;
            const float top = reading.top();
            for (int k = 0; k < reading.spectrogram.getColumnCount(); ++k)
                for (int row = 0; row < 512; ++row)
                    if (reading.dB (k, row) > top - 60.0f)
                        numpyCells.add (reading.dB (k, row) - sg[(size_t) k * 512 + (size_t) row],
                                        where + " column " + juce::String (k) + " row " + juce::String (row));
        }

        // a steady tone's level where its frame lies inside it, at both rates
        const double mixGain = d.channels > 1 ? 0.5 * (1.0 + d.rightGain) : 1.0;
        const double levelDb = 20.0 * std::log10 (512.0 * d.amplitude * mixGain);
        if (d.tone && ! d.noise && d.hz >= 100.0)
            for (const auto* reading : { &r.primary, &r.other })
                for (int k = 0; k < reading->spectrogram.getColumnCount(); ++k)
                {
                    const double t = reading->secondsOf (k);
                    if (t >= 0.0 && t + reading->frameSeconds() <= d.seconds)
                        toneLevel.add (reading->dB (k, reading->rowOf (d.hz)) - levelDb,
                                       name + " at " + juce::String (reading->rate) + " Hz, column "
                                           + juce::String (k));
                }

        // the same sound at another rate and after other silence: the tone's row at common times
        const float topPrimary = r.primary.top();
        if (d.tone && d.hz >= 100.0)
            for (const auto& [a, b] : commonColumns (r.primary, r.other))
            {
                const double t = r.primary.secondsOf (a);
                const bool holdsAnEdge = (t < 0.0 && t + r.primary.frameSeconds() > 0.0)
                                         || (t < d.seconds && t + r.primary.frameSeconds() > d.seconds);
                const float va = r.primary.dB (a, r.primary.rowOf (d.hz));
                if (! holdsAnEdge && va > topPrimary - 40.0f)
                    storageTone.add (r.other.dB (b, r.other.rowOf (d.hz)) - va,
                                     name + " vs " + juce::String (d.otherRate) + " Hz after "
                                         + juce::String (d.otherLead, 3) + " s, column " + juce::String (a));
            }

        // the same rate after other silence: every cell alike
        for (const auto& [a, b] : commonColumns (r.primary, r.otherSilence))
            for (int row = 0; row < 512; ++row)
            {
                const float va = r.primary.dB (a, row);
                if (va > topPrimary - 60.0f)
                    silenceCells.add (r.otherSilence.dB (b, row) - va, name + " vs other silence, column "
                                                                           + juce::String (a) + " row "
                                                                           + juce::String (row));
            }
    }

    const Worst* all[] = { &numpyGrid, &numpyCells, &toneLevel, &storageTone, &silenceCells };
    for (const auto* w : all)
        w->print();
    for (const auto* w : all)
    {
        EXPECT_GT (w->cases, 0) << w->relation;
        EXPECT_EQ (w->failures, 0) << w->relation << ": worst " << w->error << " at " << w->where << " (seed " << seed
                                   << ")";
    }
}

// A sound shorter than one frame (21.3 ms) stored alone reads what the same samples read inside a longer file, after
// silence and before more of it: the file alone has the column at the sound's onset, every column of it stands at a
// time of the sound where the longer file has one and reads its cells alike (0.01 dB, within 60 dB of its loudest),
// and the column at the onset of either file reads numpy's transform of the frame at the onset of the same samples
// followed by digital silence (0.1 dB). Drawn from a stream of its own (LAB_SPECTROGRAM_FAMILY_SEED chooses another):
// the family's tones, noise and tones in noise, 0.05 ms to a frame long, every other one at 44.1, 48 or 96 kHz and the
// rest at the family's rates.
TEST (LabSpectrogramFamily, ASoundShorterThanAFrameReadsAloneAsInALongerFile)
{
    const auto family = veldranix::test::familyChoice ("LabSpectrogramFamily (shorter than a frame)",
                                                       "LAB_SPECTROGRAM_FAMILY", 20261219, 100);
    auto draws = drawFamily (family.seed ^ 0x9e3779b97f4a7c15ull, family.count);
    std::mt19937_64 g (family.seed ^ 0x7f4a7c159e3779b9ull);
    const double commonRates[] = { 44100.0, 48000.0, 96000.0 };
    for (auto& d : draws)
    {
        const double seconds = veldranix::test::logUniform (g, 0.00005, LabSpectrogram::frameSeconds);
        d.fadeIn *= seconds / d.seconds;
        d.fadeOut *= seconds / d.seconds;
        d.seconds = seconds;
        if (d.index % 2 == 0)
            d.rate = commonRates[(d.index / 2) % 3]; // the tone lies below 20 kHz, under each of these Nyquists
    }

    // numpy reads the first two storages: the sound alone, and after silence and before more of it (more than two
    // frames, so that every frame through the sound lies within the file)
    std::vector<veldranix::test::StoredThreeWays<Reading>> results (draws.size());
    veldranix::test::forEachIndexOnThreads (draws.size(), 3,
                                            [&] (size_t i)
                                            {
        const auto& d = draws[i];
        results[i].primary = readingOf (d, d.rate, 0.0, 0.0);
        results[i].other = readingOf (d, d.rate, d.lead, d.tail + 2.0 * LabSpectrogram::frameSeconds);
    });
    juce::String error;
    const auto cache = veldranix::test::numpyReadingsOfTwoStorages (
        "lab-spectrogram-short-truth", juce::String (numpyPieces) + onsetFrameScript, results, error);
    ASSERT_TRUE (error.isEmpty()) << error;

    const char* const verbose = family.verboseVariable.c_str();
    Worst onsetColumn { "a column at the onset (1: none)", 0.0, verbose },
        unmatched { "alone: columns without one in the longer file", 0.0, verbose },
        cells { "alone: cell - the longer file's (within 60 dB)", 0.01, verbose },
        numpyCells { "onset column - numpy's frame at the onset (within 60 dB)", 0.1, verbose };
    for (size_t i = 0; i < draws.size(); ++i)
    {
        const auto& d = draws[i];
        const auto& alone = results[i].primary;
        const auto& longer = results[i].other;
        const auto name = d.name();

        for (int pass = 0; pass < 2; ++pass)
        {
            const auto& reading = pass == 0 ? alone : longer;
            const auto where = name + (pass == 0 ? " (alone)" : " (in the longer file)");
            juce::MemoryBlock onsetBytes;
            ASSERT_TRUE (veldranix::test::numpyReadingFile (cache, i, pass, ".on").loadFileAsData (onsetBytes));
            ASSERT_EQ (onsetBytes.getSize(), sizeof (juce::int64)) << where;
            juce::int64 onset = 0;
            std::memcpy (&onset, onsetBytes.getData(), sizeof onset);
            const auto& starts = reading.spectrogram.getColumnStarts();
            const auto column = std::find (starts.begin(), starts.end(), onset) - starts.begin();
            onsetColumn.add (column < (long) starts.size() ? 0.0 : 1.0, where);
            if (column == (long) starts.size())
                continue;

            const auto sg = veldranix::test::readFloat32s (veldranix::test::numpyReadingFile (cache, i, pass, ".sg"));
            ASSERT_EQ (sg.size(), 512u) << where;
            const float top = reading.top();
            for (int row = 0; row < 512; ++row)
                if (reading.dB ((int) column, row) > top - 60.0f)
                    numpyCells.add (reading.dB ((int) column, row) - sg[(size_t) row],
                                    where + " row " + juce::String (row));
        }

        const auto pairs = commonColumns (alone, longer);
        unmatched.add (alone.spectrogram.getColumnCount() - (double) pairs.size(), name);
        const float top = alone.top();
        for (const auto& [a, b] : pairs)
            for (int row = 0; row < 512; ++row)
                if (alone.dB (a, row) > top - 60.0f)
                    cells.add (longer.dB (b, row) - alone.dB (a, row),
                               name + " column " + juce::String (a) + " row " + juce::String (row));
    }

    const Worst* all[] = { &onsetColumn, &unmatched, &cells, &numpyCells };
    for (const auto* w : all)
        w->print();
    for (const auto* w : all)
    {
        EXPECT_GT (w->cases, 0) << w->relation;
        EXPECT_EQ (w->failures, 0) << w->relation << ": worst " << w->error << " at " << w->where << " (seed "
                                   << family.seed << ")";
    }
}
