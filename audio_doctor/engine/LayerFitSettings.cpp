/*
 * Overwrites the band layout in place, so a crystal figure discards whatever count, scale and mode
 * the caller had set.
 */
#include "audio_doctor/engine/LayerFitSettings.h"

namespace veldranix::audio_doctor
{

void applyFigureTypeBands (LayerFitSettings& settings)
{
    // The comparison is case-sensitive, so a differently cased name leaves the settings untouched.
    if (settings.figureType != "critical_band_crystal" && settings.figureType != "dodecahedron_crystal")
        return;

    settings.criticalBandCount = 24;
    settings.criticalBandScale = "bark_24";
    settings.criticalBandMode = "bark_24";
}

} // namespace veldranix::audio_doctor
