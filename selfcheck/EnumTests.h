// The eight enumerator self-checks: each runs one expression of the host's language that
// calls a detector or a chain of calculation stages over generated channels, and checks
// that its event enumerator keeps the enumerator contract.
#pragma once

#include "engine/EventBCalcBase.h"
#include "engine/EventBCalcBase2.h"
#include "engine/EventBCalcMax.h"
#include "engine/EventFCalc.h"
#include "engine/EventPkStm.h"
#include "selfcheck/EnumTest.h"

// One class, named by its namespace, over the records its expression delivers.
#define NORVEX_ENUM_SELF_CHECK(Space, Name, Event)                                                           \
    namespace Norvex::Enum::Space {                                                                          \
    class Name : public EnumTest<Event>                                                                      \
    {                                                                                                        \
    protected:                                                                                               \
        void RegisterTests() override;                                                                       \
        void Configure() override;                                                                           \
    };                                                                                                       \
    }

NORVEX_ENUM_SELF_CHECK(CAPPeakDet, Test, NX::Enum::EventPkStm)
NORVEX_ENUM_SELF_CHECK(ERStimDet, Test, NX::Enum::EventPkStm)
NORVEX_ENUM_SELF_CHECK(CalcBase, Test, NX::Enum::EventBCalcBase)
NORVEX_ENUM_SELF_CHECK(CalcBase, TestAR, NX::Enum::EventBCalcBase)
NORVEX_ENUM_SELF_CHECK(CalcAMax, Test, NX::Enum::EventBCalcMax)
NORVEX_ENUM_SELF_CHECK(CalcBase2, Test, NX::Enum::EventBCalcBase2)
NORVEX_ENUM_SELF_CHECK(CalcBulk, Test, NX::Enum::EventFCalc)
NORVEX_ENUM_SELF_CHECK(EventData, Test, NX::Enum::EventBCalcBase2)

#undef NORVEX_ENUM_SELF_CHECK
