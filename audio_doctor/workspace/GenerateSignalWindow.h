#pragma once

#include "audio_doctor/workspace/GenerateSignalComponent.h"
#include "audio_doctor/workspace/PostedCloseWindow.h"

#include <memory>

namespace veldranix::audio_doctor
{

/** The "AUDIO DOCTOR GENERATE" window: owns one GenerateSignalComponent, centred at 760 x 760, not
    resizable, with the platform's title bar, shown and brought to the front on construction. Its close
    button posts onClose. */
class GenerateSignalWindow : public PostedCloseWindow
{
public:
    static constexpr int defaultWidth = 760;
    static constexpr int defaultHeight = 760;

    explicit GenerateSignalWindow (std::unique_ptr<GenerateSignalComponent> content);

    GenerateSignalComponent* getDialog() const;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GenerateSignalWindow)
};

} // namespace veldranix::audio_doctor
