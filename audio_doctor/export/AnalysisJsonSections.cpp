/*
 * Turns analysis results into JSON values for the export. Each function fills new objects from the
 * values it is given and keeps no state between calls. The spectrum peaks and the heatmap are
 * copied field by field, while the group-delay section first computes its metrics from the two
 * curves. The property names and fixed texts are the output format, so a change to one changes
 * what readers of the file find.
 */
#include "audio_doctor/export/AnalysisJsonSections.h"

#include "audio_doctor/engine/GroupDelayMetrics.h"

namespace veldranix::audio_doctor
{

namespace
{
    // Used both to compute the metrics and to report their range, so the two cannot drift apart.
    constexpr float groupDelayRangeMinHz = 20.0f;
    constexpr float groupDelayRangeMaxHz = 20000.0f;

    /** Values held in single precision are widened so their exact value is written. */
    juce::var number (float value) { return juce::var ((double) value); }
    juce::var number (double value) { return juce::var (value); }
} // namespace

juce::var spectrumPeaksToVar (const std::vector<SpectrumPeak>& peaks)
{
    juce::Array<juce::var> array;
    array.ensureStorageAllocated ((int) peaks.size());

    for (const auto& peak : peaks)
    {
        // juce::var counts references to the object, so the var made at the end of the loop body
        // takes ownership and no delete is needed.
        auto* object = new juce::DynamicObject();
        object->setProperty ("frequencyHz", number (peak.frequencyHz));
        object->setProperty ("dB", number (peak.dB));
        object->setProperty ("harmonicNumber", peak.harmonicNumber);
        object->setProperty ("expectedHz", number (peak.expectedHz));
        object->setProperty ("deltaCents", number (peak.deltaCents));
        object->setProperty ("nearHarmonic", peak.nearHarmonic);
        array.add (juce::var (object));
    }

    return juce::var (array);
}

juce::var spatialHeatmapToVar (const SpatialHeatmap& h)
{
    auto* object = new juce::DynamicObject();
    // The other values are written even when this is false, so a reader must look at it first.
    object->setProperty ("valid", h.valid);
    object->setProperty ("durationSeconds", number (h.durationSeconds));
    object->setProperty ("tailStartSeconds", number (h.tailStartSeconds));
    object->setProperty ("tailEndSeconds", number (h.tailEndSeconds));
    object->setProperty ("timeBins", h.timeBins);
    object->setProperty ("frequencyBins", h.frequencyBins);
    object->setProperty ("fftSize", h.fftSize);
    object->setProperty ("hopSize", h.hopSize);
    object->setProperty ("window", "hann");
    object->setProperty ("frequencyScale", "linear FFT bin");
    // The two definitions differ because a display bin is one hop long while its analysis covers a
    // whole FFT window. With a hop of 1024 and an FFT of 4096 samples, a bin shows 1024 samples
    // but was computed from 4096.
    object->setProperty ("displayTimeWindowDefinition",
                         "cell timeStartSeconds/timeEndSeconds use hop-sized display bins");
    object->setProperty ("analysisWindowDefinition", "cell analysisWindowStartSeconds/analysisWindowEndSeconds use the "
                                                     "full FFT window that produced the display bin");
    object->setProperty ("minFrequencyHz", number (h.minFrequencyHz));
    object->setProperty ("maxFrequencyHz", number (h.maxFrequencyHz));
    object->setProperty ("floorDb", number (h.floorDb));
    object->setProperty ("ceilingDb", number (h.ceilingDb));
    object->setProperty ("widthMapping", "widthIndex combines Side/Mid ratio, local L/R correlation, and L/R balance; "
                                         "0=narrow/correlated, 1=wide/decorrelated or strongly split");
    object->setProperty ("stereoCorrelationMean", number (h.stereoCorrelationMean));
    object->setProperty ("stereoCorrelationMin", number (h.stereoCorrelationMin));
    object->setProperty ("stereoCorrelationMinDefinition", stereoCorrelationDefinition);
    object->setProperty ("sideToMidDbMean", number (h.sideToMidDbMean));
    object->setProperty ("sideToMidDbTail", number (h.sideToMidDbTail));
    object->setProperty ("leftRmsDb", number (h.leftRmsDb));
    object->setProperty ("rightRmsDb", number (h.rightRmsDb));
    object->setProperty ("lrRmsDiffDb", number (h.lrRmsDiffDb));
    return juce::var (object);
}

juce::var groupDelayMetricsToVar (const std::vector<CurvePoint>& groupDelay, const std::vector<CurvePoint>& spectrum)
{
    // The spectrum only decides which group-delay points count as reliable; its levels are not
    // written themselves, apart from the gate derived from it.
    const auto m = computeGroupDelayMetrics (groupDelay, groupDelayRangeMinHz, groupDelayRangeMaxHz, spectrum);
    // The distance between the extremes, not the largest absolute delay: with a minimum of -2 ms
    // and a maximum of 5 ms the span is 7 ms.
    const float spanMs = m.maxMs - m.minMs;

    auto* gate = new juce::DynamicObject();
    gate->setProperty ("method", "cross_spectrum_magnitude_gate");
    // This gate is a constant of the description, whereas the summary gate below it comes from the
    // computed metrics. They belong to two stages: the first limits which transfer points exist,
    // the second which of those enter the statistics.
    gate->setProperty ("dryWetMagnitudeGateDbBelowPeak", -60.0);
    gate->setProperty ("summarySpectrumGateDbBelowPeak", number (m.gateDb));
    gate->setProperty ("note", "Transfer group-delay points are produced only from dry/wet bins above the "
                               "cross-spectrum magnitude gate; summary stats also ignore unreliable "
                               "low-spectrum bins.");

    auto* object = new juce::DynamicObject();
    object->setProperty ("valid", m.valid);
    object->setProperty ("rangeMinHz", (double) groupDelayRangeMinHz);
    object->setProperty ("rangeMaxHz", (double) groupDelayRangeMaxHz);
    object->setProperty ("reliabilityGateDb", number (m.gateDb));
    // The nested object is handed over here, and from then on the outer object keeps it alive.
    object->setProperty ("groupDelayGate", juce::var (gate));
    // The count shows how many points the statistics below rest on.
    object->setProperty ("reliablePoints", m.pointCount);
    object->setProperty ("reliableMinHz", number (m.minHz));
    object->setProperty ("reliableMaxHz", number (m.maxHz));
    object->setProperty ("meanMs", number (m.meanMs));
    object->setProperty ("meanAbsMs", number (m.meanAbsMs));
    object->setProperty ("minMs", number (m.minMs));
    object->setProperty ("maxMs", number (m.maxMs));
    object->setProperty ("peakAbsMs", number (m.peakAbsMs));
    object->setProperty ("peakFreqHz", number (m.peakHz));
    object->setProperty ("lowMeanMs", number (m.lowMeanMs));
    object->setProperty ("midMeanMs", number (m.midMeanMs));
    object->setProperty ("highMeanMs", number (m.highMeanMs));
    object->setProperty ("spanMs", number (spanMs));
    return juce::var (object);
}

} // namespace veldranix::audio_doctor
