#pragma once

#include "audio_doctor/workspace/AudioDoctorContent.h"
#include "tests/common/PumpUntil.h"

#include <optional>
#include <utility>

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

/** Sends an edit request to a slot as the edit dialog does (made and analysed on the worker) and waits for the end;
    true when the edit landed (false also when it did not start: the status line says why). */
inline bool editAndWait (AudioDoctorContent& content, SourceSlot slot, const juce::var& edit)
{
    std::optional<bool> applied;
    if (! content.applyEditToSlot (slot, edit, [&applied] (bool result) { applied = result; }))
        return false;
    pumpWorkUntil ([&applied] { return applied.has_value(); });
    return applied.value_or (false);
}

/** Opens a project as the window does (read and decoded on the worker) and waits for the end; true when it
    opened, else false with the reason in error (also when other long work kept it from starting). */
inline bool openProjectAndWait (AudioDoctorContent& content, const juce::File& path, juce::String& error)
{
    std::optional<bool> opened;
    juce::String reason;
    if (! content.openProjectInBackground (path,
                                           [&opened, &reason] (bool ok, const juce::String& why)
                                           {
        opened = ok;
        reason = why;
        }))
    {
        error = content.getStatusText();
        return false;
    }
    pumpWorkUntil ([&opened] { return opened.has_value(); });
    error = reason;
    return opened.value_or (false);
}

/** Saves the workspace as a project as the window does (written on the worker) and waits for the end; the status
    line and the file manager hear of it as in the window. */
inline void saveProjectAndWait (AudioDoctorContent& content, const juce::File& chosen)
{
    std::optional<bool> saved;
    if (content.saveProjectInBackground (chosen, [&saved] (bool ok, const juce::String&) { saved = ok; }))
        pumpWorkUntil ([&saved] { return saved.has_value(); });
}

/** saveProjectAndWait without showing the project in the file manager; true when the whole project was written,
    else false with the reason in error. */
inline bool saveProjectAndWait (AudioDoctorContent& content, const juce::File& chosen, juce::String& error)
{
    const auto reveal = std::exchange (content.revealFile, nullptr);
    std::optional<bool> saved;
    juce::String reason;
    const bool started = content.saveProjectInBackground (chosen,
                                                          [&saved, &reason] (bool ok, const juce::String& why)
                                                          {
        saved = ok;
        reason = why;
    });
    if (started)
        pumpWorkUntil ([&saved] { return saved.has_value(); });
    content.revealFile = reveal;
    error = started ? reason : content.getStatusText();
    return saved.value_or (false);
}

/** Exports through the workspace's worker and waits for the end. */
inline void exportAndWait (AudioDoctorContent& content)
{
    bool done = false;
    content.exportFigureAndData ([&done] { done = true; });
    pumpWorkUntil ([&done] { return done; });
}

} // namespace veldranix::audio_doctor::test
