#include "app/AudioDoctorWindow.h"

#include "app/AudioDoctorWindowBounds.h"
#include "app/state/RecordingFiles.h"
#include "audio_doctor/workspace/AudioDoctorContent.h"
#include "audio_doctor/workspace/PostedCloseWindow.h"

StandalonePiboEditor::AudioDoctorWindow::AudioDoctorWindow (const juce::File& baseFolder, juce::LookAndFeel& laf,
                                                            const juce::Component& editor)
    : juce::DocumentWindow ("AUDIO DOCTOR", juce::Colour (0xFF07080B), juce::DocumentWindow::closeButton, false)
{
    setOpaque (false);
    setUsingNativeTitleBar (false);
    setTitleBarHeight (36);
    setDraggable (true);
    setBackgroundColour (juce::Colours::transparentBlack);
    setResizable (true, false);
    setAlwaysOnTop (false);
    setDropShadowEnabled (true);
    setLookAndFeel (&laf);

    auto content = std::make_unique<veldranix::audio_doctor::AudioDoctorContent> (baseFolder);
    content->outputBaseFolder = [] { return recordingFolder(); }; // the one folder rule, asked at every write
    content->setSize (1080, 820);
    content->setOpaque (false);
    content->setLookAndFeel (&laf);
    setContentOwned (content.release(), true);

    setResizeLimits (980, 650, 1800, 1300);
    setBounds (audioDoctorWindowBounds (editor));
    veldranix::audio_doctor::showOnDesktop (*this); // its native window made once, at this size and place
}

StandalonePiboEditor::AudioDoctorWindow::~AudioDoctorWindow()
{
    // The look and feel belongs to the editor.
    if (auto* content = getContentComponent())
        content->setLookAndFeel (nullptr);
    setLookAndFeel (nullptr);
}

int StandalonePiboEditor::AudioDoctorWindow::getDesktopWindowStyleFlags() const
{
    return juce::DocumentWindow::getDesktopWindowStyleFlags() | juce::ComponentPeer::windowIsSemiTransparent;
}

void StandalonePiboEditor::AudioDoctorWindow::closeButtonPressed() { setVisible (false); }
