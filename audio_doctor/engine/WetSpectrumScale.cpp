/*
 * Makes a WET's spectrum read its energy per the same seconds as its DRY's, using the seconds
 * stored on the DRY before measuring its buffer.
 */
#include "audio_doctor/engine/WetSpectrumScale.h"

#include "audio_doctor/engine/MonoAnalysis.h"
#include "audio_doctor/engine/MonoSignal.h"

#include <cmath>

namespace veldranix::audio_doctor
{

double spectrumSecondsOf (const Asset& asset)
{
    if (asset.spectrumSeconds > 0.0)
        return asset.spectrumSeconds;
    if (asset.spectrumReadPerSeconds > 0.0)
        return asset.spectrumReadPerSeconds;
    if (! (asset.sampleRate > 0.0) || asset.buffer.getNumChannels() <= 0 || asset.buffer.getNumSamples() <= 0)
        return 0.0;
    // Samples over the rate give seconds: 24000 samples at 48 kHz are 0.5.
    return mono::spectrumDurationSamples (MonoSignal (asset.buffer), asset.sampleRate) / asset.sampleRate;
}

void readSpectrumOnDryScale (const Asset& dry, Asset& wet)
{
    const double seconds = spectrumSecondsOf (dry);
    if (seconds == wet.spectrumReadPerSeconds)
        return;
    // Set before the call, since analyseSpectrum takes no duration as an argument.
    wet.spectrumReadPerSeconds = seconds;
    wet.analyseSpectrum();
}

} // namespace veldranix::audio_doctor
