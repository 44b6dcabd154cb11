#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace veldranix::audio_doctor
{

struct WorkspacePalette;

/** The content of a plug-in editor window: the plug-in's editor on top and, below it, a 46-pixel bar
    with the slot's output gain field ("Gain", -24..+24 dB) and a "Render" button. The gain field
    takes typed text ("6", "+3.5 dB", "-40" ...), shows the clamped gain and reports it through
    onGainChanged; text that holds no number puts the previous gain back. */
class PluginEditorChromeComponent : public juce::Component
{
public:
    static constexpr int barHeight = 46;
    /** The narrowest the content gets, whatever the plug-in's editor: the bar's gain field and Render button. */
    static constexpr int minimumWidth = 620;

    /** The palette is kept by reference (palettes live as long as the program). */
    PluginEditorChromeComponent (std::unique_ptr<juce::AudioProcessorEditor> editor, const WorkspacePalette& palette,
                                 double gainDb, std::function<void (double)> onGainChanged,
                                 std::function<void()> onRender);
    ~PluginEditorChromeComponent() override;

    juce::AudioProcessorEditor* getEditor() const noexcept { return editor.get(); }
    juce::Label& getGainField() noexcept { return gainField; }
    juce::TextButton& getRenderButton() noexcept { return renderButton; }
    double getGainDb() const noexcept { return gainDb; }

    /** Sets the shown gain without reporting it. */
    void setGainDb (double newGainDb);

    void paint (juce::Graphics&) override;
    void resized() override;
    void childBoundsChanged (juce::Component* child) override;

private:
    void gainTextChanged();

    std::unique_ptr<juce::AudioProcessorEditor> editor;
    juce::Label gainField;
    juce::TextButton renderButton { "Render" };
    juce::Rectangle<float> captionArea;
    const WorkspacePalette& palette;
    bool updating = false;
    bool layingOut = false;
    double gainDb = 0.0;
    std::function<void (double)> onGainChanged;
    std::function<void()> onRender;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginEditorChromeComponent)
};

} // namespace veldranix::audio_doctor
