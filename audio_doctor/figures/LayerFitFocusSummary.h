#pragma once

namespace veldranix::audio_doctor
{

/** Risk figures of the focused cells of a layer-fit analysis. */
struct LayerFitFocusSummary
{
    bool found = false;           // a strongest-risk cell was found
    bool filtered = false;        // the focus's anyFilter
    float riskAreaPercent = 0.0f; // percent of focused cells at risk
    float frequencyHz = 0.0f;     // centre of the strongest-risk cell (0 when none)
    float timeSeconds = 0.0f;
    int bandIndex = -1; // its band (-1 when none)
};

} // namespace veldranix::audio_doctor
