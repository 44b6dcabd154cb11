#pragma once

#include "app/StandalonePiboEditor.h"

/** What the tests reach inside the editor: the parts they drive or read (the mascot, the card layout, the ring, the
    stow and its bursts, the recording flag, the loadout) and the outside world they replace (the work area, the
    clock, the pointer, the notices and the file manager). The editor keeps all of it private; this is the one way
    in, and it names nothing else. */
struct StandalonePiboEditor::TestAccess
{
    explicit TestAccess (StandalonePiboEditor& editor)
        : audioDoctorWindow (editor.audioDoctorWindow), mascot (editor.mascot), levelsMeter (editor.levelsMeter),
          vuMeter (editor.vuMeter), ring (editor.ring), stow (editor.stow), bursts (editor.bursts),
          cardLayout (editor.cardLayout), freeMascotPos (editor.freeMascotPos),
          recordingActive (editor.recordingActive), skillLoadout (editor.skillLoadout),
          ignoreResized (editor.ignoreResized), windowGrownForBursts (editor.windowGrownForBursts),
          workArea (editor.workArea), hiResMilliseconds (editor.hiResMilliseconds),
          pointerPosition (editor.pointerPosition), showNotice (editor.showNotice), showInfo (editor.showInfo),
          revealFile (editor.revealFile)
    {
    }

    std::unique_ptr<AudioDoctorWindow>& audioDoctorWindow;
    std::unique_ptr<HoloPiboComponent>& mascot;
    LevelsMeterComponent*& levelsMeter;
    VUMeterComponent*& vuMeter;
    SkillRingState& ring;
    CardStowState& stow;
    StowBursts& bursts;
    veldranix::app::CardLayout& cardLayout;
    juce::Point<int>& freeMascotPos;
    bool& recordingActive;
    SkillLoadout& skillLoadout;
    bool& ignoreResized;
    bool& windowGrownForBursts;

    decltype (StandalonePiboEditor::workArea)& workArea;
    decltype (StandalonePiboEditor::hiResMilliseconds)& hiResMilliseconds;
    decltype (StandalonePiboEditor::pointerPosition)& pointerPosition;
    decltype (StandalonePiboEditor::showNotice)& showNotice;
    decltype (StandalonePiboEditor::showInfo)& showInfo;
    decltype (StandalonePiboEditor::revealFile)& revealFile;
};

/** The editor's inside for a test: inside (editor).mascot, inside (editor).cardLayout, ... */
inline StandalonePiboEditor::TestAccess inside (StandalonePiboEditor& editor)
{
    return StandalonePiboEditor::TestAccess { editor };
}
