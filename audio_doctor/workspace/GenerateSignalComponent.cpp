/*
 * Offers the settings of a synthetic test signal and turns them into a GeneratedSignalSpec for a
 * chosen DRY slot. Static tables describe the signal kinds and the slider rows, and the chosen
 * kind decides which rows are visible and what they are called. Choosing a kind changes visibility
 * first and then lays the dialog out again, because hidden rows take up no space. Generate reads
 * the controls, calls the apply callback at once and then asks for the dialog to be closed, a
 * request that is posted to the message loop and not carried out inside the click.
 */
#include "audio_doctor/workspace/GenerateSignalComponent.h"

#include "style/ThemeColours.h"
#include "style/VeldranixLookAndFeel.h"

namespace veldranix::audio_doctor
{

namespace
{
    // Pairs the text shown in the selector with the type string that goes into the signal spec.
    struct SignalKind
    {
        const char* text;
        const char* type;
    };

    // Selector ids 1 to 14, in this order.
    constexpr SignalKind signalKinds[] = {
        { "Sine", "sine" },
        { "Harmonic series", "harmonic_series" },
        { "White noise", "white_noise" },
        { "Pink noise", "pink_noise" },
        { "Impulse", "impulse" },
        { "Click", "click" },
        { "Transient burst", "transient_burst" },
        { "Sweep", "sweep" },
        { "Charge riser", "charge_riser" },
        { "Shot impact", "shot_impact" },
        { "Tail decay", "tail_decay" },
        { "CST event", "cst_event" },
        { "Harmonic fusion", "harmonic_fusion_test" },
        { "Band-limited noise", "band_limited_noise" },
    };
    // This is the position of the impulse entry in signalKinds, counted from 1, and must follow it
    // if the table is reordered.
    constexpr int impulseId = 5;

    struct SliderRow
    {
        const char* id;
        const char* label;
        double minimum, maximum, step, initial;
        const char* suffix;
    };

    // The entries are indexed with the Row constants, as in sliderRows[phase], so their order must
    // match those constants. A swapped pair would give a slider the range and label of one setting
    // while buildSignalSpec reads it as another.
    constexpr SliderRow sliderRows[GenerateSignalComponent::numRows] = {
        { "level", "Level", -90.0, 0.0, 0.1, -6.0, " dB" },
        { "duration", "Duration", 0.02, 30.0, 0.01, 2.0, " s" },
        { "frequency", "Frequency", 10.0, 20000.0, 1.0, 1000.0, " Hz" },
        { "start", "Start Hz", 10.0, 20000.0, 1.0, 20.0, " Hz" },
        { "end", "End Hz", 10.0, 24000.0, 1.0, 20000.0, " Hz" },
        { "phase", "Phase", 0.0, 360.0, 1.0, 0.0, " deg" },
        { "harmonics", "Harmonics", 1.0, 32.0, 1.0, 6.0, "" },
        { "rolloff", "Rolloff", 0.0, 24.0, 0.1, 6.0, " dB/oct" },
        { "seed", "Seed", 1.0, 999999.0, 1.0, 4432.0, "" },
    };

    /** Which kind-dependent rows a signal kind shows, and the labels of its frequency rows (null:
        the row is hidden). */
    struct KindRows
    {
        const char* frequency;
        const char* start;
        const char* end;
        bool phase, harmonics, rolloff;
    };

    // The ids are positions in signalKinds counted from 1, so inserting a kind in the middle of
    // that table shifts the cases here. Level, duration and seed are not part of the answer
    // because they are shown for every kind.
    KindRows rowsForKind (int id)
    {
        switch (id)
        {
            case 1:
                return { "Frequency", nullptr, nullptr, true, false, false };
            case 2:
                return { "Frequency", nullptr, nullptr, true, true, true };
            case 7:
                // The end slider is reused under another name. Its value reaches the spec as
                // crackHz as well as endHz.
                return { "Body Hz", nullptr, "Bright Hz", false, false, false };
            case 8:
                return { nullptr, "Start Hz", "End Hz", true, false, false };
            case 9:
                return { nullptr, "Start Hz", "End Hz", false, true, true };
            case 10:
                return { "Body Hz", nullptr, "Bright Hz", false, false, false };
            case 11:
                return { "Fund Hz", nullptr, nullptr, false, false, false };
            case 12:
                return { nullptr, "Start Hz", "End Hz", false, false, false };
            case 13:
                // The two fundamentals come from the frequency and end sliders, which
                // buildSignalSpec also writes to fundamentalAHz and fundamentalBHz.
                return { "Fund A", nullptr, "Fund B", false, true, true };
            case 14:
                return { nullptr, "Low Hz", "High Hz", false, false, false };
            // Noise without band limits, the impulse and the click (ids 3 to 6) end up here, as
            // does an empty selection.
            default:
                return { nullptr, nullptr, nullptr, false, false, false };
        }
    }

    /** A piece of up to n pixels cut from the left of r (never more than remains). */
    juce::Rectangle<int> takeLeft (juce::Rectangle<int>& r, int n)
    {
        // The lower limit turns a negative request into an empty piece. In resized, a 10 px wide
        // area asks for 10 / 2 - 8 = -3 px for the bus selector and gets 0.
        return r.removeFromLeft (juce::jlimit (0, r.getWidth(), n));
    }
    juce::Rectangle<int> takeTop (juce::Rectangle<int>& r, int n)
    {
        return r.removeFromTop (juce::jlimit (0, r.getHeight(), n));
    }
    juce::Rectangle<int> takeRight (juce::Rectangle<int>& r, int n)
    {
        return r.removeFromRight (juce::jlimit (0, r.getWidth(), n));
    }
    juce::Rectangle<int> takeBottom (juce::Rectangle<int>& r, int n)
    {
        return r.removeFromBottom (juce::jlimit (0, r.getHeight(), n));
    }

    juce::Rectangle<int> shrunk (juce::Rectangle<int> r, int dx, int dy)
    {
        // An inset is at most half the size, so a small rectangle shrinks to nothing instead of
        // turning negative. With a width of 50 and dx of 34, 25 px go from each side and the width
        // becomes 0.
        return r.reduced (juce::jmin (dx, r.getWidth() / 2), juce::jmin (dy, r.getHeight() / 2));
    }
} // namespace

//==============================================================================
GenerateSignalComponent::GenerateSignalComponent (const WorkspacePalette& themePalette, ApplyCallback apply,
                                                  std::function<void()> close)
    : onApply (std::move (apply)), onClose (std::move (close)), palette (themePalette)
{
    setupLabels();
    setupSelectors();
    setupSliders();
    setupButtons();

    // The first kind is selected without notification, so the rows have to be matched to it by
    // hand. This needs the labels and sliders to be set up already.
    kindChanged();
    setSize (defaultWidth, defaultHeight);
}

void GenerateSignalComponent::setupLabels()
{
    const auto& inks = palette.generateDialog;

    titleLabel.setText ("Generate Test Signal", juce::dontSendNotification);
    titleLabel.setFont (juce::Font (28.0f, juce::Font::bold));
    titleLabel.setJustificationType (juce::Justification::centredLeft);
    titleLabel.setColour (juce::Label::textColourId, palette.text);
    addAndMakeVisible (titleLabel);

    const auto setupRowLabel = [this, &inks] (juce::Label& label, const juce::String& text, const juce::String& id)
    {
        label.setComponentID (id);
        label.setText (text, juce::dontSendNotification);
        label.setFont (juce::Font (14.0f, juce::Font::bold));
        label.setJustificationType (juce::Justification::centredLeft);
        label.setColour (juce::Label::textColourId, inks.rowLabel);
        addAndMakeVisible (label);
    };
    setupRowLabel (signalLabel, "Signal", "signalLabel");
    setupRowLabel (busLabel, "Generate Bus", "busLabel");
    // The component ids are built from the table's id, giving "levelLabel" here and "levelSlider"
    // in setupSliders.
    for (int row = 0; row < numRows; ++row)
        setupRowLabel (rowLabels[(size_t) row], sliderRows[row].label, juce::String (sliderRows[row].id) + "Label");
}

void GenerateSignalComponent::setupSelectors()
{
    const auto& inks = palette.generateDialog;
    const auto setupCombo = [this, &inks] (juce::ComboBox& box, const juce::String& id)
    {
        box.setComponentID (id);
        box.setLookAndFeel (&popupLookAndFeel);
        box.setColour (juce::ComboBox::backgroundColourId, inks.controlBackground);
        box.setColour (juce::ComboBox::textColourId, palette.text);
        box.setColour (juce::ComboBox::arrowColourId, palette.text);
        box.setColour (juce::ComboBox::outlineColourId, inks.comboOutline);
        setUseEnglishMonoFont (box);
        addAndMakeVisible (box);
    };

    // Ids count from 1 because 0 stands for no selection in a JUCE combo box. signalTypeForId
    // takes the 1 off again.
    for (int i = 0; i < (int) std::size (signalKinds); ++i)
        signalBox.addItem (signalKinds[i].text, i + 1);
    signalBox.setSelectedId (impulseId, juce::dontSendNotification);
    signalBox.onChange = [this] { kindChanged(); };
    setupCombo (signalBox, "signalBox");

    busBox.addItem ("DRY A", 1);
    busBox.addItem ("DRY B", 2);
    busBox.addItem ("DRY C", 3);
    busBox.setTextWhenNothingSelected ("DRY A");
    busBox.setSelectedId (1, juce::dontSendNotification);
    setupCombo (busBox, "busBox");
}

void GenerateSignalComponent::setupSliders()
{
    const auto& inks = palette.generateDialog;
    for (int row = 0; row < numRows; ++row)
    {
        const auto& spec = sliderRows[row];
        auto& slider = sliders[(size_t) row];
        slider.setComponentID (juce::String (spec.id) + "Slider");
        slider.setSliderStyle (juce::Slider::LinearHorizontal);
        // The range must be set before the value. A JUCE slider starts out with the range 0 to 10
        // and limits values to it, so an initial 1000 Hz set first would end up as 10.
        slider.setRange (spec.minimum, spec.maximum, spec.step);
        slider.setValue (spec.initial, juce::dontSendNotification);
        // The false leaves the text box editable, so exact values can be typed.
        slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 86, 22);
        slider.setTextValueSuffix (spec.suffix);
        slider.setColour (juce::Slider::backgroundColourId, inks.sliderBackground);
        // An alpha of 0x4C is 76 of 255, about 30 %, so the track stays fainter than the solid
        // thumb of the same colour.
        slider.setColour (juce::Slider::trackColourId, ThemeColours::cyan.withAlpha ((juce::uint8) 0x4C));
        slider.setColour (juce::Slider::thumbColourId, ThemeColours::cyan);
        slider.setColour (juce::Slider::textBoxTextColourId, palette.text);
        slider.setColour (juce::Slider::textBoxBackgroundColourId, inks.controlBackground);
        slider.setColour (juce::Slider::textBoxOutlineColourId, inks.textBoxOutline);
        addAndMakeVisible (slider);
    }
}

void GenerateSignalComponent::setupButtons()
{
    const auto& inks = palette.generateDialog;
    invertToggle.setComponentID ("invertToggle");
    invertToggle.setColour (juce::ToggleButton::textColourId, palette.text);
    invertToggle.setColour (juce::ToggleButton::tickColourId, palette.text);
    invertToggle.setColour (juce::ToggleButton::tickDisabledColourId, inks.rowLabel);
    addAndMakeVisible (invertToggle);

    for (auto* button : { &generateButton, &closeButton })
    {
        button->setColour (juce::TextButton::buttonColourId, inks.controlBackground);
        button->setColour (juce::TextButton::textColourOffId, palette.text);
        button->setColour (juce::TextButton::textColourOnId, palette.text);
        button->setLookAndFeel (&popupLookAndFeel); // a filled, outlined body on the panel
        setUseEnglishMonoFont (*button);
        addAndMakeVisible (*button);
    }
    generateButton.setComponentID ("generateButton");
    closeButton.setComponentID ("closeButton");
    generateButton.onClick = [this] { generate(); };
    closeButton.onClick = [this] { postClose(); };
}

GenerateSignalComponent::~GenerateSignalComponent()
{
    // A JUCE look and feel must not be destroyed while components still refer to it. The
    // destructor body runs before the members are destroyed, so detaching here works whatever
    // order they are declared in.
    closeButton.setLookAndFeel (nullptr);
    generateButton.setLookAndFeel (nullptr);
    busBox.setLookAndFeel (nullptr);
    signalBox.setLookAndFeel (nullptr);
}

//==============================================================================
juce::String GenerateSignalComponent::signalTypeForId (int id)
{
    // Id 8 reads entry 7 and gives "sweep". An id outside the table, such as 0 for no selection,
    // gives "impulse".
    return id >= 1 && id <= (int) std::size (signalKinds) ? juce::String (signalKinds[id - 1].type)
                                                          : juce::String ("impulse");
}

SourceSlot GenerateSignalComponent::getTargetSlot() const
{
    switch (busBox.getSelectedId())
    {
        case 2:
            return dryB;
        case 3:
            return dryC;
        // Id 1 and an empty selection both mean dryA, which matches the text the box shows when
        // nothing is selected.
        default:
            return dryA;
    }
}

// Reads all the sliders, including those hidden for the current kind, which keep the value they
// last had. A frequency of 440 set for a sine is therefore still there, as the body frequency,
// after switching to the shot impact.
GeneratedSignalSpec GenerateSignalComponent::buildSignalSpec() const
{
    const auto value = [this] (Row row) { return sliders[(size_t) row].getValue(); };

    GeneratedSignalSpec spec;
    spec.sampleRate = 48000.0;
    spec.channels = 2;
    spec.preset = "thesis_default";
    spec.type = signalTypeForId (signalBox.getSelectedId());

    spec.levelDb = value (level);
    spec.seconds = value (duration);
    // One slider fills several fields, so a kind that names its frequency differently finds the
    // value in its own field without a separate control. The start and end sliders below work in
    // the same way.
    spec.frequencyHz = spec.bodyHz = spec.fundamentalHz = spec.fundamentalAHz = value (frequency);
    spec.startHz = spec.noiseBandLowHz = value (start);
    spec.endHz = spec.crackHz = spec.fundamentalBHz = spec.noiseBandHighHz = value (end);
    spec.phaseDegrees = value (phase);
    // The slider delivers a double while the spec takes a whole number, so it is rounded and not
    // cut off.
    spec.harmonicCount = juce::roundToInt (value (harmonics));
    spec.harmonicRolloffDb = value (rolloff);
    spec.seed = juce::roundToInt (value (seed));
    spec.invert = invertToggle.getToggleState();

    // The event's stages follow its length: the shot at 38 %, the tail 120 ms later but 50 ms
    // before the end at the latest.
    if (spec.type == "cst_event")
    {
        // At 2 s the shot falls at 0.76 s and the tail at 0.88 s. At 0.2 s the shot is at 0.076 s,
        // and the tail at 0.15 s, because 0.196 s would lie too close to the end.
        spec.shotTimeSec = spec.seconds * 0.38;
        spec.tailStartSec = juce::jmin (spec.seconds * 0.38 + 0.12, spec.seconds - 0.05);
    }
    return spec;
}

void GenerateSignalComponent::generate()
{
    // The apply callback runs to its end before closing is requested, and the dialog is asked to
    // close whatever came of it.
    if (onApply != nullptr)
        onApply (getTargetSlot(), buildSignalSpec());
    postClose();
}

void GenerateSignalComponent::postClose()
{
    if (onClose == nullptr)
        return;

    // Closing may delete this component, so it waits until the button's click handler has
    // returned. The lambda holds its own copy of the callback, which stays valid even if the
    // component goes away during the call. If the component is already gone when the message
    // arrives, the safe pointer is null and nothing is called.
    juce::MessageManager::callAsync (
        [safeThis = juce::Component::SafePointer<GenerateSignalComponent> (this), close = onClose]
        {
        if (safeThis != nullptr)
            close();
    });
}

// Fits the rows to the selected kind. Slider values are left alone, so going back to an earlier
// kind shows the settings it had unless a shared slider was moved in between.
void GenerateSignalComponent::kindChanged()
{
    const auto rows = rowsForKind (signalBox.getSelectedId());

    const auto showRow = [this] (Row row, const char* label)
    {
        // A null label means that the kind has no such row. The label text is then left as it was,
        // since nobody can see it.
        const bool shown = label != nullptr;
        rowLabels[(size_t) row].setVisible (shown);
        sliders[(size_t) row].setVisible (shown);
        if (shown)
            rowLabels[(size_t) row].setText (label, juce::dontSendNotification);
    };

    showRow (frequency, rows.frequency);
    showRow (start, rows.start);
    showRow (end, rows.end);
    // Phase, harmonics and rolloff keep the same name for every kind, so their label comes from
    // the table and the flag just decides between it and null.
    showRow (phase, rows.phase ? sliderRows[phase].label : nullptr);
    showRow (harmonics, rows.harmonics ? sliderRows[harmonics].label : nullptr);
    showRow (rolloff, rows.rolloff ? sliderRows[rolloff].label : nullptr);

    // Changing the visibility of children does not lay out their parent again, so without this
    // call the new rows would have old bounds and hidden ones would leave gaps.
    resized();
    repaint();
}

//==============================================================================
void GenerateSignalComponent::paint (juce::Graphics& g)
{
    const auto& inks = palette.generateDialog;
    g.fillAll (inks.background);

    const auto panel = getLocalBounds().toFloat().reduced (juce::jmin (20.0f, getWidth() / 2.0f),
                                                           juce::jmin (20.0f, getHeight() / 2.0f));
    g.setColour (inks.panelFill);
    g.fillRoundedRectangle (panel, 18.0f);
    g.setColour (inks.panelOutline);
    g.drawRoundedRectangle (panel, 18.0f, 1.2f);
}

void GenerateSignalComponent::resized()
{
    // The layout cuts pieces off this rectangle from top to bottom, so the order of the calls
    // below is the order on screen, and unused results are gaps.
    auto area = shrunk (getLocalBounds(), 34, 34);

    titleLabel.setBounds (takeTop (area, 42));
    takeTop (area, 10);

    auto selectors = takeTop (area, 40);
    // Half the width less 8 for the bus, then a gap of 16, leaves the signal selector the same
    // share. A width of 600 splits into 292, 16 and 292.
    auto busPart = takeLeft (selectors, area.getWidth() / 2 - 8);
    takeLeft (selectors, 16);
    const auto placeSelector = [] (juce::Rectangle<int> part, juce::Label& label, juce::ComboBox& box)
    {
        // part is passed by value, so cutting the label off it leaves the caller's rectangle
        // unchanged.
        label.setBounds (takeLeft (part, 124));
        box.setBounds (part.getX() + 2, part.getY() + 2, juce::jmax (0, part.getWidth() - 4),
                       juce::jmax (0, part.getHeight() - 4));
    };
    placeSelector (busPart, busLabel, busBox);
    placeSelector (selectors, signalLabel, signalBox);
    takeTop (area, 18);

    for (int row = 0; row < numRows; ++row)
    {
        auto& slider = sliders[(size_t) row];
        // isVisible() is the slider's own flag and does not depend on the dialog being on screen,
        // so this also works during construction.
        if (! slider.isVisible())
            continue;

        // A visible row uses 36 px and a gap of 6. A sine shows five rows and takes 210 px, a
        // harmonic series shows seven and takes 294 px.
        auto line = takeTop (area, 36);
        rowLabels[(size_t) row].setBounds (takeLeft (line, 130));
        slider.setBounds (line.getX() + 2, line.getY() + 2, juce::jmax (0, line.getWidth() - 4),
                          juce::jmin (32, juce::jmax (0, line.getHeight() - 4)));
        takeTop (area, 6);
    }

    auto toggleLine = takeTop (area, 34);
    // Skipping 138 px puts the toggle just right of the 130 px label column, roughly in line with
    // the sliders.
    takeLeft (toggleLine, 138);
    invertToggle.setBounds (toggleLine);

    takeTop (area, 8);
    // The buttons sit at the bottom of whatever the rows have left, so in a dialog that is too low
    // they are the first to lose height.
    auto buttons = takeBottom (area, 42);
    // The buttons are placed from the right edge inwards: 120 px for Close, a gap of 10, then 140
    // px for Generate.
    closeButton.setBounds (shrunk (takeRight (buttons, 120), 2, 2));
    takeRight (buttons, 10);
    generateButton.setBounds (shrunk (takeRight (buttons, 140), 2, 2));
}

} // namespace veldranix::audio_doctor
