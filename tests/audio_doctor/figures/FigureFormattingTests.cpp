/*
 * Pins the exact text that the figure formatting functions print for numbers, units and axis
 * ticks. Most tests build a table of formatted and expected strings and hand it to one comparing
 * helper, while the tick tests join a whole axis into one string so that spacing, order and label
 * text are checked together. The last test repeats three conversions under a process-wide locale
 * with a decimal comma, and has to put the previous locale back.
 */
#include "audio_doctor/figures/ChartKit.h"
#include "audio_doctor/figures/FigureFormatting.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

using namespace veldranix::audio_doctor;

namespace
{
struct TextCase
{
    // Already formatted when the table is built, so the helper only compares text.
    juce::String actual;
    const char* expected;
};

void expectAll (std::initializer_list<TextCase> cases)
{
    // EXPECT_EQ does not stop at a mismatch, so one run reports every wrong row; the reported line
    // is the one in this helper, and the two strings identify the row.
    for (const auto& c : cases)
        EXPECT_EQ (c.actual.toStdString(), std::string (c.expected));
}
} // namespace

TEST (FigureFormatting, GeneralNotationHasSixSignificantDigits)
{
    expectAll ({ { formatGeneral (48000.0), "48000" },
                 { formatGeneral (117.1875), "117.188" },
                 { formatGeneral (44100.0f), "44100" },
                 { formatGeneral (0.5), "0.5" },
                 { formatGeneral (-18.0f), "-18" },
                 { formatGeneral (1.0e6), "1e+06" },
                 { formatGeneral (0.0), "0" } });
}

TEST (FigureFormatting, FixedNotation)
{
    expectAll ({ { formatFixed (-6.0f, 1), "-6.0" },
                 { formatFixed (2.0, 2), "2.00" },
                 { formatFixed (-18.44f, 1), "-18.4" },
                 { formatFixed (0.0, 0), "0" } });
}

TEST (FigureFormatting, MillisecondsFrequencyAndDecay)
{
    // The decimals follow the magnitude before rounding: 9.999 is still below 10, keeps two
    // decimals and prints "10.00 ms", while 10.0 prints "10.0 ms". A decay of zero or less has no
    // time to show.
    expectAll ({ { formatMilliseconds (1.25f), "1.25 ms" },
                 { formatMilliseconds (-12.3f), "-12.3 ms" },
                 { formatMilliseconds (9.999f), "10.00 ms" },
                 { formatMilliseconds (10.0f), "10.0 ms" },
                 { formatMilliseconds (-0.5f), "-0.50 ms" },
                 { formatFrequency (117.1875f), "117 Hz" },
                 { formatFrequency (2500.0f), "2.50 kHz" },
                 { formatFrequency (18500.0f), "18.5 kHz" },
                 { formatFrequency (999.0f), "999 Hz" },
                 { formatFrequency (1000.0f), "1.00 kHz" },
                 { formatFrequency (9999.0f), "10.00 kHz" },
                 { formatFrequency (10000.0f), "10.0 kHz" },
                 { formatFrequency (87.5f), "87.5 Hz" },
                 { formatDecaySeconds (1.42f), "1.42 s" },
                 { formatDecaySeconds (0.0f), "n/a" },
                 { formatDecaySeconds (-1.0f), "n/a" } });
}

TEST (FigureFormatting, FrequencyTicks)
{
    // Below 1 kHz the fraction is dropped, not rounded: 999.9 gives "999", never "1000" beside
    // "1k".
    expectAll ({ { formatFrequencyTick (20.0f), "20" },
                 { formatFrequencyTick (999.9f), "999" },
                 { formatFrequencyTick (1000.0f), "1k" },
                 { formatFrequencyTick (1500.0f), "1.5k" },
                 { formatFrequencyTick (2000.5f), "2k" },
                 { formatFrequencyTick (12500.0f), "12.5k" },
                 { formatFrequencyTick (1200.0f), "1.2k" },
                 { formatFrequencyTick (440.0f), "440" },
                 { formatFrequencyTick (20000.0f), "20k" } });
}

TEST (FigureFormatting, ValueTicksOfTheStandardRanges)
{
    const auto ticks = [] (float yMin, float yMax)
    {
        juce::StringArray labels;

        // Six labels from the top down, five equal steps apart: -90 to 0 steps by 18.
        for (int i = 0; i <= 5; ++i)
            labels.add (formatValueTick (yMax - (float) i * (yMax - yMin) / 5.0f));

        return labels.joinIntoString (" ").toStdString();
    };

    EXPECT_EQ (ticks (-90.0f, 0.0f), "0 -18 -36 -54 -72 -90");
    EXPECT_EQ (ticks (-20.0f, 80.0f), "80 60 40 20 0 -20");
    EXPECT_EQ (ticks (-30.0f, 30.0f), "30 18 6 -6 -18 -30");
    EXPECT_EQ (ticks (-80.0f, 0.0f), "0 -16 -32 -48 -64 -80");
    EXPECT_EQ (ticks (-5.0f, 7.5f), "7.5 5 2.5 0 -2.5 -5");
}

TEST (FigureFormatting, TimeTicks)
{
    // ticks at round steps (1, 2 or 5 of a power of ten, at most six intervals), with the step's decimals
    const auto ticks = [] (float t)
    {
        juce::StringArray labels;
        const auto step = timeTickStep (t, 6);

        for (const auto value : timeTicks (t, 6))
            labels.add (formatTimeTick (value, step));

        return labels.joinIntoString (" ").toStdString();
    };

    EXPECT_EQ (ticks (2.5f), "0.0s 0.5s 1.0s 1.5s 2.0s 2.5s");
    EXPECT_EQ (ticks (2.4f), "0.0s 0.5s 1.0s 1.5s 2.0s");
    EXPECT_EQ (ticks (12.0f), "0s 2s 4s 6s 8s 10s 12s");
    // Steps of 0.0002 would fit in five intervals, yet only two ticks are expected: the step stays
    // at a millisecond.
    EXPECT_EQ (ticks (0.001f), "0.000s 0.001s");
}

TEST (FigureFormatting, IndependentOfTheNumericLocale)
{
    // Copied, because later setlocale calls may overwrite the string returned here.
    const std::string previous = std::setlocale (LC_NUMERIC, nullptr);
    const char* commaLocales[] = { "de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "ru_RU.UTF-8" };
    bool switched = false;

    // Locale names differ between systems; a failed setlocale returns null and leaves the locale
    // unchanged.
    for (auto* name : commaLocales)
        if (std::setlocale (LC_NUMERIC, name) != nullptr)
        {
            switched = true;
            break;
        }

    if (! switched)
        GTEST_SKIP() << "no locale with a decimal comma is installed";

    const auto fixed = formatFixed (1.5, 2).toStdString();
    const auto general = formatGeneral (117.1875).toStdString();
    const auto tick = formatFrequencyTick (1500.0f).toStdString();
    // Restored before the checks, so the comma locale cannot leak into later tests.
    std::setlocale (LC_NUMERIC, previous.c_str());

    EXPECT_EQ (fixed, "1.50");
    EXPECT_EQ (general, "117.188");
    EXPECT_EQ (tick, "1.5k");
}
