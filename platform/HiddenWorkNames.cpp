/*
 * Makes hidden file names that carry the id and start time of the process making them, and finds
 * or removes entries whose process no longer runs. Start time is kept beside the id because the
 * system reuses ids. make and parse must agree on the layout, since the clean-up recognises
 * entries by what parse reads from their names.
 */
#include "platform/HiddenWorkNames.h"

#include <cerrno>
#include <csignal>
#include <mutex>
#include <sys/types.h>
#include <unistd.h>

namespace veldranix::platform
{

namespace
{
    // Counted in bytes, as Linux file name limits are; the rest of the name comes on top of this.
    constexpr int maxStemBytes = 120;

    struct ProcessState
    {
        bool known = false; // the process table could be read
        bool exists = false;
        char state = 0;
        juce::String startTime;
    };

    /** What /proc says of a process: its state letter and start time (fields 3 and 22 of its stat
        line; the command name in field 2 may hold blanks and parentheses, so fields are counted from
        its last closing parenthesis). */
    ProcessState readProcessState (pid_t pid)
    {
        ProcessState result;
        const juce::File stat ("/proc/" + juce::String ((int) pid) + "/stat");
        // Looking for this process's own entry tells a missing process table (known stays false)
        // from a process that has ended (known, but exists stays false).
        if (! juce::File ("/proc/self/stat").existsAsFile())
            return result;

        result.known = true;
        const auto text = stat.loadFileAsString();
        const auto close = text.lastIndexOfChar (')');
        if (text.isEmpty() || close < 0)
            return result;

        juce::StringArray fields;
        // Index 0 is field 3 here, so field 22 is index 19 and at least 20 fields are needed. In
        // "7 (a b) S 1 ..." the first one is "S".
        fields.addTokens (text.substring (close + 1), " ", {});
        fields.removeEmptyStrings();
        if (fields.size() < 20)
            return result;

        result.exists = true;
        result.state = (char) fields[0][0];
        result.startTime = fields[19];
        return result;
    }

    bool isDigits (const juce::String& text) { return text.isNotEmpty() && text.containsOnly ("0123456789"); }

    bool isLowerHex (const juce::String& text, int length)
    {
        return text.length() == length && text.containsOnly ("0123456789abcdef");
    }

    // Splits "4321.98765" into the id 4321 and the start time "98765", which stays text as it is
    // only compared. At most nine digits are taken, so that the id fits an int. The outputs are
    // meaningful only when this returns true.
    bool parseToken (const juce::String& token, pid_t& pid, juce::String& startTime)
    {
        const auto dot = token.indexOfChar ('.');
        const auto idText = token.substring (0, dot);
        startTime = token.substring (dot + 1);
        if (dot <= 0 || ! isDigits (idText) || ! isDigits (startTime) || idText.length() > 9)
            return false;
        pid = (pid_t) idText.getIntValue();
        return pid > 0;
    }
} // namespace

juce::String HiddenWorkNames::processToken()
{
    static const juce::String token = []
    {
        const auto pid = ::getpid();
        const auto state = readProcessState (pid);
        // Without a readable start time the token ends in ".0", which parseToken still accepts.
        return juce::String ((int) pid) + "." + (state.exists ? state.startTime : juce::String ("0"));
    }();
    return token;
}

bool HiddenWorkNames::isProcessRunning (const juce::String& token)
{
    pid_t pid = 0;
    juce::String startTime;
    if (! parseToken (token, pid, startTime))
        return false;

    // Answered before the table is read, so this process counts as running even when its token
    // holds the substitute start time.
    if (token == processToken())
        return true;

    const auto state = readProcessState (pid);
    // Signal 0 delivers nothing and only checks the id; EPERM means the process exists but may not
    // be signalled by this one.
    if (! state.known)
        return ::kill (pid, 0) == 0 || errno == EPERM; // no process table: the id alone tells

    // States Z and X are processes that have ended but are still listed. A different start time
    // means the id now belongs to another process.
    return state.exists && state.state != 'Z' && state.state != 'X' && state.startTime == startTime;
}

juce::String HiddenWorkNames::cutStem (const juce::String& stem)
{
    auto cut = stem;
    // Drops whole characters, so no UTF-8 sequence is split: 50 characters of three bytes each
    // (150 bytes) are cut to 40.
    while (cut.getNumBytesAsUTF8() > (size_t) maxStemBytes)
        cut = cut.dropLastCharacters (1);
    return cut;
}

namespace
{
    // Names are made on any thread (a job's workers write figures and data files side by side). The framework's
    // shared generator is not made for that: threads stepping it at once draw the same numbers. This one is drawn
    // under its lock.
    juce::uint32 nextNameDraw()
    {
        static std::mutex lock;
        static juce::Random random; // seeded from the time and the process
        const std::lock_guard<std::mutex> guard (lock);
        return (juce::uint32) random.nextInt();
    }
} // namespace

juce::String HiddenWorkNames::make (const juce::String& stem, const juce::String& purpose)
{
    const auto random = nextNameDraw();
    // For "plot" and "tmp" this gives a name like ".plot.tmp-4321.98765-0000a1b2". The draw is
    // unsigned, so widening it never yields more than eight digits, and the padding never fewer:
    // parse insists on exactly eight.
    return "." + cutStem (stem) + "." + purpose + "-" + processToken() + "-"
           + juce::String::toHexString ((juce::int64) random).paddedLeft ('0', 8);
}

juce::File HiddenWorkNames::freshChild (const juce::File& folder, const juce::String& stem, const juce::String& purpose)
{
    for (;;)
    {
        const auto candidate = folder.getChildFile (make (stem, purpose));
        // exists follows links, so a dangling link needs the second check. The name is only chosen
        // here; creating the entry is left to the caller.
        if (! candidate.exists() && ! candidate.isSymbolicLink())
            return candidate;
    }
}

std::optional<HiddenWorkNames::Parts> HiddenWorkNames::parse (const juce::String& name)
{
    // "." stem "." purpose "-" pid "." start "-" hex: read from the end, where the parts are fixed.
    if (! name.startsWithChar ('.'))
        return std::nullopt;

    const auto lastDash = name.lastIndexOfChar ('-');
    if (lastDash < 0 || ! isLowerHex (name.substring (lastDash + 1), 8))
        return std::nullopt;

    const auto beforeHex = name.substring (0, lastDash);
    const auto tokenDash = beforeHex.lastIndexOfChar ('-');
    if (tokenDash < 0)
        return std::nullopt;

    Parts parts;
    parts.token = beforeHex.substring (tokenDash + 1);
    pid_t pid = 0;
    juce::String startTime;
    if (! parseToken (parts.token, pid, startTime))
        return std::nullopt;

    // Skips the leading dot. From ".my-plot.v2.tmp-4321.98765-0000a1b2" this leaves
    // "my-plot.v2.tmp", and the last dot parts the stem "my-plot.v2" from the purpose "tmp", so a
    // stem may hold dots and dashes.
    const auto stemAndPurpose = beforeHex.substring (1, tokenDash);
    const auto purposeDot = stemAndPurpose.lastIndexOfChar ('.');
    if (purposeDot < 0)
        return std::nullopt;

    parts.stem = stemAndPurpose.substring (0, purposeDot);
    parts.purpose = stemAndPurpose.substring (purposeDot + 1);
    // make does not check its purpose, so one with a digit, dash or capital gives names that are
    // not recognised here.
    if (parts.purpose.isEmpty() || ! parts.purpose.containsOnly ("abcdefghijklmnopqrstuvwxyz"))
        return std::nullopt;
    return parts;
}

juce::Array<juce::File> HiddenWorkNames::findAbandoned (const juce::File& folder, const juce::StringArray& purposes,
                                                        const juce::String& stem)
{
    juce::Array<juce::File> found;
    if (! folder.isDirectory())
        return found;

    // Cut as make cuts it, else a long stem would never match the names made from it.
    const auto wantedStem = cutStem (stem);
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, ".*", juce::File::findFilesAndDirectories))
    {
        const auto file = entry.getFile();
        const auto parts = parse (file.getFileName());
        // An empty stem matches entries of every stem. Entries of running processes, this one
        // included, are left alone.
        if (! parts.has_value() || ! purposes.contains (parts->purpose)
            || (stem.isNotEmpty() && parts->stem != wantedStem) || isProcessRunning (parts->token))
            continue;
        found.add (file);
    }

    // Directory order is not fixed; sorting by name gives callers a stable one.
    std::sort (found.begin(), found.end(),
               [] (const juce::File& a, const juce::File& b) { return a.getFileName() < b.getFileName(); });
    return found;
}

juce::Array<juce::File> HiddenWorkNames::removeAbandoned (const juce::File& folder, const juce::StringArray& purposes,
                                                          const juce::String& stem)
{
    juce::Array<juce::File> removed;
    for (const auto& file : findAbandoned (folder, purposes, stem))
    {
        // A link to a folder is deleted as a link, and false keeps the recursion from following
        // links inside a real folder, so what links point to stays.
        const bool gone =
            file.isDirectory() && ! file.isSymbolicLink() ? file.deleteRecursively (false) : file.deleteFile();
        if (gone)
            removed.add (file);
    }
    return removed;
}

} // namespace veldranix::platform
