/*
 * Synthesises repeatable stereo sounds, wraps them as analysed assets and builds the snapshots and
 * images that 3D figure tests draw from. Noise and a few sines are shaped sample by sample, finish
 * turns each buffer into an Asset, and Figure3dAssets::get keeps one shared set. The snapshot
 * builders hold pointers into that set instead of copies. The remaining helpers render a figure
 * with fixed margins, count pixels in the series colours and save a PNG.
 */
#include "Figure3dTestSignals.h"
#include "FigureTestAssets.h"

#include "audio_doctor/figures/FigurePalette.h"
#include "audio_doctor/figures/FigureLook.h"

#include <cmath>

namespace veldranix::audio_doctor::test
{

namespace
{
    constexpr double twoPi = 6.283185307179586;

    /** Deterministic noise in -1..1. */
    struct Noise
    {
        // Multiplying by an odd constant modulo 2^64 maps different seeds to different states, so
        // nearby seeds such as 101 and 112 do not start alike.
        explicit Noise (int seed) : state ((std::uint64_t) seed * 2862933555777941757ull + 3037000493ull) {}

        float next() noexcept
        {
            // The state wraps modulo 2^64 by design. The low bits of such a generator repeat
            // quickly, so only the top 53 are used; they fit a double exactly, and 2^52 of 2^53
            // maps to 0.
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            return (float) ((double) (state >> 11) / 9007199254740992.0 * 2.0 - 1.0);
        }

        std::uint64_t state;
    };

    Asset finish (juce::AudioBuffer<float> buffer, double sampleRate, const juce::String& name)
    {
        Asset asset;
        asset.name = name;
        asset.sourcePath = "generated:test:" + name;
        asset.sampleRate = sampleRate;
        asset.buffer = std::move (buffer);
        // Analysis comes last because the buffer and sample rate must be in place first.
        asset.analyse();
        return asset;
    }
} // namespace

Asset makePannedNoiseBurst (double sampleRate, double seconds, float pan, int seed)
{
    const auto n = (int) std::lround (sampleRate * seconds);
    juce::AudioBuffer<float> buffer (2, n);
    buffer.clear();
    // Separate generators for the two tails keep the channels uncorrelated, while the hit and body
    // share one and stay a single panned source.
    Noise burst (seed), left (seed + 11), right (seed + 23);
    // Constant-power panning: -1..1 maps to 0..pi/2, so the squared gains sum to 1. A pan of -0.75
    // gives about 0.98 left and 0.20 right.
    const auto angle = (pan + 1.0f) * 0.25f * juce::MathConstants<float>::pi;
    const auto gl = std::cos (angle), gr = std::sin (angle);
    // The first 50 ms, 2400 samples at 48 kHz, are skipped by the loop and stay silent only
    // because the buffer was cleared.
    const auto start = (int) (0.05 * sampleRate);
    // Scales the filter coefficients so their corner frequencies stay roughly the same in Hz; at
    // 44.1 kHz, 0.7 becomes about 0.76. The largest must stay below 2 for the filter to be stable,
    // which needs a rate above 16.8 kHz.
    const auto rate = (float) (48000.0 / sampleRate);
    float hitLow = 0.0f, hitHigh = 0.0f, bodyState = 0.0f, l1 = 0.0f, l2 = 0.0f, r1 = 0.0f, r2 = 0.0f;

    for (int i = start; i < n; ++i)
    {
        const auto t = (double) (i - start) / sampleRate;
        // A 3 ms linear ramp starts every layer from zero and avoids a click.
        const auto attack = (float) std::min (1.0, t / 0.003);

        // the panned hit: band-passed noise (about 1.5 to 9 kHz) that dies away quickly
        const auto raw = burst.next();
        hitLow += 0.7f * rate * (raw - hitLow);
        hitHigh += 0.18f * rate * (hitLow - hitHigh);
        const auto hit = 1.4f * attack * (float) std::exp (-t / 0.07) * (hitLow - hitHigh);

        // a darker body, also panned, that lasts a little longer
        bodyState += 0.04f * rate * (raw - bodyState);
        const auto bodyPart = 2.2f * attack * (float) std::exp (-t / 0.18) * bodyState;

        // a centred low thump
        const auto thump =
            attack * 0.55f
            * (float) (std::exp (-t / 0.12) * std::sin (twoPi * (70.0 + 60.0 * std::exp (-t / 0.03)) * t));

        // decorrelated, mid-band tail on both sides
        const auto nl = left.next(), nr = right.next();
        l1 += 0.25f * rate * (nl - l1);
        l2 += 0.03f * rate * (l1 - l2);
        r1 += 0.25f * rate * (nr - r1);
        r2 += 0.03f * rate * (r1 - r2);
        // The tail decays slowest, so the sound widens as it fades: at 0.32 s the tail envelope
        // has fallen to 37 % and that of the hit to about 1 %.
        const auto tailEnv = 0.5f * attack * (float) std::exp (-t / 0.32);

        const auto panned = hit + bodyPart;
        // The thump has the same gain on both sides, so it stays centred whatever the pan.
        buffer.setSample (0, i, panned * gl + thump + tailEnv * (l1 - l2));
        buffer.setSample (1, i, panned * gr + thump + tailEnv * (r1 - r2));
    }

    return finish (std::move (buffer), sampleRate, pan < 0 ? "burst left" : (pan > 0 ? "burst right" : "burst wide"));
}

std::array<Asset, 3> makeLayerStems (double sampleRate, double seconds)
{
    const auto n = (int) std::lround (sampleRate * seconds);
    juce::AudioBuffer<float> kick (2, n), pad (2, n), hats (2, n);
    kick.clear();
    pad.clear();
    hats.clear();
    Noise noise (7);
    float lp1 = 0.0f, lp2 = 0.0f, lp3 = 0.0f;

    for (int i = 0; i < n; ++i)
    {
        const auto t = (double) i / sampleRate;

        // kick every 0.5 s: a falling sine, centred
        const auto tk = std::fmod (t, 0.5);
        // The sine's argument is the integral of a falling frequency, 48 + 90 exp(-tk / 0.025) Hz,
        // so the pitch glides from 138 to 48 Hz without phase jumps. Using tk instead of t
        // restarts each kick at phase 0.
        const auto k = (float) (0.8 * std::exp (-tk / 0.09)
                                * std::sin (twoPi * (48.0 * tk + 90.0 * 0.025 * (1.0 - std::exp (-tk / 0.025)))));
        kick.setSample (0, i, k);
        kick.setSample (1, i, k);

        // pad: a soft chord, the right channel slightly detuned for width
        const auto swell = (float) (0.5 - 0.5 * std::cos (twoPi * std::min (t, 0.8) / 1.6));
        float l = 0.0f, r = 0.0f;

        for (auto f : { 220.0, 277.18, 329.63, 440.0, 880.0 })
        {
            const auto a = f > 500.0 ? 0.035 : 0.07;
            l += (float) (a * std::sin (twoPi * f * t));
            // The factor 1.004 turns 220 Hz into 220.88 Hz, so the channels drift slowly apart;
            // the 0.7 offset makes them differ from the start.
            r += (float) (a * std::sin (twoPi * f * 1.004 * t + 0.7));
        }

        pad.setSample (0, i, swell * l);
        pad.setSample (1, i, swell * r);

        // hats every 0.25 s: noise through three high-pass stages (about 4 kHz), panned right
        const auto th = std::fmod (t + 0.125, 0.25);
        const auto raw = noise.next();
        // Each stage subtracts its own updated low-pass from its input, leaving the highs. The
        // coefficient is per sample, so the corner moves in proportion to the sample rate.
        lp1 += 0.45f * (raw - lp1);
        const auto hp1 = raw - lp1;
        lp2 += 0.45f * (hp1 - lp2);
        const auto hp2 = hp1 - lp2;
        lp3 += 0.45f * (hp2 - lp3);
        const auto hp = 1.6f * (hp2 - lp3);
        // With its 0.125 s offset, th restarts at 0.125, 0.375 s and so on, placing the hats
        // between the kicks at 0 and 0.5 s.
        const auto h = (float) (0.45 * std::exp (-th / 0.03)) * hp;
        hats.setSample (0, i, 0.35f * h);
        hats.setSample (1, i, 0.9f * h);
    }

    // The order is relied on by makeLayerFitSnapshot, which pairs these assets with its labels by
    // index.
    return { finish (std::move (kick), sampleRate, "Kick"), finish (std::move (pad), sampleRate, "Pad"),
             finish (std::move (hats), sampleRate, "Hats") };
}

const Figure3dAssets& Figure3dAssets::get()
{
    // Built and analysed once, on first use, and kept until the program ends, so pointers taken
    // from it stay valid.
    static const Figure3dAssets assets = []
    {
        Figure3dAssets a;
        a.burstLeft = makePannedNoiseBurst (48000.0, 2.0, -0.75f, 101);
        a.burstRight = makePannedNoiseBurst (48000.0, 1.5, 0.8f, 202);
        a.burstWide = makePannedNoiseBurst (44100.0, 2.0, 0.0f, 303);
        a.stems = makeLayerStems (48000.0, 2.0);
        return a;
    }();

    return assets;
}

FigureSnapshot makeSpatialSnapshot (int kind)
{
    const auto& assets = Figure3dAssets::get();
    FigureSnapshot snapshot;
    snapshot.kind = kind;
    snapshot.title = kind == 12 ? "SpatialTerrain" : "SpatialImage";
    // The third slot has a label but no asset, so figures also meet an empty place.
    snapshot.displayAssets = { &assets.burstLeft, &assets.burstRight, nullptr };
    snapshot.displayLabels = { juce::String::fromUTF8 ("DRY A 左声道 burst"),
                               juce::String::fromUTF8 ("WET A 右声道 burst"), juce::String ("WET B") };
    return snapshot;
}

FigureSnapshot makeLayerFitSnapshot (const juce::String& figureKey)
{
    const auto& assets = Figure3dAssets::get();
    FigureSnapshot snapshot;
    snapshot.kind = 14;
    snapshot.title = "LayerFitFusion";
    snapshot.stemAssets = { &assets.stems[0], &assets.stems[1], &assets.stems[2] };
    snapshot.stemLabels = { juce::String::fromUTF8 ("Kick 底鼓"), juce::String::fromUTF8 ("Pad 铺底"),
                            juce::String::fromUTF8 ("Hats 镲片") };
    snapshot.layerFitFigure = figureKey;
    return snapshot;
}

juce::Image renderWith (int width, int height, FigureStyle style,
                        const std::function<void (juce::Graphics&, juce::Rectangle<float>)>& draw)
{
    const FigureLook look { style };
    juce::Image image (juce::Image::RGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (look.palette().background);
    // Leaves 28 px at the left, right and bottom and 74 px at the top; a 600 x 400 image gives an
    // area of 544 x 298.
    draw (g, juce::Rectangle<float> (28.0f, 74.0f, (float) width - 56.0f, (float) height - 102.0f));
    return image;
}

int sourceColourPixels (const juce::Image& image, const std::vector<juce::Rectangle<float>>& areas, FigureStyle style)
{
    auto count = 0;

    for (const auto& area : areas)
        for (const auto colour : FigurePalette::forStyle (style).series)
            count += countPixelsNear (image, area.getSmallestIntegerContainer(), colour, 90);

    return count;
}

juce::File writeFigure3dPng (const juce::Image& image, const juce::String& name)
{
    const auto folder = juce::File (VELDRANIX_TEST_OUTPUT_DIR).getChildFile ("figures3d");
    folder.createDirectory();
    const auto file = folder.getChildFile (name + ".png");
    // A JUCE file stream appends to an existing file, so an older picture has to go first.
    file.deleteFile();

    if (juce::FileOutputStream out (file); out.openedOk())
        juce::PNGImageFormat().writeImageToStream (image, out);

    // The file is returned even if it could not be opened for writing, so callers should check
    // that it exists.
    return file;
}

} // namespace veldranix::audio_doctor::test
