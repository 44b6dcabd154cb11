#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace veldranix::audio_doctor
{

struct WorkspacePalette;

/** One insert tile of the Audio Doctor's top row: the plug-in of slot A, B or C, or "Load" when
    the slot is empty, with "INSERT" and the slot letter below, in the slot's accent colour. The
    workspace copies the slot's state into it and repaints it; a click anywhere calls onClick. */
class PluginInsertSlotComponent : public juce::Component
{
public:
    explicit PluginInsertSlotComponent (juce::String slotLetter);

    std::function<void()> onClick;

    /** The slot's state: the plug-in's display name (empty when none), loaded, and the palette of the theme
        (kept by reference: palettes live as long as the program). */
    void setSlotState (const juce::String& displayName, bool isLoaded, const WorkspacePalette& themePalette);

    const juce::String& getSlotLetter() const noexcept { return letter; }
    const juce::String& getPluginName() const noexcept { return pluginName; }
    bool isLoaded() const noexcept { return loaded; }

    /** The accent colour of a slot letter: A yellow, B red, C cyan. */
    static juce::Colour accentColour (const juce::String& slotLetter);

    /** The text shortened with "..." until it fits the width in the context's current font; texts
        under 5 characters are never shortened; an empty text gives "Loaded". */
    static juce::String elideTextToWidth (const juce::Graphics& g, const juce::String& text, float width);

    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    const juce::String letter;
    juce::String pluginName;
    bool loaded = false;
    const WorkspacePalette* palette;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginInsertSlotComponent)
};

} // namespace veldranix::audio_doctor
