#include "audio_doctor/figures/FigureRenderer.h"

#include "audio_doctor/figures/ComboFigures.h"
#include "audio_doctor/figures/FigurePalette.h"
#include "audio_doctor/figures/FigureStyleFlags.h"
#include "audio_doctor/figures/FigureText.h"
#include "audio_doctor/figures/LayerFitFigure.h"
#include "audio_doctor/figures/LineChartFigures.h"
#include "audio_doctor/figures/MetricStrips.h"
#include "audio_doctor/figures/SpatialFigures.h"

namespace veldranix::audio_doctor
{

namespace
{
    constexpr int minimumWidth = 640;
    constexpr int minimumHeight = 420;

    // Sizes come from job files and window sizes; beyond this an image would need hundreds of
    // megabytes, so larger requests are drawn at this size.
    constexpr int maximumSide = 8192;

    float titleRowHeight (int imageHeight) noexcept
    {
        const auto h = (float) juce::jmax (0, imageHeight - 56);
        return juce::jmin (h, 42.0f);
    }

    void drawFigureKind (juce::Graphics& g, juce::Rectangle<float> area, const FigureSnapshot& snapshot, bool dark)
    {
        switch (snapshot.kind)
        {
            case harmonicFusion:
                drawFrequencyChart (g, area, snapshot, "Harmonic Fusion", "Hz", "dB", FigureCurve::spectrum,
                                    -90.0f, 0.0f, dark, metricDetailNone);
                return;
            case groupDelay:
                drawFrequencyChart (g, area, snapshot, "Group Delay", "Hz", "ms", FigureCurve::groupDelay,
                                    -20.0f, 80.0f, dark, metricDetailGroupDelay);
                return;
            case transientEnvelope:
                drawTimeChart (g, area, snapshot, "Transient Envelope", "seconds", "dBFS", FigureCurve::peakEnvelope,
                               -80.0f, 0.0f, dark, metricDetailNone);
                return;
            case dynamicsResponse:
                drawTimeChart (g, area, snapshot, "Dynamics Response", "seconds", "dBFS", FigureCurve::rmsEnvelope,
                               -80.0f, 0.0f, dark, metricDetailDynamics);
                return;
            case reverbSpace:             drawReverbSpaceFigure (g, area, snapshot, dark); return;
            case layeringSpectrum:        drawLayeringSpectrumFigure (g, area, snapshot, dark); return;
            case spectrogramABC:          drawSpectrogramAbc (g, area, snapshot, dark); return;
            case cstSpectrogram:          drawCstSpectrogram (g, area, snapshot, dark); return;
            case groupDelayCombo:         drawGroupDelayCombo (g, area, snapshot, dark); return;
            case reverbSpaceCombo:        drawReverbSpaceCombo (g, area, snapshot, dark); return;
            case dynamicsApparentDucking: drawDynamicsApparentDucking (g, area, snapshot, dark); return;

            case spatialEnergyTerrain:    drawSpatialEnergyTerrainFigure (g, area, snapshot, dark); return;
            case spatialImpression:       drawSpatialImpressionFigure (g, area, snapshot, dark); return;
            case layerFitFusion:          drawLayerFitFusionFigure (g, area, snapshot, dark); return;

            case spectrumOverlay:
            default:
                drawFrequencyChart (g, area, snapshot, "Spectrum Overlay", "Hz", "dB", FigureCurve::spectrum,
                                    -90.0f, 0.0f, dark, metricDetailNone);
                return;
        }
    }
}

juce::String figureDisplayTitle (const juce::String& title)
{
    auto t = title.replace ("SpatialTerrain", "Spatial Terrain")
                  .replace ("SpatialImage", "Spatial Image")
                  .replace ("SpectrogramABC2_5D", "Spectrogram A/B/C 2.5D")
                  .replace ("DodecahedronCrystal", "Dodecahedron Crystal");

    if (t == "dodecahedron_crystal")  return "Layer Fit / Fusion - Dodecahedron Crystal";
    if (t == "critical_band_crystal") return "Layer Fit / Fusion - Critical Band Crystal";
    if (t == "layer_fit_fusion")      return "Layer Fit / Fusion";
    return t;
}

juce::Rectangle<float> figureContentArea (int imageWidth, int imageHeight) noexcept
{
    const auto w = (float) juce::jmax (0, imageWidth - 56);
    const auto h = (float) juce::jmax (0, imageHeight - 56);
    const auto titleHeight = titleRowHeight (imageHeight);
    return { 28.0f, 28.0f + titleHeight + 4.0f, w, juce::jmax (0.0f, h - titleHeight - 8.0f) };
}

juce::Image& renderFigureImage (juce::Image& image, const FigureSnapshot& snapshot, bool dark,
                                int width, int height, bool academicLight, bool uiDark)
{
    const ScopedFigureStyleFlags styleFlags (dark, academicLight, uiDark);

    const auto w = juce::jlimit (minimumWidth, maximumSide, width);
    const auto h = juce::jlimit (minimumHeight, maximumSide, height);
    image = juce::Image (juce::Image::RGB, w, h, true, juce::NativeImageType());

    juce::Graphics g (image);
    const auto& palette = FigurePalette::current (dark);
    g.fillAll (palette.background);

    const juce::Rectangle<float> titleRow (28.0f, 28.0f, (float) juce::jmax (0, w - 56), titleRowHeight (h));
    g.setColour (palette.ink);
    FigureText::draw (g, "VELDRANIX Audio Doctor - " + figureDisplayTitle (snapshot.title), titleRow, 34.0f, true,
                      juce::Justification::centredLeft);

    drawFigureKind (g, figureContentArea (w, h), snapshot, dark);
    return image;
}

bool saveFigurePng (const juce::File& file, const FigureSnapshot& snapshot, bool dark,
                    int width, int height, bool academicLight)
{
    juce::Image image;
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

        juce::PNGImageFormat png;
        written = png.writeImageToStream (image, out);
        out.flush();
        written = written && out.getStatus().wasOk();
    }

    if (! written)
        return false;   // the temporary file deletes itself

    return temp.overwriteTargetFileWithTemporary();
}

} // namespace veldranix::audio_doctor
