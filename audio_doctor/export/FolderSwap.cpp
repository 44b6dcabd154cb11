/*
 * Puts a freshly written folder in the place of an earlier one by renames, and recovers when such
 * a swap was cut short. swapFolderIntoPlace has canRemoveFolder search the earlier folder first,
 * then renames it aside, renames the new one in, and deletes the old one last. The only record of
 * a swap is the hidden sibling's name, with its purpose, stem and process token, and both
 * isFolderSwapUnderway and tidyInterruptedFolderSwap read their state from it. Tidying has
 * restoreFolderSetAside put an earlier folder back before it deletes anything, because that
 * sibling may be the only copy left.
 */
#include "audio_doctor/export/FolderSwap.h"

#include "platform/HiddenWorkNames.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace veldranix::audio_doctor
{

namespace
{
    // isDirectory follows links, so a link to a folder needs the second test. Callers use this to
    // choose between deleting a whole tree and deleting one entry.
    bool isRealFolder (const juce::File& file) { return file.isDirectory() && ! file.isSymbolicLink(); }

    bool isEmptyFolder (const juce::File& file)
    {
        // The first count leaves hidden entries out and the second looks for dot names alone, so a
        // folder that holds nothing but a dot file is not taken as empty.
        return isRealFolder (file)
               && file.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*")
                      == 0
               && file.getNumberOfChildFiles (juce::File::findFilesAndDirectories, ".*") == 0;
    }
} // namespace

namespace
{
    /** Whether an entry is marked immutable or append-only (neither can be removed, nor a folder's
        entries changed). Where the file system does not say, it is taken as removable. */
    bool isMarkedUnremovable (const std::string& path)
    {
        struct statx status = {};
        if (::statx (AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_TYPE, &status) != 0)
            return false;
        const auto marks = (std::uint64_t) (STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND);
        // stx_attributes_mask tells which attributes the file system reports at all; a bit outside
        // it carries no meaning and is masked off.
        return (status.stx_attributes & status.stx_attributes_mask & marks) != 0;
    }

    // Depth first, a folder before its entries, stopping at the first hit. True means that
    // something was found, the reverse of canRemoveFolder; found and systemError are set only
    // then.
    bool findUnremovable (const std::string& path, bool isFolder, std::string& found, int& systemError)
    {
        if (isMarkedUnremovable (path))
        {
            found = path;
            systemError = EPERM;
            return true;
        }
        if (! isFolder)
            return false;
        // Removing an entry needs write and search permission on the folder that holds it, not on
        // the entry, so only folders are tested.
        if (::access (path.c_str(), W_OK | X_OK) != 0)
        {
            found = path;
            systemError = errno == EROFS ? EROFS : EACCES;
            return true;
        }

        auto* listing = ::opendir (path.c_str());
        if (listing == nullptr)
        {
            found = path;
            systemError = errno;
            return true;
        }
        // The entries are gathered and the listing closed before the recursion, so a deep tree
        // does not keep one open directory per level.
        std::vector<std::pair<std::string, bool>> entries;
        while (const auto* entry = ::readdir (listing))
        {
            const std::string name (entry->d_name);
            if (name == "." || name == "..")
                continue;
            // lstat describes a link itself, so a link to a folder is a plain entry here and its
            // target is not searched. An entry that vanished since it was listed is left out.
            struct stat status = {};
            const auto child = path + "/" + name;
            if (::lstat (child.c_str(), &status) == 0)
                entries.emplace_back (child, S_ISDIR (status.st_mode));
        }
        ::closedir (listing);

        // In name order, so that the same folder always names the same entry.
        std::sort (entries.begin(), entries.end());
        for (const auto& [child, childIsFolder] : entries)
            if (findUnremovable (child, childIsFolder, found, systemError))
                return true;
        return false;
    }
} // namespace

bool canRemoveFolder (const juce::File& folder, juce::File& entry, int& systemError)
{
    const auto path = folder.getFullPathName().toStdString();
    struct stat status = {};
    if (::lstat (path.c_str(), &status) != 0)
        return true;

    std::string found;
    if (! findUnremovable (path, S_ISDIR (status.st_mode), found, systemError))
        return true;
    entry = juce::File (juce::String::fromUTF8 (found.c_str()));
    return false;
}

bool renamePath (const juce::File& from, const juce::File& to, int& systemError)
{
    if (std::rename (from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0)
        return true;
    systemError = errno;
    return false;
}

bool swapFolderIntoPlace (const juce::File& written, const juce::File& folder, int& systemError,
                          juce::File* unremovable)
{
    systemError = 0;
    // exists() follows links, so a link whose target is gone is only seen by the second test; it
    // too must move aside.
    const bool replacing = folder.exists() || folder.isSymbolicLink();
    juce::File aside;
    if (replacing)
    {
        // This must come before the first rename, so that a refusal leaves both folders where they
        // were.
        if (juce::File entry; ! canRemoveFolder (folder, entry, systemError))
        {
            if (unremovable != nullptr)
                *unremovable = entry;
            return false;
        }
        aside = platform::HiddenWorkNames::freshChild (folder.getParentDirectory(), folder.getFileName(), "replaced");
        if (! renamePath (folder, aside, systemError))
            return false;
    }

    if (! renamePath (written, folder, systemError))
    {
        if (replacing)
        {
            // A number of its own for the way back, so that systemError still tells why the new
            // folder could not take its place.
            int ignored = 0;
            renamePath (aside, folder, ignored);
        }
        return false;
    }

    // The new folder already stands in its place, so the result is true even when this removal
    // leaves something behind; the remains keep their "replaced" name, which
    // tidyInterruptedFolderSwap looks for.
    if (replacing)
    {
        if (isRealFolder (aside))
            aside.deleteRecursively (false);
        else
            aside.deleteFile();
    }
    return true;
}

bool isFolderSwapUnderway (const juce::File& folder)
{
    using platform::HiddenWorkNames;
    const auto parent = folder.getParentDirectory();
    const auto stem = HiddenWorkNames::cutStem (folder.getFileName());
    if (folder.getFileName().isEmpty() || ! parent.isDirectory())
        return false;
    for (const auto& entry : juce::RangedDirectoryIterator (parent, false, ".*", juce::File::findFilesAndDirectories))
        if (const auto parts = HiddenWorkNames::parse (entry.getFile().getFileName());
            parts.has_value() && parts->purpose == "replaced" && parts->stem == stem
            && HiddenWorkNames::isProcessRunning (parts->token))
            return true;
    return false;
}

bool restoreFolderSetAside (const juce::File& folder, juce::Array<juce::File>& asides, const juce::String& mustHold)
{
    const bool missing = ! folder.exists() && ! folder.isSymbolicLink();
    // A folder with content is never replaced by an aside, and this counts as success: the caller
    // may go on to remove the asides.
    if (! missing && ! isEmptyFolder (folder))
        return true;

    juce::File newest;
    // With equal times the first in the list wins, as a later one must be strictly newer.
    for (const auto& entry : asides)
        if (isRealFolder (entry) && (mustHold.isEmpty() || entry.getChildFile (mustHold).exists())
            && (newest == juce::File() || entry.getLastModificationTime() > newest.getLastModificationTime()))
            newest = entry;

    if (newest == juce::File())
        return true;

    // An empty folder made in its place since (by a later run that did not look first) gives way.
    if (! missing && ! folder.deleteFile())
        return false;

    int ignored = 0;
    if (! renamePath (newest, folder, ignored))
        return false;
    asides.removeFirstMatchingValue (newest);
    return true;
}

juce::Array<juce::File> tidyInterruptedFolderSwap (const juce::File& folder, const juce::StringArray& workPurposes,
                                                   const juce::String& mustHold)
{
    juce::Array<juce::File> removed;
    const auto parent = folder.getParentDirectory();
    const auto name = folder.getFileName();
    if (name.isEmpty() || ! parent.isDirectory())
        return removed;

    using platform::HiddenWorkNames;
    // "replaced" is always searched for, even when the caller names no purposes, since restoring
    // depends on finding those siblings.
    auto purposes = workPurposes;
    purposes.addIfNotAlreadyThere ("replaced");
    const auto abandoned = HiddenWorkNames::findAbandoned (parent, purposes, name);

    juce::Array<juce::File> asides;
    for (const auto& entry : abandoned)
        if (HiddenWorkNames::parse (entry.getFileName())->purpose == "replaced")
            asides.add (entry);
    if (! restoreFolderSetAside (folder, asides, mustHold))
        return removed; // nothing is removed while the earlier folder has no place of its own

    for (const auto& entry : abandoned)
    {
        // abandoned was gathered before the restore, so it still lists the path that was just
        // renamed back; nothing stands there any more.
        if (! entry.exists() && ! entry.isSymbolicLink())
            continue; // the one that came back
        // An entry that could not be deleted is not reported as removed, and the loop goes on with
        // the others.
        const bool gone = isRealFolder (entry) ? entry.deleteRecursively (false) : entry.deleteFile();
        if (gone)
            removed.add (entry);
    }
    return removed;
}

} // namespace veldranix::audio_doctor
