#include "audio_doctor/figures/FigureRenderer.h"

#include "audio_doctor/figures/ComboFigures.h"
#include "audio_doctor/figures/FigurePalette.h"
#include "audio_doctor/figures/FigurePngEncoder.h"
#include "audio_doctor/figures/FigureLook.h"
#include "audio_doctor/figures/FigureText.h"
#include "audio_doctor/figures/LayerFitFigure.h"
#include "audio_doctor/figures/LineChartFigures.h"
#include "audio_doctor/figures/MetricStrips.h"
#include "audio_doctor/figures/SpatialFigures.h"

#include <cstring>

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

    float titleRowHeight (int imageHeight) noexcept
    {
        const auto h = (float) juce::jmax (0, imageHeight - 56);
        return juce::jmin (h, 42.0f);
    }

    juce::Rectangle<float> layoutContentArea (int layoutWidth, int layoutHeight) noexcept
    {
        const auto w = (float) juce::jmax (0, layoutWidth - 56);
        const auto h = (float) juce::jmax (0, layoutHeight - 56);
        const auto titleHeight = titleRowHeight (layoutHeight);
        return { 28.0f, 28.0f + titleHeight + 4.0f, w, juce::jmax (0.0f, h - titleHeight - 8.0f) };
    }

    void drawFigureKind (juce::Graphics& g, juce::Rectangle<float> area, const FigureSnapshot& snapshot, const FigureLook& look)
    {
        switch (snapshot.kind)
        {
            case harmonicFusion:
                drawFrequencyChart (g, area, snapshot, "Harmonic Fusion", "Hz", "dB", FigureCurve::spectrum,
                                    -90.0f, 0.0f, look, metricDetailNone);
                return;
            case groupDelay:
                drawFrequencyChart (g, area, snapshot, "Group Delay", "Hz", "ms", FigureCurve::groupDelay,
                                    -20.0f, 80.0f, look, metricDetailGroupDelay);
                return;
            case transientEnvelope:
                drawTimeChart (g, area, snapshot, "Transient Envelope", "seconds", "dBFS", FigureCurve::peakEnvelope,
                               -80.0f, 0.0f, look, metricDetailNone);
                return;
            case dynamicsResponse:
                drawTimeChart (g, area, snapshot, "Dynamics Response", "seconds", "dBFS", FigureCurve::rmsEnvelope,
                               -80.0f, 0.0f, look, metricDetailDynamics);
                return;
            case reverbSpace:             drawReverbSpaceFigure (g, area, snapshot, look); return;
            case layeringSpectrum:        drawLayeringSpectrumFigure (g, area, snapshot, look); return;
            case spectrogramABC:          drawSpectrogramAbc (g, area, snapshot, look); return;
            case cstSpectrogram:          drawCstSpectrogram (g, area, snapshot, look); return;
            case groupDelayCombo:         drawGroupDelayCombo (g, area, snapshot, look); return;
            case reverbSpaceCombo:        drawReverbSpaceCombo (g, area, snapshot, look); return;
            case dynamicsApparentDucking: drawDynamicsApparentDucking (g, area, snapshot, look); return;

            case spatialEnergyTerrain:    drawSpatialEnergyTerrainFigure (g, area, snapshot, look); return;
            case spatialImpression:       drawSpatialImpressionFigure (g, area, snapshot, look); return;
            case layerFitFusion:          drawLayerFitFusionFigure (g, area, snapshot, look); return;

            case spectrumOverlay:
            default:
                drawFrequencyChart (g, area, snapshot, "Spectrum Overlay", "Hz", "dB", FigureCurve::spectrum,
                                    -90.0f, 0.0f, look, metricDetailNone);
                return;
        }
    }
}

namespace
{
    // The workspace's view tokens, as people call the views.
    const std::pair<const char*, const char*> viewTokenTitles[] = {
        { "SpectrumOverlay", "Spectrum Overlay" },
        { "TransientEnvelope", "Transient Envelope" },
        { "GroupDelay", "Group Delay" },
        { "SpectrogramABC", "Spectrogram A/B/C" },
        { "SpectrogramABC2_5D", "Spectrogram A/B/C 2.5D" },
        { "ReverbSpace", "Reverb / Space" },
        { "ReverbSpace2_5D", "Reverb / Space 2.5D" },
        { "DynamicsResponse", "Dynamics Response" },
        { "SpatialImage", "Spatial Image" },
        { "LayerFitFusion", "Layer Fit / Fusion" },
        { "LayerFitSpatialImage", "Layer Fit / Fusion - Spatial Image" },
        { "CriticalBandCrystal", "Layer Fit / Fusion - Critical Band Crystal" },
        { "DodecahedronCrystal", "Dodecahedron Crystal" },
    };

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
            if (w == "abc")       w = "A/B/C";
            else if (w == "cst")  w = "CST";
            else if (w == "lcr")  w = "L-C-R";
            else if (w == "rms")  w = "RMS";
            else                  w = w.substring (0, 1).toUpperCase() + w.substring (1);
        }

        return words.joinIntoString (" ");
    }
}

juce::String figureDisplayTitle (const juce::String& title)
{
    for (const auto& [token, text] : viewTokenTitles)
        if (title == token)
            return text;

    auto t = title.replace ("SpatialTerrain", "Spatial Terrain")
                  .replace ("SpatialImage", "Spatial Image")
                  .replace ("SpectrogramABC2_5D", "Spectrogram A/B/C 2.5D")
                  .replace ("DodecahedronCrystal", "Dodecahedron Crystal");

    if (t == "dodecahedron_crystal")  return "Layer Fit / Fusion - Dodecahedron Crystal";
    if (t == "critical_band_crystal") return "Layer Fit / Fusion - Critical Band Crystal";
    if (t == "layer_fit_fusion")      return "Layer Fit / Fusion";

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
    // the single charts; the reverb chart, the combined charts, spectrograms, terrains, spatial images and Layer
    // Fit views need more height than a print layout of a wide image leaves them
    switch (snapshot.kind)
    {
        case spectrumOverlay:
        case harmonicFusion:
        case layeringSpectrum:
        case transientEnvelope:
        case groupDelay:
        case dynamicsResponse:
            return true;

        default:
            return false;
    }
}

bool figureIsForPrint (const FigureSnapshot& snapshot, bool dark, bool academicLight) noexcept
{
    return (snapshot.forPrint || (academicLight && ! dark)) && figureHasPrintLayout (snapshot);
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

    const auto fit = juce::jmin ((float) imageWidth / (float) referenceWidth, (float) imageHeight / (float) referenceHeight);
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
    return layoutContentArea (layout.x, layout.y) * figureLayoutScale (imageWidth, imageHeight, forPrint);
}

namespace
{
    /** Makes the image a blank (all zero) RGB image of the size: the image's own pixels when it
        already has that size and shares them with no other image, else a new image. A new image
        of figure size costs its first touch of every page; cleared in place, the same memory is
        written again. */
    void reuseOrMakeBlankImage (juce::Image& image, int width, int height)
    {
        if (image.isValid() && image.getFormat() == juce::Image::RGB && image.getWidth() == width
            && image.getHeight() == height && image.getReferenceCount() == 1)
        {
            const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
            for (int y = 0; y < pixels.height; ++y)
                std::memset (pixels.getLinePointer (y), 0, (size_t) pixels.lineStride);
            return;
        }

        image = juce::Image (juce::Image::RGB, width, height, true, juce::NativeImageType());
    }
} // namespace

juce::Image& renderFigureImage (juce::Image& image, const FigureSnapshot& snapshot, bool dark,
                                int width, int height, bool academicLight, bool uiDark)
{
    const auto w = juce::jlimit (minimumWidth, maximumSide, width);
    const auto h = juce::jlimit (minimumHeight, maximumSide, height);
    const auto forPrint = figureIsForPrint (snapshot, dark, academicLight);
    auto look = FigureLook::fromFlags (dark, academicLight, uiDark, figureLayoutScale (w, h, forPrint));
    look.print = forPrint;
    reuseOrMakeBlankImage (image, w, h);

    // for print no line is set below 8 pt at 16 cm
    const FigureText::ScopedMinimumHeight printable (forPrint ? figurePrintTextHeight (8.0f) : 0.0f);

    juce::Graphics g (image);
    const auto& palette = look.palette();
    g.fillAll (palette.background);

    // The figure is laid out in layout units and drawn scaled to the image.
    const auto layout = figureLayoutSize (w, h, forPrint);
    g.addTransform (juce::AffineTransform::scale (look.scale));

    const juce::Rectangle<float> titleRow (28.0f, 28.0f, (float) juce::jmax (0, layout.x - 56), titleRowHeight (layout.y));
    // a print title too long for its row is set smaller, down to 10 pt, before it is cut
    const auto title = "VELDRANIX Audio Doctor - " + figureDisplayTitle (snapshot.title);
    auto titleHeight = 34.0f;

    if (forPrint)
        titleHeight = juce::jlimit (juce::jmin (titleHeight, figurePrintTextHeight (10.0f)), titleHeight,
                                    titleHeight * titleRow.getWidth() / juce::jmax (1.0f, FigureText::width (title, titleHeight, true)));

    g.setColour (palette.ink);
    FigureText::draw (g, title, titleRow, titleHeight, true, juce::Justification::centredLeft);

    drawFigureKind (g, layoutContentArea (layout.x, layout.y), snapshot, look);
    return image;
}

bool saveFigurePng (const juce::File& file, const FigureSnapshot& snapshot, bool dark,
                    int width, int height, bool academicLight)
{
    juce::Image image;
    return saveFigurePng (file, snapshot, dark, width, height, academicLight, image);
}

bool saveFigurePng (const juce::File& file, const FigureSnapshot& snapshot, bool dark,
                    int width, int height, bool academicLight, juce::Image& image)
{
    renderFigureImage (image, snapshot, dark, width, height, academicLight, false);

    const auto folder = file.getParentDirectory();

    if (file.getFullPathName().isEmpty() || ! folder.isDirectory() || file.isDirectory())
        return false;

    // The PNG is written next to the target and moved over it only when complete.
    const juce::TemporaryFile temp (file, juce::TemporaryFile::useHiddenFile);
    bool written = false;

    {
        juce::FileOutputStream out (temp.getFile(), 32768);

        if (! out.openedOk())
            return false;

        written = FigurePngEncoder::write (image, out);
        out.flush();
        written = written && out.getStatus().wasOk();
    }

    if (! written)
        return false;   // the temporary file deletes itself

    return temp.overwriteTargetFileWithTemporary();
}

} // namespace veldranix::audio_doctor
