/*
 * Hosts the generate dialog in a centred window, painting its background in the content's own
 * palette, or the dark one when there is no content.
 */
#include "audio_doctor/workspace/GenerateSignalWindow.h"

namespace veldranix::audio_doctor
{

GenerateSignalWindow::GenerateSignalWindow (std::unique_ptr<GenerateSignalComponent> content)
    : PostedCloseWindow (
        "AUDIO DOCTOR GENERATE",
        (content != nullptr ? content->palette : WorkspacePalette::dark()).generateDialog.windowBackground,
        juce::DocumentWindow::closeButton, false)
{
    setUsingNativeTitleBar (true);
    setResizable (false, false);
    showCentred (std::move (content), defaultWidth, defaultHeight);
}

GenerateSignalComponent* GenerateSignalWindow::getDialog() const
{
    // Null when the content component is not a GenerateSignalComponent, so check the result.
    return dynamic_cast<GenerateSignalComponent*> (getContentComponent());
}

} // namespace veldranix::audio_doctor
