/*
 * Builds the name in one pass that replaces and collapses characters together, then shortens the
 * result and tidies its end.
 */
#include "audio_doctor/engine/FileNames.h"

namespace veldranix::audio_doctor
{

juce::String sanitiseFileName (const juce::String& text, int maxLength)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty())
        return "Untitled";

    juce::String result;
    result.preallocateBytes (trimmed.getNumBytesAsUTF8());
    bool lastWasUnderscore = false;

    for (auto p = trimmed.getCharPointer(); ! p.isEmpty();)
    {
        auto c = p.getAndAdvance();
        switch (c)
        {
            case '\\':
            case '/':
            case ':':
            case '*':
            case '?':
            case '"':
            case '<':
            case '>':
            case '|':
            case ' ':
            case '\t':
            case '\n':
            case '\r':
                c = '_';
                break;
            default:
                break;
        }

        // Underscores already in the text count like replaced characters, so "a_ / b" becomes
        // "a_b".
        if (c == '_')
        {
            if (lastWasUnderscore)
                continue;
            lastWasUnderscore = true;
        }
        else
        {
            lastWasUnderscore = false;
        }
        result += juce::String::charToString (c);
    }

    // The cut comes before the trailing underscores go, because it can itself end on one: "ab cd"
    // with maxLength 3 gives "ab_" and then "ab". A limit of zero or less counts as 1, so the
    // first character survives.
    result = result.substring (0, juce::jmax (1, maxLength));
    while (result.endsWithChar ('_'))
        result = result.dropLastCharacters (1);

    // A text made only of replaced characters ("///") leaves nothing, and one made of dots names a
    // folder: still give a usable name.
    return result.isEmpty() || result.containsOnly (".") ? juce::String ("Untitled") : result;
}

} // namespace veldranix::audio_doctor
