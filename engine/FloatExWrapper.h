// Sample cursor of the enumerators over a channel's sample enumerator. Final, so that the
// algorithms' per-sample calls through it are direct and inlined, not virtual.
#pragma once

#include "engine/BasicFloatExWrapper.h"
#include "engine/eeh_SourceEnum.h"

namespace EEH3 {

class FloatExWrapper final : public EEHImpl::BasicFloatExWrapper<eeh_SourceEnum>
{
public:
    using BasicFloatExWrapper::BasicFloatExWrapper;
};

} // namespace EEH3

namespace EEH {

// The older generation's sample cursor, used by the cycle-event converter.
class FloatExWrapper final : public EEHImpl::BasicFloatExWrapper<eeh_SourceEnum>
{
public:
    using BasicFloatExWrapper::BasicFloatExWrapper;
};

} // namespace EEH
