#pragma once

#include <juce_core/juce_core.h>

namespace veldranix::audio_doctor
{

/** Item ids of the stem and bounce selectors: Auto, Off, then one id per source slot
    (sourceChoiceFirstSlotId + SourceSlot). Id 0 (nothing selected) counts as Auto. */
constexpr int sourceChoiceAutoId = 1;
constexpr int sourceChoiceOffId = 2;
constexpr int sourceChoiceFirstSlotId = 101;

/** The item texts of the workspace's selectors and the ids they stand for, so that a project can
    store a choice as the text it shows and find it again without a window. Ids start at 1 in the
    order of each list; the stem and bounce selectors use sourceChoiceAutoId, sourceChoiceOffId and
    sourceChoiceFirstSlotId + slot. */
class WorkspaceChoices
{
public:
    static const juce::StringArray& viewTexts();
    static const juce::StringArray& themeTexts();
    static const juce::StringArray& bandTexts();
    static const juce::StringArray& figureTexts();
    static const juce::StringArray& angleTexts();

    /** The text of id in a list (ids from 1); the text of fallbackId for an unknown id. */
    static juce::String textFor (const juce::StringArray& texts, int id, int fallbackId = 1);

    /** The id of the first item whose text equals the given one, both trimmed and lower-cased;
        fallbackId when none does. */
    static int idFor (const juce::StringArray& texts, const juce::String& text, int fallbackId);

    /** "Auto", "Off", "DRY A" ... "WET C" for a stem or bounce id; "Auto" for any other id. */
    static juce::String sourceChoiceText (int id);

    /** The stem or bounce id of such a text (trimmed, any case); fallbackId when none matches. */
    static int sourceChoiceId (const juce::String& text, int fallbackId);
};

} // namespace veldranix::audio_doctor
