// One reverb, one reading at every mix: ZamVerb's responses at partial mixes to an impulse and to bursts of white
// noise (cut, or faded linearly), each read as a WET against its DRY, held against numpy's ISO 3382 reading of the
// plug-in's own impulse response (lv2file's render, the mean of its channels as the program reads it):
//   - a valid T20 or T30 lies within 10 % of the response's fit over the same range;
//   - where the response falls at once past all but less than 15 dB of the range (a direct sound far above the
//     reverberation), or the excitation cannot give the reverb's decay (too short to reach a steady state, still
//     fading where the range begins: the fade of the direct sound would be read), the time is n/a with that reason.
// The cases are the partial mixes a measuring user met: ZamVerb room 3 at 20 % and 40 % (an impulse, a 30 ms burst, a
// burst with a 50 ms fade, 2 s of noise cut), and room 5 at 32 % after 3.5 s of noise with a short linear fade, whose
// fade ends in the block where the WET falls past -5 dB, at three rates.
#include "audio_doctor/engine/AudioFileIO.h"
#include "audio_doctor/engine/DryWetComparison.h"
#include "audio_doctor/engine/LevelAnalysis.h"
#include "audio_doctor/engine/hosting/HostedPlugin.h"
#include "audio_doctor/engine/hosting/OfflineRender.h"
#include "tests/audio_doctor/engine/EngineTestSupport.h"
#include "tests/audio_doctor/engine/hosting/DecayFamilySupport.h"
#include "tests/audio_doctor/engine/hosting/HostingTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <set>

using namespace veldranix::audio_doctor;
using namespace veldranix::audio_doctor::hosting_test;

namespace
{
/** The DRYs and the plug-in's impulse responses: for each case line on the input ("name|room|mix|rate|excitation"
    with the excitation "impulse" or "noise:<hold s>:<linear fade s>"), the DRY <name>.wav (white noise of RMS 0.2
    after 0.1 s of silence, 3.5 s of silence after it; an impulse of 0.5 at 0.1 s in 4 s) and numpy's reading of
    ZamVerb's impulse response at that room and mix (lv2file): the Schroeder integral of the mean of the channels
    from the first sample within 20 dB of the peak, the least-squares line from its first point at -5 dB to its first
    at -25 / -35 dB, with how far the curve enters the range above its last 15 dB ("falls", dB; negative: it falls
    at once past all but less than 15 dB of the range). Prints "name|T20|falls20|T30|falls30". */
const char* const script = R"PY(
import os, subprocess, sys, warnings, numpy as np
from scipy.io import wavfile
warnings.simplefilter('ignore')
folder = sys.argv[1]
def mono(f):
    r, x = wavfile.read(f); x = x.astype(np.float64)
    return x.mean(axis=1) if x.ndim > 1 else x
def render(src, dst, room, mix):
    subprocess.run(['lv2file', '-i', src, '-o', dst, '--ignore-clipping', '-p', 'room:%s' % room, '-p', 'wetdry:%s' % mix,
                    'urn:zamaudio:ZamVerb'], check=True, capture_output=True)
def schroeder(y, fs):
    a = np.abs(y); o = int(np.argmax(a >= a.max() * 0.1)); y = y[o:]
    y = y[:np.nonzero(np.abs(y) > a.max() * 1e-6)[0][-1] + 1]
    e = np.cumsum((y ** 2)[::-1])[::-1]; d = 10 * np.log10(np.maximum(e / e[0], 1e-30)); t = np.arange(len(y)) / fs
    out = []
    for lo in (-25, -35):
        first = int(np.argmax(d <= -5)); last = first + int(np.nonzero(d[first:] <= lo)[0][0])
        out.append((-60 / np.polyfit(t[first:last + 1], d[first:last + 1], 1)[0], d[first] - (lo + 15)))
    return out
for i, line in enumerate(sys.stdin.read().splitlines()):
    name, room, mix, rate, excitation = line.split('|'); fs = int(rate)
    rng = np.random.default_rng(77 + i)
    if excitation == 'impulse':
        x = np.zeros(4 * fs); x[int(0.1 * fs)] = 0.5
    else:
        hold, fade = (float(v) for v in excitation.split(':')[1:])
        nh, nf = int(round(hold * fs)), int(round(fade * fs))
        env = np.concatenate([np.ones(nh), 1 - np.arange(nf) / max(nf, 1)])
        x = np.concatenate([np.zeros(int(0.1 * fs)), 0.2 * rng.standard_normal(nh + nf) * env, np.zeros(int(3.5 * fs))])
    wavfile.write(os.path.join(folder, name + '.wav'), fs, np.stack([x, x], axis=1).astype(np.float32))
    imp = np.zeros((4 * fs, 2), np.float32); imp[int(0.1 * fs)] = 0.5
    a, b = os.path.join(folder, 'imp%d.wav' % i), os.path.join(folder, 'ir%d.wav' % i)
    wavfile.write(a, fs, imp); render(a, b, room, mix)
    (t20, f20), (t30, f30) = schroeder(mono(b), fs)
    print('%s|%.6f|%.3f|%.6f|%.3f' % (name, t20, f20, t30, f30))
)PY";

struct Case
{
    const char* name;
    int room;
    double mix; // % wet
    int rate;
    const char* excitation;
    // what each time may read: "valid" (within 10 % of the response's) or the reasons an n/a may give
    std::set<juce::String> t20, t30;
};

const std::vector<Case>& cases()
{
    static const std::vector<Case> list {
        { "room 3 at 20 %, impulse", 3, 20.0, 48000, "impulse", { "falls" }, { "valid" } },
        { "room 3 at 20 %, 30 ms burst", 3, 20.0, 48000, "noise:0.03:0", { "steady", "few", "falls" }, { "steady" } },
        { "room 3 at 20 %, 30 ms burst and a 50 ms fade",
          3,
          20.0,
          48000,
          "noise:0.03:0.05",
          { "fades", "steady" },
          { "fades", "steady" } },
        { "room 3 at 20 %, 2 s and a 50 ms fade", 3, 20.0, 48000, "noise:2:0.05", { "fades" }, { "fades" } },
        { "room 3 at 40 %, impulse", 3, 40.0, 48000, "impulse", { "falls" }, { "valid" } },
        { "room 3 at 40 %, 2 s cut", 3, 40.0, 48000, "noise:2:0", { "falls" }, { "valid" } },
        { "room 3 at 40 %, 2 s and a 50 ms fade", 3, 40.0, 48000, "noise:2:0.05", { "fades" }, { "fades" } },
        { "room 5 at 32 %, impulse", 5, 32.0, 48000, "impulse", { "falls" }, { "valid" } },
        { "room 5 at 32 %, 3.5 s cut", 5, 32.0, 48000, "noise:3.5:0", { "falls" }, { "valid" } },
        // the fade starting on a boundary of the WET's 10 ms blocks, and 5 ms after one: there the WET falls past
        // -5 dB in the fade's last block
        { "room 5 at 32 %, 3.5 s and a 29 ms fade, 44.1 kHz",
          5,
          32.0,
          44100,
          "noise:3.5:0.029",
          { "falls", "fades" },
          { "valid", "fades" } },
        { "room 5 at 32 %, 3.5 s and a 29 ms fade, 96 kHz",
          5,
          32.0,
          96000,
          "noise:3.5:0.029",
          { "falls", "fades" },
          { "valid", "fades" } },
        { "room 5 at 32 %, 3.505 s and a 29 ms fade, 44.1 kHz",
          5,
          32.0,
          44100,
          "noise:3.505:0.029",
          { "falls", "fades" },
          { "valid", "fades" } },
        { "room 5 at 32 %, 3.505 s and a 29 ms fade, 48 kHz",
          5,
          32.0,
          48000,
          "noise:3.505:0.029",
          { "falls", "fades" },
          { "valid", "fades" } },
        { "room 5 at 32 %, 3.505 s and a 29 ms fade, 96 kHz",
          5,
          32.0,
          96000,
          "noise:3.505:0.029",
          { "falls", "fades" },
          { "valid", "fades" } },
        { "room 5 at 32 %, 3.505 s and a 15 ms fade, 48 kHz",
          5,
          32.0,
          48000,
          "noise:3.505:0.015",
          { "falls", "fades" },
          { "valid", "fades" } },
        { "room 5 at 32 %, 3.505 s and a 40 ms fade, 48 kHz",
          5,
          32.0,
          48000,
          "noise:3.505:0.04",
          { "falls", "fades" },
          { "valid", "fades" } },
    };
    return list;
}

struct Response
{
    double seconds[2] {}, fallsDb[2] {};
};
} // namespace

TEST (DecayReverbMix, OneReverbOneReadingAtEveryMix)
{
    if (! juce::File (zamBundle ("ZamVerb")).isDirectory() || ! juce::File ("/usr/bin/lv2file").existsAsFile())
        GTEST_SKIP() << "zam-plugins or lv2file are not installed (scripts/setup installs both)";

    engine_test::ScratchFolder scratch;
    juce::String input;
    for (const auto& c : cases())
        input << c.name << "|" << c.room << "|" << c.mix << "|" << c.rate << "|" << c.excitation << "\n";
    const auto inputFile = scratch.file ("cases.txt");
    ASSERT_TRUE (inputFile.replaceWithText (input));
    bool ok = false;
    const auto truthText =
        engine_test::runPython (juce::String ("import sys; sys.stdin = open(sys.argv[2])\n") + script,
                                { scratch.folder.getFullPathName(), inputFile.getFullPathName() }, ok);
    ASSERT_TRUE (ok) << truthText;
    std::map<juce::String, Response> responses;
    for (const auto& line : juce::StringArray::fromLines (truthText.trim()))
    {
        const auto f = juce::StringArray::fromTokens (line, "|", "");
        ASSERT_EQ (f.size(), 5) << line;
        responses[f[0]] = { { f[1].getDoubleValue(), f[3].getDoubleValue() },
                            { f[2].getDoubleValue(), f[4].getDoubleValue() } };
    }
    ASSERT_EQ (responses.size(), cases().size()) << truthText;

    // the plug-in at each room and mix, set up on the message thread
    std::vector<std::pair<juce::PluginDescription, juce::MemoryBlock>> setups (cases().size());
    for (size_t i = 0; i < cases().size(); ++i)
    {
        HostedPlugin slot;
        juce::String error;
        ASSERT_TRUE (slot.loadFromFile (zamBundle ("ZamVerb"), error)) << error;
        ASSERT_TRUE (slot.setParameter ("Room", (float) cases()[i].room / 6.0f, error)) << error;
        ASSERT_TRUE (slot.setParameter ("Wet / Dry", (float) (cases()[i].mix / 100.0), error)) << error;
        ASSERT_TRUE (slot.captureState (setups[i].second, error)) << error;
        setups[i].first = slot.getDescription();
    }

    std::vector<ReverbSpaceMetrics> readings (cases().size());
    std::vector<juce::String> errors (cases().size());
    forEachOnWorkers ((int) cases().size(),
                      [&] (int i)
                      {
        const auto& c = cases()[(size_t) i];
        Asset loaded;
        if (! loadAudioFileAsset (scratch.file (juce::String (c.name) + ".wav"), loaded, errors[(size_t) i]))
            return;
        const auto dry = decayAsset (loaded.buffer, c.rate);
        const auto& setup = setups[(size_t) i];
        auto result = renderPluginOffline (setup.first, dry, &setup.second, 0.0);
        if (result.error.isNotEmpty())
        {
            errors[(size_t) i] = result.error;
            return;
        }
        auto wet = decayAsset (std::move (result.asset.buffer), c.rate);
        readDecayAsResponseTo (dry, wet);
        readings[(size_t) i] = wet.reverbSpace;
    });

    for (size_t i = 0; i < cases().size(); ++i)
    {
        const auto& c = cases()[i];
        ASSERT_TRUE (errors[i].isEmpty()) << c.name << ": " << errors[i];
        const auto& r = readings[i];
        const auto& response = responses[c.name];
        const float times[] = { isoT20Seconds (r), isoT30Seconds (r) };
        const DecayFitProblem problems[] = { r.rt20Problem, r.rt30Problem };
        for (int k = 0; k < 2; ++k)
        {
            const auto label = juce::String (c.name) + (k == 0 ? " T20 " : " T30 ") + juce::String (times[k], 3) + " "
                               + reasonName (problems[k]) + " | the impulse response's "
                               + juce::String (response.seconds[k], 3) + " (entering the range "
                               + juce::String (response.fallsDb[k], 1) + " dB above its last 15 dB)";
            std::printf ("%s\n", label.toRawUTF8());
            const auto& allowed = k == 0 ? c.t20 : c.t30;
            if (problems[k] == DecayFitProblem::none)
            {
                EXPECT_EQ (allowed.count ("valid"), 1u) << "valid where n/a is expected: " << label;
                EXPECT_LE (std::abs (times[k] / response.seconds[k] - 1.0), 0.10) << label;
            }
            else
            {
                EXPECT_EQ (allowed.count (reasonName (problems[k])), 1u) << "another reason: " << label;
            }
        }
    }
}
