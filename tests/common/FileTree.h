#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstring>
#include <map>

namespace veldranix::test
{

/** Every file under a folder, hidden ones included, by its path relative to the folder, with its
    bytes; a folder is listed with its path followed by "/" and no bytes. Two trees compare equal
    when they hold the same names with the same bytes. */
inline std::map<juce::String, juce::MemoryBlock> fileTree (const juce::File& folder)
{
    std::map<juce::String, juce::MemoryBlock> tree;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
    {
        const auto relative = entry.getFile().getRelativePathFrom (folder);
        if (entry.isDirectory())
            tree[relative + "/"] = {};
        else
            entry.getFile().loadFileAsData (tree[relative]);
    }
    return tree;
}

/** True when both trees hold the same names with the same bytes. (The framework's own comparison of two empty
    blocks hands a null pointer to memcmp, which the sanitizers rightly refuse.) */
inline bool sameTree (const std::map<juce::String, juce::MemoryBlock>& a,
                      const std::map<juce::String, juce::MemoryBlock>& b)
{
    return a.size() == b.size()
           && std::equal (a.begin(), a.end(), b.begin(),
                          [] (const auto& x, const auto& y)
                          {
        return x.first == y.first && x.second.getSize() == y.second.getSize()
               && (x.second.isEmpty() || std::memcmp (x.second.getData(), y.second.getData(), x.second.getSize()) == 0);
              });
}

/** The names of a tree, one a line, for messages. */
inline juce::String treeNames (const std::map<juce::String, juce::MemoryBlock>& tree)
{
    juce::StringArray names;
    for (const auto& [name, bytes] : tree)
        names.add (name + " (" + juce::String ((juce::int64) bytes.getSize()) + ")");
    return names.joinIntoString ("\n");
}

/** Whether a PNG file is whole: its signature at the start and its end chunk at the end. */
inline bool isWholePng (const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes) || bytes.getSize() < 20)
        return false;
    const auto* data = static_cast<const unsigned char*> (bytes.getData());
    static const unsigned char signature[] = { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a };
    static const unsigned char end[] = { 0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xae, 0x42, 0x60, 0x82 };
    return std::equal (signature, signature + 8, data) && std::equal (end, end + 12, data + bytes.getSize() - 12);
}

} // namespace veldranix::test
