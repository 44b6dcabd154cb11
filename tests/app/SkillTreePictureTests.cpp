// Pictures of the skill icons, the emblem and the "Skills" tab in a real window (under Xvfb), for review.
#include <gtest/gtest.h>

#include "app/SkillArt.h"
#include "app/state/SkillInfo.h"
#include "app/SkillTreeComponent.h"
#include "style/ThemeColours.h"
#include "tests/app/AppPictures.h"

// Draws each skill's icon into one contact sheet while checking its size and transparency, then
// saves the sheet, one enlarged icon and the emblem. A failed ASSERT ends the test, so no picture
// after it is written.
TEST (SkillPictures, IconsAndEmblemAreDrawnAtTheirSizes)
{
    // Seven columns of 140 px with a 10 px margin make 1000 x 320. An icon with id 7 would start
    // at x = 990 and be cut off, so the sheet must widen if skills are added.
    juce::Image sheet (juce::Image::ARGB, 7 * 140 + 20, 2 * 150 + 20, true);
    juce::Graphics g (sheet);
    g.fillAll (ThemeColours::cream);

    for (int id = 0; id < numSkills; ++id)
    {
        const auto icon = SkillArt::icon (id);
        // An invalid image has no pixels, so stop here before its size and alpha are read.
        ASSERT_TRUE (icon.isValid()) << id;
        EXPECT_EQ (icon.getWidth(), SkillArt::iconSize (static_cast<SkillID> (id)));
        // Literal sizes catch a change made to both the artwork and iconSize, which the comparison
        // above would let through.
        EXPECT_EQ (icon.getWidth(), (id == 5 || id == 6) ? 1024 : 512);
        EXPECT_TRUE (icon.hasAlphaChannel());
        EXPECT_EQ (icon.getPixelAt (2, 2).getAlpha(), 0); // transparent outside the badge
        EXPECT_EQ (icon.getPixelAt (icon.getWidth() / 2, icon.getHeight() / 2).getAlpha(), 255);

        // At the sizes the ring and the tree use, and large.
        g.drawImageWithin (icon, 10 + 140 * id, 10, 128, 128, juce::RectanglePlacement::centred);
        g.drawImageWithin (icon, 10 + 140 * id, 160, 52, 52, juce::RectanglePlacement::centred);
        g.drawImageWithin (icon, 80 + 140 * id, 160, 40, 40, juce::RectanglePlacement::centred);
        g.setColour (ThemeColours::ink);
        g.setFont (12.0f);
        g.drawText (skillInfo (id).name, 10 + 140 * id, 230, 128, 16, juce::Justification::centred);
    }
    // One past the last id must give an invalid image.
    EXPECT_FALSE (SkillArt::icon (7).isValid());
    ASSERT_TRUE (apptest::savePicture (sheet, "editor", "skill_icons"));
    ASSERT_TRUE (apptest::savePicture (SkillArt::icon (SkillID::audioDoctor).rescaled (512, 512), "editor",
                                       "skill_icon_audio_doctor_512"));

    const auto emblem = SkillArt::emblem();
    EXPECT_EQ (emblem.getWidth(), 2048);
    EXPECT_EQ (emblem.getHeight(), 2048);
    ASSERT_TRUE (apptest::savePicture (emblem.rescaled (512, 512, juce::Graphics::highResamplingQuality), "editor",
                                       "skill_emblem"));
}

TEST (SkillPictures, SkillTreeTab)
{
    SkillTreeComponent tree;
    // The 520 must match the width passed to slotBounds, pressed and released below, or the press
    // may miss the slot.
    tree.setSize (520, 540);
    tree.addToDesktop (0);
    tree.setVisible (true);
    apptest::pump (50);

    auto image = tree.createComponentSnapshot (tree.getLocalBounds(), true, 1.0f);
    // The snapshot has 520 x 540 = 280800 pixels, so about 7 % must differ from this colour; a
    // flat fill of it fails.
    EXPECT_GT (apptest::pixelsDifferentFrom (image, juce::Colour (0xFFE8E4DD)), 20000);
    ASSERT_TRUE (apptest::savePicture (image, "editor", "skill_tree"));

    // A drag in progress: slot 3's Audio Doctor under the pointer, its slot dimmed.
    tree.pressed (SkillTreeState::slotBounds (3, 520).getCentre(), 520);
    tree.dragged ({ 300.0f, 420.0f });
    // Without an active drag the next picture would show the idle tree under the dragging name.
    ASSERT_TRUE (tree.dragging);
    image = tree.createComponentSnapshot (tree.getLocalBounds(), true, 1.0f);
    ASSERT_TRUE (apptest::savePicture (image, "editor", "skill_tree_dragging"));
    tree.released ({ 300.0f, 420.0f }, 520);
    // Checked before the loadout is overwritten below, which would hide the drop's result.
    EXPECT_EQ (tree.loadout[3], SkillID::rewind);

    // Repeated skills and an unknown id (shown as "???").
    tree.loadout = { SkillID::settings, SkillID::record, SkillID::record, static_cast<SkillID> (9), SkillID::record };
    // Scale 2 gives a 1040 x 1080 image of the same layout.
    image = tree.createComponentSnapshot (tree.getLocalBounds(), true, 2.0f);
    ASSERT_TRUE (apptest::savePicture (image, "editor", "skill_tree_repeats@2x"));
    tree.removeFromDesktop();
}
