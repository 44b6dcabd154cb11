// The spectrum's readings over a family drawn at random (the seed is printed; SPECTRUM_FAMILY_SEED chooses another and
// SPECTRUM_FAMILY_DRAWS how many): tones of 20 Hz to 20 kHz, band-limited white and pink noise with or without fades,
// and tones in noise, of 1 ms (a tone alone from 0.1 ms, below the length where a burst begins to read as a tone, and
// one noise in four from 0.04 ms: a few samples) to 3 s, at 44.1, 48 and 96 kHz, between stretches of digital silence of 0 to 2 s. Each sound is a function of time, so
// that the same sound can be sampled at another rate. The truth is independent of
// the program's rules: a tone's known level on the stated scale (a sine of amplitude A: 20 log10 A + 47.98 dB), and
// numpy's energy spectrum of the same samples (zero-padded to a fine grid) per band.
//
// - Tone level: from the length where a tone is read (the longer of 21.3 ms and 4 periods) a tone
//   reads its level within 1 dB at the top of the curve around it and at its listed peak, at every frequency, and its
//   listed peak lies within 1.5 % of its frequency (the beating of a short low tone with its image at the negative
//   frequency moves the centre of its power by up to about 1.3 % with its phase).
// - Continuity: a tone 2 % longer moves the curve's top around it (the same stretch of it) by less than 1 dB, at every
//   length where its samples can be 2 % more (one sample in 40 or less).
// - Noise: the band energies (from 20 Hz) and the curve's mean power over each octave band (from 63 Hz) read numpy's
//   energy of the band per the duration the spectrum states (spectrumSeconds) within 1 dB, at every length, where that
//   energy lies clear of the scale's floor (6 dB above -66 dB, digital silence: a quiet burst of a few samples read per
//   21.3 ms may lie below it, and reads the floor); the duration of a steady burst is its length (at least 21.3 ms).
// - Storage: the same sound at another rate, with other silence before and after it (none included), and in a file
//   that holds it alone, reads the same within 0.3 dB, at every length (at another rate, where both readings lie
//   clear of the floor: the other samples' energy may lie below it).
// - Gain: a WET that is its DRY times a gain, read per its DRY, reads the gain in every band, at every point of the
//   curve and at every peak.
#include "audio_doctor/engine/Asset.h"
#include "audio_doctor/engine/PinkNoiseFilter.h"
#include "audio_doctor/engine/SpectrumAnalysis.h"
#include "audio_doctor/engine/WetSpectrumScale.h"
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
constexpr double pi = juce::MathConstants<double>::pi;

/** The length from which a tone is read at its level: the longer of these. */
constexpr double statedToneSeconds = 1024.0 / 48000.0;
constexpr double statedTonePeriods = 4.0;

/** The floor of the spectrum's scale (the level of digital silence, an amplitude of -120 dBFS): where numpy's energy
    lies below it, the curve and the bands read the floor; an octave within a few dB of it has points on it. */
constexpr double scaleFloorDb = -66.0;

/** A level clear of the scale's floor, where a reading is what sounds (the relations compare those). */
bool clearOfFloor (double dB) { return dB > scaleFloorDb + 6.0; }

/** Lower edges of the octave bands compared (centres 31.5 Hz to 8 kHz); the noise is band-limited below 14.4 kHz. */
constexpr int octaveCount = 9;
double octaveLow (int b) { return 31.25 * std::pow (2.0, b) / std::sqrt (2.0); }
double octaveHigh (int b) { return octaveLow (b) * 2.0; }

using Kind = engine_test::SoundKind;
using engine_test::Worst;

struct Draw : engine_test::SoundDraw
{
    juce::String name() const { return SoundDraw::name (true); }
};

std::vector<Draw> drawFamily (std::uint64_t seed, int count)
{
    engine_test::SoundFamilyRanges ranges;
    ranges.shortestSeconds = 0.001;
    ranges.shortestToneSeconds = 0.0001;
    ranges.longestSeconds = 3.0;
    ranges.longestSilenceSeconds = 2.0;
    ranges.toneOverNoiseLowDb = -10.0;
    ranges.drawsFrequencyEnds = true;
    ranges.gainLowDb = -20.0;
    ranges.gainHighDb = 6.0;
    std::vector<Draw> draws;
    for (const auto& d : engine_test::drawSoundFamily (seed, count, ranges))
        draws.push_back ({ d });
    // One noise draw in four lasts less than a millisecond (0.04 ms, a few samples, to 1 ms), its fades as long in
    // proportion: drawn from a stream of its own, so that every other draw stays as it was.
    std::mt19937_64 shorter (seed ^ 0x5851f42d4c957f2dull);
    for (auto& d : draws)
    {
        const bool drawn = std::uniform_real_distribution<double> (0.0, 1.0) (shorter) < 0.25;
        const double seconds = engine_test::logUniform (shorter, 0.00004, 0.001);
        if (drawn && (d.kind == Kind::white || d.kind == Kind::pink))
        {
            d.fadeIn *= seconds / d.seconds;
            d.fadeOut *= seconds / d.seconds;
            d.seconds = seconds;
        }
    }
    return draws;
}

/** The draw's sound at a rate, after lead and before tail seconds of digital silence, times gain; also the sound's
    own samples alone (what numpy reads). */
juce::AudioBuffer<float> render (const Draw& d, double rate, double lead, double tail, double seconds, double gain,
                                 std::vector<float>* soundOnly = nullptr)
{
    return engine_test::storedSound (d, rate, lead, tail, seconds, gain, soundOnly);
}

Asset analysedSpectrum (juce::AudioBuffer<float> buffer, double rate)
{
    Asset asset;
    asset.sampleRate = rate;
    asset.buffer = std::move (buffer);
    asset.analyseSpectrum();
    return asset;
}

struct Reading
{
    std::array<float, 3> bands {};
    std::array<double, octaveCount> octaves {}; // the curve's mean power over each octave band, in dB
    double toneTop = -1000.0;                   // the curve's top within 6 % of the tone's frequency
    double tonePeak = -1000.0;                  // the listed peak nearest the tone within 3 % (-1000: none)
    double tonePeakHz = 0.0;                    // its frequency
    double seconds = 0.0;                       // spectrumSeconds
};

/** The readings of an asset holding a tone of hz lasting seconds (the top of the curve and the peak around it: within
    6 % and 3 % of it, or the width of the lobe of a burst that short, 1 / seconds, where that is wider). */
Reading readingOf (const Asset& a, double hz, double seconds)
{
    Reading r;
    r.bands = a.spectrumBandsDb;
    r.seconds = a.spectrumSeconds;
    for (int b = 0; b < octaveCount; ++b)
    {
        double sum = 0.0;
        int count = 0;
        for (const auto& p : a.spectrum)
            if (p.x >= octaveLow (b) && p.x < octaveHigh (b))
            {
                sum += std::pow (10.0, p.y / 10.0);
                ++count;
            }
        r.octaves[(size_t) b] = count > 0 ? 10.0 * std::log10 (sum / count) : -1000.0;
    }
    for (const auto& p : a.spectrum)
        if (std::abs (p.x - hz) <= std::max (0.06 * hz, 1.0 / seconds))
            r.toneTop = std::max (r.toneTop, (double) p.y);
    double nearest = std::max (0.03 * hz, 1.0 / seconds);
    for (const auto& p : a.spectrumPeaks)
        if (std::abs (p.frequencyHz - hz) <= nearest)
        {
            nearest = std::abs (p.frequencyHz - hz);
            r.tonePeak = p.dB;
            r.tonePeakHz = p.frequencyHz;
        }
    return r;
}

/** numpy's energy of each sound (its samples zero-padded to at least 2 s) in the spectrum's three bands and in each
    octave band, then each octave's mean energy density over a logarithmic frequency axis, one line per file. */
const char* const truthScript = R"PY(
import sys, numpy as np
edges = [(20, 250), (250, 2000), (2000, 20000)] + [(31.25 * 2 ** b / 2 ** 0.5, 31.25 * 2 ** (b + 1) / 2 ** 0.5) for b in range(9)]
for line in open(sys.argv[1]).read().split('\n'):
    if not line:
        continue
    name, rate = line.split('|'); rate = float(rate)
    x = np.fromfile(name, dtype=np.float32).astype(np.float64)
    n = max(len(x), int(2 * rate))
    P = np.abs(np.fft.rfft(x, n)) ** 2 * 2 / n; P[0] /= 2
    if n % 2 == 0: P[-1] /= 2
    f = np.fft.rfftfreq(n, 1 / rate)
    # the octaves' mean density over a logarithmic axis, as the curve's log-spaced points take it
    logMeans = [np.sum(P[(f >= lo) & (f < hi)] / f[(f >= lo) & (f < hi)]) / ((f[1] - f[0]) * np.sum(1 / f[(f >= lo) & (f < hi)])) for lo, hi in edges[3:]]
    print(' '.join('%.9e' % np.sum(P[(f >= lo) & (f < hi)]) for lo, hi in edges) + ' ' + ' '.join('%.9e' % v for v in logMeans))
)PY";

} // namespace

TEST (SpectrumFamily, OneSoundOneReadingAtEveryRateLengthAndFrequency)
{
    const auto family = veldranix::test::familyChoice ("SpectrumFamily", "SPECTRUM_FAMILY", 20261217, 240);
    const auto seed = family.seed;
    const auto draws = drawFamily (seed, family.count);

    struct Result
    {
        Reading primary, other, sameRateOtherSilence, alone, longer, wet;
        std::vector<float> sound, otherSound;
        double wetCurveWorst = 0.0, wetPeakWorst = 0.0;
    };
    std::vector<Result> results (draws.size());
    veldranix::test::forEachIndexOnThreads (draws.size(), 4,
                                            [&] (size_t i)
                                            {
        const auto& d = draws[i];
        auto& r = results[i];
        const auto dry = analysedSpectrum (render (d, d.rate, d.lead, d.tail, d.seconds, 1.0, &r.sound), d.rate);
        r.primary = readingOf (dry, d.hz, d.seconds);
        r.other = readingOf (
            analysedSpectrum (render (d, d.otherRate, d.otherLead, d.otherTail, d.seconds, 1.0, &r.otherSound),
                              d.otherRate),
            d.hz, d.seconds);
        r.sameRateOtherSilence = readingOf (
            analysedSpectrum (render (d, d.rate, d.otherLead, d.otherTail, d.seconds, 1.0), d.rate), d.hz, d.seconds);
        r.alone = readingOf (analysedSpectrum (render (d, d.rate, 0.0, 0.0, d.seconds, 1.0), d.rate), d.hz, d.seconds);
        if (d.kind == Kind::tone)
            // read over the same stretch of the curve as the tone as long (whose width follows from its length)
            r.longer = readingOf (analysedSpectrum (render (d, d.rate, d.lead, d.tail, d.seconds * 1.02, 1.0), d.rate),
                                  d.hz, d.seconds);

        Asset wet;
        wet.sampleRate = d.rate;
        wet.buffer = render (d, d.rate, d.lead, d.tail, d.seconds, std::pow (10.0, d.gainDb / 20.0));
        readSpectrumOnDryScale (dry, wet);
        r.wet = readingOf (wet, d.hz, d.seconds);
        for (size_t p = 0; p < dry.spectrum.size() && p < wet.spectrum.size(); ++p)
            if (clearOfFloor (dry.spectrum[p].y + std::min (0.0, d.gainDb)))
            {
                const double e = wet.spectrum[p].y - dry.spectrum[p].y - d.gainDb;
                r.wetCurveWorst = std::abs (e) > std::abs (r.wetCurveWorst) ? e : r.wetCurveWorst;
            }
        // every peak of the DRY that lies clear of the peaks' level floor (-96 dB) after the gain, where
        // the list is not cut at its 48 loudest (of a noise's many, the last place is a matter of rounding)
        for (const auto& p : dry.spectrumPeaks)
        {
            if (dry.spectrumPeaks.size() >= 48)
                break;
            if (p.dB + std::min (0.0, d.gainDb) < -95.0)
                continue;
            // and whose surroundings on the curve (the 8 points either side it stands out from) stay
            // clear of the curve's floor (-66 dB)
            const auto at = std::lower_bound (dry.spectrum.begin(), dry.spectrum.end(), p.frequencyHz,
                                              [] (const CurvePoint& c, float hz) { return c.x < hz; });
            const auto index = static_cast<int> (at - dry.spectrum.begin());
            bool clear = true;
            for (int j = std::max (0, index - 9); j < std::min ((int) dry.spectrum.size(), index + 9); ++j)
                clear = clear && dry.spectrum[(size_t) j].y + std::min (0.0, d.gainDb) > -60.0;
            // and that stands out by more than the peak finder's 0.9 dB by a margin (a noise's ripple
            // at that limit comes and goes with the rounding of its samples)
            const auto i = std::min (index, (int) dry.spectrum.size() - 1);
            const float left = i >= 8 ? dry.spectrum[(size_t) (i - 8)].y : -120.0f;
            const float right = i + 8 < (int) dry.spectrum.size() ? dry.spectrum[(size_t) (i + 8)].y : -120.0f;
            if (! clear || p.dB - std::max (left, right) < 1.0f)
                continue;
            const auto found = std::find_if (wet.spectrumPeaks.begin(), wet.spectrumPeaks.end(),
                                             [&p] (const SpectrumPeak& w) {
                return std::abs (w.frequencyHz - p.frequencyHz) <= 1.0e-4f * p.frequencyHz;
            });
            const double e = found == wet.spectrumPeaks.end() ? 99.0 : found->dB - p.dB - d.gainDb;
            r.wetPeakWorst = std::abs (e) > std::abs (r.wetPeakWorst) ? e : r.wetPeakWorst;
        }
    });

    // numpy's band energies of every sound, kept in the build folder under the key of all they depend on
    veldranix::test::SoundsHash hash; // every sample's bits and rate
    for (size_t i = 0; i < draws.size(); ++i)
    {
        hash.add (static_cast<std::uint64_t> (draws[i].rate));
        hash.add (static_cast<std::uint64_t> (draws[i].otherRate));
        for (const auto* sound : { &results[i].sound, &results[i].otherSound })
            hash.addSamples (sound->data(), sound->size());
    }
    const auto key = hash.keyWith (truthScript);
    const auto cache =
        juce::File (VELDRANIX_TEST_OUTPUT_DIR).getChildFile ("spectrum-family-truth").getChildFile (key + ".txt");
    juce::String truthText;
    if (cache.existsAsFile())
        truthText = cache.loadFileAsString();
    else
    {
        engine_test::ScratchFolder scratch;
        juce::String list;
        for (int pass = 0; pass < 2; ++pass)
            for (size_t i = 0; i < draws.size(); ++i)
            {
                const auto& sound = pass == 0 ? results[i].sound : results[i].otherSound;
                const auto file = scratch.file ("sound" + juce::String ((int) i) + "_" + juce::String (pass) + ".f32");
                juce::AudioBuffer<float> b (1, (int) sound.size());
                b.copyFrom (0, 0, sound.data(), b.getNumSamples());
                ASSERT_TRUE (engine_test::writeRawFloats (file, b));
                list << file.getFullPathName() << "|" << (pass == 0 ? draws[i].rate : draws[i].otherRate) << "\n";
            }
        ASSERT_TRUE (scratch.file ("list.txt").replaceWithText (list));
        bool ok = false;
        truthText = engine_test::runPython (truthScript, { scratch.file ("list.txt").getFullPathName() }, ok);
        ASSERT_TRUE (ok) << truthText;
        ASSERT_TRUE (engine_test::keepInCache (cache, truthText));
    }
    const auto truthLines = juce::StringArray::fromLines (truthText.trim());
    ASSERT_EQ (truthLines.size(), 2 * (int) draws.size()) << truthText;

    const char* const verbose = family.verboseVariable.c_str();
    Worst toneLevel { "tone: curve top - level (from the read length)", 1.0, verbose },
        toneFrequency { "tone: listed peak - its frequency (%, read length)", 1.5, verbose },
        tonePeak { "tone: listed peak - level (from the read length)", 1.0, verbose },
        continuity { "tone: curve top, 2 % longer - as long", 1.0, verbose },
        noiseBands { "noise: band energy - numpy per duration", 1.0, verbose },
        noiseCurve { "noise: curve octave mean - numpy per duration", 1.0, verbose },
        duration { "noise: stated duration - length (ms)", 0.1, verbose },
        storage { "storage: other rate and silence - primary", 0.3, verbose },
        silence { "storage: other silence, same rate - primary", 0.3, verbose },
        alone { "storage: the sound alone, same rate - primary", 0.3, verbose },
        gain { "gain: WET - DRY - gain (bands, curve, peaks)", 0.02, verbose };

    // the curve's scale for a broadband sound: the mean magnitude (pi / 4 of the power) in a bandwidth of 48000 /
    // 16384 Hz, the Hann window's noise bandwidth (1.5) spread over it, on the spectrum's scale
    const double referenceBandHz = 48000.0 / 16384.0;
    for (size_t i = 0; i < draws.size(); ++i)
    {
        const auto& d = draws[i];
        const auto& r = results[i];
        const auto name = d.name();
        std::vector<double> energy, otherEnergy;
        for (const auto& v : juce::StringArray::fromTokens (truthLines[(int) i], " ", ""))
            energy.push_back (v.getDoubleValue());
        for (const auto& v : juce::StringArray::fromTokens (truthLines[(int) (i + draws.size())], " ", ""))
            otherEnergy.push_back (v.getDoubleValue());
        ASSERT_EQ (energy.size(), (size_t) (3 + 2 * octaveCount)) << truthLines[(int) i];
        ASSERT_EQ (otherEnergy.size(), energy.size());
        const double loudestBand = std::max ({ energy[0], energy[1], energy[2] });

        const bool hasTone = d.kind == Kind::tone || d.kind == Kind::toneInNoise;
        // a band whose edge a tone's lobe straddles (a 20 kHz tone, the top band's edge) holds as much of it as each
        // transform's resolution puts inside: no band reading of it is compared
        const auto straddled = [&] (int b)
        {
            const double reach = 0.01 * d.hz + 5.0 / d.seconds;
            return hasTone
                   && (std::abs (d.hz - spectrumBandEdgesHz[(size_t) b]) < reach
                       || std::abs (d.hz - spectrumBandEdgesHz[(size_t) b + 1]) < reach);
        };
        const double level = 20.0 * std::log10 (d.amplitude) + spectrumFullScaleSineDb;
        const bool toneRead = d.seconds >= std::max (statedToneSeconds, statedTonePeriods / d.hz);
        if (d.kind == Kind::tone && toneRead && d.hz < 0.45 * d.rate)
        {
            toneLevel.add (r.primary.toneTop - level, name);
            tonePeak.add (r.primary.tonePeak > -1000.0 ? r.primary.tonePeak - level : 99.0, name);
            toneFrequency.add (r.primary.tonePeak > -1000.0 ? 100.0 * (r.primary.tonePeakHz / d.hz - 1.0) : 99.0, name);
        }
        // (where its samples can be 2 % more, a sample in 40 or less: a burst of a few samples is one sample longer or not,
        // and a sample more of a quarter period may hold most of its energy)
        const auto storedSamples = [&d] (double seconds) { return (double) std::llround (seconds * d.rate); };
        if (d.kind == Kind::tone
            && storedSamples (d.seconds * 1.02) - storedSamples (d.seconds) <= 0.025 * storedSamples (d.seconds))
            continuity.add (r.longer.toneTop - r.primary.toneTop, name);

        if (d.kind != Kind::tone)
        {
            const double samples = r.primary.seconds * d.rate;
            for (int b = 0; b < 3; ++b)
            {
                const double truth = 10.0 * std::log10 (energy[(size_t) b] / (2.0 * samples)) + 54.0;
                if (energy[(size_t) b] > loudestBand * 1.0e-3 && ! straddled (b) && clearOfFloor (truth))
                    noiseBands.add (r.primary.bands[(size_t) b] - truth, name + " band " + juce::String (b));
            }
            if (d.kind != Kind::toneInNoise)
            {
                double loudestOctave = 0.0;
                for (int b = 0; b < octaveCount; ++b)
                    loudestOctave =
                        std::max (loudestOctave, energy[(size_t) (3 + b)] / (octaveHigh (b) - octaveLow (b)));
                // from the 63 Hz octave: the 31.5 Hz one spans 7.5 bins of the transform, whose Hann window moves
                // +-6 Hz of it across its edges (its energy is compared in the low band, from 20 Hz)
                for (int b = 1; b < octaveCount; ++b)
                {
                    const double density = energy[(size_t) (3 + octaveCount + b)];
                    const double truth =
                        10.0 * std::log10 (density * referenceBandHz * 3.0 * pi / 16.0 / samples) + 54.0;
                    if (density > loudestOctave * 1.0e-3 && clearOfFloor (truth))
                        noiseCurve.add (r.primary.octaves[(size_t) b] - truth,
                                        name + " octave " + juce::String (octaveLow (b) * std::sqrt (2.0), 0) + " Hz");
                }
                if (d.fadeIn == 0.0 && d.fadeOut == 0.0)
                    duration.add (1000.0 * (r.primary.seconds - std::max (d.seconds, statedToneSeconds)), name);
            }
        }

        // storage: every band and octave that holds the sound's energy, the tone's top and peak. A gated sound is not
        // band-limited, and the energy of a short one's samples differs with the instants they are taken at: the
        // bands and octaves are compared net of the difference numpy reads between the two sets of samples (none at
        // one rate; an octave's in its mean density over a logarithmic axis, as the curve's points take it). A tone's top and peak are compared at every length at one rate, and at another from 2 periods
        // and 5 ms on: a shorter burst is a click, whose energy near the tone's frequency is what its edges put there
        // and the rate lets through.
        const bool bandLimited = d.seconds >= std::max (0.005, 2.0 / d.hz);
        const auto compare = [&] (Worst& w, const Reading& other, const juce::String& how, bool otherSamples)
        {
            const auto samplesDb = [&] (size_t e)
            { return otherSamples ? 10.0 * std::log10 (otherEnergy[e] / d.otherRate / (energy[e] / d.rate)) : 0.0; };
            for (int b = 0; b < 3; ++b)
                if (energy[(size_t) b] > loudestBand * 1.0e-3 && otherEnergy[(size_t) b] > 0.0 && ! straddled (b)
                    && (! otherSamples
                        || (clearOfFloor (r.primary.bands[(size_t) b]) && clearOfFloor (other.bands[(size_t) b]))))
                    w.add (other.bands[(size_t) b] - r.primary.bands[(size_t) b] - samplesDb ((size_t) b),
                           name + how + " band " + juce::String (b));
            if (! hasTone)
            {
                for (int b = 0; b < octaveCount; ++b)
                    if (energy[(size_t) (3 + b)] > loudestBand * 1.0e-3 && otherEnergy[(size_t) (3 + b)] > 0.0
                        && octaveHigh (b) < 14000.0
                        && (! otherSamples
                            || (clearOfFloor (r.primary.octaves[(size_t) b])
                                && clearOfFloor (other.octaves[(size_t) b]))))
                        w.add (other.octaves[(size_t) b] - r.primary.octaves[(size_t) b]
                                   - samplesDb ((size_t) (3 + octaveCount + b)),
                               name + how + " octave " + juce::String (b));
            }
            else if (d.hz < 0.45 * std::min (d.rate, d.otherRate) && (! otherSamples || bandLimited))
            {
                w.add (other.toneTop - r.primary.toneTop, name + how + " tone top");
                if (other.tonePeak > -1000.0 || r.primary.tonePeak > -1000.0)
                    w.add (other.tonePeak > -1000.0 && r.primary.tonePeak > -1000.0
                               ? other.tonePeak - r.primary.tonePeak
                               : 99.0,
                           name + how + " tone peak");
            }
        };
        compare (storage, r.other, " vs " + juce::String (d.otherRate) + " Hz", true);
        compare (silence, r.sameRateOtherSilence, " vs other silence", false);
        compare (alone, r.alone, " vs alone", false);

        for (int b = 0; b < 3; ++b)
            if (clearOfFloor (r.primary.bands[(size_t) b] + std::min (0.0, d.gainDb)))
                gain.add (r.wet.bands[(size_t) b] - r.primary.bands[(size_t) b] - d.gainDb,
                          name + " band " + juce::String (b));
        gain.add (r.wetCurveWorst, name + " curve");
        gain.add (r.wetPeakWorst, name + " peaks");
    }

    const Worst* all[] = { &toneLevel, &tonePeak, &toneFrequency, &continuity, &noiseBands, &noiseCurve,
                           &duration,  &storage,  &silence,       &alone,      &gain };
    for (const auto* w : all)
        w->print();
    for (const auto* w : all)
        EXPECT_EQ (w->failures, 0) << w->relation << ": worst " << w->error << " at " << w->where << " (seed " << seed
                                   << ")";
}
