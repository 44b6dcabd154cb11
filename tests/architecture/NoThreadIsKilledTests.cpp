// No thread of the program is ever killed: the framework's stop with a time-out kills a thread that has not ended
// when the time is up (and the process aborts when that thread is inside a file or a lock). Every worker is asked
// to stop and is let go when it does not end at once, or it ends in time by design and is joined; such a join
// (a stop that waits without a time-out) says why in a comment just above it.

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

namespace
{
struct ThreadStop
{
    juce::String file;
    int line = 0;
    juce::String text;
};

/** The framework's ways to end a thread by force, spelt so that this file does not name them itself. */
const juce::String stopCall = juce::String ("stop") + "Thread";
const juce::String killCall = juce::String ("kill") + "Thread";

/** The argument of a stop call on this line ("" when the line calls none). */
juce::String stopArgument (const juce::String& line)
{
    const auto at = line.indexOf (stopCall);
    if (at < 0)
        return {};
    const auto rest = line.substring (at + stopCall.length()).trimStart();
    if (! rest.startsWithChar ('('))
        return {};
    return rest.substring (1).upToFirstOccurrenceOf (")", false, false).trim();
}

/** True when one of the few lines above index is a comment (the reason a join ends in time). */
bool hasReasonAbove (const juce::StringArray& lines, int index)
{
    for (int i = index - 1; i >= 0 && i >= index - 4; --i)
        if (lines[i].trim().startsWith ("//"))
            return true;
    return false;
}

/** Every stop with a time-out, every stop without one that gives no reason, and every kill, in the tree's sources
    (build trees left out). */
std::vector<ThreadStop> findThreadKills (const juce::File& root)
{
    std::vector<ThreadStop> found;
    for (const auto& file : root.findChildFiles (juce::File::findFiles, true, "*.h;*.cpp"))
    {
        const auto path = file.getRelativePathFrom (root);
        if (path.startsWith ("build") || path.startsWith (".git"))
            continue;

        juce::StringArray lines;
        lines.addLines (file.loadFileAsString());
        for (int i = 0; i < lines.size(); ++i)
        {
            const auto& line = lines[i];
            if (line.trim().startsWith ("//") || line.trim().startsWith ("*"))
                continue;

            const auto argument = stopArgument (line);
            const bool timed = line.contains (stopCall + " (") || line.contains (stopCall + "(");
            const bool kills = line.contains (killCall);
            const bool joinWithoutReason = argument == "-1" && ! hasReasonAbove (lines, i);
            if (kills || (timed && argument != "-1") || joinWithoutReason)
                found.push_back ({ path, i + 1, line.trim() });
        }
    }
    return found;
}

juce::String describe (const std::vector<ThreadStop>& stops)
{
    juce::String text;
    for (const auto& s : stops)
        text << s.file << ":" << s.line << ": " << s.text << "\n";
    return text;
}
} // namespace

TEST (NoThreadIsKilled, NoStopWithATimeOutIsLeftInTheTree)
{
    const juce::File root (VELDRANIX_SOURCE_DIR);
    ASSERT_TRUE (root.getChildFile ("mascot").isDirectory());

    const auto found = findThreadKills (root);
    EXPECT_TRUE (found.empty()) << describe (found);
}

TEST (NoThreadIsKilled, TheScanFindsEveryFormOfAKill)
{
    // The scan itself, on a scratch tree: each form it must catch, and the join with its reason that may stay.
    const auto root = juce::File::createTempFile ("veldranix_thread_scan");
    ASSERT_TRUE (root.createDirectory());
    const auto write = [&root] (const char* name, const juce::String& text)
    { root.getChildFile (name).replaceWithText (text); };

    write ("timed.cpp", "void f()\n{\n    worker->" + stopCall + " (3000);\n}\n");
    write ("named.cpp", "void f()\n{\n    " + stopCall + " (stopTimeoutMs);\n}\n");
    write ("tight.cpp", "void f()\n{\n    " + stopCall + "(100);\n}\n");
    write ("kill.cpp", "void f()\n{\n    " + killCall + "();\n}\n");
    write ("bare.cpp", "void f()\n{\n    " + stopCall + " (-1);\n}\n");
    write ("reasoned.cpp",
           "void f()\n{\n    // It looks at its request after every frame.\n    " + stopCall + " (-1);\n}\n");
    write ("comment.cpp", "// A " + stopCall + " (3000) named in a comment is no call.\n");

    juce::StringArray files;
    for (const auto& s : findThreadKills (root))
        files.add (s.file);
    files.sort (false);
    root.deleteRecursively();

    EXPECT_EQ (files.joinIntoString (" "), "bare.cpp kill.cpp named.cpp tight.cpp timed.cpp");
}
