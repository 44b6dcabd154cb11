#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/state/SkillTreeState.h"

/** The "Skills" tab of the settings dialog: the five loadout slots around the emblem, with Settings locked in
    slot 0, and the skills not in the loadout below the separator. Skills are dragged between them; the rules
    are SkillTreeState's, this component forwards the mouse and paints. */
class SkillTreeComponent : public juce::Component, public SkillTreeState
{
public:
    SkillTreeComponent();

    /** Loads the emblem picture (done by the constructor). */
    void loadPictures();

    juce::Image centrePicture;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    void drawTreeLines (juce::Graphics&);
    void drawDragGhost (juce::Graphics&);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SkillTreeComponent)
};

/** One tile: a framed tile (the available list) gets a tinted rounded body and outline; slot 0 unframed shows
    "LOCK"; the skill's name is written below. dimmed draws it at 30 %. */
void drawSkillTile (juce::Graphics& g, juce::Rectangle<float> tile, int skill, int slotIndex, bool dimmed, bool framed);

/** A skill's icon fitted (never enlarged) into area at alpha; the short label in the skill's colour for an id
    without an icon. */
void drawSkillIcon (juce::Graphics& g, juce::Rectangle<float> area, int skill, float alpha);
