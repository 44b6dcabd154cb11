#pragma once

namespace veldranix::app
{

/** Two cards docked flush: first is the left card of a side link, the upper card of a stacked one. */
struct DockLink
{
    int first = -1;
    int second = -1;
    bool vertical = false;

    bool names (int card) const noexcept { return first == card || second == card; }
};

} // namespace veldranix::app
