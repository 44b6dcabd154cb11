// What the figures say about a group delay, a plug-in's parameters and the time and frequency of their spectrograms,
// read back from what they print: a flat group delay names no peak frequency (a family of gains and delays) while an
// all-pass names its own; a print legend shows every parameter where the line has room for them all; the spectrograms
// beside or under a chart share its time scale and run on a log frequency axis with their labels clear of the
// picture. Pictures go to test-output/audio_doctor_figures/ for review.
#include "FigureLegibility.h"
#include "FigureTestAssets.h"

#include "audio_doctor/engine/DryWetComparison.h"
#include "audio_doctor/engine/GroupDelayMetrics.h"
#include "audio_doctor/engine/SignalGenerator.h"
#include "audio_doctor/figures/FigureFormatting.h"
#include "audio_doctor/figures/FigureKind.h"
#include "audio_doctor/figures/FigureRenderer.h"
#include "audio_doctor/figures/FigureText.h"
#include "audio_doctor/figures/FigureTextLog.h"
#include "audio_doctor/figures/MetricStrips.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>

using namespace veldranix::audio_doctor;

namespace
{
/** The source with every sample multiplied by the gain and moved `delay` samples later (zeros in front). */
Asset gainAndDelay (const Asset& source, float gain, int delay)
{
    Asset out = source;
    for (int ch = 0; ch < out.buffer.getNumChannels(); ++ch)
    {
        auto* d = out.buffer.getWritePointer (ch);
        const auto* s = source.buffer.getReadPointer (ch);
        for (int i = out.buffer.getNumSamples(); --i >= 0;)
            d[i] = i >= delay ? gain * s[i - delay] : 0.0f;
    }
    out.analyse();
    return out;
}

/** An all-pass biquad (b = a reversed) at f0 with quality q, its coefficients normalised (a0 = 1). */
struct AllPass
{
    double b0, b1, b2, a1, a2;

    AllPass (double f0, double q, double rate)
    {
        const auto w = juce::MathConstants<double>::twoPi * f0 / rate;
        const auto alpha = std::sin (w) / (2.0 * q);
        const auto a0 = 1.0 + alpha;
        b0 = (1.0 - alpha) / a0;
        b1 = -2.0 * std::cos (w) / a0;
        b2 = 1.0;
        a1 = b1;
        a2 = b0;
    }

    /** Group delay in ms at hz, from the phase of the transfer function (central difference). */
    double groupDelayMs (double hz, double rate) const
    {
        const auto phase = [&] (double f)
        {
            const auto z1 = std::polar (1.0, -juce::MathConstants<double>::twoPi * f / rate);
            const auto h = (b0 + b1 * z1 + b2 * z1 * z1) / (1.0 + a1 * z1 + a2 * z1 * z1);
            return std::arg (h);
        };
        const auto df = 0.01;
        auto dphi = phase (hz + df) - phase (hz - df);
        while (dphi > juce::MathConstants<double>::pi)
            dphi -= juce::MathConstants<double>::twoPi;
        while (dphi < -juce::MathConstants<double>::pi)
            dphi += juce::MathConstants<double>::twoPi;
        return -dphi / (juce::MathConstants<double>::twoPi * 2.0 * df) * 1000.0;
    }
};

Asset throughAllPass (const Asset& source, const AllPass& f)
{
    Asset out = source;
    for (int ch = 0; ch < out.buffer.getNumChannels(); ++ch)
    {
        auto* d = out.buffer.getWritePointer (ch);
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (int i = 0; i < out.buffer.getNumSamples(); ++i)
        {
            const double x = d[i];
            const auto y = f.b0 * x + f.b1 * x1 + f.b2 * x2 - f.a1 * y1 - f.a2 * y2;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            d[i] = (float) y;
        }
    }
    out.analyse();
    return out;
}

void savePicture (const juce::Image& image, const juce::String& name)
{
    const auto file = test::figureOutputFolder().getChildFile (name + ".png");
    file.deleteFile();
    if (juce::FileOutputStream out (file); out.openedOk())
        juce::PNGImageFormat().writeImageToStream (image, out);
}
} // namespace

// A WET that is its DRY times a gain and a whole number of samples later has a flat group delay: its row reads "peak
// n/a (flat)", never a frequency (a gain read "peak 0.00 ms at 11.2 kHz"), and its mean is the delay. An all-pass
// has a peak: its row names it within 10 % of the frequency and the delay the transfer function's phase gives.
TEST (FigureKeysAndScales, AFlatGroupDelayNamesNoPeakFrequency)
{
    const auto dry = generateNoise (false, 48000.0, 2.0, -12.0, 11, false);

    for (const auto gainDb : { -20.0f, -6.0f, 0.0f, 3.0f })
        for (const auto delay : { 0, 1, 48, 960 })
        {
            auto wet = gainAndDelay (dry, juce::Decibels::decibelsToGain (gainDb), delay);
            wet.groupDelay = computeGroupDelay (dry.buffer, wet.buffer, dry.sampleRate);
            const auto text = sourceMetricDetailText (&wet, "WET A", metricDetailGroupDelay, &dry);
            SCOPED_TRACE (juce::String (gainDb) + " dB, " + juce::String (delay) + " samples: " + text);
            const auto m = computeGroupDelayMetrics (wet.groupDelay, 20.0f, 20000.0f, wet.spectrum);
            ASSERT_TRUE (m.valid);
            EXPECT_NEAR (m.meanMs, delay / 48.0f, 0.005f);
            EXPECT_TRUE (text.contains ("| peak n/a (flat) |"));
            EXPECT_FALSE (text.contains (" at "));
        }

    for (const auto& [f0, q] : { std::pair { 300.0, 1.0 }, std::pair { 1000.0, 2.0 }, std::pair { 4000.0, 1.5 } })
    {
        const AllPass filter (f0, q, 48000.0);
        auto wet = throughAllPass (dry, filter);
        wet.groupDelay = computeGroupDelay (dry.buffer, wet.buffer, dry.sampleRate);
        const auto m = computeGroupDelayMetrics (wet.groupDelay, 20.0f, 20000.0f, wet.spectrum);
        const auto text = sourceMetricDetailText (&wet, "WET A", metricDetailGroupDelay, &dry);
        SCOPED_TRACE (juce::String (f0) + " Hz: " + text);

        // the transfer function's own peak, on a fine log grid
        auto peakHz = 20.0, peakMs = 0.0;
        for (auto hz = 20.0; hz <= 20000.0; hz *= 1.002)
            if (const auto ms = filter.groupDelayMs (hz, 48000.0); ms > peakMs)
            {
                peakMs = ms;
                peakHz = hz;
            }

        ASSERT_TRUE (m.valid);
        EXPECT_NEAR (m.peakHz, peakHz, 0.1 * peakHz);
        EXPECT_NEAR (m.peakAbsMs, peakMs, 0.1 * peakMs);
        EXPECT_TRUE (
            text.contains ("| peak " + formatMilliseconds (m.peakAbsMs) + " at " + formatFrequency (m.peakHz) + " |"));
    }
}

namespace
{
const PluginFigureInfo::Parameter reverbParameters[] = { { "Room", "3", 0.3f }, { "Wet", "30 %", 0.3f } };
const PluginFigureInfo::Parameter compressorParameters[] = {
    { "Ratio", "8", 0.4f },       { "Threshold", "-30 dB", 0.2f }, { "Attack", "10 ms", 0.1f },
    { "Release", "80 ms", 0.1f }, { "Knee", "2 dB", 0.2f },        { "Makeup", "3 dB", 0.1f },
    { "Slowdown", "1", 1.0f },    { "Sidechain", "On", 1.0f }
};
const PluginFigureInfo::Parameter eqParameters[] = { { "Boost 1", "6 dB", 0.6f }, { "Freq 1", "500 Hz", 0.3f } };

PluginFigureInfo pluginWith (const char* name, const PluginFigureInfo::Parameter* first, int count)
{
    PluginFigureInfo info;
    info.loaded = true;
    info.name = name;
    info.format = "VST3";
    info.parameters.assign (first, first + count);
    return info;
}
} // namespace

// A print legend (academic, and thesis figures in every palette) shows every parameter of every loaded slot wherever
// the line has room for them all: at each print size, for a family of slots (a reverb of one or two parameters, a
// compressor of one to eight, an EQ of none or two), when the labels and every parameter list fit the strip's width
// at the sizes they are printed at, every "name value" item is printed whole and no list ends in "+N". It cut "Room 3"
// and "Ratio 8" to "+N" where the line had room, sharing it evenly between a short list and a long one. No text of
// any of these figures is cut, overprinted or too faint.
TEST (FigureKeysAndScales, APrintLegendShowsEveryParameterWhereTheLineHasRoom)
{
    const auto rich = test::makeRichSnapshot (groupDelayCombo);
    int checked = 0;

    for (const auto& [kind, kindName] :
         { std::pair { groupDelayCombo, "gd_combo" }, std::pair { reverbSpaceCombo, "reverb_combo" },
           std::pair { spectrumOverlay, "spectrum" } })
        for (const auto reverbCount : { 1, 2 })
            for (const auto compressorCount : { 1, 2, 3, 4, 5, 8 })
                for (const auto eqCount : { -1, 0, 2 })
                    for (const auto& [style, thesis, w, h] : { std::tuple { FigureStyle::academic, false, 1800, 1050 },
                                                               std::tuple { FigureStyle::academic, false, 1280, 800 },
                                                               std::tuple { FigureStyle::uiDark, true, 1800, 1050 },
                                                               std::tuple { FigureStyle::light, true, 3840, 2160 } })
                    {
                        // the full grid on the default size; the other sizes where the lists come near the line's
                        // width
                        if ((w != 1800 || thesis) && (compressorCount < 3 || compressorCount > 5))
                            continue;

                        auto s = rich;
                        s.kind = kind;
                        s.forPrint = thesis;
                        s.pluginInfo[0] = pluginWith ("ZamVerb", reverbParameters, reverbCount);
                        s.pluginInfo[1] = pluginWith ("ZamComp", compressorParameters, compressorCount);
                        s.pluginInfo[2] =
                            eqCount < 0 ? PluginFigureInfo() : pluginWith ("ZamEQ2", eqParameters, eqCount);

                        const auto name = juce::String ("legend_") + kindName + "_" + juce::String (reverbCount) + "_"
                                          + juce::String (compressorCount) + "_" + juce::String (eqCount) + "_"
                                          + (thesis ? "thesis_" : "academic_") + juce::String (w) + "x"
                                          + juce::String (h);
                        SCOPED_TRACE (name);
                        const auto printed = test::printFigure (s, style, w, h);
                        ASSERT_TRUE (printed.forPrint);
                        for (const auto& fault : test::pictureFaults (printed))
                            ADD_FAILURE() << fault;

                        // what every label and list takes at the size the legend is printed at, against the strip
                        const auto* firstItem =
                            test::findText (printed, [] (const juce::String& t) { return t.startsWith ("Room 3"); });
                        ASSERT_NE (firstItem, nullptr);
                        const auto labelHeight = firstItem->height / printed.scale;
                        auto need = 0.0f;
                        int slots = 0;
                        for (int i = 0; i < 3; ++i)
                            if (s.pluginInfo[(size_t) i].loaded)
                            {
                                need += 16.0f + 5.0f + 10.0f + 24.0f
                                        + FigureText::width ("Plugin A params", labelHeight * 21.0f / 19.0f, true)
                                        + FigureText::width (pluginParameterText (s.pluginInfo[(size_t) i]),
                                                             labelHeight, false);
                                ++slots;
                            }
                        const auto line = figureContentArea (w, h, true).getWidth() / printed.scale;

                        // where a list is cut, the line has no room for its next item: the entries as printed (swatch,
                        // label, list and the gaps between them) and that item take more than the line's width
                        auto used = -24.0f;
                        std::vector<std::pair<const FigureTextEntry*, int>> lists;
                        for (int i = 0; i < 3; ++i)
                        {
                            const auto& info = s.pluginInfo[(size_t) i];
                            if (! info.loaded)
                                continue;
                            const juce::String slotLabel ("Plugin " + juce::String::charToString ('A' + i));
                            const auto* label =
                                test::findText (printed, [&] (const juce::String& t)
                                                { return t == slotLabel || t == slotLabel + " params"; });
                            const auto first = info.parameters.empty() ? juce::String ("default")
                                                                       : info.parameters.front().name + " "
                                                                             + info.parameters.front().valueText;
                            const auto* list =
                                test::findText (printed, [&] (const juce::String& t)
                                                { return t.startsWith (first) || t.endsWith (" changed"); });
                            ASSERT_NE (label, nullptr) << slotLabel;
                            ASSERT_NE (list, nullptr) << first;
                            used += 24.0f + 16.0f + 5.0f + label->box.getWidth() / printed.scale + 10.0f
                                    + list->box.getWidth() / printed.scale;
                            lists.push_back ({ list, i });
                        }
                        for (const auto& [list, slot] : lists)
                        {
                            if (! list->text.contains (" | +"))
                                continue;
                            const auto shown = FigureText::splitItems (list->text, " | ").size() - 1;
                            const auto& next = s.pluginInfo[(size_t) slot].parameters[(size_t) shown];
                            const auto extra = FigureText::width (" | " + next.name + " " + next.valueText,
                                                                  list->height / printed.scale, false);
                            EXPECT_GT (used + extra, line - 2.0f)
                                << list->text << ": " << line - used << " left on the line";
                        }

                        if (reverbCount == 1 && (compressorCount == 5 || compressorCount == 2))
                            savePicture (printed.image, name);
                        if (need > line)
                            continue;

                        ++checked;
                        for (const auto& t : printed.texts)
                            EXPECT_FALSE (t.text.contains (" | +") || t.text.endsWith (" changed")) << t.text;
                        for (int i = 0; i < 3; ++i)
                            for (const auto& p : s.pluginInfo[(size_t) i].parameters)
                            {
                                const auto item = p.name + " " + p.valueText;
                                const auto* shown = test::findText (printed,
                                                                    [&] (const juce::String& t) {
                                    return t.startsWith (item + " |") || t.contains ("| " + item) || t == item;
                                });
                                ASSERT_NE (shown, nullptr) << item;
                                EXPECT_FALSE (shown->elided) << shown->text;
                            }
                    }

    EXPECT_GT (checked, 15) << "the family holds cases whose lists fit";
}

namespace
{
const std::pair<const char*, float> logLabels[] = { { "100", 100.0f },  { "200", 200.0f }, { "500", 500.0f },
                                                    { "1k", 1000.0f },  { "2k", 2000.0f }, { "5k", 5000.0f },
                                                    { "10k", 10000.0f } };
} // namespace

// The CST Spectrogram and the Reverb Space Combo, at the workspace's smallest figure (900 x 520, where the spectrograms
// stand beside the chart), at 1280 x 800 (under it) and for print, in every style: every spectrogram panel's time
// axis is the chart's (the same length of time from its left edge to its right), so each stage marker stands at the
// same share of the width in the chart and in every panel; the frequency labels beside each picture stand where a log
// axis from 50 Hz to the Nyquist frequency puts them (within 3 px) and off the picture; and for print the Reverb Space
// Combo's pictures are each at least a fifth of the figure's height and 11 % of its width, 7 % of its area in all. The CST panels stood beside
// the chart on a time scale of their own with a linear 2k/10k/20k axis; the print combo's pictures were 160 x 220 px
// at 1800 x 1050 (9 % of the width each, 5.6 % of the area in all) with their labels on plates over the data.
TEST (FigureKeysAndScales, SpectrogramsShareTheChartsTimeAndALogFrequencyAxis)
{
    for (const auto kind : { cstSpectrogram, reverbSpaceCombo })
        for (const auto& style : test::legibilityStyles)
            for (const auto& [w, h] : { std::pair { 900, 520 }, std::pair { 1280, 800 }, std::pair { 1800, 1050 } })
            {
                const auto snapshot = test::makeRichSnapshot (kind);
                const auto name = juce::String (kind == cstSpectrogram ? "cst_" : "reverb_combo_") + style.name + "_"
                                  + juce::String (w) + "x" + juce::String (h);
                SCOPED_TRACE (name);
                const auto printed = test::printFigure (snapshot, style.style, w, h);
                savePicture (printed.image, "scales_" + name);
                for (const auto& fault : test::pictureFaults (printed))
                    ADD_FAILURE() << fault;

                // the chart's time axis first, then one per panel
                ASSERT_EQ (printed.timeAxes.size(), 4u);
                const auto chart = printed.timeAxes.front();
                for (size_t i = 1; i < printed.timeAxes.size(); ++i)
                    EXPECT_NEAR (printed.timeAxes[i].seconds, chart.seconds, 1.0e-4f * chart.seconds) << i;

                // each stage marker at one share of the width in the chart and in each panel that shows it
                const auto shareIn = [] (const FigureTextLog::TimeAxis& axis, const juce::Rectangle<float>& line)
                { return (line.getX() - axis.area.getX()) / axis.area.getWidth(); };
                std::vector<float> chartShares;
                for (const auto& line : printed.stageLines)
                    if (chart.area.expanded (1.0f).contains (line.getCentre()))
                        chartShares.push_back (shareIn (chart, line));
                for (size_t i = 1; i < printed.timeAxes.size(); ++i)
                {
                    std::vector<float> shares;
                    for (const auto& line : printed.stageLines)
                        if (printed.timeAxes[i].area.expanded (1.0f).contains (line.getCentre()))
                            shares.push_back (shareIn (printed.timeAxes[i], line));
                    if (shares.empty() || chartShares.empty()) // the reverb chart marks no stages
                        continue;
                    ASSERT_EQ (shares.size(), chartShares.size()) << i;
                    for (size_t k = 0; k < shares.size(); ++k)
                        EXPECT_NEAR (shares[k], chartShares[k], 2.0f / printed.timeAxes[i].area.getWidth()) << i;
                }

                // log frequency labels, each where the axis puts it, beside the picture and never on it
                ASSERT_EQ (printed.pictures.size(), 3u);
                for (const auto& picture : printed.pictures)
                {
                    // panels side by side share the labels left of the first of their row
                    auto firstInRow = picture;
                    for (const auto& other : printed.pictures)
                        if (std::abs (other.getCentreY() - picture.getCentreY()) < 2.0f
                            && other.getX() < firstInRow.getX())
                            firstInRow = other;
                    int labels = 0;
                    for (const auto& t : printed.texts)
                        for (const auto& [text, hz] : logLabels)
                        {
                            if (t.text.trim() != text || t.box.getCentreY() < picture.getY() - 1.0f
                                || t.box.getCentreY() > picture.getBottom() + 1.0f
                                || t.box.getRight() > firstInRow.getX() + 1.0f
                                || t.box.getRight() < firstInRow.getX() - 60.0f * printed.scale)
                                continue;

                            ++labels;
                            const auto nyquist = 24000.0f;
                            const auto y = picture.getBottom()
                                           - picture.getHeight() * std::log (hz / 50.0f) / std::log (nyquist / 50.0f);
                            // a label at the panel's top or foot is held inside the panel
                            if (y - picture.getY() > t.box.getHeight() && picture.getBottom() - y > t.box.getHeight())
                            {
                                EXPECT_NEAR (t.box.getCentreY(), y, 3.0f) << text;
                            }
                        }
                    EXPECT_GE (labels, 2) << picture.toString();

                    for (const auto& t : printed.texts)
                        for (const auto& [text, hz] : logLabels)
                            EXPECT_FALSE (t.text.trim() == text && picture.intersects (t.box.reduced (1.0f)))
                                << text << " over the picture " << picture.toString();
                }

                if (kind == reverbSpaceCombo && printed.forPrint)
                {
                    auto area = 0.0f;
                    for (const auto& picture : printed.pictures)
                    {
                        EXPECT_GE (picture.getHeight(), 0.2f * (float) h) << picture.toString();
                        EXPECT_GE (picture.getWidth(), 0.11f * (float) w) << picture.toString();
                        area += picture.getWidth() * picture.getHeight();
                    }
                    EXPECT_GE (area, 0.07f * (float) (w * h));
                }
            }
}

// The print Reverb Space Combo at every size the program prints it (the job runner's 1800 x 900, the thesis's
// 1800 x 1050, the workspace's export of W x W/2 up to 3544 x 1772, and sizes a job may ask for), in the academic
// style and as the thesis prints the other palettes: the spectrograms beside the decay chart take their panel's height
// down to their time axis, each at least 23 % of the figure's height and 11 % of its width, 8 % of the figure and at
// least the chart plot's area in all; no text stands on a picture or on the chart's plot, each picture has its time
// tick labels below it, the shared frequency labels are named "Hz", and the figure has no legibility fault. The
// pictures stood over the chart's plot's height only, under a title row: 214 x 220 px each at 1800 x 1050 (21 % of
// the height, 7.5 % of the figure in all), 166 x 189 px at 1800 x 900 (5.8 %, two thirds of the chart's plot).
TEST (FigureKeysAndScales, ThePrintReverbComboGivesItsSpectrogramsTheirPanelsHeight)
{
    struct Case
    {
        int w, h;
    };
    for (const auto& style : test::legibilityStyles)
        for (const auto& [w, h] : { Case { 1800, 900 }, Case { 1800, 1050 }, Case { 3544, 1772 }, Case { 1280, 800 },
                                    Case { 900, 520 }, Case { 1280, 720 } })
        {
            auto snapshot = test::makeRichSnapshot (reverbSpaceCombo);
            snapshot.forPrint = true; // as the thesis prints every palette
            const auto name =
                juce::String ("print_reverb_combo_") + style.name + "_" + juce::String (w) + "x" + juce::String (h);
            SCOPED_TRACE (name);
            const auto printed = test::printFigure (snapshot, style.style, w, h);
            ASSERT_TRUE (printed.forPrint);
            if (style.style == FigureStyle::academic || w == 1800)
                savePicture (printed.image, name);
            for (const auto& fault : test::pictureFaults (printed))
                ADD_FAILURE() << fault;

            ASSERT_EQ (printed.pictures.size(), 3u);
            ASSERT_EQ (printed.plots.size(), 1u); // the decay chart's
            const auto chartPlot = printed.plots.front();

            auto area = 0.0f;
            for (const auto& picture : printed.pictures)
            {
                SCOPED_TRACE (picture.toString());
                EXPECT_GT (picture.getX(), chartPlot.getRight());
                EXPECT_GE (picture.getHeight(), 0.23f * (float) h);
                EXPECT_GE (picture.getWidth(), 0.11f * (float) w);
                area += picture.getWidth() * picture.getHeight();

                // time tick labels under the picture (times, the unit on each or on the last, or under the axis's
                // name none), at least three, within its width, clear of it
                int ticks = 0;
                for (const auto& t : printed.texts)
                    if (const auto time = t.text.trim().trimCharactersAtEnd ("s");
                        time.isNotEmpty() && time.containsOnly ("0123456789.") && t.box.getY() >= picture.getBottom()
                        && t.box.getY() <= picture.getBottom() + 12.0f * printed.scale
                        && t.box.getX() >= picture.getX() - 1.0f && t.box.getRight() <= picture.getRight() + 1.0f)
                        ++ticks;
                EXPECT_GE (ticks, 3);
            }
            EXPECT_GE (area, 0.08f * (float) (w * h));
            EXPECT_GE (area, chartPlot.getWidth() * chartPlot.getHeight());

            // the frequency labels' unit above them, left of the first picture and over none
            const auto* hz = test::findText (printed, [] (const juce::String& t) { return t == "Hz"; });
            ASSERT_NE (hz, nullptr);
            EXPECT_LE (hz->box.getRight(), printed.pictures.front().getX() + 1.0f);
            EXPECT_LE (hz->box.getBottom(), printed.pictures.front().getY() + 1.0f);

            for (const auto& t : printed.texts)
            {
                const auto box = t.box.reduced (1.0f);
                EXPECT_FALSE (box.intersects (chartPlot)) << t.text << " on the chart's plot";
                for (const auto& picture : printed.pictures)
                    EXPECT_FALSE (box.intersects (picture)) << t.text << " on the picture " << picture.toString();
            }
        }
}
