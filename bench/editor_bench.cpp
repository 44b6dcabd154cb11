// One frame of the editor: the 16 ms timer tick (meters fed, history, ring, animations) plus the paint of the
// mascot and the eight cards into an image at the size of the window after the intro (540 x 496). The timer keeps
// its pace while a frame takes well under 16 ms; the target is 8 ms. A second case paints every card expanded in
// the 1100 x 1100 window of the intro (the most a frame draws).
#include "app/StandalonePiboEditor.h"
#include "metering/VELDRANIXAudioProcessor.h"
#include "metering/views/MeterCardComponent.h"
#include "tests/app/EditorTestAccess.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace
{
struct EditorFrameRig
{
    EditorFrameRig()
    {
        processor = std::make_unique<VELDRANIXAudioProcessor>();
        processor->setPlayConfigDetails (2, 2, 48000.0, 512);
        processor->prepareToPlay (48000.0, 512);
        editor = std::make_unique<StandalonePiboEditor> (*processor);
        editor->stopTimer();
        inside (*editor).showNotice = [] (const juce::String&, const juce::String&) {};

        editor->startIntro();
        for (int i = 0; i < 200 && editor->getLayoutState() != 6; ++i)
            tick();
    }

    ~EditorFrameRig()
    {
        editor.reset();
        processor.reset();
    }

    void feed()
    {
        juce::AudioBuffer<float> block (2, 768);
        for (int i = 0; i < 768; ++i)
        {
            const auto v = (float) (0.3 * std::sin (phase));
            phase += 2.0 * M_PI * 997.0 / 48000.0;
            block.setSample (0, i, v);
            block.setSample (1, i, 0.8f * v);
        }
        juce::MidiBuffer midi;
        processor->processBlock (block, midi);
    }

    void tick()
    {
        feed();
        editor->timerCallback();
    }

    /** One measured frame: the timer tick and the paint of the whole editor into image. The input for the tick is
        fed outside the timing (it is the audio thread's share). */
    void frame (benchmark::State& state, juce::Image& image)
    {
        state.PauseTiming();
        feed();
        image.clear (image.getBounds());
        state.ResumeTiming();

        editor->timerCallback();
        juce::Graphics g (image);
        editor->paintEntireComponent (g, true);
    }

    std::unique_ptr<VELDRANIXAudioProcessor> processor;
    std::unique_ptr<StandalonePiboEditor> editor;
    double phase = 0.0;
};

void BM_EditorFrame (benchmark::State& state)
{
    EditorFrameRig rig;
    auto& editor = *rig.editor;
    if (editor.getWidth() != 540 || editor.getHeight() != 496)
        state.SkipWithError ("the editor did not reach its size after the intro");

    juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    for (auto _ : state)
        rig.frame (state, image);
}
BENCHMARK (BM_EditorFrame)->Unit (benchmark::kMillisecond)->MinTime (2.0);

void BM_EditorFrameAllCardsExpanded (benchmark::State& state)
{
    EditorFrameRig rig;
    auto& editor = *rig.editor;
    editor.setSize (1100, 1100);
    for (int i = 0; i < 8; ++i)
    {
        auto* card = editor.cardAt (i);
        card->setExpanded (true, false);
        card->setBounds (10 + 270 * (i % 4), 10 + 330 * (i / 4), 260, card->computeCardHeight());
    }

    juce::Image image (juce::Image::ARGB, 1100, 1100, true);
    for (auto _ : state)
        rig.frame (state, image);
}
BENCHMARK (BM_EditorFrameAllCardsExpanded)->Unit (benchmark::kMillisecond)->MinTime (2.0);
} // namespace
