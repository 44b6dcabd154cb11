// The spectrum's readings of real renders over a family drawn at random (the seed is printed;
// SPECTRUM_RENDER_FAMILY_SEED chooses another and SPECTRUM_RENDER_FAMILY_DRAWS how many): the spectrum family's DRYs
// (tones of 20 Hz to 20 kHz, band-limited white and pink noise with or without fades, tones in noise; bursts of 10 ms
// to 2 s at 44.1, 48 and 96 kHz, between stretches of digital silence of 0 to 1 s) rendered through ZamEQ2 (two bells,
// two shelves and the master gain drawn over the plug-in's ranges) or ZamComp (threshold, ratio, knee, attack,
// release and makeup drawn over its ranges) by the offline render (the VST3), and by lv2file through the same
// plug-in's LV2 build with the same parameters. The truth is numpy's energy of the DRY's samples and of lv2file's
// render per band, in a tone's lobe and at its frequency.
//
// - Renders: our render and lv2file's are the same samples at no lag (identical, or apart by the rounding of the
//   parameters' values only: 60 dB or more below the peak).
// - WET: the WET's band energies (read alone, as a loaded file is) read numpy's energy of lv2file's render per the
//   duration the WET's spectrum states, within 1 dB in every band where the WET has energy.
// - WET - DRY: the WET read per its DRY minus the DRY reads numpy's energy ratio of lv2file's render over the DRY in
//   every band where both have energy, within 1 dB. At a steady tone's listed peak, within 0.3 dB: numpy's energy
//   ratio of the tone's lobe (the energy within 5 / length Hz of its frequency, where a burst that long keeps 98 % of
//   it, and nearer it than its harmonics and 0 Hz), for every plug-in; and where an equaliser is flat over that lobe
//   (its gain, the render's power over the DRY's bin by bin, within 0.1 dB across it), also the power ratio at the
//   tone's frequency (the plug-in's gain there). The gain at the frequency alone is no truth for a short tone on an
//   equaliser's slope, whose lobe it weighs unevenly, nor through a compressor, which reshapes the tone in time. A
//   tone the plug-in reshapes so far that its lobe keeps a share of its energy more than steadyLobeShareDb below the
//   DRY's (a compressor's loud onset before a long quieter rest) is no steady tone: its peak is left to the bands.
// - Storage: the same sound at another rate (net of what numpy reads apart between the two renders), or with other
//   silence before and after it, reads the same WET - DRY within 0.3 dB.
#include "audio_doctor/engine/LevelAnalysis.h"
#include "audio_doctor/engine/SpectrumAnalysis.h"
#include "audio_doctor/engine/WetSpectrumScale.h"
#include "audio_doctor/engine/hosting/OfflineRender.h"
#include "tests/audio_doctor/engine/EngineTestSupport.h"
#include "tests/audio_doctor/engine/SoundFamily.h"
#include "tests/audio_doctor/engine/hosting/HostingTestSupport.h"
#include "tests/common/WavFileWriting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <future>
#include <random>

using namespace veldranix::audio_doctor;
using namespace veldranix::audio_doctor::hosting_test;

namespace
{
using Kind = engine_test::SoundKind;
using veldranix::test::Worst;

/** The length from which a tone is read at its level: the longer of these. */
constexpr double statedToneSeconds = 1024.0 / 48000.0;
constexpr double statedTonePeriods = 4.0;

/** Our render and lv2file's are the same samples but for the rounding of the parameters' values (a normalised float
    in the VST3, a plain one in the LV2), which a filter section's coefficients carry to this far below the peak. */
constexpr double rendersDifferenceLimitDb = -60.0;

/** A WET's tone is still a steady tone while its lobe keeps as large a share of its energy as the DRY's does, within
    this (an eighth of it may leave the lobe). */
constexpr double steadyLobeShareDb = 0.5;

/** One parameter of a plug-in: its name in the VST3, its symbol in the LV2, its range and the value drawn. */
struct Parameter
{
    const char* name;
    const char* symbol;
    double low, high, value;

    float normalised() const { return static_cast<float> ((value - low) / (high - low)); }
    /** The plain value the normalised one stands for (what the VST3 is given, to the float's rounding). */
    double plain() const { return low + static_cast<double> (normalised()) * (high - low); }
};

/** A plug-in with its parameters drawn over their ranges. */
struct DrawnPlugin
{
    bool compressor = false;
    std::vector<Parameter> parameters;

    juce::String name() const
    {
        juce::String s (compressor ? "ZamComp" : "ZamEQ2");
        for (const auto& p : parameters)
            s << " " << p.symbol << "=" << juce::String (p.plain(), 2);
        return s;
    }
    juce::File bundle() const { return zamBundle (compressor ? "ZamComp" : "ZamEQ2"); }
    /** lv2file's arguments after the files (ZamComp's connections name its one channel and its side chain). */
    juce::StringArray lv2Arguments() const
    {
        juce::StringArray arguments;
        if (compressor)
            arguments.addArray ({ "-c", "1:lv2_audio_in_1", "-c", "1:lv2_sidechain_in" });
        for (const auto& p : parameters)
            arguments.addArray ({ "-p", juce::String (p.symbol) + ":" + juce::String (p.plain(), 9) });
        arguments.add (compressor ? "urn:zamaudio:ZamComp" : "urn:zamaudio:ZamEQ2");
        return arguments;
    }
};

DrawnPlugin drawPlugin (std::mt19937_64& g, bool compressor)
{
    const auto uniform = [&g] (double lo, double hi) { return std::uniform_real_distribution<double> (lo, hi) (g); };
    const auto logUniform = [&g] (double lo, double hi) { return veldranix::test::logUniform (g, lo, hi); };
    DrawnPlugin p;
    p.compressor = compressor;
    if (compressor)
        p.parameters = {
            { "Attack", "att", 0.1, 100.0, logUniform (0.1, 100.0) },
            { "Release", "rel", 1.0, 500.0, logUniform (1.0, 500.0) },
            { "Knee", "kn", 0.0, 8.0, uniform (0.0, 8.0) },
            { "Ratio", "rat", 1.0, 20.0, logUniform (1.0, 20.0) },
            { "Threshold", "thr", -80.0, 0.0, uniform (-60.0, 0.0) },
            { "Makeup", "mak", 0.0, 30.0, uniform (0.0, 12.0) },
        };
    else
        p.parameters = {
            { "Boost/Cut 1", "boost1", -50.0, 20.0, uniform (-50.0, 20.0) },
            { "Bandwidth 1", "bw1", 0.1, 6.0, logUniform (0.1, 6.0) },
            { "Frequency 1", "f1", 20.0, 14000.0, logUniform (20.0, 14000.0) },
            { "Boost/Cut 2", "boost2", -50.0, 20.0, uniform (-50.0, 20.0) },
            { "Bandwidth 2", "bw2", 0.1, 6.0, logUniform (0.1, 6.0) },
            { "Frequency 2", "f2", 20.0, 14000.0, logUniform (20.0, 14000.0) },
            { "Boost/Cut L", "boostl", -50.0, 20.0, uniform (-12.0, 12.0) },
            { "Frequency L", "fl", 20.0, 14000.0, logUniform (20.0, 14000.0) },
            { "Boost/Cut H", "boosth", -50.0, 20.0, uniform (-12.0, 12.0) },
            { "Frequency H", "fh", 20.0, 14000.0, logUniform (20.0, 14000.0) },
            { "Master Gain", "master", -12.0, 12.0, uniform (-12.0, 12.0) },
        };
    return p;
}

LoadedPlugin load (const DrawnPlugin& plugin)
{
    std::vector<std::pair<juce::String, float>> parameters;
    for (const auto& p : plugin.parameters)
        parameters.emplace_back (p.name, p.normalised());
    return loadWithParameters (plugin.bundle(), parameters);
}

/** The listed peak nearest a tone of hz lasting seconds, within 3 % of it or the width of the lobe of a burst that
    short (1 / seconds) where that is wider; -1000 when there is none. */
double tonePeakOf (const Asset& a, double hz, double seconds)
{
    double nearest = std::max (0.03 * hz, 1.0 / seconds), dB = -1000.0;
    for (const auto& p : a.spectrumPeaks)
        if (std::abs (p.frequencyHz - hz) <= nearest)
        {
            nearest = std::abs (p.frequencyHz - hz);
            dB = p.dB;
        }
    return dB;
}

/** One way of storing a draw's sound, rendered: the readings of the DRY, of the WET alone and of the WET per the
    DRY, and the files numpy reads. */
struct Stored
{
    double rate = 0.0;
    std::array<float, spectrumBandCount> dryBands {}, wetBands {}, wetOnDryBands {};
    double wetSeconds = 0.0;
    double dryTonePeak = -1000.0, wetOnDryTonePeak = -1000.0;
    juce::String dryFile, oursFile, lv2File;
};

/** numpy, per line "dry|ours|lv2file's|rate|hz|seconds": the largest difference between our render and lv2file's
    (dB below the render's peak) at no lag and at the lag where they agree best (the largest cross-correlation within
    10 ms, where they differ), then the energy of the DRY, of lv2file's render and of ours in the spectrum's three
    bands, in the lobe of a tone of hz lasting seconds (within 5 / seconds Hz of it and within half of hz) and their
    power in the bin nearest hz (the whole transforms of the files' samples, zero-padded alike to 2 s or more: a
    filter's render is its DRY times its response bin by bin, so the ratio there is its gain at the tone), how far
    apart (dB) that ratio lies over the lobe, where the DRY has energy (within 20 dB of its loudest bin there), and the
    share of the tone's energy (within half of hz) the render's lobe keeps over the share the DRY's keeps (dB). */
const char* const truthScript = R"PY(
import sys, warnings, numpy as np
from scipy.io import wavfile
from scipy.fft import next_fast_len
warnings.simplefilter('ignore')  # lv2file's WAV carries a chunk scipy names and skips
edges = [(20, 250), (250, 2000), (2000, 20000)]
for line in open(sys.argv[1]).read().split('\n'):
    if not line:
        continue
    dry, ours, lv2, rate, hz, seconds = line.split('|'); rate = float(rate); hz = float(hz); seconds = float(seconds)
    d = np.fromfile(dry, dtype=np.float32).astype(np.float64)
    o = np.fromfile(ours, dtype=np.float32).astype(np.float64)
    _, w = wavfile.read(lv2)
    w = np.asarray(w, dtype=np.float64)
    if w.ndim > 1:
        w = w.mean(axis=1)
    m = min(len(o), len(w)); peak = max(np.max(np.abs(w[:m])), 1e-30)
    db = lambda e: 20 * np.log10(max(e, 1e-30) / peak)
    same = db(np.max(np.abs(o[:m] - w[:m])))
    apart = lambda k: db(np.max(np.abs(o[max(k, 0):m + min(k, 0)] - w[max(-k, 0):m - max(k, 0)])))
    best = 0
    if same > -60:  # the lag of the largest cross-correlation within 10 ms
        c = np.fft.irfft(np.fft.rfft(o[:m], 2 * m) * np.conj(np.fft.rfft(w[:m], 2 * m)), 2 * m)
        reach = int(0.01 * rate)
        best = max(range(-reach, reach + 1), key=lambda k: c[k])
    lagged = apart(best)
    out = ['%.3f %.3f %d' % (same, lagged, best)]
    # one length for the three, so that the bin nearest the tone is the same frequency in each
    n = next_fast_len(max(len(d), len(w), len(o), int(2 * rate)))
    f = np.fft.rfftfreq(n, 1 / rate); k = int(np.argmin(np.abs(f - hz)))
    lobe = np.abs(f - hz) <= min(5 / seconds, hz / 2)
    powers = []
    for x in (d, w, o):
        P = np.abs(np.fft.rfft(x, n)) ** 2 * 2 / n; P[0] /= 2
        if n % 2 == 0: P[-1] /= 2
        powers.append(P)
        out.append(' '.join('%.9e' % np.sum(P[(f >= lo) & (f < hi)]) for lo, hi in edges)
                   + ' %.9e %.9e' % (np.sum(P[lobe]), P[k]))
    D, W = powers[0][lobe], powers[1][lobe]
    heard = (D >= 0.01 * np.max(D)) & (W > 0)
    gains = 10 * np.log10(W[heard] / D[heard]) if np.any(heard) else np.zeros(1)
    out.append('%.4f' % (np.max(gains) - np.min(gains)))
    # the share of the tone's energy (all that lies nearer it than its harmonics and 0 Hz) its lobe keeps, WET over DRY
    near = np.abs(f - hz) < hz / 2
    share = [np.sum(P[lobe]) / max(np.sum(P[near]), 1e-300) for P in powers[:2]]
    out.append('%.4f' % (10 * np.log10(max(share[1], 1e-30) / max(share[0], 1e-30))))
    print(' '.join(out))
)PY";

} // namespace

// The family (see the top of the file): every relation holds over every draw; the worst case of each is printed.
TEST (SpectrumRenderFamily, EqAndCompressorWetsReadNumpyOnLv2filesRenders)
{
    for (const auto* name : { "ZamEQ2", "ZamComp" })
        if (! zamBundle (name).isDirectory())
            GTEST_SKIP() << "zam-plugins are not installed";
    if (! juce::File ("/usr/bin/lv2file").existsAsFile())
        GTEST_SKIP() << "lv2file is not installed (scripts/setup installs it)";

    const auto family = veldranix::test::familyChoice ("SpectrumRenderFamily", "SPECTRUM_RENDER_FAMILY", 20261218, 24);
    engine_test::SoundFamilyRanges ranges;
    ranges.shortestSeconds = 0.01;
    ranges.longestSeconds = 2.0;
    ranges.longestSilenceSeconds = 1.0;
    ranges.toneOverNoiseLowDb = -10.0;
    const auto draws = engine_test::drawSoundFamily (family.seed, family.count, ranges);
    std::mt19937_64 pluginRandom (family.seed ^ 0x5a17u);
    std::vector<DrawnPlugin> plugins;
    for (size_t i = 0; i < draws.size(); ++i)
        plugins.push_back (drawPlugin (pluginRandom, i % 2 == 1));

    const auto started = juce::Time::getMillisecondCounterHiRes();
    engine_test::ScratchFolder scratch;
    // per draw: as drawn, at the other rate after the other silence, at its rate after the other silence
    std::vector<std::array<Stored, 3>> stored (draws.size());
    std::vector<std::future<bool>> lv2Runs;
    const auto waitForLv2 = [&lv2Runs]
    {
        for (auto& run : lv2Runs)
            EXPECT_TRUE (run.get());
        lv2Runs.clear();
    };
    juce::String list;
    for (size_t i = 0; i < draws.size(); ++i)
    {
        const auto& d = draws[i];
        const auto loaded = load (plugins[i]);
        ASSERT_TRUE (loaded.error.isEmpty()) << plugins[i].name() << ": " << loaded.error;
        const double rates[] = { d.rate, d.otherRate, d.rate };
        const double leads[] = { d.lead, d.otherLead, d.otherLead };
        const double tails[] = { d.tail, d.otherTail, d.otherTail };
        for (int way = 0; way < 3; ++way)
        {
            auto& s = stored[i][(size_t) way];
            s.rate = rates[way];
            Asset dry;
            dry.sampleRate = s.rate;
            dry.buffer = engine_test::storedSound (d, s.rate, leads[way], tails[way], d.seconds, 1.0);
            dry.analyseSpectrum();
            s.dryBands = dry.spectrumBandsDb;
            s.dryTonePeak = tonePeakOf (dry, d.hz, d.seconds);

            auto result = runOnWorkerWhilePumping<OfflineRenderResult> (
                [&]
                {
                const Asset::ImagelessScope noImages; // on the thread that analyses the WET
                return renderPluginOffline (loaded.slot->getDescription(), dry, &loaded.state, 1.0);
            });
            ASSERT_TRUE (result.error.isEmpty()) << plugins[i].name() << ": " << result.error;
            auto& wet = result.asset;
            s.wetBands = wet.spectrumBandsDb;
            s.wetSeconds = wet.spectrumSeconds;
            readSpectrumOnDryScale (dry, wet);
            s.wetOnDryBands = wet.spectrumBandsDb;
            s.wetOnDryTonePeak = tonePeakOf (wet, d.hz, d.seconds);

            // numpy reads the DRY and our render; lv2file renders the DRY with as much silence after it as ours
            const auto base = "d" + juce::String ((int) i) + "_" + juce::String (way);
            s.dryFile = scratch.file (base + "_dry.f32").getFullPathName();
            s.oursFile = scratch.file (base + "_ours.f32").getFullPathName();
            s.lv2File = scratch.file (base + "_lv2.wav").getFullPathName();
            ASSERT_TRUE (engine_test::writeRawFloats (juce::File (s.dryFile), dry.buffer));
            ASSERT_TRUE (engine_test::writeRawFloats (juce::File (s.oursFile), mixToMono (wet.buffer)));
            auto padded = dry.buffer;
            padded.setSize (1, wet.buffer.getNumSamples(), true, true);
            const auto input = scratch.file (base + "_in.wav");
            ASSERT_TRUE (veldranix::test::writeTestWav (input, padded, s.rate, 32));
            juce::StringArray arguments { "/usr/bin/lv2file", "-i", input.getFullPathName(), "-o", s.lv2File,
                                          "--ignore-clipping" };
            arguments.addArray (plugins[i].lv2Arguments());
            lv2Runs.push_back (std::async (std::launch::async,
                                           [arguments]
                                           {
                bool ok = false;
                const auto output = engine_test::run (arguments, ok);
                if (! ok)
                    std::printf ("lv2file: %s\n", output.toRawUTF8());
                return ok;
            }));
            if (lv2Runs.size() >= 4)
                waitForLv2();
            list << s.dryFile << "|" << s.oursFile << "|" << s.lv2File << "|" << s.rate << "|" << d.hz << "|"
                 << d.seconds << "\n";
        }
    }
    waitForLv2();
    std::printf ("rendered and read in %.1f s\n", (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0);
    ASSERT_TRUE (scratch.file ("list.txt").replaceWithText (list));
    bool ok = false;
    const auto text = engine_test::runPython (truthScript, { scratch.file ("list.txt").getFullPathName() }, ok);
    ASSERT_TRUE (ok) << text;
    const auto lines = juce::StringArray::fromLines (text.trim());
    ASSERT_EQ (lines.size(), 3 * (int) draws.size()) << text;
    std::printf ("numpy's readings in %.1f s\n", (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0);

    const char* const verbose = family.verboseVariable.c_str();
    // our render against lv2file's: the largest difference in dB below the render's peak, the lag they agree best at
    double rendersWorstDb = -1000.0;
    juce::String rendersWorst;
    int rendersApart = 0, rendersIdentical = 0, rendersLagged = 0, reshapedTones = 0;
    Worst wetBand { "WET band - numpy of lv2file's per duration", 1.0, verbose },
        ratio { "WET - DRY band - numpy ratio", 1.0, verbose },
        tone { "WET - DRY at a tone's peak - numpy of its lobe", 0.3, verbose },
        toneGain { "... - gain at it where flat over the lobe", 0.3, verbose },
        otherRate { "storage: other rate (net of numpy) - primary", 0.3, verbose },
        otherSilence { "storage: other silence - primary", 0.3, verbose };

    for (size_t i = 0; i < draws.size(); ++i)
    {
        const auto& d = draws[i];
        const auto name = d.name (false) + " through " + plugins[i].name();
        struct Truth
        {
            double same = 0.0, lagged = 0.0, lag = 0.0;
            // the three bands, the tone's lobe, the bin nearest the tone
            std::array<double, 5> dry {}, lv2 {}, ours {};
            double gainSpreadDb = 0.0; // of the render over the DRY across the tone's lobe
            double lobeShareDb = 0.0;  // the share of the tone's energy in its lobe, render over DRY
        };
        std::array<Truth, 3> truth;
        for (int way = 0; way < 3; ++way)
        {
            const auto values = juce::StringArray::fromTokens (lines[(int) (3 * i) + way], " ", "");
            ASSERT_EQ (values.size(), 20) << lines[(int) (3 * i) + way];
            auto& t = truth[(size_t) way];
            t.same = values[0].getDoubleValue();
            t.lagged = values[1].getDoubleValue();
            t.lag = values[2].getDoubleValue();
            for (size_t b = 0; b < 5; ++b)
            {
                t.dry[b] = values[(int) (3 + b)].getDoubleValue();
                t.lv2[b] = values[(int) (8 + b)].getDoubleValue();
                t.ours[b] = values[(int) (13 + b)].getDoubleValue();
            }
            t.gainSpreadDb = values[18].getDoubleValue();
            t.lobeShareDb = values[19].getDoubleValue();
            const auto how = way == 0 ? juce::String() : " (stored " + juce::String (way) + ")";
            rendersApart += t.same > rendersDifferenceLimitDb ? 1 : 0;
            rendersIdentical += t.same < -300.0 ? 1 : 0;
            if (t.same > rendersWorstDb)
            {
                rendersWorstDb = t.same;
                rendersWorst = name + how;
            }
            rendersLagged += t.lag != 0.0 ? 1 : 0;
        }

        // the bands that hold the sound: the DRY's within 30 dB of its loudest, the WET's within 60 dB of its loudest,
        // away from a tone's lobe where it straddles a band's edge
        const auto& t0 = truth[0];
        const double loudestDry = std::max ({ t0.dry[0], t0.dry[1], t0.dry[2] });
        const double loudestWet = std::max ({ t0.lv2[0], t0.lv2[1], t0.lv2[2] });
        const auto holds = [&] (const Truth& t, int b)
        {
            const double reach = 0.01 * d.hz + 5.0 / d.seconds;
            const bool straddled = d.hasTone()
                                   && (std::abs (d.hz - spectrumBandEdgesHz[(size_t) b]) < reach
                                       || std::abs (d.hz - spectrumBandEdgesHz[(size_t) b + 1]) < reach);
            return ! straddled && t.dry[(size_t) b] > loudestDry * 1.0e-3 && t.lv2[(size_t) b] > loudestWet * 1.0e-6;
        };
        const auto ratioDb = [] (const Truth& t, size_t b) { return 10.0 * std::log10 (t.lv2[b] / t.dry[b]); };
        const auto& s0 = stored[i][0];
        for (int b = 0; b < spectrumBandCount; ++b)
        {
            if (! holds (t0, b))
                continue;
            const auto band = " band " + juce::String (b);
            const double samples = s0.wetSeconds * s0.rate;
            wetBand.add (s0.wetBands[(size_t) b] - (10.0 * std::log10 (t0.lv2[(size_t) b] / (2.0 * samples)) + 54.0),
                         name + band);
            const double read = s0.wetOnDryBands[(size_t) b] - s0.dryBands[(size_t) b];
            ratio.add (read - ratioDb (t0, (size_t) b), name + band);
            for (int way = 1; way < 3; ++way)
            {
                const auto& s = stored[i][(size_t) way];
                const auto& t = truth[(size_t) way];
                if (! holds (t, b))
                    continue;
                const double other = s.wetOnDryBands[(size_t) b] - s.dryBands[(size_t) b];
                if (way == 1)
                    otherRate.add (other - read - (ratioDb (t, (size_t) b) - ratioDb (t0, (size_t) b)), name + band);
                else
                    otherSilence.add (other - read, name + band);
            }
        }

        const bool toneRead = d.kind == Kind::tone
                              && d.seconds >= std::max (statedToneSeconds, statedTonePeriods / d.hz)
                              && d.hz < 0.45 * std::min (d.rate, d.otherRate);
        // a tone the plug-in keeps within 40 dB of its level, and a steady tone: its lobe keeps as much of its energy
        // as the DRY's does, within steadyLobeShareDb (a compressor whose attack reshapes it spreads it: see the top)
        constexpr size_t lobe = 3, atTone = 4;
        const bool steady = t0.lobeShareDb > -steadyLobeShareDb;
        reshapedTones += toneRead && ! steady ? 1 : 0;
        if (toneRead && steady && ratioDb (t0, lobe) > -40.0)
        {
            const auto read = [] (const Stored& s) {
                return s.dryTonePeak > -1000.0 && s.wetOnDryTonePeak > -1000.0 ? s.wetOnDryTonePeak - s.dryTonePeak
                                                                               : 99.0;
            };
            tone.add (read (s0) - ratioDb (t0, lobe), name + " tone");
            if (! plugins[i].compressor && t0.gainSpreadDb <= 0.1)
                toneGain.add (read (s0) - ratioDb (t0, atTone), name + " tone");
            otherRate.add (read (stored[i][1]) - read (s0) - (ratioDb (truth[1], lobe) - ratioDb (t0, lobe)),
                           name + " tone");
            otherSilence.add (read (stored[i][2]) - read (s0), name + " tone");
        }
    }

    std::printf ("%-50s %7d renders, %d identical, %d agreeing best at a lag, %4d beyond %.0f dB, worst %+8.3f dB at "
                 "%s\n",
                 "renders: ours - lv2file's (dB below the peak)", 3 * (int) draws.size(), rendersIdentical,
                 rendersLagged, rendersApart, rendersDifferenceLimitDb, rendersWorstDb, rendersWorst.toRawUTF8());
    EXPECT_EQ (rendersApart, 0) << "worst " << rendersWorstDb << " dB at " << rendersWorst;
    EXPECT_EQ (rendersLagged, 0);
    std::printf ("%-50s %7d tones\n", "tones the plug-in reshaped (no steady tone's peak)", reshapedTones);
    const Worst* all[] = { &wetBand, &ratio, &tone, &toneGain, &otherRate, &otherSilence };
    for (const auto* w : all)
        w->print();
    for (const auto* w : all)
        EXPECT_EQ (w->failures, 0) << w->relation << ": worst " << w->error << " at " << w->where << " (seed "
                                   << family.seed << ")";
}
