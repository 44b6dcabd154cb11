// Decay readings over a generated family of DRYs through an identity, a gain and real plug-ins (zam-plugins' ZamEQ2,
// ZamVerb at three mixes and three rooms, ZamDelay with feedback), against numpy's ISO 3382 reading of the same DRYs
// rendered by lv2file through the LV2 build of each plug-in. Five relations hold over the whole family:
//   - a WET equal to its DRY times a gain reads the DRY's decay (method, times, validity, reason, curve);
//   - a plug-in that changes little (a 1 dB bell of ZamEQ2) changes each reading little: the DRY's method, validity
//     and reason, its times within 2 %;
//   - a linear plug-in's response to an impulse and to a burst of white noise read the same T20 and T30 within 10 %
//     (ISO's integrated impulse response and interrupted noise), or both n/a with the same reason;
//   - every valid time is the least-squares slope of the decay curve over the stretch the reading states;
//   - every reading agrees with numpy's: valid where numpy's is, with the same reason where not, within 5 %.
// A sweep that stops is read as the interrupted excitation it is (its own stop, through an identity: n/a, the level
// falls at once; through a reverb: the reverb's decay after it). numpy's DRYs and its readings of lv2file's renders
// are kept in the build folder under the key of what they depend on, so a second run renders and reads only the
// plug-ins under test.
#include "audio_doctor/engine/AudioFileIO.h"
#include "audio_doctor/engine/ContentHash.h"
#include "audio_doctor/engine/DecayReading.h"
#include "audio_doctor/engine/DryWetComparison.h"
#include "audio_doctor/engine/LevelAnalysis.h"
#include "audio_doctor/engine/hosting/HostedPlugin.h"
#include "audio_doctor/engine/hosting/OfflineRender.h"
#include "tests/audio_doctor/engine/EngineTestSupport.h"
#include "tests/audio_doctor/engine/hosting/DecayFamilySupport.h"
#include "tests/audio_doctor/engine/hosting/HostingTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <map>
#include <thread>

using namespace veldranix::audio_doctor;
using namespace veldranix::audio_doctor::hosting_test;

namespace
{
constexpr double rate = 48000.0;

/** The DRYs (48 kHz float WAV, the same signal in both channels): name, then "impulse" or "noise" (the excitation
    numpy reads it as). Decays of noise start at 0.1 s at 0.5 amplitude (before it, silence or the floor). */
const char* const dryScript = R"PY(
import sys, os, numpy as np
from scipy.io import wavfile
folder = sys.argv[1]; fs = 48000
rng = np.random.default_rng(69)
def pink(n):
    s = np.fft.rfft(rng.standard_normal(n)); f = np.arange(len(s)) * fs / n
    s[1:] /= np.sqrt(f[1:]); s[f < 20] = 0
    x = np.fft.irfft(s, n); return x / np.sqrt(np.mean(x ** 2))
def decay(t60, seconds):
    t = np.arange(int(seconds * fs)) / fs
    return np.concatenate([np.zeros(4800), 0.5 * rng.standard_normal(len(t)) * 10 ** (-3 * t / t60)])
dry = {}
z = np.zeros(3 * fs); z[4800] = 0.5; dry['impulse'] = ('impulse', z)
for t60 in (0.3, 1.0, 3.0): dry['exp %.1f s' % t60] = ('impulse', decay(t60, max(1.5 * t60 + 0.5, 1.5)))
t = np.arange(4 * fs) / fs
dry['double slope'] = ('impulse', np.concatenate([np.zeros(4800), 0.5 * rng.standard_normal(len(t))
                       * (10 ** (-3 * t / 0.8) + 0.05 * 10 ** (-3 * t / 3))]))
for depth in (30, 50, 70):
    x = decay(1.0, 3.0); x += 0.5 * 10 ** (-depth / 20) * rng.standard_normal(len(x)); dry['floor -%d dB' % depth] = ('impulse', x)
for depth in (20, 30, 45):
    x = decay(1.0, 3.0); fallen = (np.arange(len(x)) - 4800) / fs * 60; x[fallen > depth] = 0
    dry['cut -%d dB' % depth] = ('impulse', x)
for name, kind, seconds in (('white 0.5 s', 0, 0.5), ('white 2 s', 0, 2.0), ('pink 0.2 s', 1, 0.2)):
    source = rng.standard_normal(int(seconds * fs)) if kind == 0 else pink(int(seconds * fs))
    dry[name] = ('noise', np.concatenate([np.zeros(4800), 0.2 * source, np.zeros(int(3.5 * fs))]))
t = np.arange(fs) / fs; k = np.log(1000.0)
sweep = 0.3 * np.sin(2 * np.pi * 20 / k * (np.exp(k * t) - 1))
dry['sweep 1 s'] = ('noise', np.concatenate([np.zeros(4800), sweep, np.zeros(int(3.5 * fs))]))
for name, (kind, x) in dry.items():
    wavfile.write(os.path.join(folder, name + '.wav'), fs, np.stack([x, x], axis=1).astype(np.float32))
    print(name + '|' + kind)
)PY";

/** numpy's ISO 3382 reading of each WAV named on the input ("file|kind|dry file"): "T20 T30 reason20 reason30" with
    0 and a reason (floor, ends, sounds, few, falls) for a time it does not give.
    - impulse: the Schroeder integral from the first sample within 36 dB of the peak against the total energy, less
      the power of the floor the file ends on (the two halves of its last tenth within 1 dB, 20 dB under its
      loudest 10 ms); the fit takes the points from -5 dB to the range's end.
    - noise: the level of 10 ms blocks after the DRY stops (its last sample that is not 0), against the mean of the
      200 ms before; the fit runs from the first block at -5 dB to the first at the range's end (each found on a
      mean over three blocks).
    An interrupted noise's time needs an excitation of half of it or more (ISO 3382-2: the steady state; steady).
    Margins: the fit's end 10 dB above the floor, or above where the decay ends (from the fit's end on, the first
    block past which the level never comes back within 20 dB, at the latest the last block above 120 dB under the
    loudest: the two blocks before it; blocks of 5 ms for an impulse, 10 ms for noise); four
    points at least; 15 dB of decay at least in the range (the curve entering it 15 dB above its end). */
const char* const truthScript = R"PY(
import sys, warnings, numpy as np
warnings.simplefilter('ignore')
from scipy.io import wavfile
fs = 48000
def mono(f):
    r, x = wavfile.read(f); x = x.astype(np.float64)
    return x.mean(axis=1) if x.ndim > 1 else x
def blocks(y, b):
    n = len(y) // b
    return np.mean(y[:n * b].reshape(n, b) ** 2, axis=1)
def floor_of(p):
    n = len(p); k = max(2, n // 10); tail = p[n - k:]; a, b = np.mean(tail[:k // 2]), np.mean(tail[k // 2:])
    if a <= 0 or b <= 0 or abs(10 * np.log10(a / b)) >= 1: return 0.0
    return np.mean(tail) if 10 * np.log10(np.max(p) / np.mean(tail)) >= 20 else 0.0
def end_of(p, frm):
    q = np.where(p > np.max(p) * 1e-12, p, 0); last = np.nonzero(q)[0][-1]
    later = np.append(np.maximum.accumulate(q[::-1])[::-1][1:], 0)
    s = next(k for k in range(min(max(frm, 0), last), last + 1) if k == last or (q[k] > 0 and later[k] < 0.01 * q[k]))
    return np.mean(p[max(0, s - 2):max(1, s)])
def impulse(x):
    a = np.abs(x); o = int(np.argmax(a >= a.max() * 10 ** (-36 / 20))); y = x[o:]
    p = blocks(y, 480); fl = floor_of(p)
    e = np.cumsum((y ** 2 - fl)[::-1])[::-1]; d = 10 * np.log10(np.maximum(e / e[0], 1e-18)); t = np.arange(len(y)) / fs
    out = []
    for lo in (-25, -35):
        first = np.argmax(d <= -5); below = np.nonzero(d[first:] < lo)[0]
        if d[first] > -5 or (len(below) and below[0] < 4): out.append((0, 'few')); continue
        if not len(below): out.append((0, 'ends')); continue
        last = first + below[0] - 1; k = int(t[last] * 100); level = np.mean(p[max(0, k - 1):k + 1])
        if fl > 0 and 10 * np.log10(level / fl) < 10: out.append((0, 'floor')); continue
        if fl == 0 and 10 * np.log10(level / end_of(blocks(y, 240), int(t[last] * 200) - 2)) < 10: out.append((0, 'ends')); continue
        if d[first] < lo + 15: out.append((0, 'falls')); continue
        out.append((-60 / np.polyfit(t[first:last + 1], d[first:last + 1], 1)[0], ''))
    return out
def noise(x, d):
    stop = np.nonzero(d != 0)[0][-1] + 1; start = np.nonzero(d != 0)[0][0]
    ss = np.mean(x[stop - int(0.2 * fs):stop] ** 2)
    p = blocks(x[stop:], 480); lv = 10 * np.log10(np.maximum(p / ss, 1e-30)); t = np.arange(len(p)) * 0.01
    sm = lambda k: 10 * np.log10(max(np.mean(p[max(0, k - 1):k + 2]) / ss, 1e-30))
    fl = floor_of(blocks(x, 480))
    out = []
    for lo in (-25, -35):
        up = next((k for k in range(len(p)) if sm(k) <= -5), None)
        if up is None: out.append((0, 'sounds')); continue
        if fl > 0 and 10 * np.log10(fl / ss) > lo - 10: out.append((0, 'floor')); continue
        low = next((k for k in range(up, len(p)) if sm(k) <= lo), None)
        if low is not None and low - up + 1 < 4: out.append((0, 'few')); continue
        if fl == 0 and (low is None or 10 * np.log10(end_of(p, up) / ss) > lo - 10): out.append((0, 'ends')); continue
        if lv[up] < lo + 15: out.append((0, 'falls')); continue
        seconds = -60 / np.polyfit(t[up:low + 1], lv[up:low + 1], 1)[0]
        if (stop - start) / fs < seconds / 2: out.append((0, 'steady')); continue
        out.append((seconds, ''))
    return out
for line in sys.stdin.read().splitlines():
    f, kind, dry = line.split('|')
    r = impulse(mono(f)) if kind == 'impulse' else noise(mono(f), mono(dry))
    print('%.5f %.5f %s %s' % (r[0][0], r[1][0], r[0][1] or '-', r[1][1] or '-'))
)PY";

struct Plugin
{
    const char* name;
    const char* bundle; // nullptr: the identity or the gain
    std::vector<std::pair<const char*, float>> vst3;
    juce::StringArray lv2;
    bool allDrys;
};

const std::vector<Plugin>& plugins()
{
    static const std::vector<Plugin> list {
        { "identity", nullptr, {}, {}, true },
        { "gain -6 dB", nullptr, {}, {}, true },
        { "ZamEQ2 defaults", "ZamEQ2", {}, {}, false },
        { "ZamEQ2 bell +1 dB", "ZamEQ2", { { "Boost/Cut 1", 51.0f / 70.0f } }, { "boost1:1" }, true },
        { "ZamVerb room 3, 30 %",
          "ZamVerb",
          { { "Room", 0.5f }, { "Wet / Dry", 0.3f } },
          { "room:3", "wetdry:30" },
          false },
        { "ZamVerb room 3, 60 %",
          "ZamVerb",
          { { "Room", 0.5f }, { "Wet / Dry", 0.6f } },
          { "room:3", "wetdry:60" },
          true },
        { "ZamVerb room 3, 100 %",
          "ZamVerb",
          { { "Room", 0.5f }, { "Wet / Dry", 1.0f } },
          { "room:3", "wetdry:100" },
          false },
        { "ZamVerb room 0, 100 %",
          "ZamVerb",
          { { "Room", 0.0f }, { "Wet / Dry", 1.0f } },
          { "room:0", "wetdry:100" },
          false },
        { "ZamVerb room 6, 100 %",
          "ZamVerb",
          { { "Room", 1.0f }, { "Wet / Dry", 1.0f } },
          { "room:6", "wetdry:100" },
          false },
        { "ZamDelay 100 ms, feedback 0.5",
          "ZamDelay",
          { { "Time", 99.0f / 7999.0f }, { "Feedback", 0.5f }, { "LPF", 1.0f }, { "Dry/Wet", 0.5f } },
          { "time:100", "feedb:0.5", "lpf:20000", "drywet:0.5" },
          false },
    };
    return list;
}

/** The DRYs every plug-in reads; the others go through the plug-ins marked allDrys only. */
bool inShortList (const juce::String& dry)
{
    return dry == "impulse" || dry == "exp 1.0 s" || dry == "double slope" || dry.startsWith ("white")
           || dry.startsWith ("pink") || dry.startsWith ("sweep");
}

Asset scaled (const Asset& dry, float gain)
{
    Asset wet;
    wet.sampleRate = dry.sampleRate;
    wet.buffer = dry.buffer;
    wet.buffer.applyGain (gain);
    wet.analyse();
    return wet;
}

struct Reading
{
    juce::String dry, plugin, kind;
    const Plugin* from = nullptr;
    ReverbSpaceMetrics r;
    std::vector<CurvePoint> curve;
    juce::String truthFile, error;
};

/** What numpy's readings depend on: the scripts, every lv2file command, lv2file and the LV2 builds it runs. */
juce::String truthKey()
{
    juce::MemoryOutputStream text;
    text << dryScript << truthScript;
    const auto hashOf = [] (const juce::File& file) { return sourceHashForPath (file.getFullPathName()); };
    text << hashOf (juce::File ("/usr/bin/lv2file"));
    for (const auto& plugin : plugins())
    {
        if (plugin.bundle == nullptr)
            continue;
        text << plugin.name << plugin.lv2.joinIntoString (" ");
        for (const auto& file : juce::File ("/usr/lib/lv2")
                                    .getChildFile (juce::String (plugin.bundle) + ".lv2")
                                    .findChildFiles (juce::File::findFiles, false, "*_dsp.*"))
            text << file.getFileName() << hashOf (file);
    }
    return hashMemoryBlock (text.getMemoryBlock()).fromFirstOccurrenceOf (":", false, false);
}

} // namespace

TEST (DecayFamily, OneSignalOneReadingOverDrysAndPlugins)
{
    if (! juce::File (zamBundle ("ZamVerb")).isDirectory() || ! juce::File ("/usr/bin/lv2file").existsAsFile())
        GTEST_SKIP() << "zam-plugins or lv2file are not installed (scripts/setup installs both)";

    // numpy's DRYs and its readings of lv2file's renders are kept in the build folder under the key of all they
    // depend on; the plug-ins' renders and the readings under test are made on every run.
    engine_test::ScratchFolder scratch;
    const auto cache = juce::File (VELDRANIX_TEST_OUTPUT_DIR)
                           .getChildFile ("hosting")
                           .getChildFile ("decay-family-truth")
                           .getChildFile (truthKey());
    const bool cached =
        cache.getChildFile ("truth.txt").existsAsFile() && cache.getChildFile ("drys.txt").existsAsFile();
    const auto folder = cached ? cache : scratch.folder;

    const Asset::ImagelessScope noImages; // the readings draw nothing
    bool ok = false;
    const auto dryList = cached ? cache.getChildFile ("drys.txt").loadFileAsString()
                                : engine_test::runPython (dryScript, { scratch.folder.getFullPathName() }, ok);
    ASSERT_TRUE (cached || ok) << dryList;

    std::vector<std::pair<juce::String, juce::String>> drys; // name, kind
    for (const auto& line : juce::StringArray::fromLines (dryList.trim()))
        drys.emplace_back (line.upToFirstOccurrenceOf ("|", false, false),
                           line.fromFirstOccurrenceOf ("|", false, false));
    ASSERT_EQ (drys.size(), 15u);

    std::vector<Asset> dryAssets (drys.size());
    forEachOnWorkers ((int) drys.size(),
                      [&] (int i)
                      {
        juce::String error;
        if (! loadAudioFileAsset (folder.getChildFile (drys[(size_t) i].first + ".wav"), dryAssets[(size_t) i], error))
            dryAssets[(size_t) i].name = "failed: " + error;
    });
    std::map<juce::String, const Asset*> dryByName;
    for (size_t i = 0; i < drys.size(); ++i)
    {
        ASSERT_FALSE (dryAssets[i].name.startsWith ("failed: ")) << dryAssets[i].name;
        dryByName[drys[i].first] = &dryAssets[i];
    }

    // the plug-ins, set up on the message thread
    struct Setup
    {
        juce::PluginDescription description;
        juce::MemoryBlock state;
    };
    std::map<const Plugin*, Setup> setups;
    for (const auto& plugin : plugins())
    {
        if (plugin.bundle == nullptr)
            continue;
        HostedPlugin slot;
        juce::String error;
        ASSERT_TRUE (slot.loadFromFile (zamBundle (plugin.bundle), error)) << error;
        for (const auto& [name, value] : plugin.vst3)
            ASSERT_TRUE (slot.setParameter (name, value, error)) << error;
        ASSERT_TRUE (slot.captureState (setups[&plugin].state, error)) << error;
        setups[&plugin].description = slot.getDescription();
    }

    std::vector<Reading> readings;
    for (const auto& plugin : plugins())
        for (const auto& [dryName, kind] : drys)
            if (plugin.allDrys || inShortList (dryName))
                readings.push_back ({ dryName, plugin.name, kind, &plugin, {}, {}, {}, {} });

    // Every WET is rendered and read on a worker (and, without numpy's readings at hand, rendered by lv2file too).
    std::vector<Asset> wets (readings.size());
    forEachOnWorkers ((int) readings.size(),
                      [&] (int i)
                      {
        auto& reading = readings[(size_t) i];
        const auto& plugin = *reading.from;
        const auto& dry = *dryByName[reading.dry];
        const auto dryFile = folder.getChildFile (reading.dry + ".wav");
        reading.truthFile = dryFile.getFullPathName();
        auto& wet = wets[(size_t) i];
        if (plugin.bundle == nullptr)
        {
            wet = scaled (dry, juce::String (plugin.name) == "identity" ? 1.0f : 0.5f);
        }
        else
        {
            const auto& setup = setups[&plugin];
            auto result = renderPluginOffline (setup.description, dry, &setup.state, 0.0);
            if (result.error.isNotEmpty())
            {
                reading.error = result.error;
                return;
            }
            wet = std::move (result.asset);
            reading.truthFile = scratch.file (reading.dry + " " + plugin.name + ".wav").getFullPathName();
            if (! cached)
            {
                juce::StringArray command {
                    "lv2file", "-i", dryFile.getFullPathName(), "-o", reading.truthFile, "--ignore-clipping"
                };
                for (const auto& p : plugin.lv2)
                    command.addArray ({ "-p", p });
                command.add (juce::String ("urn:zamaudio:") + plugin.bundle);
                bool rendered = false;
                const auto output = engine_test::run (command, rendered);
                if (! rendered || ! juce::File (reading.truthFile).existsAsFile())
                    reading.error = "lv2file: " + output;
            }
        }
        readDecayAsResponseTo (dry, wet);
        reading.r = wet.reverbSpace;
        reading.curve = wet.energyDecay;
    });

    for (size_t i = 0; i < readings.size(); ++i)
    {
        const auto& reading = readings[i];
        ASSERT_TRUE (reading.error.isEmpty()) << reading.dry << " through " << reading.plugin << ": " << reading.error;

        // Invariance: the identity and the gain read the DRY's own decay.
        if (reading.from->bundle == nullptr)
        {
            SCOPED_TRACE (reading.dry + " through " + reading.plugin);
            const auto& dry = *dryByName[reading.dry];
            const auto& d = dry.reverbSpace;
            EXPECT_EQ (reading.r.decayMethod, d.decayMethod);
            EXPECT_NEAR (reading.r.rt20Seconds, d.rt20Seconds, 1.0e-5f * d.rt20Seconds);
            EXPECT_NEAR (reading.r.rt30Seconds, d.rt30Seconds, 1.0e-5f * d.rt30Seconds);
            EXPECT_EQ (reading.r.rt20Problem, d.rt20Problem);
            EXPECT_EQ (reading.r.rt30Problem, d.rt30Problem);
            EXPECT_EQ (reading.r.decayStartSeconds, d.decayStartSeconds);
            ASSERT_EQ (reading.curve.size(), dry.energyDecay.size());
            for (size_t k = 0; k < reading.curve.size(); ++k)
                ASSERT_NEAR (reading.curve[k].y, dry.energyDecay[k].y, 0.01f) << "point " << k;
        }
    }

    // numpy's reading of every render (lv2file's; the DRY's own for the identity and the gain)
    juce::String truthText;
    if (cached)
    {
        truthText = cache.getChildFile ("truth.txt").loadFileAsString();
    }
    else
    {
        juce::String input;
        for (const auto& reading : readings)
            input << reading.truthFile << "|" << reading.kind << "|"
                  << scratch.file (reading.dry + ".wav").getFullPathName() << "\n";
        const auto inputFile = scratch.file ("truth.txt");
        ASSERT_TRUE (inputFile.replaceWithText (input));
        truthText = engine_test::runPython (juce::String ("import sys; sys.stdin = open(sys.argv[1])\n") + truthScript,
                                            { inputFile.getFullPathName() }, ok);
        ASSERT_TRUE (ok) << truthText;
    }
    const auto truthLines = juce::StringArray::fromLines (truthText.trim());
    ASSERT_EQ (truthLines.size(), (int) readings.size()) << truthText;
    if (! cached)
    {
        // kept whole or not at all: made beside the cache and moved into place
        const auto made = engine_test::cacheEntryBeingMade (cache);
        ASSERT_TRUE (made.createDirectory());
        for (const auto& [dryName, kind] : drys)
            ASSERT_TRUE (scratch.file (dryName + ".wav").copyFileTo (made.getChildFile (dryName + ".wav")));
        ASSERT_TRUE (made.getChildFile ("drys.txt").replaceWithText (dryList));
        ASSERT_TRUE (made.getChildFile ("truth.txt").replaceWithText (truthText));
        engine_test::moveCacheEntryIntoPlace (made, cache);
    }

    double worstNumpy = 0.0, worstSlope = 0.0, worstMethods = 0.0;
    int valid = 0, agreeing = 0;
    std::map<juce::String, const Reading*> impulseResponses;
    for (size_t i = 0; i < readings.size(); ++i)
    {
        const auto& reading = readings[i];
        const auto& r = reading.r;
        SCOPED_TRACE (reading.dry + " through " + reading.plugin);
        const auto truth = juce::StringArray::fromTokens (truthLines[(int) i], " ", "");
        const double truth20 = truth[0].getDoubleValue(), truth30 = truth[1].getDoubleValue();
        std::printf ("%-14s %-30s %-18s T20 %6.3f %-6s T30 %6.3f %-6s | numpy %6.3f %-6s %6.3f %-6s\n",
                     reading.dry.toRawUTF8(), reading.plugin.toRawUTF8(), decayMethodName (r.decayMethod),
                     isoT20Seconds (r), reasonName (r.rt20Problem), isoT30Seconds (r), reasonName (r.rt30Problem),
                     truth20, truth[2].toRawUTF8(), truth30, truth[3].toRawUTF8());

        // Against numpy: the same validity and reason, and within 5 %.
        const struct
        {
            float seconds, from, to, drop;
            DecayFitProblem problem;
            double truth;
            juce::String reason;
        } times[] = {
            { isoT20Seconds (r), r.rt20FitStartSeconds, r.rt20FitEndSeconds, 20.0f, r.rt20Problem, truth20, truth[2] },
            { isoT30Seconds (r), r.rt30FitStartSeconds, r.rt30FitEndSeconds, 30.0f, r.rt30Problem, truth30, truth[3] }
        };
        for (const auto& t : times)
        {
            EXPECT_EQ (juce::String (reasonName (t.problem)), t.reason);
            if (t.problem != DecayFitProblem::none)
            {
                EXPECT_EQ (t.seconds, 0.0f);
                continue;
            }
            ++valid;
            const double error = std::abs (t.seconds / t.truth - 1.0);
            worstNumpy = std::max (worstNumpy, error);
            EXPECT_LT (error, 0.05) << t.seconds << " s against numpy's " << t.truth << " s";

            // The stated time is the slope of the curve over the stated stretch.
            const auto fit = curveFit (t.seconds, reading.curve, t.from, t.to);
            ASSERT_LT (fit.slope, 0.0);
            worstSlope = std::max (worstSlope, fit.error);
            EXPECT_NEAR (t.seconds, fit.seconds, 1.0e-4 * fit.seconds);
            EXPECT_LT (t.from, t.to);
            EXPECT_GE (t.from, r.decayStartSeconds);
        }
        if (reading.dry == "impulse")
            impulseResponses[reading.plugin] = &reading;
    }

    // A plug-in that changes little changes each reading little: through the 1 dB bell every DRY reads its own
    // method, validity and reasons, and its times within 2 %; a decay cut inside the range's margin ends there
    // through the bell too (its short ringing after the cut never comes back within 20 dB).
    double worstBell = 0.0;
    int bellTimes = 0;
    for (const auto& reading : readings)
    {
        if (juce::String (reading.plugin) != "ZamEQ2 bell +1 dB")
            continue;
        SCOPED_TRACE (reading.dry + " through the bell");
        const auto& d = dryByName[reading.dry]->reverbSpace;
        const auto& w = reading.r;
        EXPECT_EQ (w.decayMethod, d.decayMethod);
        for (const auto& [x, y, px, py] :
             { std::tuple { isoT20Seconds (d), isoT20Seconds (w), d.rt20Problem, w.rt20Problem },
               std::tuple { isoT30Seconds (d), isoT30Seconds (w), d.rt30Problem, w.rt30Problem } })
        {
            EXPECT_EQ (juce::String (reasonName (px)), juce::String (reasonName (py)));
            if (px == DecayFitProblem::none && py == DecayFitProblem::none)
            {
                ++bellTimes;
                worstBell = std::max (worstBell, std::abs (y / x - 1.0));
                EXPECT_NEAR (y, x, 0.02 * x);
            }
        }
    }

    // One reverb, one reading: the response to an impulse and to white noise bursts agree.
    for (const auto& reading : readings)
    {
        if (! reading.dry.startsWith ("white") || impulseResponses.count (reading.plugin) == 0)
            continue;
        SCOPED_TRACE (reading.dry + " against the impulse through " + reading.plugin);
        const auto& a = impulseResponses[reading.plugin]->r;
        const auto& b = reading.r;
        for (const auto& [x, y, px, py] :
             { std::tuple { isoT20Seconds (a), isoT20Seconds (b), a.rt20Problem, b.rt20Problem },
               std::tuple { isoT30Seconds (a), isoT30Seconds (b), a.rt30Problem, b.rt30Problem } })
        {
            // a burst shorter than half the decay time gives the response no steady state: no time, and says so
            if (py == DecayFitProblem::noSteadyState)
                continue;
            EXPECT_EQ (juce::String (reasonName (px)), juce::String (reasonName (py)));
            if (px == DecayFitProblem::none && py == DecayFitProblem::none)
            {
                ++agreeing;
                const double error = std::abs (y / x - 1.0);
                worstMethods = std::max (worstMethods, error);
                EXPECT_LT (error, 0.10) << x << " s (impulse) against " << y << " s (white noise)";
            }
        }
    }
    std::printf ("%d readings, %d valid times: worst against numpy %.2f %%, worst slope of the curve %.5f %%; %d pairs "
                 "of valid times by both methods: worst %.1f %%; %d valid times through the bell: worst %.2f %% from "
                 "the DRY's\n",
                 (int) readings.size(), valid, 100.0 * worstNumpy, 100.0 * worstSlope, agreeing, 100.0 * worstMethods,
                 bellTimes, 100.0 * worstBell);
}
