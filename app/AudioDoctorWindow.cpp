#include "app/AudioDoctorWindow.h"

#include "app/AudioDoctorWindowBounds.h"
#include "audio_doctor/workspace/AudioDoctorContent.h"
#include "audio_doctor/workspace/PostedCloseWindow.h"
#include "metering/DisplayPace.h"

StandalonePiboEditor::AudioDoctorWindow::AudioDoctorWindow (const juce::File& baseFolder, juce::LookAndFeel& laf,
                                                            const juce::Component& editor)
    : juce::DocumentWindow ("AUDIO DOCTOR", juce::Colour (0xFF07080B), juce::DocumentWindow::closeButton, false)
{
    setOpaque (false);
    setUsingNativeTitleBar (false);
    setTitleBarHeight (36);
    setDraggable (true);
    setBackgroundColour (juce::Colours::transparentBlack);
    // Transparent whether or not a compositing manager runs now (the framework makes the colour opaque when none
    // runs, and the corners outside the rounded frame would stay black after one starts).
    setColour (juce::ResizableWindow::backgroundColourId, juce::Colours::transparentBlack);
    setOpaque (false);
    setResizable (true, false);
    setAlwaysOnTop (false);
    setDropShadowEnabled (true);
    setLookAndFeel (&laf);

    auto content = std::make_unique<veldranix::audio_doctor::AudioDoctorContent> (baseFolder);
    content->setSize (1080, 820);
    content->setOpaque (false);
    content->setLookAndFeel (&laf);
    setContentOwned (content.release(), true);

    setResizeLimits (980, 650, 1800, 1300);
    setBounds (audioDoctorWindowBounds (editor));
    veldranix::audio_doctor::showOnDesktop (*this); // its native window made once, at this size and place
    shapeKeeper = std::make_unique<veldranix::platform::DrawnShapeKeeper> (*this);
    userActivity = std::make_unique<UserActivity> (*this);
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

void StandalonePiboEditor::AudioDoctorWindow::paintOverChildren (juce::Graphics&)
{
    DisplayPace::getInstance().noteFramePainted();
}

void StandalonePiboEditor::AudioDoctorWindow::closeButtonPressed() { setVisible (false); }
