#pragma once

namespace veldranix::audio_doctor
{

/** The four figure styles: light and academic (light paper), dark and UI dark. */
enum class FigureStyle
{
    light,
    academic,
    dark,
    uiDark
};

} // namespace veldranix::audio_doctor
