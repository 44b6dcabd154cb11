/*
 * Turns the three stem slots into drawable series and settles the colour, band focus and dB range
 * for the layer-fit panels. The functions keep no state between calls.
 */
#include "audio_doctor/figures/LayerFitSupport.h"

#include "audio_doctor/figures/Figure3dSupport.h"
#include "audio_doctor/figures/SpatialFigures.h"

namespace veldranix::audio_doctor
{

using namespace figure3d;

std::vector<FigureSeries> buildStemSeries (const std::array<const Asset*, 3>& stems,
                                           const std::array<juce::String, 3>& labels, const FigureLook& look)
{
    const auto& palette = look.palette();
    std::vector<FigureSeries> series;

    // The slot index travels with the series: with slot 1 empty the list has two entries, and the
    // second still carries index 2 and the colour of slot 2.
    for (size_t i = 0; i < 3; ++i)
        if (stems[i] != nullptr && stems[i]->buffer.getNumChannels() > 0 && stems[i]->buffer.getNumSamples() > 0)
            series.push_back ({ stems[i], labels[i], palette.series[i], (int) i });

    return series;
}

juce::Colour layerFitBounceColour (const FigureLook& look) noexcept
{
    if (look.isDark())
        return argb (0xFFBEEA8A);

    return argb (look.isAcademic() ? 0xFF4F7D36 : 0xFF5F8E3D);
}

bool isFrequencyInFocus (const BandHighlightSettings& bands, float hz) noexcept
{
    if (! bands.hasActiveBand())
        return true;

    // Once a band is active, a frequency that no band holds gives null here and is out of focus.
    const auto* band = bands.bandContaining (hz);
    return band != nullptr && band->active;
}

TerrainScale layerFitTerrainScale (const std::vector<FigureSeries>& series, const FigureSnapshot& snapshot) noexcept
{
    return sharedTerrainScale (series, snapshot.sharedScale);
}

} // namespace veldranix::audio_doctor
