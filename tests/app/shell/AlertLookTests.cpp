// The program's alert windows in its own look, as the window manager shows them: the Audio Doctor project alerts,
// the Video Extract alert, the audio device alert and the notices of where a recording or rewind went. Each is
// drawn whole (its icon inside the box, beside the title, not under it), its button reads as a button, and a
// picture of each is in build/test-output/shell/alert_*.png.
#include <gtest/gtest.h>

#include "app/ProgramAlerts.h"
#include "app/StandalonePiboEditor.h"
#include "style/ThemeColours.h"
#include "style/VeldranixLookAndFeel.h"
#include "tests/app/AppPictures.h"
#include "tests/app/shell/ShellWindow.h"
#include "tests/common/PumpUntil.h"
#include "tests/common/WindowPlacement.h"

namespace
{
juce::AlertWindow* findAlert()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* w = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)))
            if (w->isShowing())
                return w;
    return nullptr;
}

bool closeTo (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

/** The area of the pixels of a colour (the icon's face), empty when there are none. */
juce::Rectangle<int> areaOf (const juce::Image& image, juce::Colour colour)
{
    juce::Rectangle<int> area;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (closeTo (image.getPixelAt (x, y), colour, 6))
                area = area.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : area.getUnion ({ x, y, 1, 1 });
    return area;
}

/** True once the alert, as the program and the server see it, has a size that holds what it laid out (its buttons
    lie inside it) at the same place. The window manager puts a new window into its frame before it places the
    frame, and a busy one tells the window of the frame's first place (the screen's corner) a while before it tells
    of the place it gives it; the program knows where its alert is once the second notice has come. An alert that
    never gets there fails below. */
bool holdsItsLayout (const juce::AlertWindow& alert)
{
    const auto shown = xprobe::describeWindow (veldranix::test::nativeWindowOf (alert));
    if (! shown.mapped || shown.bounds.w != alert.getWidth() || shown.bounds.h != alert.getHeight())
        return false;
    const auto place = alert.getScreenPosition();
    if ((shown.bounds.x != place.x || shown.bounds.y != place.y)
        && (shown.frame.x != place.x || shown.frame.y != place.y))
        return false;
    for (auto* child : alert.getChildren())
        if (dynamic_cast<const juce::Button*> (child) != nullptr
            && ! alert.getLocalBounds().contains (child->getBounds()))
            return false;
    return true;
}

/** Checks the shown alert, saves its picture as alert_<name> and presses its button. The notices were made before
    the alert. */
void expectWholeAlert (const juce::String& name, juce::MessageBoxIconType icon, const juce::String& title,
                       xprobe::SizeNotices& notices)
{
    SCOPED_TRACE (name.toStdString());
    juce::AlertWindow* alert = nullptr;
    ASSERT_TRUE (veldranix::test::pumpUntil ([&] { return (alert = findAlert()) != nullptr; }, 3000));
    apptest::pump (200);
    EXPECT_TRUE (veldranix::test::pumpUntil ([&] { return holdsItsLayout (*alert); }, 10000))
        << alert->getScreenBounds().toString();

    // The display has only ever given the alert's window the size it is laid out at: however late the window
    // manager applies it and the program hears of it, there is no other size of it to hear of.
    const auto sizes = notices.sizesOf (veldranix::test::nativeWindowOf (*alert));
    ASSERT_FALSE (sizes.empty());
    for (const auto& [w, h] : sizes)
        EXPECT_EQ (juce::Rectangle<int> (w, h).toString(), alert->getLocalBounds().toString());
    EXPECT_EQ (alert->getName(), title);
    EXPECT_EQ (alert->getAlertType(), icon);

    // Shown whole on the screen, where the framework put it.
    veldranix::test::expectShownAsAsked (*alert, alert->getScreenBounds(), false, "alert " + name);

    const auto picture = alert->createComponentSnapshot (alert->getLocalBounds(), true, 1.0f);
    EXPECT_TRUE (apptest::savePicture (picture, "shell", "alert_" + name));

    // The icon's face lies wholly inside the box, clear of its edges, and left of where the title begins.
    const auto face = areaOf (picture, icon == juce::MessageBoxIconType::WarningIcon ? ThemeColours::yellow.colour()
                                                                                     : ThemeColours::cyan.colour());
    ASSERT_FALSE (face.isEmpty()) << "no icon";
    EXPECT_GE (face.getX(), 8);
    EXPECT_GE (face.getY(), 8);
    EXPECT_LE (face.getWidth(), 48);
    EXPECT_LE (face.getHeight(), 48);
    EXPECT_LT (face.getRight(), (int) VeldranixLookAndFeel::alertTextOrigin().x);

    // The title's ink starts beside the icon: something dark in the title row right of the icon.
    int inkInTitleRow = 0;
    for (int y = face.getY(); y < face.getY() + 20; ++y)
        for (int x = (int) VeldranixLookAndFeel::alertTextOrigin().x; x < picture.getWidth() - 10; ++x)
            if (picture.getPixelAt (x, y).getPerceivedBrightness() < 0.4f)
                ++inkInTitleRow;
    EXPECT_GT (inkInTitleRow, 40);

    // The button has a face and a frame of its own: its edge differs from the box behind it.
    ASSERT_GE (alert->getNumButtons(), 1);
    juce::TextButton* button = nullptr;
    for (auto* child : alert->getChildren())
        if (auto* b = dynamic_cast<juce::TextButton*> (child); b != nullptr && button == nullptr)
            button = b;
    ASSERT_NE (button, nullptr);
    const auto b = button->getBounds();
    EXPECT_TRUE (alert->getLocalBounds().contains (b));
    const auto edge = picture.getPixelAt (b.getX(), b.getCentreY());
    const auto beside = picture.getPixelAt (b.getX() - 3, b.getCentreY());
    EXPECT_GT (std::abs (edge.getPerceivedBrightness() - beside.getPerceivedBrightness()), 0.15f)
        << edge.toString() << " beside " << beside.toString();

    button->triggerClick();
    ASSERT_TRUE (veldranix::test::pumpUntil ([] { return findAlert() == nullptr; }, 3000));
}

} // namespace

TEST (AlertLook, EveryAlertIsDrawnWholeInTheProgramsLook)
{
    shelltest::ShellWindow shell;
    ASSERT_NE (shell.editor, nullptr);
    VeldranixLookAndFeel lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    xprobe::SizeNotices notices;

    // The Audio Doctor project alerts (as the application shows them) ...
    veldranix::showWarning ("Audio Doctor Project", "Audio Doctor window could not be opened.");
    expectWholeAlert ("project_window", juce::MessageBoxIconType::WarningIcon, "Audio Doctor Project", notices);
    veldranix::showWarning (
        "Audio Doctor Project",
        "The project could not be opened: /home/engineer/Measurements/Room 2 reverb/project.json is not a "
        "project file (it holds no \"sources\" object).");
    expectWholeAlert ("project_long", juce::MessageBoxIconType::WarningIcon, "Audio Doctor Project", notices);

    // ... the Video Extract alert, through the editor's own notice ...
    const auto video = shell.folders.home.getChildFile ("clip.final.mp4");
    ASSERT_TRUE (video.replaceWithText ("not a video"));
    shell.editor->extractVideoFile (video);
    expectWholeAlert ("video_extract", juce::MessageBoxIconType::WarningIcon, "Video Extract", notices);

    // ... the audio device alert with the framework's own texts ...
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon,
                                            "Error when trying to open audio device!",
                                            "The device Broken Interface is not connected.");
    expectWholeAlert ("audio_device", juce::MessageBoxIconType::WarningIcon, "Error when trying to open audio device!",
                      notices);

    // ... and where a recording went, through the editor's own information notice.
    inside (*shell.editor)
        .showInfo ("Recording", "The recording was saved to: "
                                    + shell.folders.home.getChildFile ("Desktop")
                                          .getChildFile ("VELDRANIX_20261214_221530.wav")
                                          .getFullPathName());
    expectWholeAlert ("recording_saved", juce::MessageBoxIconType::InfoIcon, "Recording", notices);

    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
