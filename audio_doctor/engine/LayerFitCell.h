#pragma once

#include "audio_doctor/engine/InternedText.h"

#include <juce_core/juce_core.h>

namespace veldranix::audio_doctor
{

/** The texts of a cell's text columns, made once: a long file has hundreds of thousands of
    cells, and each holds only references to these. */
namespace layerFitCellText
{
    inline InternedText none()
    {
        static const InternedText text ("None");
        return text;
    }

    inline InternedText barkScale()
    {
        static const InternedText text ("bark_24");
        return text;
    }

    /** "Stem 1" for position 0 and so on. */
    inline InternedText stem (int position)
    {
        static const InternedText texts[] = { InternedText ("Stem 1"), InternedText ("Stem 2"),
                                              InternedText ("Stem 3") };
        if (position >= 0 && position < 3)
            return texts[position];
        return InternedText ("Stem " + juce::String (position + 1));
    }
} // namespace layerFitCellText

/** One time-frame x band cell of the Layer Fit / Fusion analysis. The field names are the
    columns of the cells CSV. Levels are band levels on the spectrum's relative scale
    (20 log10 of the amplitude, floored at -120 dB, plus 54): an empty band reads -66, an
    unset value -120. */
struct LayerFitCell
{
    float timeStartSeconds = 0.0f;
    float timeEndSeconds = 0.0f;
    float frequencyLowHz = 20.0f;
    float frequencyHighHz = 20000.0f;
    float barkLow = 0.0f;
    float barkHigh = 0.0f;
    int bandIndex = 0; // band number in the layout, from 0
    InternedText bandScale { layerFitCellText::barkScale() };
    float energyDensityStem1Db = -120.0f; // mean-square band level of each stem
    float energyDensityStem2Db = -120.0f;
    float energyDensityStem3Db = -120.0f;
    float totalEnergyStem1Db = -120.0f; // summed band level of each stem
    float totalEnergyStem2Db = -120.0f;
    float totalEnergyStem3Db = -120.0f;
    float mixDensityDb = -120.0f; // the bounce's mean-square band level
    float mixTotalDb = -120.0f;
    float overlapDb = -120.0f;                                // level shared by all stems (the weakest density)
    float dominanceDb = 0.0f;                                 // loudest minus weakest stem density
    float maskingRiskIndex = 0.0f;                            // 0..1
    float crossBandRiskIndex = 0.0f;                          // 0..1
    InternedText dominantSource { layerFitCellText::none() }; // "Stem 1".."Stem 3"
    InternedText maskedCandidate { layerFitCellText::none() };
    InternedText targetSource { layerFitCellText::none() };   // stem most at risk across bands
    InternedText dominantMasker { layerFitCellText::none() }; // the stem masking it
    int dominantMaskerBandIndex = -1;
    float targetEnergyDb = -120.0f;
    float maskingThresholdProxyDb = -120.0f; // spread masker level at this band
    float mixGainDb = 0.0f;                  // bounce density minus loudest stem density
    float mixLossDb = 0.0f;                  // bounce density minus the stems' power sum
    float fusionTendency = 0.0f;             // 0..1
    float estimatedMaskedThresholdDb = -120.0f;
    float maskingMarginDb = 0.0f; // target level minus threshold
};

} // namespace veldranix::audio_doctor
