// What every template enumerator adds beside its COM faces.
#pragma once

#include "platform/hostapi/IKVTString.h"

namespace EEH3 {

class EnumeratorBase
{
public:
    virtual ~EnumeratorBase() = default;
    // The unit of the enumerator's values, as a new string object ("?": events carry no unit).
    virtual IAutoKVTString* GetUnitsText();
};

} // namespace EEH3
