// Holders of a counted record pixel map: the drawers, panes and grids keep theirs through
// these, so that replacing, dropping and destroying follow one rule.
#pragma once

#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/IRecordDataPixMap.h"

#include <utility>

namespace DrevikDraw {

// Holds map with a reference of its own and releases the one held before; the same map
// again changes nothing.
inline void AssignRecordDataPixMap(IRecordDataPixMap*& holder, IRecordDataPixMap* map) noexcept
{
    ComRef<IRecordDataPixMap> added(map);
    ComRef<IRecordDataPixMap>::Adopt(std::exchange(holder, added.Detach())).Reset();
}

// Releases the held map without clearing the holder: only for a holder that is going.
inline void ReleaseRecordDataPixMap(IRecordDataPixMap*& holder) noexcept
{
    ComRef<IRecordDataPixMap>::Adopt(holder).Reset();
}

// Clears the holder first, then releases the map, so that nothing the release sets off can
// reach the map through the holder.
inline void ResetRecordDataPixMap(IRecordDataPixMap*& holder) noexcept
{
    ComRef<IRecordDataPixMap>::Adopt(std::exchange(holder, nullptr)).Reset();
}

} // namespace DrevikDraw
