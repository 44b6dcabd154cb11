/*
 * Turns audio statistics and stage markers into juce::var trees of dynamic objects, copying the
 * values so that the result keeps no link to its source.
 */
#include "audio_doctor/engine/AssetJson.h"

namespace veldranix::audio_doctor
{

juce::var audioStatsToVar (const AudioStats& stats)
{
    // Reference counted: the var returned below takes ownership, so nothing here deletes it.
    auto* object = new juce::DynamicObject();
    object->setProperty ("sampleRate", stats.sampleRate);
    object->setProperty ("channels", stats.channels);
    object->setProperty ("durationSeconds", stats.durationSeconds);
    object->setProperty ("peakDb", static_cast<double> (stats.peakDb));
    object->setProperty ("rmsDb", static_cast<double> (stats.rmsDb));
    object->setProperty ("crestDb", static_cast<double> (stats.crestDb));
    return juce::var (object);
}

juce::var stageMarkersToVar (const std::vector<StageMarker>& markers)
{
    juce::Array<juce::var> list;
    for (const auto& marker : markers)
    {
        // A fresh object per marker: vars share objects by reference, so reusing one would make
        // every entry show the last marker.
        auto* object = new juce::DynamicObject();
        object->setProperty ("label", marker.label);
        object->setProperty ("startSec", marker.startSec);
        object->setProperty ("endSec", marker.endSec);
        list.add (juce::var (object));
    }
    return juce::var (list);
}

} // namespace veldranix::audio_doctor
