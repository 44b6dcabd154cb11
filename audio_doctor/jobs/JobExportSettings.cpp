/*
 * Builds two property objects that let a reader interpret an export's numbers: a set of fixed
 * method texts, and the figure settings this job resolved to. The method texts are written by
 * hand, apart from the spectrum scale sentence taken from a shared constant, so a change to an
 * analysis has to be carried over here as well. The settings come from the parsed job. When the
 * job sets a time position they also depend on the loaded assets, so parsing and loading have to
 * come first.
 */
#include "audio_doctor/jobs/JobExportSettings.h"

#include "audio_doctor/engine/SpectrumAnalysis.h"
#include "audio_doctor/export/FigureTimeWindow.h"
#include "audio_doctor/figures/TerrainCamera.h"
#include "audio_doctor/jobs/AudioDoctorJobRunner.h"
#include "audio_doctor/jobs/JobExport.h"
#include "audio_doctor/jobs/JobJson.h"
#include "audio_doctor/jobs/JobViewOptions.h"

namespace veldranix::audio_doctor
{

juce::var analysisSettingsToVar()
{
    // One text serves both the heatmap and the terrain key below, so the two cannot drift apart.
    // The FFT size doubles with the rate to keep the bin width: 48000 / 1024 and 96000 / 2048 both
    // give 46.875 Hz.
    const juce::String spatial = "STFT, window=hann of 21.3 ms every 5.33 ms at every rate (1024 and 256 samples at "
                                 "48 kHz) on a grid through the onset, fftSize=1024 at 44.1/48 kHz (2048 at 88.2/96 "
                                 "kHz: bins of 43.1-46.9 Hz), the window scaled to the sum of the 1024-sample one so a "
                                 "tone reads one level at every rate, linear FFT-bin image projected as 2.5D "
                                 "energy terrain; widthIndex is derived from Side/Mid ratio plus L/R correlation and "
                                 "balance, units=seconds/Hz/dB/width";

    juce::DynamicObject::Ptr o (new juce::DynamicObject());
    // The 48 to subtract follows from the +54 offset: a full-scale sine has |X| / fftSize = 0.5,
    // which is -6 dB, and -6 + 54 = 48. The offset and the number in the text have to change
    // together.
    o->setProperty ("spectrum",
                    juce::String ("energy FFT, fftSize=16384 at 44.1/48 kHz (32768 at 88.2/96 kHz: the same 0.34 s at "
                                  "every rate), window=hann, overlap=75%, units=Hz/dB; "
                                  "dB = 20 log10(|X| / fftSize) + 54 with the window normalised to a sum of "
                                  "fftSize: ")
                        + spectrumScaleText
                        + " (subtract 48 for a sine's peak in dBFS); one rule for every source, loaded, "
                          "generated or rendered alike, at every sample rate: every bin reads the source's whole "
                          "energy per its duration (the audible span: from its first sample within 60 dB of its peak "
                          "to its last 21.3 ms block within 15 dB of its loudest; at least 21.3 ms), a WET per its "
                          "DRY's, so that WET minus DRY is the energy ratio; a steady tone reads its level (the energy "
                          "within 5/length Hz of its frequency) from 4 periods and 21.3 ms on, a broadband sound its "
                          "mean magnitude in 2.93 Hz; the curve is smoothed in power and keeps each steady tone's "
                          "level; band energies (low 20-250 Hz, mid 250-2k, high 2k-20k) are the power of the band on "
                          "the same scale (a sine in the band reads its peak level)");
    o->setProperty ("spectrumPeaks", "local maxima over average spectrum, annotated against estimated harmonic series "
                                     "only where the peaks form one (within 38 cents of n x f0; up to 10.5 x f0 the "
                                     "harmonics hold two thirds of the peaks' power and two thirds of the peaks within "
                                     "30 dB of the loudest), units=Hz/dB/cents, dB as in spectrum");
    o->setProperty ("envelope", "peak envelope, units=seconds/dBFS");
    o->setProperty ("groupDelay", "cross-spectrum Wet*conj(Dry), unwrapped phase derivative, units=Hz/ms; summary "
                                  "metrics ignore bins more than 45 dB below the selected spectrum peak");
    o->setProperty ("energyDecay",
                    "Schroeder-style reverse cumulative energy from onset, units=seconds/dB (a steady noise floor's "
                    "energy taken out); for a source whose excitation is an interrupted noise (reverbSpace."
                    "decayMethod \"interrupted_noise\") the level of 10 ms blocks against the steady state before "
                    "the stop (reverbSpace.decayStartSeconds), as ISO 3382 reads it; each decay time is the "
                    "least-squares slope of this curve over reverbSpace.rt20Fit/rt30Fit fromSeconds..toSeconds");
    o->setProperty ("dynamicsRms", "50ms RMS envelope, units=seconds/dBFS");
    // The sign follows from target minus reference: a target at -20 dBFS against a reference at
    // -14 dBFS gives -6 dB, read as 6 dB of apparent attenuation.
    o->setProperty ("apparentAttenuation", "target RMS envelope minus render-reference RMS envelope; negative delta "
                                           "means apparent attenuation, not plugin-internal gain reduction; each "
                                           "target window against the reference's same samples, only where both lie "
                                           "above -78 dBFS");
    // This scale has no +54 offset, so its values do not compare directly with those of the
    // spectrum: a full-scale sine reads about -6 dB here and 48 dB there. At 48 kHz the 512 rows
    // of 46.875 Hz reach 24 kHz, half the rate, and each row spans eight FFT bins of 5.86 Hz.
    o->setProperty ("spectrogram",
                    "STFT, window=kaiser (beta 11.5) of 85.3 ms centred on frames of 21.3 ms every 5.33 ms at every "
                    "rate (4096, 1024 and 256 samples at 48 kHz) on a grid through the onset, zero-padded to "
                    "fftSize=8192 at 44.1/48 kHz (16384 at 88.2/96 kHz), 512 linear rows of rate/1024 Hz (46.875 Hz "
                    "at 48 kHz; each the largest bin from its lower to its upper edge, so a sine of amplitude A reads "
                    "20 log10(A/2) within 0.2 dB), maxWidth=2048, range=80 dB below the loudest cell, "
                    "units=time/frequency/magnitude");
    o->setProperty ("spatialHeatmap", spatial);
    o->setProperty ("spatialTerrain", spatial);
    o->setProperty ("spatialImpression",
                    "Selected time window integrated into L-C-R by frequency energy; x=L/C/R, y=Hz, intensity=energy "
                    "density, colour follows L-C-R position (blue/green=left, yellow=center, red/pink=right), while "
                    "width/spread derives from L/R balance, Side/Mid ratio, and correlation.");
    // The var takes its own reference to the counted object, so the object outlives the local
    // pointer.
    return juce::var (o.get());
}

juce::var AudioDoctorJobRunner::exportSettingsToVar() const
{
    const auto& figures = parsedJob.figures;
    const auto& view = parsedJob.view;

    juce::DynamicObject::Ptr o (new juce::DynamicObject());
    o->setProperty ("preset", figures.preset);
    o->setProperty ("theme", figures.theme);
    // Derived from the resolved style rather than from the preset or theme text, so it names the
    // palette that belongs to the style the figures are queued with.
    o->setProperty ("palette", exportPaletteName (figures.style));
    o->setProperty ("colormap", figures.colormap);
    o->setProperty ("fixedDbScale", figures.fixedDbScale);
    o->setProperty ("floorDb", figures.floorDb);
    o->setProperty ("ceilingDb", figures.ceilingDb);
    o->setProperty ("terrainCamera", terrainCameraToken (view.terrainCamera));
    o->setProperty ("terrainTimeReversed", view.timeReversed);
    o->setProperty ("spatialWindow", timeWindowToken (view.timeWindow));

    const float position = view.timePosition;
    // A negative position means that none was set, and the five time keys are then left out
    // altogether. Zero is a real position, the very start.
    if (position >= 0.0f)
    {
        float longest = 0.0f;
        double rate = 0.0;
        // Takes the longest duration of slots 0 to 5 but the rate of the first one that has a
        // positive rate. With 2.0 s at 44.1 kHz in slot 0 and 3.5 s at 48 kHz in slot 1, the
        // window is computed from 3.5 s and 44100 Hz.
        for (int i = 0; i < 6; ++i)
        {
            if (const auto* asset = assets[(size_t) i].get())
            {
                longest = juce::jmax (longest, static_cast<float> (asset->stats.durationSeconds));
                if (rate <= 0.0 && asset->sampleRate > 0.0)
                    rate = asset->sampleRate;
            }
        }
        // Without a loaded asset that has a usable rate, the window computation still gets a
        // positive one.
        if (rate <= 0.0)
            rate = 48000.0;

        // The display and analysis windows share their start and differ only in where they end,
        // which is why w.start is written under two keys.
        const auto w = computeFigureTimeWindow (position, longest, rate);
        o->setProperty ("spatialTimePositionSeconds", static_cast<double> (position));
        o->setProperty ("displayTimeStartSeconds", static_cast<double> (w.start));
        o->setProperty ("displayTimeEndSeconds", static_cast<double> (w.end));
        o->setProperty ("analysisWindowStartSeconds", static_cast<double> (w.start));
        o->setProperty ("analysisWindowEndSeconds", static_cast<double> (w.analysisEnd));
    }

    o->setProperty ("sharedScale", view.sharedScale);
    o->setProperty ("width", figures.width);
    o->setProperty ("height", figures.height);
    return juce::var (o.get());
}

} // namespace veldranix::audio_doctor
