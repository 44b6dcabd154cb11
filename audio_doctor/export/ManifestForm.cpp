/*
 * Builds a JSON object from a table of values, while a separate key list decides which members
 * appear and in what order.
 */
#include "audio_doctor/export/ManifestForm.h"

#include <algorithm>
#include <cstring>

namespace veldranix::audio_doctor
{

juce::var jsonObjectInOrder (const std::vector<JsonMember>& members, const std::vector<const char*>& keys)
{
    juce::DynamicObject::Ptr object (new juce::DynamicObject());
    for (const auto* key : keys)
    {
        const auto member = std::find_if (members.begin(), members.end(),
                                          [key] (const JsonMember& m) { return std::strcmp (m.key, key) == 0; });
        // A key without a member trips this assertion in a debug build; in a release build it is
        // left out.
        jassert (member != members.end());
        if (member != members.end() && ! member->value.isUndefined())
            object->setProperty (key, member->value);
    }
    return juce::var (object.get());
}

} // namespace veldranix::audio_doctor
