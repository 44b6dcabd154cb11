/*
 * Flattens a menu into plain values, then into one line per entry, so a test can compare a whole
 * menu as one string.
 */
#pragma once

// A popup menu's items as comparable text, for the tests of the editor's main menu.

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace apptest
{
struct Item
{
    int id;
    juce::String text;
    bool enabled, ticked, header, separator;
};

// The iterator stays on the top level by default, so a submenu appears only as its own entry,
// without its contents.
inline std::vector<Item> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<Item> items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& i = it.getItem();
        items.push_back ({ i.itemID, i.text, i.isEnabled, i.isTicked, i.isSectionHeader, i.isSeparator });
    }
    return items;
}

inline juce::String describe (const std::vector<Item>& items)
{
    juce::StringArray lines;
    for (const auto& i : items)
    {
        // Separators and headers are caught first, so their id and flags never reach the text; an
        // enabled, ticked item 5 named Loop gives "5 Loop (ticked)".
        if (i.separator)
            lines.add ("---");
        else if (i.header)
            lines.add ("[" + i.text + "]");
        else
            lines.add (juce::String (i.id) + " " + i.text + (i.enabled ? "" : " (disabled)")
                       + (i.ticked ? " (ticked)" : ""));
    }
    return lines.joinIntoString ("\n");
}
} // namespace apptest
