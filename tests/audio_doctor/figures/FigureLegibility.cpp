/*
 * Renders audio figures off screen and turns what they printed into lists of readable faults, and
 * builds the sample figures those checks draw. A figure goes through printFigure, which yields the
 * picture, the same picture without text and the logged boxes, all in image pixels. The fault
 * functions only read that result, each returning one line per fault, and pictureFaults joins them
 * for reviewFigure3d, which also tests how much of the scenes carries source colours. The samples
 * point at assets held in function-local statics, built once on first use and kept for the whole
 * run, so the snapshots can hold plain pointers.
 */
#include "FigureLegibility.h"

#include "Figure3dTestSignals.h"
#include "FigureTestAssets.h"

#include "audio_doctor/engine/DryWetComparison.h"
#include "audio_doctor/engine/SignalGenerator.h"
#include "audio_doctor/figures/FigureKind.h"
#include "audio_doctor/figures/FigureRenderer.h"
#include "audio_doctor/figures/FigureText.h"
#include "audio_doctor/figures/FigureTextLog.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include "style/ColourContrast.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <cmath>

namespace veldranix::audio_doctor::test
{

void saveLegibilitySample (const juce::Image& image, const juce::String& name)
{
    auto folder = juce::File (VELDRANIX_TEST_OUTPUT_DIR).getChildFile ("legibility");
    folder.createDirectory();
    const auto file = folder.getChildFile (name + ".png");
    // A JUCE FileOutputStream opens an existing file at its end, so without this delete a second
    // run would append its picture after the old one and viewers would still show the old picture.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
}

// Draws the figure twice at the same size, first without text and then with it, so that a pixel
// differing between the two pictures is text ink. Both passes must get the same snapshot, style
// and size, because contrastFaults compares the pictures pixel by pixel.
PrintedFigure printFigure (const FigureSnapshot& snapshot, FigureStyle style, int width, int height)
{
    PrintedFigure printed;

    {
        // The renderer is not handed the log, so the log in scope while it draws is what counts.
        // The block ends this one before the real log is made; with both alive, text printing and
        // logging could mix.
        FigureTextLog unprinted;
        unprinted.printsText = false;
        renderFigureImage (printed.background, snapshot, style, width, height);
    }

    FigureTextLog log;
    renderFigureImage (printed.image, snapshot, style, width, height);

    printed.forPrint = figureIsForPrint (snapshot, style);
    // The log is in layout units. The scale is worked out from the finished picture's own size and
    // the print flag, so the flag must be set first. Every logged position and height below is
    // multiplied by it.
    const auto scale = figureLayoutScale (printed.image.getWidth(), printed.image.getHeight(), printed.forPrint);
    printed.scale = scale;

    // Texts keep their drawing order and none is dropped, because a cover's textsBefore counts
    // into this list. Each entry is copied since it is rescaled in place.
    for (auto entry : log.texts)
    {
        entry.box = entry.box * scale;
        entry.clip = entry.clip * scale;
        entry.height *= scale;
        printed.texts.push_back (entry);
    }

    for (const auto& plot : log.plots)
        printed.plots.push_back (plot * scale);

    for (const auto& mark : log.marks)
        printed.marks.push_back (mark * scale);

    for (const auto& scene : log.scenes)
        printed.scenes.push_back (scene * scale);

    for (const auto& picture : log.pictures)
        printed.pictures.push_back (picture * scale);

    for (const auto& line : log.stageLines)
        printed.stageLines.push_back (line * scale);

    // Only the area is scaled; the seconds are a time and stay as logged.
    for (const auto& axis : log.timeAxes)
        printed.timeAxes.push_back ({ axis.area * scale, axis.seconds });

    // The path is scaled but textsBefore is left alone, being a count of texts and not a length.
    for (auto cover : log.covers)
    {
        cover.shape.applyTransform (juce::AffineTransform::scale (scale));
        printed.covers.push_back (std::move (cover));
    }

    return printed;
}

namespace
{
    juce::String describe (const FigureTextEntry& t)
    {
        return "\"" + t.text + "\" at " + t.box.toNearestInt().toString();
    }

    bool isShadowOf (const FigureTextEntry& a, const FigureTextEntry& b)
    {
        // the same text drawn twice a few pixels apart (a shadow or an outline) is one print
        return a.text == b.text && a.box.getPosition().getDistanceFrom (b.box.getPosition()) < 4.0f;
    }

    // The pixels of the area that the shape covers (their centres inside it).
    int coveredPixels (const juce::Path& shape, juce::Rectangle<float> area)
    {
        // Cutting the area down to the shape's bounds keeps the loop short. Rounding out to whole
        // pixels can reach past the area, so each pixel centre is tested against both the area and
        // the shape. With no overlap the loops do not run and the count is 0.
        const auto overlap = area.getIntersection (shape.getBounds()).getSmallestIntegerContainer();
        auto count = 0;

        for (int y = overlap.getY(); y < overlap.getBottom(); ++y)
            for (int x = overlap.getX(); x < overlap.getRight(); ++x)
                if (area.contains ((float) x + 0.5f, (float) y + 0.5f)
                    && shape.contains ((float) x + 0.5f, (float) y + 0.5f))
                    ++count;

        return count;
    }
} // namespace

// Works in four passes: each text against the image, its clip, the size limit, its own elision and
// the markers; texts against later shapes; each pair of texts; and the plots' heights. Both limits
// are in image pixels, so a caller with layout units multiplies them by printed.scale first. One
// text can give several faults.
std::vector<juce::String> legibilityFaults (const PrintedFigure& printed, float minimumTextPixels,
                                            float minimumPlotPixels)
{
    const auto& texts = printed.texts;
    std::vector<juce::String> faults;
    // One pixel of slack on each side, so that rounding at the image's edge is no fault.
    const auto bounds = printed.image.getBounds().toFloat().expanded (1.0f);

    for (const auto& t : texts)
    {
        // the line box holds the font's ascent and descent; glyphs stay a little inside it
        const auto ink = t.box.reduced (0.0f, t.box.getHeight() * 0.12f);

        // A text outside the image is reported once, as that, and its clip is then not looked at.
        if (! bounds.contains (ink))
            faults.push_back ("outside the image: " + describe (t));
        else if (! t.clip.expanded (1.0f).contains (ink))
            faults.push_back ("cut by its panel: " + describe (t));

        // The 0.01 absorbs float rounding from the scaling: with a minimum of 12, a height of
        // 11.995 passes and 11.98 is a fault.
        if (t.height < minimumTextPixels - 0.01f)
            faults.push_back ("text " + juce::String (t.height, 1) + " px: " + describe (t));

        // a line of items may leave whole items out (" | ...", " / ..."), never cut one: "-8..." would read as a
        // number, "Spectrum Ov..." as half a title
        if (const auto separator = FigureText::itemSeparator (t.text);
            t.elided && separator.isNotEmpty()
            && ! (t.shown.endsWith (separator + "...") && t.text.startsWith (t.shown.dropLastCharacters (3))))
            faults.push_back ("cut inside an item: \"" + t.shown + "\" of " + describe (t));

        for (const auto& mark : printed.marks)
        {
            // Touching a marker is allowed. A marker from x 100 to 110 shrinks to 101 to 109, so a
            // text ending at 102 overlaps by 1 pixel and passes, while one ending at 102.5 is a
            // fault if it also overlaps by more than 1 pixel in height.
            const auto overlap = ink.getIntersection (mark.reduced (1.0f));

            if (overlap.getWidth() > 1.0f && overlap.getHeight() > 1.0f)
                faults.push_back ("over a marker at " + mark.toNearestInt().toString() + ": " + describe (t));
        }
    }

    // a shape filled after a text (a crystal's petal) must not lie over it: more than two of the text's pixels under
    // one is a text the picture covers (one fault per text)
    for (size_t i = 0; i < texts.size(); ++i)
    {
        const auto ink = texts[i].box.reduced (0.0f, texts[i].box.getHeight() * 0.12f);

        for (const auto& cover : printed.covers)
        {
            // Only texts drawn before the shape can be under it. With textsBefore at 3, texts 0, 1
            // and 2 are tested, and text 3 lies on top. The index is compared first, which spares
            // the pixel count for the others.
            if (i < cover.textsBefore && coveredPixels (cover.shape, ink) > 2)
            {
                faults.push_back ("under a shape at " + cover.shape.getBounds().toNearestInt().toString() + ": "
                                  + describe (texts[i]));
                break;
            }
        }
    }

    for (size_t i = 0; i < texts.size(); ++i)
    {
        // Starting at i + 1 visits each pair once and never pairs a text with itself.
        for (size_t j = i + 1; j < texts.size(); ++j)
        {
            const auto& a = texts[i];
            const auto& b = texts[j];

            if (isShadowOf (a, b))
                continue;

            // Both boxes lose 12 % at the top and the bottom, as line boxes may overlap where no
            // glyph reaches. Two boxes 20 px tall can thus overlap by up to 6.3 px in height (4 x
            // 2.4 trimmed, less the parts outside the overlap, plus the 1.5 allowed) before they
            // count as overprinted.
            const auto overlap = a.box.reduced (0.0f, a.box.getHeight() * 0.12f)
                                     .getIntersection (b.box.reduced (0.0f, b.box.getHeight() * 0.12f));

            if (overlap.getWidth() > 1.5f && overlap.getHeight() > 1.5f)
                faults.push_back ("overprinted: " + describe (a) + " and " + describe (b));
        }
    }

    for (const auto& plot : printed.plots)
        if (plot.getHeight() < minimumPlotPixels)
            faults.push_back ("plot " + juce::String (plot.getHeight(), 0) + " px tall at "
                              + plot.toNearestInt().toString());

    return faults;
}

// Finds each text's ink by comparing the two pictures inside its box, then judges one high value
// of the ink's contrasts instead of their mean. The mean would be pulled down by the smoothed
// edges of the strokes, which blend into the background.
std::vector<juce::String> contrastFaults (const PrintedFigure& printed, float minimumContrast)
{
    std::vector<juce::String> faults;

    // Pixels are read at the same coordinates in both pictures, so a missing background or one of
    // another size ends the check with a single fault.
    if (! printed.background.isValid() || printed.background.getBounds() != printed.image.getBounds())
        return { "no background picture" };

    const juce::Image::BitmapData text (printed.image, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData behind (printed.background, juce::Image::BitmapData::readOnly);

    for (const auto& t : printed.texts)
    {
        // Clipping to the image keeps the pixel reads below in range for a text that hangs over
        // the edge.
        const auto area = t.box.getSmallestIntegerContainer().getIntersection (printed.image.getBounds());
        std::vector<float> ratios;

        for (int y = area.getY(); y < area.getBottom(); ++y)
        {
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto a = text.getPixelColour (x, y), b = behind.getPixelColour (x, y);
                const auto difference = std::abs ((int) a.getRed() - (int) b.getRed())
                                        + std::abs ((int) a.getGreen() - (int) b.getGreen())
                                        + std::abs ((int) a.getBlue() - (int) b.getBlue());

                // The three channel differences are summed, so changes of 5, 4 and 3 make 12 and
                // are ignored, while 5, 4 and 4 count as ink.
                if (difference > 12)
                    ratios.push_back (veldranix::contrastRatio (a, b));
            }
        }

        // A text with no pixels in the image is left to the bounds test in legibilityFaults. This
        // must come before the ink count, or it would be called invisible as well.
        if (area.isEmpty())
            continue;

        // Fewer than four ink pixels count as no text. The early exit also keeps the index below
        // from reaching into an empty list.
        if (ratios.size() < 4)
        {
            faults.push_back ("invisible: " + describe (t));
            continue;
        }

        std::sort (ratios.begin(), ratios.end());
        // The ratios are sorted upwards, so this is the lower end of the top fifth: index 8 of 10
        // ratios, or index 3, the highest, of 4.
        const auto core = ratios[ratios.size() * 4 / 5];

        if (core < minimumContrast)
            faults.push_back ("contrast " + juce::String (core, 2) + ":1: " + describe (t));
    }

    return faults;
}

std::vector<juce::String> cutFaults (const PrintedFigure& printed)
{
    std::vector<juce::String> faults;

    // A bold text of at least 24 layout units is called a title. Heights are already in pixels, so
    // the limit is scaled too: at a scale of 0.75 it is 18 px, less half a pixel of slack.
    for (const auto& t : printed.texts)
        if (t.elided)
            faults.push_back ((t.bold && t.height >= 24.0f * printed.scale - 0.5f ? "title cut: \"" : "cut: \"")
                              + t.shown + "\" of \"" + t.text + "\"");

    return faults;
}

std::vector<juce::String> pictureFaults (const PrintedFigure& printed, bool layerFit)
{
    // text may not print smaller than 12 layout units (9 px on the smallest scale); a chart plot keeps 120 units
    auto faults = legibilityFaults (printed, 12.0f * printed.scale - 0.5f, 120.0f * printed.scale);

    // A line cut inside an item is listed twice, once by legibilityFaults and once here, as
    // cutFaults reports any elision.
    for (auto& fault : cutFaults (printed))
        faults.push_back (std::move (fault));

    // The printed form is tested, not the full text, because the missing band is a matter of what
    // the reader sees.
    if (layerFit)
        for (const auto& t : printed.texts)
            if (t.shown.endsWith ("B--"))
                faults.push_back ("no band named: \"" + t.shown + "\"");

    for (auto& fault : contrastFaults (printed, 3.0f))
        faults.push_back (std::move (fault));

    return faults;
}

// Failures are reported with EXPECT, so the picture is written and returned even when the figure
// has faults, and the caller can go on with checks of its own.
PrintedFigure reviewFigure3d (const FigureSnapshot& snapshot, FigureStyle style, const juce::String& name,
                              const juce::StringArray& dimmed)
{
    auto printed = printFigure (snapshot, style, 1800, 1100);
    writeFigure3dPng (printed.image, name);

    auto faults = pictureFaults (printed, snapshot.kind == layerFitFusion);
    // The text is recovered from the fault line as what stands between its first and last
    // quotation mark: 'contrast 2.10:1: "B3" at ...' gives B3. The filter therefore depends on the
    // wording in contrastFaults and describe. Only low contrast is forgiven; a dimmed text that
    // left no ink is still a fault.
    faults.erase (std::remove_if (faults.begin(), faults.end(),
                                  [&] (const juce::String& fault)
                                  {
        return fault.startsWith ("contrast ")
               && dimmed.contains (
                   fault.fromFirstOccurrenceOf ("\"", false, false).upToLastOccurrenceOf ("\"", false, false));
                  }),
                  faults.end());
    EXPECT_TRUE (faults.empty()) << name << joined (faults);

    // the sources are drawn: in the dark styles their colours and shades of them fill at least 1 % of the terrains and
    // planes (a picture of the frames and grids alone holds about 0.5 %) and 0.2 % of the crystals' panels, whose
    // petals are mostly drawn in the derived colours; the light styles draw the surfaces in other colours
    if (style == FigureStyle::dark || style == FigureStyle::uiDark)
    {
        auto sceneArea = 0.0f;

        for (const auto& scene : printed.scenes)
            sceneArea += scene.getWidth() * scene.getHeight();

        // The divisor is at least 1, so a figure that logged no scene does not divide by zero.
        const auto share =
            (float) sourceColourPixels (printed.image, printed.scenes, style) / std::max (sceneArea, 1.0f);
        // For scenes of 1,000,000 pixels in all, this asks for 10,000 pixels in source colours, or
        // 2,000 for a crystal.
        const auto least =
            snapshot.kind == layerFitFusion && snapshot.layerFitFigure.contains ("crystal") ? 0.002f : 0.01f;
        EXPECT_GE (share, least) << name << ": " << juce::String (100.0f * share, 2)
                                 << " % of its pictures in the sources' colours";
    }

    return printed;
}

// The pointer refers into printed.texts. It is valid only while that figure lives and its list is
// unchanged, so do not call this on a temporary and keep the result.
const FigureTextEntry* findText (const PrintedFigure& printed, const std::function<bool (const juce::String&)>& match)
{
    for (const auto& t : printed.texts)
        if (match (t.text))
            return &t;

    return nullptr;
}

juce::String joined (const std::vector<juce::String>& lines)
{
    juce::String s;

    for (const auto& l : lines)
        s << "\n  " << l;

    return s;
}

std::vector<juce::String> elisionFaults (const std::vector<FigureTextEntry>& smaller,
                                         const std::vector<FigureTextEntry>& larger)
{
    std::vector<juce::String> faults;

    for (const auto& s : smaller)
    {
        if (! s.elided)
            continue;

        // Texts are matched by their full wording. One that is absent from the larger figure, or
        // elided there too, gives no fault, and the break limits each smaller text to one fault
        // even if the larger figure prints it several times.
        for (const auto& l : larger)
        {
            if (l.text == s.text && ! l.elided)
            {
                faults.push_back ("elided although it fits one size up: \"" + s.text + "\"");
                break;
            }
        }
    }

    return faults;
}

namespace
{
    Asset analysed (Asset asset, const juce::String& name)
    {
        asset.name = name;
        asset.analyse();
        return asset;
    }

    Asset withGroupDelay (Asset wet, const Asset& dry)
    {
        // The delay is measured between the dry and the wet buffer at the dry sample rate, so the
        // dry asset must be filled first and both must share that rate.
        wet.groupDelay = computeGroupDelay (dry.buffer, wet.buffer, dry.sampleRate);
        return wet;
    }

    /** A +12 dB peaking boost at 3 kHz (Q 1). */
    Asset eqBoost (const Asset& source)
    {
        Asset result;
        result.sampleRate = source.sampleRate;
        result.buffer.makeCopyOf (source.buffer);

        for (int ch = 0; ch < result.buffer.getNumChannels(); ++ch)
        {
            // A new filter for each channel, because it carries state from sample to sample and
            // the end of one channel would otherwise leak into the start of the next.
            juce::IIRFilter filter;
            // The gain is a factor, not decibels: 10^(12/20) is 3.981.
            filter.setCoefficients (juce::IIRCoefficients::makePeakFilter (source.sampleRate, 3000.0, 1.0, 3.981f));
            filter.processSamples (result.buffer.getWritePointer (ch), result.buffer.getNumSamples());
        }

        return result;
    }

    /** The source through a small stereo reverb: exponentially decaying noise (RT60 0.8 s), 25 % wet. */
    Asset reverbOf (const Asset& source)
    {
        Asset result;
        result.sampleRate = source.sampleRate;
        // The result is as long as the source, so a tail that runs past the end is cut off.
        const auto n = source.buffer.getNumSamples();
        result.buffer.setSize (2, n);
        result.buffer.clear();

        // At 48 kHz this is 43,200 samples. The tail runs a little past the 0.8 s decay time and
        // ends near -67 dB of its starting level.
        const auto tailLength = (int) (0.9 * source.sampleRate);
        // A fixed seed gives the same noise in every run. Both channels draw from this one
        // generator in turn, so their tails differ, which makes the reverb stereo.
        juce::Random random (7);

        for (int ch = 0; ch < 2; ++ch)
        {
            std::vector<float> tail ((size_t) tailLength);

            // The exponent reaches -3 at 0.8 s, a factor of 0.001 or -60 dB, which is what RT60
            // means. The 0.02 sets the level at which the noise starts.
            for (int i = 0; i < tailLength; ++i)
                tail[(size_t) i] = (random.nextFloat() * 2.0f - 1.0f)
                                   * std::pow (10.0f, -3.0f * (float) i / (0.8f * (float) source.sampleRate)) * 0.02f;

            // A mono source feeds both sides, since the channel index is held to the last one it
            // has.
            const auto* in = source.buffer.getReadPointer (std::min (ch, source.buffer.getNumChannels() - 1));
            auto* out = result.buffer.getWritePointer (ch);

            for (int i = 0; i < n; ++i)
            {
                // A zero sample adds nothing, and skipping it saves a pass over the whole tail.
                // That keeps this direct convolution quick for an impulse; a dense signal would be
                // slow.
                if (in[i] == 0.0f)
                    continue;

                // The direct sound is added at full level and the tail comes on top of it.
                out[i] += in[i];

                for (int k = 0; k < tailLength && i + k < n; ++k)
                    out[i + k] += in[i] * tail[(size_t) k];
            }
        }

        return result;
    }

    void addPlugins (FigureSnapshot& s)
    {
        // Only the plug-in list is taken over; the kind asked for here does not become the kind of
        // the snapshot.
        const auto rich = makeRichSnapshot (spectrumOverlay);
        s.pluginInfo = rich.pluginInfo;
    }

    // Owns the signals that the tone and reverb snapshots point to.
    struct LegibilitySources
    {
        Asset tone, boosted, delayed, impulse, reverb, reverbDelayed;
    };

    const LegibilitySources& sources()
    {
        // Built once, in an order that matters: each later asset is made from an earlier one and
        // measured against the tone or the impulse.
        static const LegibilitySources s = []
        {
            LegibilitySources l;
            // a -12 dBFS 1 kHz tone with six harmonics falling 6 dB each
            l.tone = analysed (generateHarmonicSeries (1000.0, 6, 6.0, 48000.0, 1.5, -12.0, 0.0, false), "tone");
            l.boosted = withGroupDelay (analysed (eqBoost (l.tone), "EQ +12 dB"), l.tone);
            // 960 samples at 48 kHz are 20 ms.
            l.delayed = withGroupDelay (analysed (delayedCopy (l.tone, 960, 0.7f), "delay 20 ms"), l.tone);

            l.impulse = analysed (generateImpulse (48000.0, 1.5, -6.0, true, false), "impulse");
            l.reverb = withGroupDelay (analysed (reverbOf (l.impulse), "reverb"), l.impulse);
            // Measured against the impulse, not the reverb it was copied from, so its group delay
            // holds the reverb and the 20 ms together.
            l.reverbDelayed =
                withGroupDelay (analysed (delayedCopy (l.reverb, 960, 0.8f), "reverb + 20 ms"), l.impulse);
            return l;
        }();

        return s;
    }
} // namespace

const std::map<juce::String, FigureSnapshot>& legibilitySnapshots()
{
    static const std::map<juce::String, FigureSnapshot> snapshots = []
    {
        std::map<juce::String, FigureSnapshot> m;
        // Fetched while the map is being built, so the sources are complete before the map and are
        // destroyed after it.
        const auto& src = sources();

        auto snapshotOf = [&] (int kind, const juce::String& title, std::array<const Asset*, 3> assets,
                               std::array<juce::String, 3> labels)
        {
            FigureSnapshot s;
            s.kind = kind;
            s.title = title;
            s.displayAssets = assets;
            s.displayLabels = labels;
            addPlugins (s);
            return s;
        };

        auto toneSnapshot = [&] (int kind, const juce::String& title)
        {
            return snapshotOf (kind, title, { &src.tone, &src.boosted, &src.delayed },
                               { juce::String ("DRY tone"), juce::String ("EQ +12 dB"), juce::String ("Delay 20 ms") });
        };

        auto reverbSnapshot = [&] (int kind, const juce::String& title)
        {
            return snapshotOf (
                kind, title, { &src.impulse, &src.reverb, &src.reverbDelayed },
                { juce::String ("DRY impulse"), juce::String ("Reverb"), juce::String ("Reverb + 20 ms") });
        };

        // The rich snapshot brings its own sources and plug-ins, so only the title is replaced.
        auto eventSnapshot = [&] (int kind, const juce::String& title)
        {
            auto s = makeRichSnapshot (kind);
            s.title = title;
            return s;
        };

        // Every figure kind needs an entry in this map: the FigureKinds test fails for a kind that
        // no sample holds. A name used twice would overwrite the earlier sample without notice.
        m["spectrum_overlay"] = toneSnapshot (spectrumOverlay, "spectrum");
        m["harmonic_fusion"] = toneSnapshot (harmonicFusion, "harmonic_fusion");
        m["layering_spectrum"] = toneSnapshot (layeringSpectrum, "layering");
        m["group_delay"] = toneSnapshot (groupDelay, "group_delay");
        m["group_delay_combo"] = toneSnapshot (groupDelayCombo, "group_delay_combo");

        // a third plug-in loaded with none of its parameters changed: the legend says so beside the others
        auto defaultPlugin = toneSnapshot (groupDelayCombo, "group_delay_combo_default_plugin");
        defaultPlugin.pluginInfo[2].loaded = true;
        defaultPlugin.pluginInfo[2].name = "Room";
        defaultPlugin.pluginInfo[2].format = "VST3";
        m["group_delay_combo_default_plugin"] = defaultPlugin;
        m["reverb_space"] = reverbSnapshot (reverbSpace, "reverb_space");
        m["reverb_space_combo"] = reverbSnapshot (reverbSpaceCombo, "reverb_space_combo");
        m["transient_envelope"] = eventSnapshot (transientEnvelope, "transient");
        m["dynamics_response"] = eventSnapshot (dynamicsResponse, "dynamics");
        m["dynamics_ducking"] = eventSnapshot (dynamicsApparentDucking, "apparent_ducking");
        m["spectrogram_abc"] = eventSnapshot (spectrogramABC, "spectrogram");
        m["cst_spectrogram"] = eventSnapshot (cstSpectrogram, "cst_spectrogram");
        m["spatial_terrain"] = makeSpatialSnapshot (spatialEnergyTerrain);
        m["spatial_impression"] = makeSpatialSnapshot (spatialImpression);

        // the third display drawn beside the other two
        for (const auto kind : { spatialEnergyTerrain, spatialImpression })
        {
            auto s = makeSpatialSnapshot (kind);
            // The third asset and its label are set together; the first two stay as
            // makeSpatialSnapshot left them.
            s.displayAssets[2] = &Figure3dAssets::get().burstWide;
            s.displayLabels[2] = "WET B wide";
            m[kind == spatialEnergyTerrain ? "spatial_terrain_three_sources" : "spatial_impression_three_sources"] = s;
        }

        // displays that are not DRY A, WET A, WET B, with all three plug-ins loaded and the band highlight on: every
        // swatch in the colour of the curve it names
        const auto& rich = FigureTestAssets::get();

        for (const auto& [key, kind, slots] :
             { std::tuple { "spectrum_overlay_wet_c_wet_b", spectrumOverlay, std::array<int, 3> { wetC, wetB, -1 } },
               std::tuple { "dynamics_ducking_wet_b_wet_a_wet_c", dynamicsApparentDucking,
                            std::array<int, 3> { wetB, wetA, wetC } } })
        {
            auto s = makeRichSnapshot (kind);
            s.title = key;
            s.pluginInfo[2].loaded = true;
            s.pluginInfo[2].name = "Darkener";
            s.pluginInfo[2].parameters = { { "Cutoff", "2.0 kHz", 0.4f } };
            s.bandHighlight = defaultBandHighlight();
            s.bandHighlight.enabled = true;
            const std::array<const Asset*, 3> assets { &rich.wetA, &rich.wetB, &rich.dry };

            // Signals go by position and not by slot, so the first display draws rich.wetA
            // whichever slot it is given. A slot of -1 leaves the display empty with a null asset,
            // as in the third place of the spectrum sample.
            for (size_t i = 0; i < 3; ++i)
            {
                s.displaySlots[i] = slots[i];
                s.displayAssets[i] = slots[i] < 0 ? nullptr : assets[i];
                s.displayLabels[i] = sourceSlotLabel (slots[i]);
            }

            m[key] = s;
        }

        for (const auto* key :
             { "dodecahedron_crystal", "critical_band_crystal", "spatial_image", "critical_band_terrain", "terrain" })
            m[juce::String ("layer_fit_") + key] = makeLayerFitSnapshot (key);

        return m;
    }();

    return snapshots;
}

} // namespace veldranix::audio_doctor::test
