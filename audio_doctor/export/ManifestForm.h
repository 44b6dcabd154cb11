#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace veldranix::audio_doctor
{

/** The two manifests that describe the same sources and WET routes: the workspace's export manifest
    ("Export figure + data") and the headless job's "manifest.json". One writer builds each object for
    both from the same values; each manifest keeps the keys and order it has always had, because
    report scripts and earlier readers of either file rely on them. */
enum class ManifestForm
{
    workspaceExport,
    job
};

/** One key of an object with its value. An undefined value (juce::var::undefined()) marks an
    optional key that this object leaves out. */
struct JsonMember
{
    const char* key;
    juce::var value;
};

/** The object of the members named by keys, in the order of keys; a member whose value is undefined
    is left out. Every key names one of the members. */
juce::var jsonObjectInOrder (const std::vector<JsonMember>& members, const std::vector<const char*>& keys);

} // namespace veldranix::audio_doctor
