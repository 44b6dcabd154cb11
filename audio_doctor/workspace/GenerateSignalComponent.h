#pragma once

#include "audio_doctor/engine/GeneratedSignalSpec.h"
#include "audio_doctor/engine/SourceSlot.h"
#include "audio_doctor/workspace/AudioDoctorPopupLookAndFeel.h"
#include "audio_doctor/workspace/WorkspacePalette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

namespace veldranix::audio_doctor
{

/** The content of the "AUDIO DOCTOR GENERATE" dialog: one of fourteen test-signal kinds, the DRY slot
    it goes to, the signal's level, length, frequencies, phase, harmonics, seed and polarity. It only
    builds the signal description and hands it to its apply callback with the slot; the workspace
    generates the signal. After Generate, and on Close, it posts its close callback, so that the
    window holding it is destroyed after the click has been handled.

    Every control has a component id: "signalBox", "busBox", "<row>Slider" and "<row>Label" for the
    rows level, duration, frequency, start, end, phase, harmonics, rolloff and seed, "invertToggle",
    "generateButton" and "closeButton". Message thread only. */
class GenerateSignalComponent : public juce::Component
{
public:
    using ApplyCallback = std::function<void (SourceSlot, const GeneratedSignalSpec&)>;

    static constexpr int defaultWidth = 760;
    static constexpr int defaultHeight = 720;

    /** The slider rows, in their order on screen. */
    enum Row
    {
        level,
        duration,
        frequency,
        start,
        end,
        phase,
        harmonics,
        rolloff,
        seed,
        numRows
    };

    GenerateSignalComponent (const WorkspacePalette& palette, ApplyCallback onApply, std::function<void()> onClose);
    ~GenerateSignalComponent() override;

    /** Either may be empty. The close callback is only ever posted, never called in a click. */
    ApplyCallback onApply;
    std::function<void()> onClose;

    /** The description of the current controls; not normalised (the generator does that). */
    GeneratedSignalSpec buildSignalSpec() const;

    /** The slot the bus selector names: DRY B for id 2, DRY C for id 3, else DRY A. */
    SourceSlot getTargetSlot() const;

    /** The signal type of a signal-selector id 1 to 14; "impulse" for any other id. */
    static juce::String signalTypeForId (int id);

    /** Presses "Generate": hands the description and the slot to the apply callback, then posts the
        close callback. */
    void generate();

    void paint (juce::Graphics&) override;
    void resized() override;

    /** The theme it is drawn in (one of the two tables, which outlive it). */
    const WorkspacePalette& palette;

private:
    // The parts of the constructor, in the order the controls are added: the title and row labels, the
    // signal and bus selectors, the sliders, and the invert toggle with the two buttons.
    void setupLabels();
    void setupSelectors();
    void setupSliders();
    void setupButtons();

    void kindChanged();
    void postClose();

    AudioDoctorPopupLookAndFeel popupLookAndFeel;
    juce::Label titleLabel, signalLabel, busLabel;
    std::array<juce::Label, numRows> rowLabels;
    juce::ComboBox signalBox, busBox;
    std::array<juce::Slider, numRows> sliders;
    juce::ToggleButton invertToggle { "Invert polarity" };
    juce::TextButton generateButton { "Generate" }, closeButton { "Close" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GenerateSignalComponent)
};

} // namespace veldranix::audio_doctor
