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

namespace veldranix::audio_doctor
{

namespace
{
    bool renamePath (const juce::File& from, const juce::File& to, int& error)
    {
        if (std::rename (from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0)
            return true;
        error = errno;
        return false;
    }

    /** The folder a destination stands for: the one a link leads to (a link that stays inside its
        container is followed like a folder), else itself. */
    juce::File linkedFolder (const juce::File& destination)
    {
        return destination.isSymbolicLink() ? destination.getLinkedTarget() : destination;
    }

    std::string pathOf (const juce::File& file) { return file.getFullPathName().toStdString(); }

    /** Gives `into` each entry of `from` that it lacks, at every depth: a folder is made and filled
        the same way, anything else (a file, a link itself) is hard-linked, or copied where the file
        system cannot link. What `into` already holds stays, and the hidden work of saves and exports
        is not taken along. False with the system's error number when an entry could not be given. */
    bool carryOver (const std::string& from, const std::string& into, int& systemError)
    {
        auto* listing = ::opendir (from.c_str());
        if (listing == nullptr)
        {
            systemError = errno;
            return false;
        }

        bool ok = true;
        while (ok)
        {
            errno = 0;
            const auto* entry = ::readdir (listing);
            if (entry == nullptr)
            {
                if (errno != 0)
                {
                    systemError = errno;
                    ok = false;
                }
                break;
            }

            const std::string name (entry->d_name);
            if (name == "." || name == ".."
                || platform::HiddenWorkNames::parse (juce::String::fromUTF8 (name.c_str())).has_value())
                continue;

            const auto source = from + "/" + name;
            const auto target = into + "/" + name;
            struct stat sourceStatus
            {
            }, targetStatus {};
            if (::lstat (source.c_str(), &sourceStatus) != 0)
                continue; // gone meanwhile

            const bool sourceIsFolder = S_ISDIR (sourceStatus.st_mode);
            if (::lstat (target.c_str(), &targetStatus) == 0)
            {
                // Written by this export: it stays; a folder of both gets the earlier one's other entries.
                if (sourceIsFolder && S_ISDIR (targetStatus.st_mode))
                    ok = carryOver (source, target, systemError);
                continue;
            }

            if (sourceIsFolder)
            {
                if (::mkdir (target.c_str(), sourceStatus.st_mode & 07777) != 0)
                {
                    systemError = errno;
                    ok = false;
                }
                else
                {
                    ok = carryOver (source, target, systemError);
                }
                continue;
            }

            if (::linkat (AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), 0) == 0)
                continue;

            errno = 0;
            if (S_ISLNK (sourceStatus.st_mode))
            {
                char linked[4096];
                const auto length = ::readlink (source.c_str(), linked, sizeof (linked) - 1);
                ok = length >= 0 && ::symlink (std::string (linked, (size_t) length).c_str(), target.c_str()) == 0;
            }
            else if (S_ISREG (sourceStatus.st_mode))
            {
                ok = juce::File (juce::String::fromUTF8 (source.c_str()))
                         .copyFileTo (juce::File (juce::String::fromUTF8 (target.c_str())));
            }
            if (! ok)
                systemError = errno != 0 ? errno : EIO;
        }
        ::closedir (listing);
        return ok;
    }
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

bool OutputStaging::commitWholeFolder (juce::String& failure, const juce::String& failureLead)
{
    // The staged folder becomes the whole folder as it is to be: what the earlier one holds that this
    // export does not write comes along (as links to the same files), and it keeps the earlier one's
    // permissions. Then one rename puts it in place.
    int systemError = 0;
    struct stat status
    {
    };
    bool ok = ! target.isDirectory() || carryOver (pathOf (target), pathOf (folder), systemError);
    if (ok && ::stat (pathOf (target).c_str(), &status) == 0)
        ::chmod (pathOf (folder).c_str(), status.st_mode & 07777);
    ok = ok && swapFolderIntoPlace (folder, target, systemError);
    if (ok)
        return true;

    failure = failureLead + destination.getFullPathName() + " (" + platform::systemErrorText (systemError) + ")";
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
