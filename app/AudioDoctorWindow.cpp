#include "app/AudioDoctorWindow.h"

#include "app/AudioDoctorWindowBounds.h"
#include "app/state/RecordingFiles.h"
#include "audio_doctor/workspace/AudioDoctorContent.h"
#include "audio_doctor/workspace/PostedCloseWindow.h"
#include "platform/WindowSizeLimits.h"
#include "metering/DisplayPace.h"

#include <utility>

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
    content->outputBaseFolder = [] { return recordingFolder(); }; // the one folder rule, asked at every write
    content->setSize (1080, 820);
    content->setOpaque (false);
    content->setLookAndFeel (&laf);
    setContentOwned (content.release(), true);

    setResizeLimits (minimumWidth, minimumHeight, maximumWidth, maximumHeight);
    setBounds (audioDoctorWindowBounds (editor));
    // The limits' watch opens its connection before the window shows (see the desktop window's compositor watch).
    sizeLimits = std::make_unique<veldranix::platform::WindowSizeLimits> (*this, minimumWidth, minimumHeight,
                                                                          maximumWidth, maximumHeight);
    veldranix::audio_doctor::showOnDesktop (*this); // its native window made once, at this size and place
    sizeLimits->follow();
    tellLimits();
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

void StandalonePiboEditor::AudioDoctorWindow::closeButtonPressed()
{
    // The windows the workspace opened (a plug-in's editor among them) go with it; the workspace itself stays.
    if (auto* content = dynamic_cast<veldranix::audio_doctor::AudioDoctorContent*> (getContentComponent()))
        content->closeOpenedWindows();
    setVisible (false);
}

juce::Rectangle<int> StandalonePiboEditor::AudioDoctorWindow::boundsWithinLimits() const
{
    auto area = juce::Rectangle<int> (0, 0, maximumWidth, maximumHeight);
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (getScreenBounds()))
        area = display->userArea;
    const auto width = juce::jlimit (std::min (minimumWidth, area.getWidth()), maximumWidth, getWidth());
    const auto height = juce::jlimit (std::min (minimumHeight, area.getHeight()), maximumHeight, getHeight());
    return getBounds().withSize (width, height);
}

void StandalonePiboEditor::AudioDoctorWindow::resized()
{
    juce::DocumentWindow::resized();
    tellLimits();

    if (isFullScreen() || isMinimised() || getBounds() == boundsWithinLimits())
        return;

    // Put back after the framework has taken in the size it was given (this runs inside its handling of it).
    juce::MessageManager::callAsync (
        [safe = juce::Component::SafePointer<AudioDoctorWindow> (this)]
        {
        if (safe == nullptr)
            return;
        const auto wanted = safe->boundsWithinLimits();
        if (safe->getBounds() != wanted)
            safe->setBounds (wanted);
        else if (auto* peer = safe->getPeer(); peer != nullptr && peer->getBounds() != wanted)
            peer->setBounds (wanted, false); // the window on the screen is behind what the framework knows
    });
}

void StandalonePiboEditor::AudioDoctorWindow::moved()
{
    juce::DocumentWindow::moved();
    tellLimits();
}

void StandalonePiboEditor::AudioDoctorWindow::tellLimits()
{
    // The window draws its own title bar, so the framework tells the window manager no limits, and it replaces the
    // window's size hints at its own moments: they are kept by a watch of them (sizeLimits), which only needs to
    // know of a new native window. The size the display shows is checked once the framework's own request for this
    // move or resize has left on its display connection (a moment later: when that connection is next flushed).
    if (sizeLimits != nullptr)
        sizeLimits->follow();
    shownSizeCheck.ask();
}

void StandalonePiboEditor::AudioDoctorWindow::ShownSizeCheck::ask()
{
    // One check at a time: a move or resize while one waits gets one more after it, so the last is always checked.
    if (isTimerRunning())
        askedAgain = true;
    else
        startTimer (delayMs);
}

void StandalonePiboEditor::AudioDoctorWindow::ShownSizeCheck::timerCallback()
{
    stopTimer();
    if (std::exchange (askedAgain, false))
        startTimer (delayMs);
    if (window.isOnDesktop())
        window.agreeWithTheShownSize();
}

void StandalonePiboEditor::AudioDoctorWindow::agreeWithTheShownSize()
{
    // A resize from outside and the framework's own can cross on their way: what the display shows is what counts.
    const auto shown = veldranix::platform::WindowSizeLimits::shownSize (*this);
    if (shown.isEmpty() || isFullScreen() || isMinimised())
        return;

    const auto wanted = getBounds().withSize (shown.getWidth(), shown.getHeight());
    auto area = juce::Rectangle<int> (0, 0, maximumWidth, maximumHeight);
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (getScreenBounds()))
        area = display->userArea;
    const auto limited =
        wanted.withSize (juce::jlimit (std::min (minimumWidth, area.getWidth()), maximumWidth, wanted.getWidth()),
                         juce::jlimit (std::min (minimumHeight, area.getHeight()), maximumHeight, wanted.getHeight()));

    if (limited != wanted)
        veldranix::platform::WindowSizeLimits::resizeShown (*this, limited.getWidth(), limited.getHeight());
    else if (getBounds() != wanted)
        setBounds (wanted); // the framework had kept a size the display no longer shows
}

void StandalonePiboEditor::AudioDoctorWindow::paintOverChildren (juce::Graphics&)
{
    DisplayPace::getInstance().noteFramePainted();
}
