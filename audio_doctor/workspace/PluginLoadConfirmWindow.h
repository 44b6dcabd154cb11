#pragma once

#include "audio_doctor/workspace/PluginLoadConfirmComponent.h"
#include "audio_doctor/workspace/PostedCloseWindow.h"

namespace veldranix::audio_doctor
{

/** The "AUDIO DOCTOR PLUGIN LOAD" dialog window: 640 by 360, centred, without a title bar of its
    own (the content fills it) and not resizable; it owns its content. */
class PluginLoadConfirmWindow : public PostedCloseWindow
{
public:
    static constexpr int dialogWidth = 640;
    static constexpr int dialogHeight = 360;

    explicit PluginLoadConfirmWindow (std::unique_ptr<PluginLoadConfirmComponent> content);

    PluginLoadConfirmComponent* getConfirmContent() const;

    /** No frame: the content draws its own. */
    juce::BorderSize<int> getBorderThickness() override { return {}; }
};

} // namespace veldranix::audio_doctor
