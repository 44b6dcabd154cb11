#pragma once

namespace veldranix::audio_doctor
{

/** What part of a layer-fit analysis the band highlight and the time position single out. */
struct LayerFitFocus
{
    bool bandFilter = false; // highlighting enabled with at least one active band
    bool timeFilter = false; // a time position (>= 0) is set
    bool anyFilter = false;
    float startSeconds = 0.0f; // the time window; only meaningful with timeFilter
    float endSeconds = 0.0f;
};

} // namespace veldranix::audio_doctor
