#pragma once

#include "audio_doctor/engine/hosting/HostedPlugin.h"

#include <juce_core/juce_core.h>

#include <array>

namespace veldranix::audio_doctor
{

class AudioDoctorJobRunner;

/** Writes "appendix_table.csv": its header, then one row per thesis-figure entry with every
    field quoted. Returns false when it could not be written, with unwrittenFileMessage's text
    (the file and the system's reason) in *error when given. */
bool writeAppendixTable (const std::array<HostedPlugin, 3>& plugins, const juce::File& appendixFile,
                         const juce::Array<juce::var>& thesisEntries, const juce::Array<juce::var>& dataFiles,
                         juce::String* error = nullptr);

/** The text of "appendix_table.csv" with LF line ends, for the plug-ins of slots A, B and C. */
juce::String buildAppendixTableText (const std::array<HostedPlugin, 3>& plugins,
                                     const juce::Array<juce::var>& thesisEntries,
                                     const juce::Array<juce::var>& dataFiles);

/** The same for the runner's plug-ins. */
juce::String buildAppendixTableText (const AudioDoctorJobRunner& runner, const juce::Array<juce::var>& thesisEntries,
                                     const juce::Array<juce::var>& dataFiles);

/** The value between double quotes, each double quote inside doubled. */
juce::String quoteAppendixField (const juce::String& text);

/** The non-empty texts of one key over the entry's "sources" objects, joined with " | "; with oncePerSlot, a
    position that repeats an earlier position's slot (which the figure draws once) adds nothing. */
juce::String joinThesisSourceField (const juce::var& entry, const juce::String& key, bool oncePerSlot = false);

/** "A: <name> (<format>)" items of the loaded plug-in slots joined with " | ", else "none". */
juce::String appendixPluginChain (const std::array<HostedPlugin, 3>& plugins);

/** The same for the runner's plug-ins. */
juce::String appendixPluginChain (const AudioDoctorJobRunner& runner);

/** Adds the item of one plug-in slot when it holds a loaded plug-in. */
void appendPluginChainItem (juce::StringArray& items, const juce::String& letter, const HostedPlugin& plugin);

/** "Chapter 2", "Chapter 3", "Chapter 4" or empty, by the template key. */
juce::String appendixChapterHint (const juce::String& templateKey);

} // namespace veldranix::audio_doctor
