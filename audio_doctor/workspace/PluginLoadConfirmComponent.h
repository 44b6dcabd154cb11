#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace veldranix::audio_doctor
{

struct WorkspacePalette;

/** The content of the "AUDIO DOCTOR PLUGIN LOAD" dialog: the slot, the bundle's name and path over
    a veiled backdrop picture, a bilingual notice of what the load replaces and clears, and Load /
    Cancel. The choice is delivered at most once, posted to the message loop so that the dialog is
    never deleted from inside its own button handler. */
class PluginLoadConfirmComponent : public juce::Component
{
public:
    /** The palette is kept by reference (palettes live as long as the program). */
    PluginLoadConfirmComponent (juce::String slotLetter, juce::String bundlePath, juce::Image picture,
                                const WorkspacePalette& palette);

    /** Called at most once, after the click that made the choice has returned. */
    std::function<void (bool load)> onResult;

    void deliverResult (bool load);

    /** "已有插件会被替换 ..." and "Loading replaces ... clears WET X": what the load does to the slot. */
    static juce::String noticeText (const juce::String& slotLetter);

    /** The file name of the bundle: the path's text after its last slash or backslash. */
    static juce::String bundleFileName (const juce::String& path);

    juce::TextButton& getLoadButton() noexcept { return loadButton; }
    juce::TextButton& getCancelButton() noexcept { return cancelButton; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    // The parts of paint: the backdrop picture under its veil, the frame over it, and the text column (slot,
    // heading, bundle name and path, and the notice of what the load replaces).
    void paintBackdrop (juce::Graphics& g) const;
    void paintFrame (juce::Graphics& g) const;
    void paintTexts (juce::Graphics& g) const;

    const juce::String letter;
    const juce::String path;
    juce::Image backdrop;
    const WorkspacePalette& palette;
    juce::TextButton loadButton { "Load" }, cancelButton { "Cancel" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginLoadConfirmComponent)
};

} // namespace veldranix::audio_doctor
