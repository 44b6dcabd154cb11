/*
 * Checks InternedText, a two-byte handle to a shared copy of a text, on its own, inside
 * LayerFitCell and across threads. Equal texts lead to the same juce::String address, which is
 * what the pointer comparisons test; that copy outlives both the source string and the handle that
 * first made it.
 */
#include "audio_doctor/engine/InternedText.h"
#include "audio_doctor/engine/LayerFitCell.h"

#include <gtest/gtest.h>

#include <thread>
#include <type_traits>
#include <vector>

using namespace veldranix::audio_doctor;

TEST (InternedText, EqualTextsShareOneCopyThatOutlivesTheirSource)
{
    const InternedText empty;
    EXPECT_TRUE (empty.text().isEmpty());
    EXPECT_EQ (empty, InternedText (juce::String()));

    InternedText made;
    {
        juce::String source ("Stem 2");
        const InternedText a (source);
        source = "changed"; // the interned text is a copy of its own
        made = a;
    }
    EXPECT_EQ (made.text(), "Stem 2");
    EXPECT_EQ (&made.text(), &InternedText ("Stem 2").text());
    EXPECT_NE (made, InternedText ("Stem 3"));
    EXPECT_TRUE (made == "Stem 2" && made != "stem 2");

    // Cells hold texts by number: copying or dropping a cell allocates and counts nothing, and
    // each text costs a cell two bytes.
    static_assert (std::is_trivially_copyable_v<InternedText> && sizeof (InternedText) == 2);
    static_assert (std::is_trivially_destructible_v<LayerFitCell>);
    const LayerFitCell cell;
    EXPECT_EQ (cell.bandScale, "bark_24");
    EXPECT_EQ (cell.dominantSource, layerFitCellText::none());
    EXPECT_EQ (layerFitCellText::stem (0), "Stem 1");
    EXPECT_EQ (layerFitCellText::stem (4), "Stem 5");
}

TEST (InternedText, ThreadsInterningTheSameTextsGetTheSameCopies)
{
    constexpr int threads = 8, texts = 200;
    // Sized before the threads start, so each worker appends only to its own inner vector and
    // needs no lock.
    std::vector<std::vector<const juce::String*>> seen (threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back (
            [t, &seen]
            {
            // 7 and 200 share no factor, so each thread meets all 200 texts once, in an order
            // shifted by its number.
            for (int i = 0; i < texts; ++i)
                seen[(size_t) t].push_back (&InternedText ("interned " + juce::String ((i * 7 + t) % texts)).text());
        });
    for (auto& w : workers)
        w.join();

    for (int t = 0; t < threads; ++t)
        for (int i = 0; i < texts; ++i)
        {
            // Thread 0 met text k at index 143 k mod 200: text 1 sits at 143, as 143 * 7 = 1001.
            const auto text = (i * 7 + t) % texts;
            EXPECT_EQ (*seen[(size_t) t][(size_t) i], "interned " + juce::String (text));
            EXPECT_EQ (seen[(size_t) t][(size_t) i], seen[0][(size_t) ((text * 143) % texts)]); // 7 * 143 = 1 mod 200
        }
}
