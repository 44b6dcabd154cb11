#include "audio_doctor/engine/WetSpectrumScale.h"

#include "audio_doctor/engine/MonoAnalysis.h"
#include "audio_doctor/engine/MonoSignal.h"
#include "audio_doctor/engine/SpectrumAnalysis.h"

namespace veldranix::audio_doctor
{

bool isShortSoundForSpectrum (const Asset& asset)
{
    return asset.buffer.getNumChannels() > 0 && asset.buffer.getNumSamples() > 0
           && mono::isShortSound (MonoSignal (asset.buffer), spectrumFftOrder);
}

void readSpectrumOnDryScale (const Asset& dry, Asset& wet)
{
    const bool onShortSoundScale = isShortSoundForSpectrum (dry);
    if (onShortSoundScale == wet.spectrumOnShortSoundScale)
        return;
    wet.spectrumOnShortSoundScale = onShortSoundScale;
    wet.analyseSpectrum();
}

} // namespace veldranix::audio_doctor
