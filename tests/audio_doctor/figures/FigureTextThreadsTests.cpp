// Figure text measured and drawn on a worker while the windows draw their own text on the message thread: the
// figures' faces are their own, so neither side loads glyphs into a face the other is reading.
#include "audio_doctor/figures/FigureText.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace veldranix::audio_doctor;

namespace
{
// Characters of the default sans-serif face well beyond the ones any text has asked for yet: Greek, Cyrillic,
// arrows, mathematical signs and box drawing, each a text of its own so that every one brings a glyph to load.
std::vector<juce::String> manyNewCharacters()
{
    std::vector<juce::String> texts;
    for (const auto& [from, to] : { std::pair<int, int> { 0x0391, 0x03C9 },
                                    { 0x0410, 0x044F },
                                    { 0x2190, 0x21FF },
                                    { 0x2200, 0x22FF },
                                    { 0x2500, 0x257F } })
        for (int c = from; c <= to; ++c)
            texts.push_back (juce::String::charToString ((juce::juce_wchar) c));
    return texts;
}
} // namespace

TEST (FigureTextThreads, AWorkerMeasuresAndDrawsWhileTheWindowsMeasureTheirDefaultFont)
{
    const auto texts = manyNewCharacters();
    std::vector<float> figureWidths (texts.size(), 0.0f);

    std::thread worker (
        [&]
        {
        juce::Image image (juce::Image::ARGB, 400, 60, true);
        juce::Graphics g (image);
        for (size_t i = 0; i < texts.size(); ++i)
        {
            figureWidths[i] = FigureText::width (texts[i], 18.0f, i % 2 == 1);
            FigureText::draw (g, texts[i] + texts[texts.size() - 1 - i], juce::Rectangle<float> (0, 0, 400, 60), 18.0f,
                              i % 2 == 0, juce::Justification::centred);
        }
    });

    // What a window's labels do at the same time with the framework's default font.
    juce::Image label (juce::Image::ARGB, 400, 60, true);
    juce::Graphics g (label);
    for (size_t k = 0; k < texts.size(); ++k)
    {
        const juce::Font font (18.0f, k % 2 == 0 ? juce::Font::bold : juce::Font::plain);
        const auto text = texts[texts.size() - 1 - k] + texts[k];
        EXPECT_GT (font.getStringWidthFloat (text), 0.0f);
        g.setFont (font);
        g.drawText (text, label.getBounds(), juce::Justification::centred);
    }
    worker.join();

    // The same characters measured again on one thread give what the worker measured.
    for (size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ (FigureText::width (texts[i], 18.0f, i % 2 == 1), figureWidths[i]) << (int) texts[i][0];
}
