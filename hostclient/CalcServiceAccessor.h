// Cached access to the host's calculation service.
#pragma once

#include "platform/hostapi/ICalcService.h"

class CalcServiceAccessor
{
public:
    // The service, kept without a reference for the life of the module; null while the
    // framework or the service cannot be found (the next call asks again).
    static ICalcService* Get();
};
