#include "host/tests/HostEnvironment.h"

#include <gtest/gtest.h>

#include <memory>

namespace HostTests {

namespace {

class HostEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        mHost = std::make_unique<Host::StandInHost>();
        ASSERT_EQ(S_OK, mHost->Register());
        // No person answers the boxes of a test run.
        mHost->AnswerMessageBoxes();
    }
    void TearDown() override
    {
        mHost.reset();
        CoUninitialize();
    }

    std::unique_ptr<Host::StandInHost> mHost;
};

HostEnvironment* const gEnvironment =
    static_cast<HostEnvironment*>(testing::AddGlobalTestEnvironment(new HostEnvironment));

} // namespace

Host::StandInHost& TheHost()
{
    return *gEnvironment->mHost;
}

} // namespace HostTests
