#pragma once

#include "audio_doctor/figures/BandHighlightBand.h"

#include <vector>

namespace veldranix::audio_doctor
{

/** Band highlighting of the spatial and layer-fit figures. A default-constructed value is
    disabled with no bands; defaultBandHighlight() gives the three standard bands. */
struct BandHighlightSettings
{
    bool enabled = false;
    bool dimInactiveBands = true;
    float inactiveAlpha = 0.22f;
    float overlayAlpha = 0.55f;
    std::vector<BandHighlightBand> bands;

    /** True when enabled and at least one band is active. */
    bool hasActiveBand() const;

    /** The first band in list order with minHz <= hz < maxHz, or null. */
    const BandHighlightBand* bandContaining (float hz) const noexcept;

    /** Height factor 0.04..1 of a frequency: 1 when highlighting is off, no band is active,
        dimming is off or the first band containing hz is active; otherwise
        clamp(inactiveAlpha, 0.04, 1). */
    float emphasisForFrequency (float hz) const;
};

/** Disabled, dimming on, inactive alpha 0.22, overlay alpha 0.55 and three active bands:
    Low 20-200 Hz, Mid 200-2000 Hz, High 2000-20000 Hz. */
BandHighlightSettings defaultBandHighlight();

/** The same defaults written into an existing value. */
void defaultBandHighlight (BandHighlightSettings& settings);

} // namespace veldranix::audio_doctor
