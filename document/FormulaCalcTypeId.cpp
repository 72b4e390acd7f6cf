/*
 * Obtains, through TypeIdClass, the ids of the formula-calculation GUID for sub-kinds 0 and 1.
 */
#include "document/FormulaCalcTypeId.h"

#include "hostclient/TypeIdClass.h"
#include "platform/hostapi/IHostFormulaSettings.h"

unsigned long GetFormulaCalcTypeId()
{
    return TypeIdClass<&kFormulaCalcGUID, 0>::GetTypeId();
}

unsigned long GetFormulaCalcTypeId1()
{
    return TypeIdClass<&kFormulaCalcGUID, 1>::GetTypeId();
}
