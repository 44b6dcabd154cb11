/*
 * Writes the CSV files of all sources of one export in parallel while keeping a repeatable result.
 * It first queues one closure per group of files, then runs them through WorkPool, and finally
 * merges each group's file list and message in queue order. Each task writes only to its own Part
 * and uses its own file prefix, so the tasks need no lock. A failed group does not stop the
 * others.
 */
#include "audio_doctor/export/SourceCsvSet.h"

#include "audio_doctor/engine/WorkPool.h"
#include "audio_doctor/export/SourceDataFiles.h"

#include <functional>
#include <vector>

namespace veldranix::audio_doctor
{

bool writeSourceCsvSet (const juce::File& dataFolder, const SourceCsvSetInput& input, juce::Array<juce::var>& dataFiles,
                        juce::String* error)
{
    juce::String failure;
    const auto note = [&failure] (const juce::String& message)
    {
        if (failure.isEmpty())
            failure = message;
    };
    // The sources' files are written side by side on a job's worker threads (so that their
    // writes to disk overlap); the list of files and the first failure keep the order of a
    // plain loop.
    struct Part
    {
        std::function<bool (juce::Array<juce::var>&, juce::String*)> write;
        juce::Array<juce::var> files;
        juce::String message;
        bool ok = true;
    };
    // Filled completely before the work starts, because growing the vector would move the parts
    // the workers hold references to.
    std::vector<Part> parts;
    const auto add = [&parts] (std::function<bool (juce::Array<juce::var>&, juce::String*)> write) {
        parts.push_back ({ std::move (write), {}, {}, true });
    };

    // DRY A twice: as "dry" and as "dryA".
    add ([&] (auto& files, auto* message)
         { return writeAssetCurveCsvs (dataFolder, "dry", input.sources[dryA], files, message); });
    // The slot is captured by value since the closure runs after this loop has ended; the folder
    // and the input may be captured by reference because they outlive the run.
    for (int slot = 0; slot < numSourceSlots; ++slot)
        add (
            [&, slot] (auto& files, auto* message) {
            return writeAssetCurveCsvs (dataFolder, sourceSlotKey (slot), input.sources[(size_t) slot], files, message);
        });

    for (size_t i = 0; i < 3; ++i)
        add (
            [&, i] (auto& files, auto* message)
            {
            return writeAssetCurveCsvs (dataFolder, "display" + juce::String ((int) i + 1), input.displayAssets[i],
                                        files, message);
        });

    const auto* display1 = input.displayAssets[0];
    for (size_t i = 1; i < 3; ++i)
        add (
            [&, i, display1] (auto& files, auto* message)
            {
            return writeApparentAttenuationCsv (dataFolder, "display" + juce::String ((int) i + 1) + "_vs_display1",
                                                display1, input.displayAssets[i], files, message);
        });

    // The letter counts plug-in slots from 0, so wetA + letter is the source slot of that WET,
    // while wetReferences is indexed by the letter itself.
    for (int letter = 0; letter < numPluginSlots; ++letter)
        add (
            [&, letter] (auto& files, auto* message)
            {
            return writeApparentAttenuationCsv (dataFolder, sourceSlotKey (wetA + letter) + "_vs_render_reference",
                                                input.wetReferences[(size_t) letter],
                                                input.sources[(size_t) (wetA + letter)], files, message);
        });

    // The merge below reads the parts without a lock, so it depends on this call returning only
    // once all of them are done.
    WorkPool::forEachOnActive ((int) parts.size(),
                               [&parts] (int index)
                               {
        auto& part = parts[(size_t) index];
        part.ok = part.write (part.files, &part.message);
    });

    // Goes by queue order, not by which task finished first, so the list and the reported failure
    // do not vary with thread timing. Files of a failed part are listed too.
    for (const auto& part : parts)
    {
        dataFiles.addArray (part.files);
        if (! part.ok)
            note (part.message);
    }

    if (error != nullptr && failure.isNotEmpty())
        *error = failure;
    return failure.isEmpty();
}

} // namespace veldranix::audio_doctor
