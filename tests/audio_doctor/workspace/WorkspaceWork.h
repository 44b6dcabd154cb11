#pragma once

#include "audio_doctor/workspace/AudioDoctorContent.h"
#include "tests/common/PumpUntil.h"

#include <optional>

namespace veldranix::audio_doctor::test
{

/** Runs the message loop until done() holds or timeoutMs have passed; true when it holds. */
template <typename Condition>
bool pumpWorkUntil (Condition done, int timeoutMs = 60000)
{
    return veldranix::test::pumpUntil (done, timeoutMs);
}

/** Loads a file into a slot through the workspace's worker and waits for the end; true when the
    slot was loaded. */
inline bool loadAndWait (AudioDoctorContent& content, const juce::File& file, SourceSlot slot)
{
    std::optional<bool> loaded;
    if (! content.loadFileIntoSlot (file, slot, [&loaded] (bool result) { loaded = result; }))
        return false;
    pumpWorkUntil ([&loaded] { return loaded.has_value(); });
    return loaded.value_or (false);
}

/** Exports through the workspace's worker and waits for the end. */
inline void exportAndWait (AudioDoctorContent& content)
{
    bool done = false;
    content.exportFigureAndData ([&done] { done = true; });
    pumpWorkUntil ([&done] { return done; });
}

} // namespace veldranix::audio_doctor::test
