/*
 * Works out how far a frequency is dimmed from the band it falls in, and supplies standard bands
 * that stay off until enabled is set.
 */
#include "audio_doctor/figures/BandHighlightSettings.h"

namespace veldranix::audio_doctor
{

bool BandHighlightSettings::hasActiveBand() const
{
    if (! enabled)
        return false;

    for (const auto& b : bands)
        if (b.active)
            return true;

    return false;
}

const BandHighlightBand* BandHighlightSettings::bandContaining (float hz) const noexcept
{
    // By default 200 Hz is Mid, not Low, and 20000 Hz is in no band. The result points into bands,
    // so changing that vector can invalidate it.
    for (const auto& b : bands)
        if (b.minHz <= hz && hz < b.maxHz)
            return &b;

    return nullptr;
}

float BandHighlightSettings::emphasisForFrequency (float hz) const
{
    if (! hasActiveBand() || ! dimInactiveBands)
        return 1.0f;

    // A frequency in no band is dimmed like one in an inactive band.
    if (auto* b = bandContaining (hz); b != nullptr && b->active)
        return 1.0f;

    return juce::jlimit (0.04f, 1.0f, inactiveAlpha);
}

BandHighlightSettings defaultBandHighlight()
{
    BandHighlightSettings s;
    s.enabled = false;
    s.dimInactiveBands = true;
    s.inactiveAlpha = 0.22f;
    s.overlayAlpha = 0.55f;
    s.bands.push_back ({ "low", "Low", 20.0f, 200.0f, 0xFF4EA3FF, true });
    s.bands.push_back ({ "mid", "Mid", 200.0f, 2000.0f, 0xFFF3C64E, true });
    s.bands.push_back ({ "high", "High", 2000.0f, 20000.0f, 0xFFF05A7E, true });
    return s;
}

void defaultBandHighlight (BandHighlightSettings& settings) { settings = defaultBandHighlight(); }

} // namespace veldranix::audio_doctor
