// Record type of the events that are never drawn (the intermediate stages). Only the leading
// tick, fraction and value that every record shares are read through it.
#pragma once

#include "engine/KVTEventBase.h"

namespace NX::Enum {

struct NXEvent : KVTEventBase
{
};

static_assert(sizeof(NXEvent) == 16);

} // namespace NX::Enum
