#pragma once

#include "audio_doctor/workspace/WorkspacePalette.h"
#include "style/ThemeColours.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace veldranix::audio_doctor
{

/** A button of the plug-in chooser: a rounded outline in the panel's accent, or, as the primary
    button, a body filled with the accent. */
class PluginPickerButton : public juce::TextButton
{
public:
    using juce::TextButton::TextButton;

    bool primary = false;
    const WorkspacePalette* palette = &WorkspacePalette::dark(); // the theme it draws in, never null
    juce::Colour accentColour = ThemeColours::cyan;

    void paintButton (juce::Graphics&, bool isHighlighted, bool isDown) override;
};

} // namespace veldranix::audio_doctor
