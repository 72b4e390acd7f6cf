// The order in which the module hands its classes to the framework, checked with a framework
// that records every registration.
#include "hostclient/FrameworkCalls.h"
#include "hostclient/HUXClassObject.h"
#include "hostclient/MsgIdMessageClassObject.h"
#include "module/ModuleRegistration.h"
#include "platform/hostapi/FrameworkIds.h"
#include "platform/hostapi/ICalcEnumClass2.h"
#include "platform/hostapi/IKVTString.h"
#include "platform/hostapi/IMessageFactory.h"
#include "platform/hostapi/IObjectFactory.h"

#include "base/String.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

enum class Kind { ClassObject, MessageClass };

struct Registration
{
    Kind kind;
    IUnknown* object;
};

// Answers the object factory and the message factory of the framework and records, in
// order, what it is handed.
class RecordingFramework : public IObjectFactory, public IMessageFactory
{
public:
    std::vector<Registration> registrations;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (iid == IID_IUnknown || iid == IID_IObjectFactory)
            *object = static_cast<IObjectFactory*>(this);
        else if (iid == IID_IMessageFactory)
            *object = static_cast<IMessageFactory*>(this);
        else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown*, unsigned long, REFIID, void**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RegisterService(unsigned long, IUnknown*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetObject(unsigned long, REFIID, void**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RegisterClassObject(IUnknown* classObject) override
    {
        registrations.push_back({Kind::ClassObject, classObject});
        return refuseClassObjects ? E_FAIL : S_OK;
    }
    HRESULT STDMETHODCALLTYPE RegisterMessageClass(long flags, IUnknown* messageClass) override
    {
        EXPECT_EQ(0, flags);
        registrations.push_back({Kind::MessageClass, messageClass});
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetMessageClassCount(long*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMessageClass(long, IUnknown**) override { return E_NOTIMPL; }

    bool refuseClassObjects = false;
};

RecordingFramework gFramework;
int gClassObjectFetches = 0;

HRESULT WINAPI FetchRecordingFramework(REFCLSID clsid, DWORD, LPVOID, REFIID iid, void** object)
{
    ++gClassObjectFetches;
    *object = nullptr;
    if (clsid != CLSID_HUXFrameWork)
        return REGDB_E_CLASSNOTREG;
    return gFramework.QueryInterface(iid, object);
}

// A class object of a later subsystem, pushed onto the list after the module's statics.
class TestClassObject : public HUXClassObject, public IHUXClassObject
{
public:
    ~TestClassObject() override = default;
    IHUXClassObject* GetClassObject() override { return this; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE GetClassId(unsigned long*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetCategory(const GUID**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetName(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE IsCategory(const GUID*) override { return S_FALSE; }
};

struct TestMessageId
{
    static unsigned long GetId() { return 0x00420001; }
};
using TestMessageClass = KVT::MsgIdMessageClassObject<TestMessageId>;

// The expression functions built so far, in the order they reach the framework: the
// reverse of their making ("CacheSelector" ... "Selector"), so "Selector" first.
const std::vector<std::wstring> kFunctionsRegistered = {L"Selector", L"CAPPeakDet", L"CalcBulk",
                                                        L"CalcBase2", L"CalcBase", L"CalcAMax"};

std::wstring FunctionName(IUnknown* object)
{
    ICalcEnumClass2* function = nullptr;
    if (FAILED(object->QueryInterface(IID_ICalcEnumClass2, reinterpret_cast<void**>(&function))) || !function)
        return std::wstring();
    KVT::String name;
    {
        KVT::StringOutParam out(name);
        function->GetFunctionName(out);
    }
    function->Release();
    return name.ToWString();
}

class RegistrationOrder : public testing::Test
{
protected:
    void SetUp() override
    {
        mSaved = HostClient::GetFrameworkCalls();
        HostClient::GetFrameworkCalls().getClassObject = &FetchRecordingFramework;
        gFramework.registrations.clear();
        gFramework.refuseClassObjects = false;
    }
    void TearDown() override { HostClient::GetFrameworkCalls() = mSaved; }

    HostClient::FrameworkCalls mSaved;
};

TEST_F(RegistrationOrder, ListsGoHeadFirstClassObjectsBeforeMessageClasses)
{
    // Made after every static: they stand at the heads of the lists.
    TestClassObject first, second;
    TestMessageClass firstMessage(L"Test_First", L"Norvex", L"first");
    TestMessageClass secondMessage(L"Test_Second", L"Norvex", L"second");

    ASSERT_EQ(S_OK, NorvexModule::RegisterClassObjects());
    const auto& got = gFramework.registrations;
    ASSERT_GE(got.size(), 4u);

    // Every class object comes before the first message class.
    const auto firstMessageAt = std::find_if(got.begin(), got.end(),
                                             [](const Registration& r) { return r.kind == Kind::MessageClass; });
    ASSERT_NE(got.end(), firstMessageAt);
    EXPECT_TRUE(std::all_of(firstMessageAt, got.end(),
                            [](const Registration& r) { return r.kind == Kind::MessageClass; }));

    // The latest node first.
    EXPECT_EQ(static_cast<IUnknown*>(second.GetClassObject()), got[0].object);
    EXPECT_EQ(static_cast<IUnknown*>(first.GetClassObject()), got[1].object);
    EXPECT_EQ(static_cast<IUnknown*>(secondMessage.GetClassObject()), firstMessageAt[0].object);
    EXPECT_EQ(static_cast<IUnknown*>(firstMessage.GetClassObject()), firstMessageAt[1].object);

    // The module's own function class objects follow, in reverse order of their making.
    std::vector<std::wstring> functions;
    for (auto it = got.begin() + 2; it != firstMessageAt; ++it)
        functions.push_back(FunctionName(it->object));
    EXPECT_EQ(kFunctionsRegistered, functions);
}

TEST_F(RegistrationOrder, RefusedClassDoesNotStopTheOthers)
{
    TestClassObject first, second;
    TestMessageClass message(L"Test_Refused", L"Norvex", L"after refused classes");
    gFramework.refuseClassObjects = true;

    EXPECT_EQ(S_OK, NorvexModule::RegisterClassObjects());
    const auto& got = gFramework.registrations;
    ASSERT_GE(got.size(), 3u);
    EXPECT_EQ(static_cast<IUnknown*>(second.GetClassObject()), got[0].object);
    EXPECT_EQ(static_cast<IUnknown*>(first.GetClassObject()), got[1].object);
    EXPECT_TRUE(std::any_of(got.begin(), got.end(), [&](const Registration& r) {
        return r.object == static_cast<IUnknown*>(message.GetClassObject());
    }));
}

TEST_F(RegistrationOrder, FetchesTheFrameworkOnlyOnce)
{
    TestClassObject node;
    TestMessageClass message(L"Test_Fetch", L"Norvex", L"fetch");
    ASSERT_EQ(S_OK, NorvexModule::RegisterClassObjects());

    // Every accessor has fetched by now: a second registration asks COM for nothing.
    gFramework.registrations.clear();
    gClassObjectFetches = 0;
    ASSERT_EQ(S_OK, NorvexModule::RegisterClassObjects());
    EXPECT_EQ(0, gClassObjectFetches);
    EXPECT_FALSE(gFramework.registrations.empty());
}

} // namespace
