#include "audio_doctor/figures/LayerFitFigure.h"

#include "audio_doctor/figures/Figure3dSupport.h"

#include <algorithm>

namespace veldranix::audio_doctor
{

using namespace figure3d;

void drawLayerFitFusionFigure (juce::Graphics& g, juce::Rectangle<float> area, const FigureSnapshot&, bool dark)
{
    const auto& palette = FigurePalette::current (dark);
    g.setColour (palette.panelFill);
    g.fillRoundedRectangle (area, 12.0f);
    g.setColour (palette.panelOutline);
    g.drawRoundedRectangle (area, 12.0f, 1.2f);

    const auto x0 = area.getX() + 44.0f, y0 = area.getY() + 34.0f;
    const auto width = std::max (0.0f, area.getWidth() - 88.0f), rem = std::max (0.0f, area.getHeight() - 68.0f);
    const auto header = std::min (rem, 56.0f), titleHeight = std::min (header, 36.0f);

    g.setColour (palette.ink);
    text (g, juce::String::fromUTF8 ("声层贴合 / 融合 / Layer Fit & Fusion"),
          rect (x0, y0, width, titleHeight), 34.0f, true, juce::Justification::centredLeft);
    g.setColour (palette.secondaryText);
    text (g, "Selected stems are compared against an auto/manual bounce. Values are critical-band overlap and fusion "
             "proxies, not measured hearing thresholds.",
          rect (x0, y0 + titleHeight, width, header - titleHeight), 19.0f, false, juce::Justification::centredLeft);
}

} // namespace veldranix::audio_doctor
