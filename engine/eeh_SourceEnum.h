// Base of every source cursor of the enumerators.
#pragma once

#include "engine/BasicSourceEnum.h"

namespace EEH3 {

class eeh_SourceEnum : public EEHImpl::BasicSourceEnum<3>
{
};

} // namespace EEH3

namespace EEH {

// The older generation, used by the cycle-event converter.
class eeh_SourceEnum : public EEHImpl::BasicSourceEnum<1>
{
};

} // namespace EEH
