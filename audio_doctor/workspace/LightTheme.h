#pragma once

namespace veldranix::audio_doctor
{

/** True while the Audio Doctor's theme selector shows "Light". Every Audio Doctor painter (the
    workspace, its popup menus and dialogs) reads it when it draws. A plain flag of the message
    thread: only the message thread writes or reads it. */
inline bool lightThemeActive = false;

} // namespace veldranix::audio_doctor
