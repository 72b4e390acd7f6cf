/*
 * Puts fake framework and test registry objects behind their COM class ids for the length of a
 * test run. A global gtest environment registers both in SetUp, so code in this process that asks
 * COM for those classes gets the fakes, and the two accessors give tests the same objects. The
 * accessors work only between SetUp and TearDown.
 */
#include "hostclient/tests/FakeFramework.h"

#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/FrameworkIds.h"

#include <gtest/gtest.h>

namespace HostClientTests {

namespace {

class FakeEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        framework = ComRef<FakeFramework>::Adopt(new FakeFramework);
        tests = ComRef<FakeTestRegistry>::Adopt(new FakeTestRegistry);
        ASSERT_EQ(S_OK,
                  CoRegisterClassObject(CLSID_HUXFrameWork, static_cast<IObjectFactory*>(framework.Get()),
                                        CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookies[0]));
        ASSERT_EQ(S_OK,
                  CoRegisterClassObject(CLSID_UnitTestRegistry, static_cast<IUnitTestRegistry*>(tests.Get()),
                                        CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookies[1]));
    }
    void TearDown() override
    {
        // A cookie of 0 marks a class that was not registered. CoUninitialize comes last because
        // revoking needs COM.
        for (DWORD cookie : cookies)
            if (cookie)
                CoRevokeClassObject(cookie);
        framework.Reset();
        tests.Reset();
        CoUninitialize();
    }

    ComRef<FakeFramework> framework;
    ComRef<FakeTestRegistry> tests;
    DWORD cookies[2] = {0, 0};
};

// Runs during static initialisation, before the tests start; gtest owns and deletes the
// environment.
FakeEnvironment* const gEnvironment =
    static_cast<FakeEnvironment*>(testing::AddGlobalTestEnvironment(new FakeEnvironment));

} // namespace

FakeFramework& TheFramework()
{
    return *gEnvironment->framework.Get();
}

FakeTestRegistry& TheTestRegistry()
{
    return *gEnvironment->tests.Get();
}

} // namespace HostClientTests
