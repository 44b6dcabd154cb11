#pragma once

namespace veldranix::audio_doctor
{

/** The theme the workspace is shown in. The windowless state and the charts' inputs carry this value; the
    window draws it in the palette of that theme (WorkspacePalette::of), and the figure views draw their
    figures in its style (light, or UI dark). */
enum class WorkspaceTheme
{
    dark,
    light
};

} // namespace veldranix::audio_doctor
