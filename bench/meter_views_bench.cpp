// Meter views: painting each meter in its card at the card's default size (220 px wide, the default content
// height), and all registered meters together, as one 16 ms frame of the window paints them.
//
// Each meter registers itself below with a MeterBenchEntry; the "all meters" benchmarks paint every registered
// one. The processor behind the meters is fed a few seconds of programme-like audio first, so that every meter
// has something to show.
#include "style/ThemeColours.h"
#include "style/VeldranixLookAndFeel.h"
#include "metering/VELDRANIXAudioProcessor.h"
#include "metering/views/LevelsMeterComponent.h"
#include "metering/views/MeterCardComponent.h"
#include "metering/views/PhaseCorrelationComponent.h"
#include "metering/views/VUMeterComponent.h"
#include "metering/views/Band3Component.h"
#include "metering/views/PsrMeterComponent.h"
#include "metering/views/SpectrogramComponent.h"
#include "metering/views/SpectrumAnalyzerComponent.h"
#include "metering/views/StereoImageComponent.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace meterbench
{
/** One meter in its card. make builds the meter for the processor; tick is the per-frame update the owner's
    16 ms timer performs (empty for meters with nothing to update from outside). */
struct MeterBenchEntry
{
    const char* name;
    const char* title;
    juce::Colour accent;
    int defaultContentHeight;
    std::function<std::unique_ptr<juce::Component> (VELDRANIXAudioProcessor&)> make;
    std::function<void (juce::Component& meter, VELDRANIXAudioProcessor&)> tick;
};

std::vector<MeterBenchEntry>& registry()
{
    static std::vector<MeterBenchEntry> entries;
    return entries;
}

constexpr int cardWidth = 220;

/** The processor every benchmark meter reads: fed 3 s of a sine plus independent noise per side, at 48 kHz. */
VELDRANIXAudioProcessor& fedProcessor()
{
    static std::unique_ptr<VELDRANIXAudioProcessor> processor;

    if (processor == nullptr)
    {
        processor = std::make_unique<VELDRANIXAudioProcessor>();
        processor->setPlayConfigDetails (2, 2, 48000.0, 512);
        processor->prepareToPlay (48000.0, 512);

        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        std::mt19937 rng (99);
        std::uniform_real_distribution<float> noise (-0.05f, 0.05f);
        std::int64_t t = 0;

        for (int block = 0; block < 3 * 48000 / 512; ++block)
        {
            for (int i = 0; i < 512; ++i, ++t)
            {
                const float s =
                    0.3f * (float) std::sin (juce::MathConstants<double>::twoPi * 220.0 * (double) t / 48000.0);
                buffer.setSample (0, i, s + noise (rng));
                buffer.setSample (1, i, s + noise (rng));
            }

            processor->processBlock (buffer, midi);
        }
    }

    return *processor;
}

/** A meter in its expanded card at the default size, with the frame's update done a number of times first. */
struct CardUnderTest
{
    std::unique_ptr<MeterCardComponent> card;
    juce::Component* meter = nullptr;
    const MeterBenchEntry* entry = nullptr;

    explicit CardUnderTest (const MeterBenchEntry& e, VELDRANIXAudioProcessor& processor) : entry (&e)
    {
        card = std::make_unique<MeterCardComponent> (e.title, e.accent, true);
        card->defaultContentHeight = e.defaultContentHeight;
        card->setSize (cardWidth, 48);
        auto m = e.make (processor);
        meter = m.get();
        card->setContent (std::move (m));

        for (int i = 0; i < 30; ++i)
            tick (processor);
    }

    void tick (VELDRANIXAudioProcessor& processor)
    {
        if (entry->tick)
            entry->tick (*meter, processor);
    }
};

struct AllCards
{
    VeldranixLookAndFeel lookAndFeel;
    std::vector<std::unique_ptr<CardUnderTest>> cards;

    AllCards()
    {
        auto& processor = fedProcessor();

        for (auto& e : registry())
            cards.push_back (std::make_unique<CardUnderTest> (e, processor));

        for (auto& c : cards)
            c->card->setLookAndFeel (&lookAndFeel);
    }

    ~AllCards()
    {
        for (auto& c : cards)
            c->card->setLookAndFeel (nullptr);
    }

    /** One cleared image per card, the size of the card. */
    std::vector<juce::Image> cardImages() const
    {
        std::vector<juce::Image> images;

        for (auto& c : cards)
            images.push_back (clearedImage (*c->card));

        return images;
    }

    /** One cleared image per card, the size of its meter alone. */
    std::vector<juce::Image> meterImages() const
    {
        std::vector<juce::Image> images;

        for (auto& c : cards)
            images.push_back (clearedImage (*c->meter));

        return images;
    }

    static juce::Image clearedImage (const juce::Component& c)
    {
        return juce::Image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true, juce::SoftwareImageType());
    }
};

void paintComponent (juce::Component& c, juce::Image& image)
{
    juce::Graphics g (image);
    c.paintEntireComponent (g, false);
}

/** One meter alone (without its card): the frame's update and one paint per iteration. */
void paintOne (benchmark::State& state, const MeterBenchEntry& entry)
{
    VeldranixLookAndFeel lookAndFeel;
    auto& processor = fedProcessor();
    CardUnderTest c (entry, processor);
    c.card->setLookAndFeel (&lookAndFeel);
    auto image = AllCards::clearedImage (*c.meter);

    for (auto _ : state)
    {
        c.tick (processor);
        paintComponent (*c.meter, image);
    }

    c.card->setLookAndFeel (nullptr);
}

/** Registers a meter; also adds its own benchmark "MeterPaint/<name>" (one frame of the meter alone:
    update + paint). */
struct Registrar
{
    explicit Registrar (MeterBenchEntry e)
    {
        registry().push_back (std::move (e));
        const auto index = registry().size() - 1;
        benchmark::RegisterBenchmark ((std::string ("MeterPaint/") + registry()[index].name).c_str(),
                                      [index] (benchmark::State& state) {
            paintOne (state, registry()[index]);
        })->Unit (benchmark::kMicrosecond);
    }
};

/** Every registered meter updated and painted once in its card per iteration: one 16 ms frame of the window. */
void BM_AllMetersFrame (benchmark::State& state)
{
    AllCards all;
    auto& processor = fedProcessor();
    auto images = all.cardImages();

    for (auto _ : state)
    {
        for (size_t i = 0; i < all.cards.size(); ++i)
        {
            all.cards[i]->tick (processor);
            paintComponent (*all.cards[i]->card, images[i]);
        }
    }

    state.counters["meters"] = (double) all.cards.size();
}
BENCHMARK (BM_AllMetersFrame)->Unit (benchmark::kMillisecond);

/** Every registered meter painted once in its card per iteration, without its update. */
void BM_AllMetersPaintOnly (benchmark::State& state)
{
    AllCards all;
    auto images = all.cardImages();

    for (auto _ : state)
        for (size_t i = 0; i < all.cards.size(); ++i)
            paintComponent (*all.cards[i]->card, images[i]);

    state.counters["meters"] = (double) all.cards.size();
}
BENCHMARK (BM_AllMetersPaintOnly)->Unit (benchmark::kMillisecond);

/** Every registered meter updated and painted once per iteration, without the cards around them. */
void BM_AllMetersFrameWithoutCards (benchmark::State& state)
{
    AllCards all;
    auto& processor = fedProcessor();
    auto images = all.meterImages();

    for (auto _ : state)
    {
        for (size_t i = 0; i < all.cards.size(); ++i)
        {
            all.cards[i]->tick (processor);
            paintComponent (*all.cards[i]->meter, images[i]);
        }
    }

    state.counters["meters"] = (double) all.cards.size();
}
BENCHMARK (BM_AllMetersFrameWithoutCards)->Unit (benchmark::kMillisecond);

/** The window's frame as it happens: each meter's repaint marks only its own area dirty, so its card paints
    clipped to that area and the meter paints over it. Every registered meter updated and repainted once. */
void BM_AllMetersFrameDirtyAreas (benchmark::State& state)
{
    AllCards all;
    auto& processor = fedProcessor();
    auto images = all.cardImages();

    for (auto _ : state)
    {
        for (size_t i = 0; i < all.cards.size(); ++i)
        {
            all.cards[i]->tick (processor);
            juce::Graphics g (images[i]);
            g.reduceClipRegion (all.cards[i]->meter->getBounds());
            all.cards[i]->card->paintEntireComponent (g, false);
        }
    }

    state.counters["meters"] = (double) all.cards.size();
}
BENCHMARK (BM_AllMetersFrameDirtyAreas)->Unit (benchmark::kMillisecond);

//==============================================================================
// Levels, VU and phase: updated from outside by the owner's timer.

const Registrar levelsRegistrar { { "Levels", "LEVELS", ThemeColours::red, 200,
                                    [] (VELDRANIXAudioProcessor& p)
                                    {
    auto m = std::make_unique<LevelsMeterComponent> (p);
    m->setupTargetPresets();
    return std::unique_ptr<juce::Component> (std::move (m));
                                   },
                                    [] (juce::Component& m, VELDRANIXAudioProcessor&)
                                    { static_cast<LevelsMeterComponent&> (m).updateFromProcessor(); } } };

const Registrar vuRegistrar { { "VU", "VU METER", ThemeColours::yellow, 120,
                                [] (VELDRANIXAudioProcessor&)
                                { return std::unique_ptr<juce::Component> (std::make_unique<VUMeterComponent>()); },
                                [] (juce::Component& m, VELDRANIXAudioProcessor& p)
                                {
    auto& vu = static_cast<VUMeterComponent&> (m);
    vu.needle = VUMeterComponent::stepNeedle (vu.needle,
                                              VUMeterComponent::targetForRms (p.rmsLeftDb.load(), p.rmsRightDb.load()));
                               } } };

const Registrar phaseRegistrar { { "Phase", "PHASE", ThemeColours::cyan, 200,
                                   [] (VELDRANIXAudioProcessor&) {
    return std::unique_ptr<juce::Component> (std::make_unique<PhaseCorrelationComponent>());
                                  },
                                   [] (juce::Component& m, VELDRANIXAudioProcessor& p) {
    static_cast<PhaseCorrelationComponent&> (m).setCorrelation (p.correlation.load());
} } };

//==============================================================================
// Spectrum, spectrogram, stereo image, three-band and PSR meters (each with its own timer or data thread).
//
// Their frame update is what their own timer (or the spectrogram's data thread) does in one 16 ms tick. At 48 kHz
// the audio thread queues about 0.75 spectrum frames and 0.75 stereo block pairs per 16 ms: each tick here queues
// one of each kind the meter reads (a copy of real frames of the fed processor), so every frame has new data.

/** One spectrum frame and one stereo block pair produced by the processor from programme-like audio. */
struct SteadyFrames
{
    std::vector<float> spectrum = std::vector<float> (2048), left = std::vector<float> (2048),
                       right = std::vector<float> (2048);
};

const SteadyFrames& steadyFrames (VELDRANIXAudioProcessor& p)
{
    static const SteadyFrames frames = [&p]
    {
        SteadyFrames f;
        juce::AudioBuffer<float> buffer (2, 2048);
        juce::MidiBuffer midi;
        std::mt19937 rng (7);
        std::uniform_real_distribution<float> noise (-0.05f, 0.05f);

        for (int i = 0; i < 2048; ++i)
        {
            const float s = 0.3f * (float) std::sin (juce::MathConstants<double>::twoPi * 220.0 * (double) i / 48000.0);
            buffer.setSample (0, i, s + noise (rng));
            buffer.setSample (1, i, 0.7f * s + noise (rng));
        }

        p.processBlock (buffer, midi); // two spectrum frames, two stereo block pairs: keep the newest of each

        std::vector<float> sink (2048);
        while (p.spectrumFrames.pop (f.spectrum.data()))
        {
        }
        while (p.spectrogramFrames.pop (sink.data()))
        {
        }
        while (p.stereoLeftFrames.getNumReady() > 0 && p.stereoRightFrames.getNumReady() > 0)
        {
            p.stereoLeftFrames.pop (f.left.data());
            p.stereoRightFrames.pop (f.right.data());
        }

        return f;
    }();

    return frames;
}

const Registrar band3Registrar { { "Band3", "3-BAND", ThemeColours::violet, 160,
                                   [] (VELDRANIXAudioProcessor& p)
                                   { return std::unique_ptr<juce::Component> (std::make_unique<Band3Component> (p)); },
                                   [] (juce::Component& m, VELDRANIXAudioProcessor&)
                                   { static_cast<Band3Component&> (m).timerCallback(); } } };

const Registrar spectrumRegistrar { { "Spectrum", "SPECTRUM", ThemeColours::green, 220,
                                      [] (VELDRANIXAudioProcessor& p) {
    return std::unique_ptr<juce::Component> (std::make_unique<SpectrumAnalyzerComponent> (p));
                                     },
                                      [] (juce::Component& m, VELDRANIXAudioProcessor& p)
                                      {
    p.spectrumFrames.push (steadyFrames (p).spectrum.data(), 8192);
    static_cast<SpectrumAnalyzerComponent&> (m).timerCallback();
} } };

const Registrar stereoRegistrar { { "Stereo", "STEREO", ThemeColours::pink, 200,
                                    [] (VELDRANIXAudioProcessor& p) {
    return std::unique_ptr<juce::Component> (std::make_unique<StereoImageComponent> (p));
                                   },
                                    [] (juce::Component& m, VELDRANIXAudioProcessor& p)
                                    {
    const auto& f = steadyFrames (p);
    p.stereoLeftFrames.push (f.left.data(), 2048);
    p.stereoRightFrames.push (f.right.data(), 2048);
    static_cast<StereoImageComponent&> (m).timerCallback();
} } };

// The spectrogram's data thread is not started: its pass (one new column) runs on the benchmark's thread instead,
// so that the figure is one core's work.
const Registrar spectrogramRegistrar { { "Spectrogram", "SPECTROGRAM", ThemeColours::yellow, 220,
                                         [] (VELDRANIXAudioProcessor& p) {
    return std::unique_ptr<juce::Component> (std::make_unique<SpectrogramComponent> (p, false));
                                        },
                                         [] (juce::Component& m, VELDRANIXAudioProcessor& p)
                                         {
    p.spectrogramFrames.push (steadyFrames (p).spectrum.data(), 8192);
    static_cast<SpectrogramComponent&> (m).drainPendingFrames();
} } };

const Registrar psrRegistrar { { "PSR", "PSR", ThemeColours::teal, 160,
                                 [] (VELDRANIXAudioProcessor& p)
                                 { return std::unique_ptr<juce::Component> (std::make_unique<PsrMeterComponent> (p)); },
                                 [] (juce::Component& m, VELDRANIXAudioProcessor&)
                                 { static_cast<PsrMeterComponent&> (m).timerCallback(); } } };

/** The goniometer only shows from 319 px wide: the stereo meter alone at a width where it does. */
void BM_StereoWithGoniometer (benchmark::State& state)
{
    auto& processor = fedProcessor();
    StereoImageComponent meter (processor);
    meter.setSize (460, 200);
    juce::Image image (juce::Image::ARGB, 460, 200, true, juce::SoftwareImageType());
    const auto& f = steadyFrames (processor);

    for (auto _ : state)
    {
        processor.stereoLeftFrames.push (f.left.data(), 2048);
        processor.stereoRightFrames.push (f.right.data(), 2048);
        meter.timerCallback();
        paintComponent (meter, image);
    }
}
BENCHMARK (BM_StereoWithGoniometer)->Unit (benchmark::kMicrosecond);

} // namespace meterbench
