#pragma once

#include "audio_doctor/figures/FigureCurve.h"
#include "audio_doctor/figures/FigureLook.h"
#include "audio_doctor/figures/FigureSnapshot.h"

#include <juce_graphics/juce_graphics.h>

namespace veldranix::audio_doctor
{

/** One chart of a curve of the display sources on the log frequency axis, above a metric strip. */
void drawFrequencyChart (juce::Graphics& g, juce::Rectangle<float> area, const FigureSnapshot& snapshot,
                         const juce::String& title, const juce::String& xName, const juce::String& yName,
                         FigureCurve curve, float yMin, float yMax, const FigureLook& look, int detailMode);

/** One chart of a curve of the display sources on a time axis, above a metric strip. */
void drawTimeChart (juce::Graphics& g, juce::Rectangle<float> area, const FigureSnapshot& snapshot,
                    const juce::String& title, const juce::String& xName, const juce::String& yName, FigureCurve curve,
                    float yMin, float yMax, const FigureLook& look, int detailMode);

/** The energy decay curves above the reverb metric strip. */
void drawReverbSpaceFigure (juce::Graphics& g, juce::Rectangle<float> area, const FigureSnapshot& snapshot,
                            const FigureLook& look);

/** The value axis name of the energy decay charts: "EDC / decay (dB)", or "EDC (dB)" when the plot is too short to
    hold the whole name upwards (at the printable size, for print). */
juce::String decayAxisName (float plotHeight);

/** The spectra with harmonic guides above band-energy rows and the plug-in legend. */
void drawLayeringSpectrumFigure (juce::Graphics& g, juce::Rectangle<float> area, const FigureSnapshot& snapshot,
                                 const FigureLook& look);

/** The Layering Spectrum's band row text of one source: its band energies (Asset::spectrumBandsDb) on the
    spectrum's scale. */
juce::String layeringBandText (const Asset& asset, const juce::String& label);

} // namespace veldranix::audio_doctor
