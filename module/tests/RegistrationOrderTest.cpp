// The order in which the module hands its classes to the framework, checked with a framework
// that records every registration.
#include "hostclient/FrameworkCalls.h"
#include "hostclient/HUXClassObject.h"
#include "hostclient/MsgIdMessageClassObject.h"
#include "module/ModuleRegistration.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/FrameworkIds.h"
#include "platform/hostapi/ICalcEnumClass2.h"
#include "platform/hostapi/ICalculationClass.h"
#include "platform/hostapi/ICustomDocument.h"
#include "platform/hostapi/IDocView.h"
#include "platform/hostapi/IPODEventDrawClass.h"
#include "platform/hostapi/IKVTString.h"
#include "platform/hostapi/IMessageFactory.h"
#include "platform/hostapi/IObjectFactory.h"
#include "platform/hostapi/IPersistObject.h"
#include "platform/hostapi/ITypeRegistry.h"
#include "platform/hostapi/IUnitTest.h"
#include "platform/hostapi/IUnitTestRegistry.h"

#include "base/String.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

enum class Kind { ClassObject, MessageClass, SelfCheck };

struct Registration
{
    Kind kind;
    IUnknown* object;
};

// Answers the object factory, the message factory and the type registry of the framework
// and the host's test registry, and records, in order, what it is handed. It keeps the
// self-checks, as the host's registry does.
class RecordingFramework : public IObjectFactory,
                           public IMessageFactory,
                           public ITypeRegistry,
                           public IUnitTestRegistry
{
public:
    std::vector<Registration> registrations;
    std::vector<ComRef<IUnknown>> selfChecks;
    // The framework keeps what it registers; the document and event-draw classes are the
    // module's heap objects that live by that reference.
    std::vector<ComRef<IUnknown>> classObjects;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (iid == IID_IUnknown || iid == IID_IObjectFactory)
            *object = static_cast<IObjectFactory*>(this);
        else if (iid == IID_IMessageFactory)
            *object = static_cast<IMessageFactory*>(this);
        else if (iid == IID_ITypeRegistry)
            *object = static_cast<ITypeRegistry*>(this);
        else if (iid == IID_IUnitTestRegistry)
            *object = static_cast<IUnitTestRegistry*>(this);
        else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown*, unsigned long, REFIID, void**) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE RegisterService(unsigned long, IUnknown*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetObject(unsigned long, REFIID, void**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RegisterClassObject(IUnknown* classObject) override
    {
        registrations.push_back({Kind::ClassObject, classObject});
        classObjects.emplace_back(classObject);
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

    // Every type has one index here: the self-checks' configurations ask for one.
    HRESULT STDMETHODCALLTYPE GetTypeIndex(const GUID*, unsigned short* index) override
    {
        return *index = 0x42, S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeGuid(unsigned short, GUID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIdText(long, unsigned long, BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIdFromText(long, BSTR, unsigned long*) override { return E_NOTIMPL; }

    HRESULT STDMETHODCALLTYPE RegisterTest(IUnknown* test) override
    {
        registrations.push_back({Kind::SelfCheck, test});
        selfChecks.emplace_back(test);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTestCount(long*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTest(long, IUnknown**) override { return E_NOTIMPL; }

    bool refuseClassObjects = false;
};

RecordingFramework gFramework;
int gClassObjectFetches = 0;

HRESULT WINAPI FetchRecordingFramework(REFCLSID clsid, DWORD, LPVOID, REFIID iid, void** object)
{
    ++gClassObjectFetches;
    *object = nullptr;
    if (clsid != CLSID_HUXFrameWork && clsid != CLSID_UnitTestRegistry)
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

// The fifteen expression functions in the order they reach the framework: the reverse of
// their making ("CacheSelector" ... "Selector"), so "Selector" first.
const std::vector<std::wstring> kFunctionsRegistered = {
    L"Selector",  L"PSPeakDet",       L"PSCalcBase", L"ERStimSOB",       L"ERStimDet",
    L"ERPeakDet", L"PeakVantConvert", L"CAPPWF",     L"CAPPeakDet",      L"CalcBulk",
    L"CalcBase2", L"CalcBase",        L"CalcAMax",   L"PSCacheSelector", L"CacheSelector"};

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
        gFramework.selfChecks.clear();
        gFramework.classObjects.clear();
        gFramework.refuseClassObjects = false;
    }
    void TearDown() override
    {
        HostClient::GetFrameworkCalls() = mSaved;
        gFramework.selfChecks.clear();
        gFramework.classObjects.clear();
    }

    HostClient::FrameworkCalls mSaved;
    // Made after every static, so they stand at the head of the list; they go after the
    // recording framework has let go of what it kept.
    TestClassObject first, second;
};

// The first sub-test of each self-check, in the order the registry must get them.
const std::vector<std::wstring> kFirstSubTests = {L"Norvex::Enum::CAPPeakDet::Test::DeterministicBounceTest",
                                                  L"Norvex::Enum::ERStimDet::Test::EventEnumBounceTest",
                                                  L"Norvex::Enum::CalcBase::Test::DeterministicFindTest",
                                                  L"Norvex::Enum::CalcBase::TestAR::DeterministicFindTest",
                                                  L"Norvex::Enum::CalcAMax::Test::EventEnumBounceTest",
                                                  L"Norvex::Enum::CalcBase2::Test::EventEnumBounceTest",
                                                  L"Norvex::Enum::CalcBulk::Test::EventEnumBounceTest",
                                                  L"Norvex::Enum::EventData::Test::EventEnumBounceTest",
                                                  L"Norvex_Document::TestCalculations"};

std::wstring FirstSubTest(IUnknown* object)
{
    ComRef<IUnitTest> test;
    if (FAILED(object->QueryInterface(IID_IUnitTest, test.OutVoid())) || FAILED(test->Initialise()))
        return std::wstring();
    KVT::String name;
    {
        KVT::StringOutParam out(name);
        test->GetTestName(0, out);
    }
    return name.ToWString();
}

TEST_F(RegistrationOrder, ClassObjectsThenMessageClassesThenSelfChecksEachListHeadFirst)
{
    // Made after every static: they stand at the head of the message classes.
    TestMessageClass firstMessage(L"Test_First", L"Norvex", L"first");
    TestMessageClass secondMessage(L"Test_Second", L"Norvex", L"second");

    ASSERT_EQ(S_OK, NorvexModule::RegisterClassObjects());
    const auto& got = gFramework.registrations;
    ASSERT_GE(got.size(), 5u);

    // Every class object comes before the first message class, every message class before
    // the first self-check.
    const auto isKind = [](Kind kind) { return [kind](const Registration& r) { return r.kind == kind; }; };
    const auto firstMessageAt = std::find_if(got.begin(), got.end(), isKind(Kind::MessageClass));
    const auto firstSelfCheckAt = std::find_if(got.begin(), got.end(), isKind(Kind::SelfCheck));
    ASSERT_NE(got.end(), firstMessageAt);
    ASSERT_NE(got.end(), firstSelfCheckAt);
    EXPECT_TRUE(std::all_of(got.begin(), firstMessageAt, isKind(Kind::ClassObject)));
    EXPECT_TRUE(std::all_of(firstMessageAt, firstSelfCheckAt, isKind(Kind::MessageClass)));
    EXPECT_TRUE(std::all_of(firstSelfCheckAt, got.end(), isKind(Kind::SelfCheck)));

    // The document class first, then the view classes, then the list (the latest node first), then the five
    // event-draw classes of kinds 0 to 4.
    ASSERT_GE(firstMessageAt - got.begin(), 11);
    ComRef<ICustomDocClass> documentClass;
    ASSERT_EQ(S_OK, got[0].object->QueryInterface(IID_ICustomDocClass, documentClass.OutVoid()));
    unsigned long classId = 0;
    EXPECT_EQ(S_OK, documentClass->GetClassId(&classId));
    EXPECT_EQ(0x420000ul, classId);
    // The Analysis View's class right after it, then the Table View's.
    const wchar_t* viewClassNames[] = {L"Norvex View", L"Norvex Table View"};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(testing::Message() << "view class " << i);
        ComRef<IDocViewClass> viewClass;
        ASSERT_EQ(S_OK, got[1 + i].object->QueryInterface(IID_IDocViewClass, viewClass.OutVoid()));
        ComRef<IHUXClassObject> viewClassObject;
        ASSERT_EQ(S_OK, got[1 + i].object->QueryInterface(IID_IHUXClassObject, viewClassObject.OutVoid()));
        BSTR viewName = nullptr;
        EXPECT_EQ(S_OK, viewClassObject->GetName(&viewName));
        EXPECT_STREQ(viewClassNames[i], viewName);
        SysFreeString(viewName);
    }
    EXPECT_EQ(static_cast<IUnknown*>(second.GetClassObject()), got[3].object);
    EXPECT_EQ(static_cast<IUnknown*>(first.GetClassObject()), got[4].object);
    EXPECT_EQ(static_cast<IUnknown*>(secondMessage.GetClassObject()), firstMessageAt[0].object);
    EXPECT_EQ(static_cast<IUnknown*>(firstMessage.GetClassObject()), firstMessageAt[1].object);
    const auto drawClassesAt = firstMessageAt - 5;
    for (unsigned long kind = 0; kind < 5; ++kind) {
        ComRef<IHUXClassObject> drawClass;
        ASSERT_EQ(S_OK, drawClassesAt[kind].object->QueryInterface(IID_IHUXClassObject, drawClass.OutVoid()));
        ComRef<IUnknown> drawFace;
        EXPECT_EQ(S_OK, drawClass->QueryInterface(IID_IPODEventDrawClass, drawFace.OutVoid())) << kind;
        EXPECT_EQ(S_OK, drawClass->GetClassId(&classId));
        EXPECT_EQ(0x420000ul | kind, classId);
        BSTR name = nullptr;
        EXPECT_EQ(S_OK, drawClass->GetName(&name));
        EXPECT_STREQ(L"PkStimEventDrawClass", name);
        SysFreeString(name);
    }

    // Then the channel calculation's settings class and its class, made last of the module's
    // statics: ids index << 16 | 1 and | 0, names "NorvexSettings" and "Norvex".
    const struct
    {
        unsigned long id;
        const wchar_t* name;
        const IID& face;
    } channelCalcClasses[] = {{0x420001ul, L"NorvexSettings", IID_IPersistClassObject},
                              {0x420000ul, L"Norvex", IID_ICalculationClass}};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(testing::Message() << "channel calculation class " << i);
        ComRef<IHUXClassObject> classObject;
        ASSERT_EQ(S_OK, got[5 + i].object->QueryInterface(IID_IHUXClassObject, classObject.OutVoid()));
        ComRef<IUnknown> face;
        EXPECT_EQ(S_OK, got[5 + i].object->QueryInterface(channelCalcClasses[i].face, face.OutVoid()));
        EXPECT_EQ(S_OK, classObject->GetClassId(&classId));
        EXPECT_EQ(channelCalcClasses[i].id, classId);
        BSTR name = nullptr;
        EXPECT_EQ(S_OK, classObject->GetName(&name));
        EXPECT_STREQ(channelCalcClasses[i].name, name);
        SysFreeString(name);
    }

    // The module's own function class objects between, in reverse order of their making.
    std::vector<std::wstring> functions;
    for (auto it = got.begin() + 7; it != drawClassesAt; ++it)
        functions.push_back(FunctionName(it->object));
    EXPECT_EQ(kFunctionsRegistered, functions);

    // The nine self-checks in their order, each held by the registry alone.
    std::vector<std::wstring> selfChecks;
    for (auto it = firstSelfCheckAt; it != got.end(); ++it) {
        selfChecks.push_back(FirstSubTest(it->object));
        EXPECT_EQ(2u, it->object->AddRef());
        it->object->Release();
    }
    EXPECT_EQ(kFirstSubTests, selfChecks);
}

TEST_F(RegistrationOrder, RefusedClassDoesNotStopTheOthers)
{
    TestMessageClass message(L"Test_Refused", L"Norvex", L"after refused classes");
    gFramework.refuseClassObjects = true;

    EXPECT_EQ(S_OK, NorvexModule::RegisterClassObjects());
    const auto& got = gFramework.registrations;
    ASSERT_GE(got.size(), 5u);
    // The document class and the two view classes, then the list.
    EXPECT_EQ(static_cast<IUnknown*>(second.GetClassObject()), got[3].object);
    EXPECT_EQ(static_cast<IUnknown*>(first.GetClassObject()), got[4].object);
    EXPECT_TRUE(std::any_of(got.begin(), got.end(), [&](const Registration& r) {
        return r.object == static_cast<IUnknown*>(message.GetClassObject());
    }));
}

TEST_F(RegistrationOrder, FetchesTheFrameworkOnlyOnce)
{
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
