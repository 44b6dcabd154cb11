/*
 * Picks the window background from the editor's palette, shows the editor at its default size and
 * finds it again by casting the content component.
 */
#include "audio_doctor/workspace/AudioEditWindow.h"

namespace veldranix::audio_doctor
{

// The base class reads the palette while content still holds the editor, and the body moves it
// away afterwards.
AudioEditWindow::AudioEditWindow (const juce::String& title, std::unique_ptr<AudioEditComponent> content)
    : PostedCloseWindow (title,
                         (content != nullptr ? content->palette : WorkspacePalette::dark()).editDialog.windowBackground,
                         juce::DocumentWindow::closeButton, false)
{
    setUsingNativeTitleBar (true);
    setResizable (true, true);
    showCentred (std::move (content), defaultWidth, defaultHeight);
}

AudioEditComponent* AudioEditWindow::getEditor() const
{
    return dynamic_cast<AudioEditComponent*> (getContentComponent());
}

} // namespace veldranix::audio_doctor
