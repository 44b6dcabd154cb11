#include "audio_doctor/figures/FigureRenderer.h"

#include "audio_doctor/engine/AnalysisViewChoice.h"
#include "audio_doctor/figures/ChartKit.h"
#include "audio_doctor/figures/ComboFigures.h"
#include "audio_doctor/figures/FigurePalette.h"
#include "audio_doctor/figures/FigurePngEncoder.h"
#include "audio_doctor/figures/FigureProgress.h"
#include "audio_doctor/figures/FigureLook.h"
#include "audio_doctor/figures/FigureText.h"
#include "audio_doctor/figures/LayerFitFigure.h"
#include "audio_doctor/figures/LineChartFigures.h"
#include "audio_doctor/figures/MetricStrips.h"
#include "audio_doctor/figures/SpatialFigures.h"
#include "platform/CheckedFileOutput.h"
#include "platform/LargePages.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include <limits>

namespace veldranix::audio_doctor
{

namespace
{
    constexpr int minimumWidth = 640;
    constexpr int minimumHeight = 420;

    // Sizes come from job files and window sizes; beyond this an image would need hundreds of
    // megabytes, so larger requests are drawn at this size.
    constexpr int maximumSide = 8192;

    // The size the figures' text and spacing are drawn for: an image of this size (or one that is
    // wider or taller in proportion) is drawn one pixel per layout unit; other sizes are scaled, but
    // never below minimumLayoutScale, so text stays readable.
    constexpr int referenceWidth = 1800;
    constexpr int referenceHeight = 900;
    constexpr float minimumLayoutScale = 0.75f;

    // The margin around the figure: 28 units, or 16 for print where the layout is less than 540 units high (an image
    // of about 1.85:1 or wider), whose chart and measurement rows need every unit of its height.
    float pageMargin (int layoutHeight, bool forPrint) noexcept
    {
        return forPrint && layoutHeight < 540 ? 16.0f : 28.0f;
    }

    float titleRowHeight (int layoutHeight, float margin) noexcept
    {
        const auto h = juce::jmax (0.0f, (float) layoutHeight - 2.0f * margin);
        return juce::jmin (h, 42.0f);
    }

    juce::Rectangle<float> layoutContentArea (int layoutWidth, int layoutHeight, bool forPrint) noexcept
    {
        const auto margin = pageMargin (layoutHeight, forPrint);
        const auto w = juce::jmax (0.0f, (float) layoutWidth - 2.0f * margin);
        const auto h = juce::jmax (0.0f, (float) layoutHeight - 2.0f * margin);
        const auto titleHeight = titleRowHeight (layoutHeight, margin);
        return { margin, margin + titleHeight + 4.0f, w, juce::jmax (0.0f, h - titleHeight - 8.0f) };
    }

    using DrawKind = void (*) (juce::Graphics&, juce::Rectangle<float>, const FigureSnapshot&, const FigureLook&);

    // The five plain line charts: one routine each for the chart title, axes, curve and range of the kind.
    void drawSpectrumOverlay (juce::Graphics& g, juce::Rectangle<float> area, const FigureSnapshot& snapshot,
                              const FigureLook& look)
    {
        drawFrequencyChart (g, area, snapshot, "Spectrum Overlay", "Hz", spectrumAxisName(), FigureCurve::spectrum,
                            -90.0f, 0.0f, look, metricDetailNone);
    }

    void drawHarmonicFusion (juce::Graphics& g, juce::Rectangle<float> area, const FigureSnapshot& snapshot,
                             const FigureLook& look)
    {
        drawFrequencyChart (g, area, snapshot, "Harmonic Fusion", "Hz", spectrumAxisName(), FigureCurve::spectrum,
                            -90.0f, 0.0f, look, metricDetailNone);
    }

    void drawGroupDelay (juce::Graphics& g, juce::Rectangle<float> area, const FigureSnapshot& snapshot,
                         const FigureLook& look)
    {
        drawFrequencyChart (g, area, snapshot, "Group Delay", "Hz", "ms", FigureCurve::groupDelay, -20.0f, 80.0f, look,
                            metricDetailGroupDelay);
    }

    void drawTransientEnvelope (juce::Graphics& g, juce::Rectangle<float> area, const FigureSnapshot& snapshot,
                                const FigureLook& look)
    {
        drawTimeChart (g, area, snapshot, "Transient Envelope", "seconds", "dBFS", FigureCurve::peakEnvelope, -80.0f,
                       0.0f, look, metricDetailNone);
    }

    void drawDynamicsResponse (juce::Graphics& g, juce::Rectangle<float> area, const FigureSnapshot& snapshot,
                               const FigureLook& look)
    {
        drawTimeChart (g, area, snapshot, "Dynamics Response", "seconds", "dBFS", FigureCurve::rmsEnvelope, -80.0f,
                       0.0f, look, metricDetailDynamics);
    }

    /** What the renderer knows of a kind: the routine that draws its figure and whether it may show images of its
        sources (the single charts draw curves and measures only). */
    struct KindFacts
    {
        DrawKind draw;
        bool showsAnalysisImages;
    };

    // The one table of the kinds, as a switch without default: a kind added to FigureKind and missed here is named
    // by the compiler.
    KindFacts factsOf (FigureKind kind) noexcept
    {
        // clang-format off
        switch (kind)
        {
            case spectrumOverlay:         return { drawSpectrumOverlay,            false };
            case transientEnvelope:       return { drawTransientEnvelope,          false };
            case groupDelay:              return { drawGroupDelay,                 false };
            case spectrogramABC:          return { drawSpectrogramAbc,             true };
            case reverbSpace:             return { drawReverbSpaceFigure,          false };
            case dynamicsResponse:        return { drawDynamicsResponse,           false };
            case layeringSpectrum:        return { drawLayeringSpectrumFigure,     false };
            case cstSpectrogram:          return { drawCstSpectrogram,             true };
            case harmonicFusion:          return { drawHarmonicFusion,             false };
            case groupDelayCombo:         return { drawGroupDelayCombo,            true };
            case reverbSpaceCombo:        return { drawReverbSpaceCombo,           true };
            case dynamicsApparentDucking: return { drawDynamicsApparentDucking,    true };
            case spatialEnergyTerrain:    return { drawSpatialEnergyTerrainFigure, true };
            case spatialImpression:       return { drawSpatialImpressionFigure,    true };
            case layerFitFusion:          return { drawLayerFitFusionFigure,       true };
        }
        // clang-format on

        return { drawSpectrumOverlay, false };
    }

    /** The kind a snapshot's value draws: itself, or the Spectrum Overlay for a value outside FigureKind. */
    FigureKind drawnKind (int kind) noexcept
    {
        return isFigureKind (kind) ? static_cast<FigureKind> (kind) : spectrumOverlay;
    }
} // namespace

namespace
{
    bool isKeyWord (const juce::String& word)
    {
        return word.isNotEmpty() && word.containsOnly ("abcdefghijklmnopqrstuvwxyz0123456789_")
               && juce::CharacterFunctions::isLetter (word[0]);
    }

    // A key such as "reverb_space" or "spatial_heatmap" as words: "Reverb Space", "Spatial Heatmap".
    juce::String keyAsWords (const juce::String& key)
    {
        juce::StringArray words;
        words.addTokens (key.replace ("2_5d", "2.5D"), "_", {});
        words.removeEmptyStrings();

        for (auto& w : words)
        {
            if (w == "abc")
                w = "A/B/C";
            else if (w == "cst")
                w = "CST";
            else if (w == "lcr")
                w = "L-C-R";
            else if (w == "rms")
                w = "RMS";
            else
                w = w.substring (0, 1).toUpperCase() + w.substring (1);
        }

        return words.joinIntoString (" ");
    }
} // namespace

juce::String figureDisplayTitle (const juce::String& title)
{
    // A view token, as people call the view.
    if (const auto viewTitle = analysisViewTitle (title); viewTitle.isNotEmpty())
        return viewTitle;

    auto t = title.replace ("SpatialTerrain", "Spatial Terrain")
                 .replace ("SpatialImage", "Spatial Image")
                 .replace ("SpectrogramABC2_5D", "Spectrogram A/B/C 2.5D")
                 .replace ("DodecahedronCrystal", "Dodecahedron Crystal");

    if (t == "dodecahedron_crystal")
        return "Layer Fit / Fusion - Dodecahedron Crystal";
    if (t == "critical_band_crystal")
        return "Layer Fit / Fusion - Critical Band Crystal";
    if (t == "layer_fit_fusion")
        return "Layer Fit / Fusion";

    // keys (job view names, template keys) are shown as words, never as the key itself
    if (isKeyWord (t))
        return keyAsWords (t);

    juce::StringArray words;
    words.addTokens (t, " ", {});

    for (auto& w : words)
        if (isKeyWord (w) && (w.containsChar ('_') || w == "cst"))
            w = keyAsWords (w);

    return words.joinIntoString (" ");
}

juce::Point<int> figureMinimumSize (const FigureSnapshot& snapshot) noexcept
{
    // Every kind is laid out for 1800 x 900 and drawn at no less than three quarters of that; below
    // 1280 x 720 (a layout of 1707 x 960) the combined charts lose their plot height and the strips
    // and legends their labels. The single charts would hold a little less, but one smallest size
    // for every kind keeps a set of exported figures alike.
    juce::ignoreUnused (snapshot);
    return { 1280, 720 };
}

bool figureHasPrintLayout (const FigureSnapshot& snapshot) noexcept
{
    // every kind: the single charts, the combined figures (their views side by side for print) and the 2.5-D kinds
    // (their pictures given the card's margins); a value outside the kinds, drawn as the Spectrum Overlay, keeps the
    // screen layout
    return isFigureKind (snapshot.kind);
}

bool figureShowsAnalysisImages (int kind) noexcept
{
    // the single charts draw curves and measures only; every other kind, and a value outside the kinds, may show an
    // image
    return ! isFigureKind (kind) || factsOf (static_cast<FigureKind> (kind)).showsAnalysisImages;
}

bool figureIsForPrint (const FigureSnapshot& snapshot, FigureStyle style) noexcept
{
    return (snapshot.forPrint || style == FigureStyle::academic) && figureHasPrintLayout (snapshot);
}

float figurePrintTextHeight (float points, float printWidthCm) noexcept
{
    // a point is 1/72 inch; the type size (the em) is a share of the printed width, the font height a
    // multiple of the em
    const auto printWidthPoints = printWidthCm / 2.54f * 72.0f;
    return points / printWidthPoints * (float) printLayoutWidth / FigureText::emPerHeight();
}

float figureLayoutScale (int imageWidth, int imageHeight, bool forPrint) noexcept
{
    // an image wider than 2:1 leaves a print layout too little height for its chart: it is laid out 500 units
    // high instead, and its text prints smaller
    if (forPrint)
        return juce::jmin ((float) imageWidth / (float) printLayoutWidth, (float) imageHeight / 500.0f);

    const auto fit =
        juce::jmin ((float) imageWidth / (float) referenceWidth, (float) imageHeight / (float) referenceHeight);
    return juce::jmax (minimumLayoutScale, fit);
}

juce::Point<int> figureLayoutSize (int imageWidth, int imageHeight, bool forPrint) noexcept
{
    const auto scale = figureLayoutScale (imageWidth, imageHeight, forPrint);
    return { juce::roundToInt ((float) imageWidth / scale), juce::roundToInt ((float) imageHeight / scale) };
}

juce::Rectangle<float> figureContentArea (int imageWidth, int imageHeight, bool forPrint) noexcept
{
    const auto layout = figureLayoutSize (imageWidth, imageHeight, forPrint);
    return layoutContentArea (layout.x, layout.y, forPrint) * figureLayoutScale (imageWidth, imageHeight, forPrint);
}

namespace
{
    /** The pixels of a large RGB figure image in memory of their own: whole 2 MiB pages, asked
        for as large pages before anything is written, so that drawing a new figure costs a few
        page faults instead of one every 4 KiB. Laid out as the framework's own images are (three
        bytes a pixel, lines padded to four bytes) and drawn by its software renderer. */
    class LargePagePixels final : public juce::ImagePixelData
    {
    public:
        static constexpr size_t largePage = size_t (2) << 20;

        LargePagePixels (int w, int h)
            : juce::ImagePixelData (juce::Image::RGB, w, h), lineStride ((3 * juce::jmax (1, w) + 3) & ~3),
              bytes ((size_t) lineStride * (size_t) juce::jmax (1, h)),
              pixels (static_cast<juce::uint8*> (
                  std::aligned_alloc (largePage, (bytes + largePage - 1) & ~(largePage - 1))))
        {
            if (pixels != nullptr)
                platform::adviseLargePages (pixels.get(), (bytes + largePage - 1) & ~(largePage - 1));
        }

        bool isValid() const noexcept { return pixels != nullptr; }

        std::unique_ptr<juce::LowLevelGraphicsContext> createLowLevelContext() override
        {
            sendDataChangeMessage();
            return std::make_unique<juce::LowLevelGraphicsSoftwareRenderer> (juce::Image (*this));
        }

        void initialiseBitmapData (juce::Image::BitmapData& bitmap, int x, int y,
                                   juce::Image::BitmapData::ReadWriteMode mode) override
        {
            const auto offset = (size_t) x * 3 + (size_t) y * (size_t) lineStride;
            bitmap.data = pixels.get() + offset;
            bitmap.size = bytes - offset;
            bitmap.pixelFormat = pixelFormat;
            bitmap.lineStride = lineStride;
            bitmap.pixelStride = 3;

            if (mode != juce::Image::BitmapData::readOnly)
                sendDataChangeMessage();
        }

        juce::ImagePixelData::Ptr clone() override
        {
            auto copy = juce::Image (juce::Image::RGB, width, height, false, juce::SoftwareImageType());
            const juce::Image::BitmapData target (copy, juce::Image::BitmapData::writeOnly);
            for (int y = 0; y < height; ++y)
                std::memcpy (target.getLinePointer (y), pixels.get() + (size_t) y * (size_t) lineStride,
                             (size_t) width * 3);
            return copy.getPixelData();
        }

        std::unique_ptr<juce::ImageType> createType() const override
        {
            return std::make_unique<juce::SoftwareImageType>();
        }

    private:
        struct Free
        {
            void operator() (juce::uint8* p) const noexcept { std::free (p); }
        };

        const int lineStride;
        const size_t bytes;
        std::unique_ptr<juce::uint8, Free> pixels;
    };

    /** Makes the image an RGB image of the size: the image's own pixels when it already has that
        size and shares them with no other image, else a new image (cleared to zero when asked;
        one of a few megabytes or more, which is written whole at once, in large pages). A new
        image of figure size costs its first touch of every page; drawn again in place, the same
        memory is reused. */
    bool reuseOrMakeImage (juce::Image& image, int width, int height, bool cleared)
    {
        if (image.isValid() && image.getFormat() == juce::Image::RGB && image.getWidth() == width
            && image.getHeight() == height && image.getReferenceCount() == 1)
            return true;

        if (! cleared && (size_t) width * (size_t) height * 3 >= LargePagePixels::largePage)
        {
            auto pixels = new LargePagePixels (width, height);
            const juce::ImagePixelData::Ptr holder (pixels);
            if (pixels->isValid())
            {
                image = juce::Image (holder);
                return false;
            }
        }

        image = juce::Image (juce::Image::RGB, width, height, cleared, juce::NativeImageType());
        return false;
    }

    /** Gives every pixel of the image the background colour, as the framework's fill of the whole
        image with an opaque colour does (the same bytes), with each pixel and every page written
        once: one line is filled pixel by pixel and copied to the others. A colour that is not
        opaque blends with what is below, so it is drawn on an all-zero image by the framework. */
    void fillBackground (juce::Image& image, int width, int height, juce::Colour background)
    {
        if (! background.isOpaque())
        {
            if (reuseOrMakeImage (image, width, height, true))
                image.clear (image.getBounds());
            juce::Graphics (image).fillAll (background);
            return;
        }

        reuseOrMakeImage (image, width, height, false);
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
        const auto colour = background.getPixelARGB();
        auto* first = pixels.getLinePointer (0);
        std::memset (first, 0, (size_t) pixels.lineStride); // the padding after the last pixel, if any
        for (int x = 0; x < pixels.width; ++x)
            reinterpret_cast<juce::PixelRGB*> (pixels.getPixelPointer (x, 0))->set (colour);
        for (int y = 1; y < pixels.height; ++y)
            std::memcpy (pixels.getLinePointer (y), first, (size_t) pixels.lineStride);
    }
} // namespace

namespace
{
    /** The title as printed: one line when it was set smaller to fit (above the smallest height) or fits the width,
        else two, broken at the blank that leaves the longer line shortest (a title without a blank stays one line). */
    juce::StringArray printTitleLines (const juce::String& title, float height, float smallest, float width)
    {
        if (height > smallest + 0.01f || FigureText::width (title, height, true) <= width)
            return { title };

        auto best = -1;
        auto bestWidth = std::numeric_limits<float>::max();

        for (int i = title.indexOfChar (' '); i > 0; i = title.indexOfChar (i + 1, ' '))
        {
            const auto longer = juce::jmax (FigureText::width (title.substring (0, i), height, true),
                                            FigureText::width (title.substring (i + 1), height, true));

            if (longer < bestWidth)
            {
                bestWidth = longer;
                best = i;
            }
        }

        if (best < 0)
            return { title };

        return { title.substring (0, best), title.substring (best + 1) };
    }
} // namespace

juce::Image& renderFigureImage (juce::Image& image, const FigureSnapshot& snapshot, FigureStyle style, int width,
                                int height, ProgressSpan progress)
{
    const FigureProgress::Scope reporting (progress);
    const auto w = juce::jlimit (minimumWidth, maximumSide, width);
    const auto h = juce::jlimit (minimumHeight, maximumSide, height);
    const auto forPrint = figureIsForPrint (snapshot, style);
    const FigureLook look { style, figureLayoutScale (w, h, forPrint), forPrint };
    const auto& palette = look.palette();
    fillBackground (image, w, h, palette.background);

    // for print no line is set below 8 pt at 16 cm
    const FigureText::ScopedMinimumHeight printable (forPrint ? figurePrintTextHeight (8.0f) : 0.0f);

    juce::Graphics g (image);

    // The figure is laid out in layout units and drawn scaled to the image.
    const auto layout = figureLayoutSize (w, h, forPrint);
    g.addTransform (juce::AffineTransform::scale (look.scale));

    const auto margin = pageMargin (layout.y, forPrint);
    const juce::Rectangle<float> titleRow (margin, margin, juce::jmax (0.0f, (float) layout.x - 2.0f * margin),
                                           titleRowHeight (layout.y, margin));
    // a print title too long for its row is set smaller, down to 10 pt; one still too long (a user's own title) is
    // set on two lines, the figure below it moved down by a row, and never cut
    const auto title = "VELDRANIX Audio Doctor - " + figureDisplayTitle (snapshot.title);
    auto titleHeight = 34.0f;
    auto content = layoutContentArea (layout.x, layout.y, forPrint);
    g.setColour (palette.ink);

    if (forPrint)
    {
        const auto smallest = figurePrintTextHeight (10.0f);
        titleHeight = FigureText::heightToFit (title, titleHeight, titleRow.getWidth(), true, smallest);
        const auto lines = printTitleLines (title, titleHeight, smallest, titleRow.getWidth());
        auto row = titleRow;

        for (const auto& line : lines)
        {
            FigureText::draw (g, line, row, titleHeight, true, juce::Justification::centredLeft);
            row.translate (0.0f, titleRow.getHeight());
        }

        const auto below = titleRow.getHeight() * (float) (lines.size() - 1);
        content = content.withTrimmedTop (juce::jmin (content.getHeight(), below));
    }
    else
    {
        FigureText::draw (g, title, titleRow, titleHeight, true, juce::Justification::centredLeft);
    }

    // no panel title or label of the figure is set larger than the figure's own title
    const FigureText::ScopedMaximumHeight underTheTitle (titleHeight);
    factsOf (drawnKind (snapshot.kind)).draw (g, content, snapshot, look);
    // a drawing that stopped early leaves its progress where it stopped
    if (! progress.isCancelled())
        progress.set (1.0f);
    return image;
}

bool saveFigurePng (const juce::File& file, const FigureSnapshot& snapshot, FigureStyle style, int width, int height,
                    juce::String* failureReason)
{
    juce::Image image;
    return saveFigurePng (file, snapshot, style, width, height, image, failureReason);
}

bool saveFigurePng (const juce::File& file, const FigureSnapshot& snapshot, FigureStyle style, int width, int height,
                    juce::Image& image, juce::String* failureReason)
{
    renderFigureImage (image, snapshot, style, width, height);

    // The PNG is written next to the target, checked on disk and moved over it only when complete.
    platform::CheckedFileOutput out (file, 32768);
    if (out.isOk() && ! FigurePngEncoder::write (image, out))
        out.fail();

    if (out.commit())
        return true;

    if (failureReason != nullptr)
        *failureReason = out.getFailureReason();
    return false;
}

} // namespace veldranix::audio_doctor
