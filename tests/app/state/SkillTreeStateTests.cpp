// The skill vocabulary and the drag rules of the skill tree, driven without a window.
#include <gtest/gtest.h>

#include "app/state/SkillInfo.h"
#include "app/state/SkillTreeState.h"

namespace
{
constexpr int width = 520;

juce::Point<int> centreOfSlot (int slot) { return SkillTreeState::slotBounds (slot, width).getCentre(); }
juce::Point<int> centreOfAvailable (int k) { return SkillTreeState::availableTileBounds (k, width).getCentre(); }

struct Recorder
{
    explicit Recorder (SkillTreeState& s)
    {
        s.onLoadoutChanged = [this] (const SkillLoadout& l) { reports.push_back (l); };
    }
    std::vector<SkillLoadout> reports;
};

void drag (SkillTreeState& s, juce::Point<int> from, juce::Point<float> to)
{
    s.pressed (from, width);
    s.dragged (to);
    s.released (to, width);
}

SkillLoadout loadoutOf (std::initializer_list<int> ids)
{
    SkillLoadout l {};
    int i = 0;
    for (auto id : ids)
        l[(size_t) i++] = static_cast<SkillID> (id);
    return l;
}
} // namespace

TEST (Skills, InfoTable)
{
    struct Row
    {
        int id;
        const char* name;
        const char* label;
        juce::uint32 colour;
        bool fixed;
    };
    const std::vector<Row> rows {
        { 0, "Settings", "GEAR", 0xFF06D6A0, true },      { 1, "Record", "REC", 0xFFE6335F, false },
        { 2, "Stow", "STOW", 0xFF8C52FF, false },         { 3, "Rewind", "REW", 0xFFF9E353, false },
        { 4, "Video Extract", "VID", 0xFFD2911E, false }, { 5, "Audio Lab", "LAB", 0xFF7B68EE, false },
        { 6, "Audio Doctor", "DOC", 0xFF1F8F8A, false },  { 7, "Unknown", "???", 0xFF808080, false },
        { -1, "Unknown", "???", 0xFF808080, false },
    };
    for (const auto& r : rows)
    {
        const auto info = skillInfo (r.id);
        EXPECT_EQ (info.name, r.name);
        EXPECT_EQ (info.shortLabel, r.label);
        EXPECT_EQ (info.colour.getARGB(), r.colour) << r.id;
        EXPECT_EQ (info.fixed, r.fixed);
        EXPECT_EQ ((int) info.id, (r.id >= 0 && r.id <= 6) ? r.id : 0);
    }
}

TEST (SkillTree, SettingsCannotBeDraggedAndSlotZeroTakesNothing)
{
    SkillTreeState s;
    Recorder r (s);

    s.pressed (centreOfSlot (0), width);
    EXPECT_FALSE (s.dragging);

    // Rewind from the available list dropped on slot 0: nothing changes, nothing is reported.
    ASSERT_EQ (s.getAvailableSkills().front(), SkillID::rewind);
    drag (s, centreOfAvailable (0), centreOfSlot (0).toFloat());
    EXPECT_EQ (s.loadout, defaultSkillLoadout);
    EXPECT_TRUE (r.reports.empty());

    // Slot 1 dropped on slot 0: no swap.
    drag (s, centreOfSlot (1), centreOfSlot (0).toFloat());
    EXPECT_EQ (s.loadout, defaultSkillLoadout);
    EXPECT_TRUE (r.reports.empty());
}

TEST (SkillTree, DropsSwapReplaceAndRemove)
{
    SkillTreeState s;
    Recorder r (s);

    // Slot 2 onto slot 4 swaps (a drop just inside the 8 px margin still hits).
    drag (s, centreOfSlot (2),
          SkillTreeState::slotBounds (4, width).toFloat().getBottomRight() + juce::Point<float> (7, 7));
    EXPECT_EQ (s.loadout, loadoutOf ({ 0, 1, 4, 6, 2 }));
    ASSERT_EQ (r.reports.size(), 1u);
    EXPECT_EQ (r.reports.back(), s.loadout);

    // An available skill onto slot 3 replaces it; the replaced skill becomes available.
    s.loadout = defaultSkillLoadout;
    const auto available = s.getAvailableSkills();
    ASSERT_EQ (available, (std::vector<SkillID> { SkillID::rewind, SkillID::audioLab }));
    drag (s, centreOfAvailable (1), centreOfSlot (3).toFloat());
    EXPECT_EQ (s.loadout, loadoutOf ({ 0, 1, 2, 5, 4 }));
    EXPECT_EQ (s.getAvailableSkills(), (std::vector<SkillID> { SkillID::rewind, SkillID::audioDoctor }));

    // A slot dropped below the separator takes the first available skill.
    s.loadout = defaultSkillLoadout;
    r.reports.clear();
    drag (s, centreOfSlot (3), { 260.0f, 400.0f });
    EXPECT_EQ (s.loadout, loadoutOf ({ 0, 1, 2, 3, 4 }));
    EXPECT_EQ (r.reports.size(), 1u);

    // Dropped back on its own slot: unchanged but reported.
    r.reports.clear();
    drag (s, centreOfSlot (1), centreOfSlot (1).toFloat());
    EXPECT_EQ (s.loadout, loadoutOf ({ 0, 1, 2, 3, 4 }));
    EXPECT_EQ (r.reports.size(), 1u);

    // Nowhere: nothing changes, nothing is reported; the drag state is cleared.
    r.reports.clear();
    drag (s, centreOfSlot (2), { 260.0f, 20.0f });
    EXPECT_EQ (s.loadout, loadoutOf ({ 0, 1, 2, 3, 4 }));
    EXPECT_TRUE (r.reports.empty());
    EXPECT_FALSE (s.dragging);
    EXPECT_EQ (s.dragSourceSlot, -1);
    EXPECT_EQ (s.dragSourceAvailable, -1);

    // An available skill released below the separator is no removal.
    drag (s, centreOfAvailable (0), { 260.0f, 420.0f });
    EXPECT_EQ (s.loadout, loadoutOf ({ 0, 1, 2, 3, 4 }));
    EXPECT_TRUE (r.reports.empty());
}

TEST (SkillTree, RepeatedSkillsStayAndDragsMakeNoNewRepeats)
{
    SkillTreeState s;
    s.loadout = loadoutOf ({ 0, 1, 1, 1, 1 });
    EXPECT_EQ (s.getAvailableSkills(), (std::vector<SkillID> { SkillID::stow, SkillID::rewind, SkillID::videoExtract,
                                                               SkillID::audioLab, SkillID::audioDoctor }));
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ (SkillTreeState::availableTileBounds (k, width).getY(), 338 + 86 * (k / 3));

    drag (s, centreOfAvailable (4), centreOfSlot (2).toFloat());
    EXPECT_EQ (s.loadout, loadoutOf ({ 0, 1, 6, 1, 1 }));
    drag (s, centreOfSlot (4), { 100.0f, 500.0f });
    EXPECT_EQ (s.loadout, loadoutOf ({ 0, 1, 6, 1, 2 }));
}
