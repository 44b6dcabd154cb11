#include "audio_doctor/engine/Asset.h"

#include "audio_doctor/engine/LevelAnalysis.h"
#include "audio_doctor/engine/MonoAnalysis.h"
#include "audio_doctor/engine/SpectrumAnalysis.h"

namespace veldranix::audio_doctor
{

void Asset::analyse()
{
    // The mono mix and the onset are shared by every analysis below; each step still reads
    // the buffer and rate as they are at the start of the pass.
    std::vector<float> monoMix;
    mono::mixInto (buffer, monoMix);
    const float* x = monoMix.data();
    const auto length = static_cast<std::int64_t> (monoMix.size());
    const auto onset = mono::onsetSample (x, length, 36.0f);

    stats = computeAudioStats (buffer, sampleRate);
    peakEnvelope = mono::peakEnvelope (x, length, sampleRate);
    energyDecay = mono::energyDecayCurve (x, length, sampleRate, onset);
    rmsEnvelope = mono::rmsEnvelope (x, length, sampleRate, 50.0);
    reverbSpace = mono::reverbMetrics (x, length, buffer, sampleRate, onset, energyDecay);
    dynamics = mono::dynamicsMetrics (x, length, sampleRate, onset, rmsEnvelope);
    spectrum = mono::averageSpectrum (x, length, sampleRate, 14);
    spectrumPeaks = findSpectrumPeaks (spectrum);
    harmonicPeaks = selectHarmonicPeaks (spectrumPeaks);
    spectrograms = mono::spectrogramImages (x, length, sampleRate, { true, true, true });
    spatialHeatmap = buffer.getNumChannels() > 0 ? mono::spatialHeatmap (buffer, sampleRate, 1536, onset)
                                                 : SpatialHeatmap();
}

} // namespace veldranix::audio_doctor
