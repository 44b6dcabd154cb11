#pragma once

#include "audio_doctor/figures/FigureKind.h"

#include <juce_core/juce_core.h>

namespace veldranix::audio_doctor
{

/** The thesis template key of a free figure name (never empty). */
juce::String thesisTemplateForName (const juce::String& name);

/** True for the keys of the template table (exact, case-sensitive). */
bool isThesisTemplateKey (const juce::String& key);

/** The figure kind of a template key (exact, case-sensitive); spectrumOverlay for unknown keys. */
FigureKind thesisTemplateFigureKind (const juce::String& key);

/** The default title of a template key; "Thesis Figure - " + key for unknown keys. */
juce::String thesisTemplateTitle (const juce::String& key);

/** The methodological note of a template key; the general note for unknown keys. */
juce::String thesisTemplateNote (const juce::String& key);

} // namespace veldranix::audio_doctor
