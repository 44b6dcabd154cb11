#include "audio_doctor/export/OutputStaging.h"

#include "audio_doctor/export/FolderSwap.h"
#include "platform/CheckedFileOutput.h"
#include "platform/HiddenWorkNames.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace veldranix::audio_doctor
{

namespace
{

    /** The folder a destination stands for: the one a link leads to (a link that stays inside its
        container is followed like a folder), else itself. */
    juce::File linkedFolder (const juce::File& destination)
    {
        return destination.isSymbolicLink() ? destination.getLinkedTarget() : destination;
    }

    std::string pathOf (const juce::File& file) { return file.getFullPathName().toStdString(); }

    /** Gives a folder made anew in place of an earlier one that folder's group, where this user may (a
        group they belong to; any group for root), and then its mode (a change of group may clear the
        set-group-id bit). */
    void keepGroupAndMode (const struct stat& earlier, const std::string& made)
    {
        if (::chown (made.c_str(), (uid_t) -1, earlier.st_gid) != 0)
        {
            // Not a group of this user's: the folder keeps the group it was made with.
        }
        ::chmod (made.c_str(), earlier.st_mode & 07777);
    }

    /** Makes the staged folder hold the whole folder as it is to be: gives it each entry of the
        earlier folder that it lacks, at every depth. A folder is made and filled the same way;
        anything else (a file, a link itself) is hard-linked, or copied where the file system cannot
        link. What this export wrote stays, except that an entry of the earlier folder of another
        kind in its way (a folder where a file goes, a file where a folder goes) fails the commit
        as a move into place would, and a link to a folder inside the earlier folder is followed:
        what was staged under the link's name goes where the link leads, and the link stays. The
        hidden work of saves and exports is not taken along. */
    class WholeFolderMerge
    {
    public:
        WholeFolderMerge (const juce::File& earlierFolder, const juce::File& stagedFolder)
            : earlier (pathOf (earlierFolder)), staged (pathOf (stagedFolder))
        {
        }

        bool run() { return merge (earlier, staged); }

        int systemError = 0;
        std::string failedRelativePath;

    private:
        bool fail (int error, const std::string& relative)
        {
            systemError = error != 0 ? error : EIO;
            failedRelativePath = relative;
            return false;
        }

        std::string relativeTo (const std::string& root, const std::string& path) const
        {
            return path.size() > root.size() ? path.substr (root.size() + 1) : std::string();
        }

        /** Where the earlier folder's link leads, relative to the earlier folder; empty when it leads
            elsewhere or to no folder. */
        std::string linkedInside (const std::string& link) const
        {
            struct stat status = {};
            if (::stat (link.c_str(), &status) != 0 || ! S_ISDIR (status.st_mode))
                return {};
            char* resolved = ::realpath (link.c_str(), nullptr);
            char* resolvedRoot = ::realpath (earlier.c_str(), nullptr);
            std::string inside;
            if (resolved != nullptr && resolvedRoot != nullptr)
            {
                const std::string target (resolved), rootPath (resolvedRoot);
                if (target.size() > rootPath.size() && target.compare (0, rootPath.size(), rootPath) == 0
                    && target[rootPath.size()] == '/')
                    inside = target.substr (rootPath.size() + 1);
            }
            std::free (resolved);
            std::free (resolvedRoot);
            return inside;
        }

        /** Makes the folders of a staged path (relative to the staged folder). */
        bool makeStagedFolders (const std::string& relative)
        {
            std::string path = staged;
            size_t start = 0;
            while (start <= relative.size())
            {
                const auto slash = relative.find ('/', start);
                path += "/" + relative.substr (start, slash == std::string::npos ? std::string::npos : slash - start);
                if (::mkdir (path.c_str(), 0777) != 0 && errno != EEXIST)
                    return false;
                if (slash == std::string::npos)
                    break;
                start = slash + 1;
            }
            return true;
        }

        /** Moves what was staged under a link's name to where the link leads and puts the link in its place. */
        bool followLink (const std::string& link, const std::string& stagedFolder, const std::string& inside)
        {
            const auto relative = relativeTo (staged, stagedFolder);
            if (! makeStagedFolders (inside))
                return fail (errno, relative);
            const auto destination = staged + "/" + inside;
            if (! merge (stagedFolder, destination, true))
                return false;
            juce::File (juce::String::fromUTF8 (stagedFolder.c_str())).deleteRecursively (false);

            char linked[4096];
            const auto length = ::readlink (link.c_str(), linked, sizeof (linked) - 1);
            if (length < 0 || ::symlink (std::string (linked, (size_t) length).c_str(), stagedFolder.c_str()) != 0)
                return fail (errno, relative);
            return true;
        }

        /** Gives `into` each entry of `from` it lacks; with moving, the entries are moved (within
            the staged folder) and those `into` holds already give way. */
        bool merge (const std::string& from, const std::string& into, bool moving = false)
        {
            auto* listing = ::opendir (from.c_str());
            if (listing == nullptr)
                return fail (errno, relativeTo (staged, into));

            std::vector<std::string> names;
            while (const auto* entry = ::readdir (listing))
            {
                const std::string name (entry->d_name);
                if (name != "." && name != ".."
                    && ! platform::HiddenWorkNames::parse (juce::String::fromUTF8 (name.c_str())).has_value())
                    names.push_back (name);
            }
            ::closedir (listing);

            for (const auto& name : names)
            {
                const auto source = from + "/" + name;
                const auto target = into + "/" + name;
                const auto relative = relativeTo (staged, target);
                struct stat sourceStatus = {};
                struct stat targetStatus = {};
                if (::lstat (source.c_str(), &sourceStatus) != 0)
                    continue; // gone meanwhile

                const bool sourceIsFolder = S_ISDIR (sourceStatus.st_mode);
                if (::lstat (target.c_str(), &targetStatus) == 0)
                {
                    const bool targetIsFolder = S_ISDIR (targetStatus.st_mode);
                    if (moving)
                    {
                        if (sourceIsFolder && targetIsFolder)
                        {
                            if (! merge (source, target, true))
                                return false;
                            continue;
                        }
                        if (sourceIsFolder != targetIsFolder)
                            return fail (sourceIsFolder ? ENOTDIR : EISDIR, relative);
                        if (::rename (source.c_str(), target.c_str()) != 0)
                            return fail (errno, relative);
                        continue;
                    }

                    // This export wrote it: it stays, unless the earlier entry is of another kind.
                    if (sourceIsFolder && targetIsFolder)
                    {
                        if (! merge (source, target))
                            return false;
                        keepGroupAndMode (sourceStatus, target);
                    }
                    else if (S_ISLNK (sourceStatus.st_mode) && targetIsFolder)
                    {
                        const auto inside = linkedInside (source);
                        if (inside.empty())
                            return fail (ENOTDIR, relative);
                        if (! followLink (source, target, inside))
                            return false;
                    }
                    else if (sourceIsFolder || targetIsFolder)
                    {
                        return fail (sourceIsFolder ? EISDIR : ENOTDIR, relative);
                    }
                    continue;
                }

                if (moving)
                {
                    if (::rename (source.c_str(), target.c_str()) != 0)
                        return fail (errno, relative);
                    continue;
                }

                if (sourceIsFolder)
                {
                    if (::mkdir (target.c_str(), sourceStatus.st_mode & 07777) != 0)
                        return fail (errno, relative);
                    if (! merge (source, target))
                        return false;
                    keepGroupAndMode (sourceStatus, target);
                    continue;
                }

                if (::linkat (AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), 0) == 0)
                    continue;

                errno = 0;
                bool given = false;
                if (S_ISLNK (sourceStatus.st_mode))
                {
                    char linked[4096];
                    const auto length = ::readlink (source.c_str(), linked, sizeof (linked) - 1);
                    given =
                        length >= 0 && ::symlink (std::string (linked, (size_t) length).c_str(), target.c_str()) == 0;
                }
                else if (S_ISREG (sourceStatus.st_mode))
                {
                    given = juce::File (juce::String::fromUTF8 (source.c_str()))
                                .copyFileTo (juce::File (juce::String::fromUTF8 (target.c_str())));
                }
                if (! given)
                    return fail (errno, relative);
            }
            return true;
        }

        const std::string earlier, staged;
    };
} // namespace

OutputStaging::OutputStaging (const juce::File& destinationFolder, Commit commitMode)
    : destination (destinationFolder),
      target (commitMode == Commit::wholeFolder ? linkedFolder (destinationFolder) : destinationFolder),
      mode (commitMode)
{
    if (! target.isDirectory())
    {
        error = "Could not write into folder " + destination.getFullPathName() + ": it is not a folder";
        return;
    }

    // Hidden work of killed exports: inside the destination (where exports of single files stage),
    // and beside a whole folder.
    if (mode == Commit::wholeFolder)
        tidyInterrupted (target);
    else
        platform::HiddenWorkNames::removeAbandoned (target, { "exporting", "writing" });

    const auto stagingParent = mode == Commit::wholeFolder ? target.getParentDirectory() : target;
    folder = platform::HiddenWorkNames::freshChild (stagingParent, target.getFileName(), "exporting");
    if (const auto made = folder.createDirectory(); made.failed())
    {
        error = "Could not write into folder " + destination.getFullPathName() + ": " + made.getErrorMessage();
        folder = juce::File();
        return;
    }
    ready = true;
}

OutputStaging::~OutputStaging()
{
    if (ready && (folder.exists() || folder.isSymbolicLink()))
        folder.deleteRecursively (false);
}

void OutputStaging::tidyInterrupted (const juce::File& destination)
{
    const auto target = linkedFolder (destination);
    tidyInterruptedFolderSwap (target, { "exporting" });
    platform::HiddenWorkNames::removeAbandoned (target, { "exporting", "writing" });
}

juce::File OutputStaging::staged (const juce::File& finalFile) const
{
    if (finalFile == destination)
        return folder;
    return folder.getChildFile (finalFile.getRelativePathFrom (destination));
}

juce::String OutputStaging::finalPath (const juce::String& text) const
{
    if (! ready)
        return text;
    const auto separator = juce::File::getSeparatorString();
    return text.replace (folder.getFullPathName() + separator, destination.getFullPathName() + separator)
        .replace (folder.getFullPathName(), destination.getFullPathName());
}

juce::var OutputStaging::finalPaths (const juce::var& value) const
{
    if (value.isString())
        return finalPath (value.toString());

    if (const auto* array = value.getArray())
        return finalPaths (*array);

    if (auto* object = value.getDynamicObject())
    {
        auto* copy = new juce::DynamicObject();
        for (const auto& property : object->getProperties())
            copy->setProperty (property.name, finalPaths (property.value));
        return juce::var (copy);
    }
    return value;
}

juce::Array<juce::var> OutputStaging::finalPaths (const juce::Array<juce::var>& values) const
{
    juce::Array<juce::var> result;
    for (const auto& value : values)
        result.add (finalPaths (value));
    return result;
}

bool OutputStaging::commit (juce::String& failure, const juce::String& failureLead)
{
    if (! ready)
    {
        failure = error;
        return false;
    }
    return mode == Commit::wholeFolder ? commitWholeFolder (failure, failureLead)
                                       : commitEachFile (failure, failureLead);
}

bool OutputStaging::checkReplaceable (juce::String& failure, const juce::String& failureLead) const
{
    if (mode != Commit::wholeFolder || ! ready)
        return true;

    juce::File entry;
    int systemError = 0;
    if (canRemoveFolder (target, entry, systemError))
        return true;

    const auto named = entry == target ? destination : destination.getChildFile (entry.getRelativePathFrom (target));
    failure = failureLead + named.getFullPathName() + " (" + platform::systemErrorText (systemError) + ")";
    return false;
}

bool OutputStaging::commitWholeFolder (juce::String& failure, const juce::String& failureLead)
{
    if (! checkReplaceable (failure, failureLead))
        return false;

    // The staged folder becomes the whole folder as it is to be (WholeFolderMerge), keeps the
    // earlier one's group and permissions, and one rename puts it in place.
    WholeFolderMerge merge (target, folder);
    bool ok = ! target.isDirectory() || merge.run();
    int systemError = merge.systemError;
    if (struct stat status = {}; ok && ::stat (pathOf (target).c_str(), &status) == 0)
        keepGroupAndMode (status, pathOf (folder));
    ok = ok && swapFolderIntoPlace (folder, target, systemError);
    if (ok)
        return true;

    const auto failed = merge.failedRelativePath.empty()
                            ? destination
                            : destination.getChildFile (juce::String::fromUTF8 (merge.failedRelativePath.c_str()));
    failure = failureLead + failed.getFullPathName() + " (" + platform::systemErrorText (systemError) + ")";
    return false;
}

bool OutputStaging::commitEachFile (juce::String& failure, const juce::String& failureLead)
{
    auto files = folder.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no);
    files.sort();

    struct Move
    {
        juce::File finalFile, aside;
    };
    std::vector<Move> done;
    const auto asideFolder = folder.getChildFile (".replaced");
    int systemError = 0;
    juce::File failedFile;

    for (const auto& file : files)
    {
        const auto finalFile = destination.getChildFile (file.getRelativePathFrom (folder));
        const auto parent = finalFile.getParentDirectory();
        Move move { finalFile, {} };

        if (! parent.isDirectory() && parent.createDirectory().failed())
            systemError = parent.existsAsFile() ? ENOTDIR : ENOENT;
        else if (finalFile.isDirectory() && ! finalFile.isSymbolicLink())
            systemError = EISDIR;
        else if (finalFile.exists() || finalFile.isSymbolicLink())
        {
            // The file it replaces waits aside until every file has taken its place.
            move.aside = asideFolder.getChildFile (juce::String ((int) done.size()));
            if (! asideFolder.isDirectory() && asideFolder.createDirectory().failed())
                systemError = ENOSPC;
            else
                renamePath (finalFile, move.aside, systemError);
        }

        if (systemError == 0 && ! renamePath (file, finalFile, systemError) && move.aside != juce::File())
        {
            int ignored = 0;
            renamePath (move.aside, finalFile, ignored);
        }

        if (systemError != 0)
        {
            failedFile = finalFile;
            break;
        }
        done.push_back (move);
    }

    if (systemError == 0)
        return true;

    // Put everything back: the new files go, the old ones return.
    for (auto move = done.rbegin(); move != done.rend(); ++move)
    {
        int ignored = 0;
        if (move->aside != juce::File())
            renamePath (move->aside, move->finalFile, ignored);
        else
            move->finalFile.deleteFile();
    }

    failure = failureLead + failedFile.getFullPathName() + " (" + platform::systemErrorText (systemError) + ")";
    return false;
}

} // namespace veldranix::audio_doctor
