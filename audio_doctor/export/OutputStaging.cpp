#include "audio_doctor/export/OutputStaging.h"

#include "platform/CheckedFileOutput.h"
#include "platform/HiddenWorkNames.h"

#include <cerrno>
#include <cstdio>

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
} // namespace

OutputStaging::OutputStaging (const juce::File& destinationFolder) : destination (destinationFolder)
{
    if (! destination.isDirectory())
    {
        error = "Could not write into folder " + destination.getFullPathName() + ": it is not a folder";
        return;
    }

    platform::HiddenWorkNames::removeAbandoned (destination, { "exporting", "writing" });

    folder = platform::HiddenWorkNames::freshChild (destination, destination.getFileName(), "exporting");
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
    if (ready)
        folder.deleteRecursively (false);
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
