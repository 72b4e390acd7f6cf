// The process's host with its calculation service, the channel calculation part and the test
// functions, installed once: the client caches the service for the life of the process.
#pragma once

#include "host/calc/CalcService.h"
#include "host/chancalc/ChannelCalcPart.h"
#include "host/tests/HostEnvironment.h"
#include "host/tests/TestFunctionClass.h"

#include <gtest/gtest.h>

namespace HostTests {

inline void PrepareCalcHost()
{
    static const bool ready = [] {
        Host::Framework& framework = TheHost().GetFramework();
        EXPECT_EQ(Host::InstallChannelCalcPart(framework), S_OK);
        EXPECT_EQ(Host::Calc::InstallCalcService(framework), S_OK);
        auto* peaks = new CalcTest::TestFunctionClass(false);
        EXPECT_EQ(framework.Objects().RegisterClassObject(static_cast<ICalcEnumClass2*>(peaks)), S_OK);
        peaks->Release();
        return true;
    }();
    (void)ready;
}

} // namespace HostTests
