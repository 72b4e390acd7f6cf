// The accessors ask the framework once and answer from their cache afterwards.
#include "hostclient/FrameworkServiceAccessor.h"
#include "hostclient/HostAccessors.h"
#include "hostclient/tests/FakeFramework.h"
#include "platform/hostapi/ComRef.h"

#include <gtest/gtest.h>

namespace {

using HostClient::FrameworkCalls;
using HostClient::GetFrameworkCalls;

int gClassObjectCalls = 0;
int gBootstrapCalls = 0;

HRESULT WINAPI CountingGetClassObject(REFCLSID clsid, DWORD context, LPVOID info, REFIID iid, LPVOID* out)
{
    ++gClassObjectCalls;
    return HostClient::RealFrameworkCalls().getClassObject(clsid, context, info, iid, out);
}

HRESULT WINAPI RefusingOleInitialize(LPVOID)
{
    ++gBootstrapCalls;
    return E_UNEXPECTED;
}

HMODULE WINAPI RefusingLoadLibrary(LPCWSTR)
{
    ++gBootstrapCalls;
    return nullptr;
}

// Counts the class-object fetches; the bootstrap steps must not be reached at all.
class AccessorTest : public testing::Test
{
protected:
    void SetUp() override
    {
        mSaved = GetFrameworkCalls();
        GetFrameworkCalls().getClassObject = &CountingGetClassObject;
        GetFrameworkCalls().oleInitialize = &RefusingOleInitialize;
        GetFrameworkCalls().loadLibrary = &RefusingLoadLibrary;
        gClassObjectCalls = 0;
        gBootstrapCalls = 0;
    }
    void TearDown() override { GetFrameworkCalls() = mSaved; }

    FrameworkCalls mSaved{};
};

TEST_F(AccessorTest, ClassObjectIsFetchedOnceThenServedFromTheCache)
{
    IUnitTestRegistry* first = UnitTestRegistryAccessor::Get();
    EXPECT_EQ(static_cast<IUnitTestRegistry*>(&HostClientTests::TheTestRegistry()), first);
    EXPECT_EQ(1, gClassObjectCalls);
    EXPECT_EQ(first, UnitTestRegistryAccessor::Get());
    EXPECT_EQ(1, gClassObjectCalls);
    EXPECT_EQ(0, gBootstrapCalls);
}

TEST_F(AccessorTest, FailedFetchProbesRetriesOnceAndCachesNothing)
{
    // The framework is there but does not answer this interface: the probe finds it, so
    // no bootstrap step runs; the single retry fails too.
    EXPECT_EQ(nullptr, MessageDispatcherAccessor::Get());
    EXPECT_EQ(3, gClassObjectCalls);
    EXPECT_EQ(nullptr, MessageDispatcherAccessor::Get());
    EXPECT_EQ(6, gClassObjectCalls);
    EXPECT_EQ(0, gBootstrapCalls);
}

class FakeMessageService : public Host::ComObject<IMessageService>
{
public:
    HRESULT STDMETHODCALLTYPE CreateMessage(unsigned long, unsigned long, ULONG_PTR, unsigned long, void*,
                                            IMessage** message) override
    {
        return *message = nullptr, E_NOTIMPL;
    }
};

TEST_F(AccessorTest, ServiceIsAskedOfTheObjectFactoryOnce)
{
    auto& framework = HostClientTests::TheFramework();
    // Kept for the process: the accessor holds no reference.
    static const auto service = ComRef<FakeMessageService>::Adopt(new FakeMessageService);
    framework.objects[kServiceMessage] = service.Get();

    EXPECT_EQ(static_cast<IMessageService*>(service.Get()), MessageServiceAccessor::Get());
    EXPECT_EQ(static_cast<IMessageService*>(service.Get()), MessageServiceAccessor::Get());
    EXPECT_EQ(1, framework.getObjectCalls[kServiceMessage]);

    // A missing service is asked for again on the next call.
    EXPECT_EQ(nullptr, PropertyKeyServiceAccessor::Get());
    EXPECT_EQ(nullptr, PropertyKeyServiceAccessor::Get());
    EXPECT_EQ(2, framework.getObjectCalls[kServicePropertyKey]);
}

} // namespace
