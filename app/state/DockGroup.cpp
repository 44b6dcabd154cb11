/*
 * Looks a card up in a group's members by linear search.
 */
#include "app/state/DockGroup.h"

#include <algorithm>

namespace veldranix::app
{

bool DockGroup::contains (int card) const { return std::find (members.begin(), members.end(), card) != members.end(); }

} // namespace veldranix::app
