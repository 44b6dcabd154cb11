/*
 * Builds a CSV text with one fixed header line and one row of ten quoted fields per thesis entry,
 * and hands it to the text file writer. Source labels, names, hashes and notes are read from each
 * entry's JSON, while the plug-in chain, data folder and data file count are worked out once
 * before the loop and repeated in each row. The overloads that take a runner only pass on its
 * plug-ins, so both forms give the same text.
 */
#include "audio_doctor/jobs/JobAppendixTable.h"

#include "audio_doctor/export/TextFileOutput.h"
#include "audio_doctor/jobs/AudioDoctorJobRunner.h"
#include "audio_doctor/jobs/JobExport.h"
#include "audio_doctor/jobs/JobJson.h"

namespace veldranix::audio_doctor
{

// Quoting keeps commas and line breaks inside one field: a"b becomes "a""b", and an empty text
// becomes a pair of quotes.
juce::String quoteAppendixField (const juce::String& text) { return "\"" + text.replace ("\"", "\"\"") + "\""; }

juce::String joinThesisSourceField (const juce::var& entry, const juce::String& key, bool oncePerSlot)
{
    juce::StringArray values, slots;
    if (auto* sources = jobJsonValue (entry, "sources").getArray())
    {
        for (const auto& source : *sources)
        {
            const auto slot = jobJsonString (source, "source", {});
            if (oncePerSlot && slots.contains (slot))
                continue;
            // The slot is noted before its value is read, so with oncePerSlot a repeat is skipped
            // even if the first position had no value. Entries without a "source" share the empty
            // slot and count as repeats of each other.
            slots.add (slot);
            const auto value = jobJsonString (source, key, {});
            if (value.isNotEmpty())
                values.add (value);
        }
    }
    return values.joinIntoString (" | ");
}

void appendPluginChainItem (juce::StringArray& items, const juce::String& letter, const HostedPlugin& plugin)
{
    if (plugin.loaded)
        items.add (letter + ": " + plugin.getDisplayName());
}

juce::String appendixPluginChain (const std::array<HostedPlugin, 3>& plugins)
{
    // The letter follows the array index, not the number of loaded plug-ins: with only the second
    // one loaded the text starts with "B: ".
    juce::StringArray items;
    appendPluginChainItem (items, "A", plugins[0]);
    appendPluginChainItem (items, "B", plugins[1]);
    appendPluginChainItem (items, "C", plugins[2]);
    return items.isEmpty() ? juce::String ("none") : items.joinIntoString (" | ");
}

juce::String appendixPluginChain (const AudioDoctorJobRunner& runner)
{
    return appendixPluginChain (runner.getPlugins());
}

juce::String appendixChapterHint (const juce::String& key)
{
    // Keys are compared whole and case-sensitively; a key in none of the three lists leaves the
    // column empty.
    for (auto* chapter2 :
         { "material_fire", "material_electric", "material_water", "material_signature", "masking_fusion" })
        if (key == chapter2)
            return "Chapter 2";
    for (auto* chapter3 : { "layering_spectrum", "cst_spectrogram", "harmonic_fusion" })
        if (key == chapter3)
            return "Chapter 3";
    for (auto* chapter4 : { "group_delay_combo", "reverb_space_combo", "dynamics_apparent_ducking" })
        if (key == chapter4)
            return "Chapter 4";
    return {};
}

juce::String buildAppendixTableText (const AudioDoctorJobRunner& runner, const juce::Array<juce::var>& thesisEntries,
                                     const juce::Array<juce::var>& dataFiles)
{
    return buildAppendixTableText (runner.getPlugins(), thesisEntries, dataFiles);
}

juce::String buildAppendixTableText (const std::array<HostedPlugin, 3>& plugins,
                                     const juce::Array<juce::var>& thesisEntries,
                                     const juce::Array<juce::var>& dataFiles)
{
    // The column order here must match the order of the fields array below, since nothing else
    // ties a value to its column.
    juce::String text ("figurePath,template,sourceLabels,assetNames,sourceHashes,pluginChain,dataDirectory,"
                       "dataFileCount,chapterHint,boundaryNote\n");

    juce::String dataDirectory;
    if (! dataFiles.isEmpty())
    {
        // Only the first data file decides the folder. A relative path leaves the column empty,
        // because a juce::File must be built from an absolute path.
        const auto first = dataFiles.getReference (0).toString();
        if (juce::File::isAbsolutePath (first))
            dataDirectory = juce::File (first).getParentDirectory().getFullPathName();
    }
    const auto dataFileCount = juce::String (dataFiles.size());
    const auto pluginChain = appendixPluginChain (plugins);

    for (const auto& entry : thesisEntries)
    {
        const auto templateKey = jobJsonString (entry, "template", {});
        // Labels keep repeated slots, while names and hashes do not: sources dryA, wetA, dryA with
        // all values filled give three labels but two names and two hashes.
        const juce::String fields[] = {
            jobJsonString (entry, "path", {}),
            templateKey,
            joinThesisSourceField (entry, "label"),
            joinThesisSourceField (entry, "assetName", true),
            joinThesisSourceField (entry, "sourceHash", true),
            pluginChain,
            dataDirectory,
            dataFileCount,
            appendixChapterHint (templateKey),
            jobJsonString (entry, "notes", {}),
        };

        juce::StringArray quoted;
        for (const auto& field : fields)
            quoted.add (quoteAppendixField (field));
        text << quoted.joinIntoString (",") << "\n";
    }

    return text;
}

bool writeAppendixTable (const std::array<HostedPlugin, 3>& plugins, const juce::File& appendixFile,
                         const juce::Array<juce::var>& thesisEntries, const juce::Array<juce::var>& dataFiles,
                         juce::String* error)
{
    return writeTextFileCrLf (appendixFile, buildAppendixTableText (plugins, thesisEntries, dataFiles), error,
                              unwrittenFileLead);
}

} // namespace veldranix::audio_doctor
