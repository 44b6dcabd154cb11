#pragma once

#include <array>

namespace veldranix::audio_doctor
{

/** Which buttons of the Audio Doctor workspace may be pressed: the rules of
    AudioDoctorWorkspaceState::computeButtonStates. Plug-in slot arrays are in the order A, B, C. */
struct WorkspaceButtonStates
{
    bool loadDry = false;
    bool generate = false;
    bool edit = false;
    bool bus = false;
    bool exportBundle = false; // "Export figure + data" and the project save
    bool exportMenu = false;   // the Export button: its menu opens whenever the workspace is idle
    bool reset = false;
    std::array<bool, 3> plugin { false, false, false };
    std::array<bool, 3> show { false, false, false };
    std::array<bool, 3> render { false, false, false };

    bool operator== (const WorkspaceButtonStates& other) const noexcept
    {
        return loadDry == other.loadDry && generate == other.generate && edit == other.edit && bus == other.bus
               && exportBundle == other.exportBundle && exportMenu == other.exportMenu && reset == other.reset
               && plugin == other.plugin && show == other.show && render == other.render;
    }
};

} // namespace veldranix::audio_doctor
