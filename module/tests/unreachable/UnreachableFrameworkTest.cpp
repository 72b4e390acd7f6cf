// A process in which the host's framework cannot be reached: no class object is registered
// and no framework library can be loaded. Every entry point of the module fails cleanly,
// with the reason as its result, and nothing crosses a COM boundary.
#include "base/XKVT.h"
#include "host/com/ComObject.h"
#include "hostclient/ChannelCalcBase.h"
#include "hostclient/EnumGetterBase.h"
#include "hostclient/FrameworkCalls.h"
#include "hostclient/HUXClassObject.h"
#include "hostclient/HUXCppEventHandler.h"
#include "hostclient/HUXDocument.h"
#include "hostclient/HUXDocumentClassBase.h"
#include "hostclient/MsgIdMessageClassObject.h"
#include "hostclient/TypeIds.h"
#include "hostclient/tests/TestObjects.h"
#include "module/ModuleRegistration.h"
#include "platform/hostapi/ICalcEnum.h"
#include "platform/hostapi/ICalcEnumClass2.h"
#include "platform/hostapi/IChannelCalc.h"
#include "platform/hostapi/IEnumEventEx.h"
#include "platform/hostapi/IPersistObject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// As a number 0x8007007E: ERROR_MOD_NOT_FOUND is 126, or 0x7E, in the Win32 facility. It matches
// the last error NoLibrary sets, so a result equal to it shows that the loader's reason came
// through unchanged.
const HRESULT kNotLoaded = HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);

// Shared by the tests of the process, so SetUp empties it. It is defined above gUnreachable and
// therefore constructed before RecordMessage is installed.
std::vector<std::wstring> gMessages;

// Clears the out pointer before failing, as COM callers expect. The tests look for kNotLoaded and
// not for this code: the failed library load that follows decides the reported reason.
HRESULT WINAPI NothingRegistered(REFCLSID, DWORD, LPVOID, REFIID, LPVOID* object)
{
    if (object)
        *object = nullptr;
    return REGDB_E_CLASSNOTREG;
}

HMODULE WINAPI NoLibrary(LPCWSTR)
{
    // A failed library load gives its reason only through the thread's last error; without this
    // line the module would report whatever error was left there before.
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

void RecordMessage(const wchar_t* text, const wchar_t*)
{
    // Copies the text, so the caller's buffer may go away after the call. The second argument is
    // dropped.
    gMessages.push_back(text);
}

// In place before anything of the module runs: nothing may reach a real framework, and the
// load-failure message is recorded instead of waiting for a click.
const bool gUnreachable = [] {
    HostClient::FrameworkCalls& calls = HostClient::GetFrameworkCalls();
    calls.getClassObject = &NothingRegistered;
    calls.loadLibrary = &NoLibrary;
    calls.showMessage = &RecordMessage;
    return true;
}();

class UnreachableFramework : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here makes gtest skip the test body, so no test runs without the
        // replaced calls.
        ASSERT_TRUE(gUnreachable);
        gMessages.clear();
    }
};

TEST_F(UnreachableFramework, RegistrationStopsAtTheFirstStepWithTheReasonAndOneMessage)
{
    // Starts as success, so a call that throws before the assignment also fails the comparison
    // below.
    HRESULT hr = S_OK;
    EXPECT_NO_THROW(hr = NorvexModule::RegisterClassObjects());
    EXPECT_EQ(kNotLoaded, hr);
    // Exactly one message: registration may not go on to the next class and report the same
    // failure again.
    EXPECT_EQ(1u, gMessages.size());
    gMessages.clear();
    EXPECT_NO_THROW(hr = KVT::RegisterMessageClasses());
    // Success is accepted only when the list of message classes is empty, since then there is
    // nothing to register and no library is needed.
    EXPECT_TRUE(hr == kNotLoaded || (hr == S_OK && !KVT::MsgIdMessageClassObjectRoot<0>::GetHead()));
}

// Walks the module's linked list of class objects and calls each one as the host would. Apart from
// the type id, mostly the absence of exceptions is checked, because the results differ from class
// to class.
TEST_F(UnreachableFramework, FunctionClassObjectsAndTheirEnumeratorsFailCleanly)
{
    int classes = 0;
    int channelCalcClasses = 0;
    for (HUXClassObject* node = HUXClassObject::GetHead(); node; node = node->GetNext()) {
        IHUXClassObject* object = node->GetClassObject();
        // Taken before the increment, so a failure names the zero-based position in the list: 0
        // for the head, 16 for the last of 17.
        SCOPED_TRACE(classes);
        ++classes;
        unsigned long id = 77;
        HRESULT hr = S_OK;
        EXPECT_NO_THROW(hr = object->GetClassId(&id));
        EXPECT_EQ(kNotLoaded, hr); // a type id needs the registry
        // Null at the start because GetName may store nothing; SysFreeString accepts null.
        BSTR name = nullptr;
        EXPECT_NO_THROW(object->GetName(&name));
        SysFreeString(name);
        // IsCategory below gets whatever GetCategory left here, null included.
        const GUID* category = nullptr;
        EXPECT_NO_THROW(object->GetCategory(&category));
        EXPECT_NO_THROW(object->IsCategory(category));

        ComRef<ICalcEnumClass2> function;
        if (FAILED(object->QueryInterface(IID_ICalcEnumClass2, function.OutVoid()))) {
            // The channel calculation's class and settings class.
            ComRef<IUnknown> face;
            EXPECT_TRUE(SUCCEEDED(object->QueryInterface(IID_ICalculationClass, face.OutVoid())) ||
                        SUCCEEDED(object->QueryInterface(IID_IPersistClassObject, face.OutVoid())));
            ++channelCalcClasses;
            continue;
        }
        ComRef<ICalcEnum> calc;
        EXPECT_NO_THROW(hr = function->CreateEnum(nullptr, calc.Out()));
        // A class may refuse to make an enumerator without the framework. That is a clean failure,
        // so the remaining calls are left out for it.
        if (FAILED(hr) || !calc)
            continue;
        long flags = 0;
        // The temporary string lives until the statement ends, so the interface pointer is valid
        // for the whole call.
        EXPECT_NO_THROW(calc->SetArgumentText(KVT::String(L"x 0").GetInterface(), &flags));
        EXPECT_NO_THROW(calc->Initialise(0, 0, nullptr, nullptr, 0.001, 0));
        EXPECT_NO_THROW(calc->SetStartPosition(0));
        long typeId = 0;
        EXPECT_NO_THROW(calc->GetEnumTypeId(&typeId));
        ComRef<IEnumEventEx> events;
        if (SUCCEEDED(calc->QueryInterface(IID_IEnumEventEx, events.OutVoid())) && events) {
            long drawType = 0;
            EXPECT_NO_THROW(events->GetEventDrawType(&drawType));
            unsigned char buffer[512];
            ULONG count = 0;
            long next = 0;
            // The size passed is that of the buffer, 512 bytes, and bounds what may be written to
            // it.
            EXPECT_NO_THROW(events->Next(sizeof buffer, kRecordEndOffset, buffer, &count, &next));
        }
        EXPECT_NO_THROW(calc->ReleaseSources());
    }
    // The counts pin the module's list: 17 class objects, of which 2 lack ICalcEnumClass2, leaving
    // 15 function classes. Adding or removing a class object means changing these numbers.
    EXPECT_EQ(17, classes);
    EXPECT_EQ(2, channelCalcClasses);
}

// Raised by the handlers of Document and View. It has to stay zero: a table whose ids cannot be
// had must not match anything.
unsigned long gCommandRuns = 0;

class Document : public DrevikChildDocument
{
public:
    using DrevikChildDocument::DrevikChildDocument;
    HUX_DOCUMENT_IUNKNOWN()
    void CmRun() { ++gCommandRuns; }
    void OnRecords(std::uint32_t) { ++gCommandRuns; }
    HRESULT MsgAnalyze() { return ++gCommandRuns, S_OK; }
    // Adds no commands to the class, so the table below is the document's own source of them.
    static void InitialiseCommands(HUXCommandListField&, InterfaceArray<IHUXCommand>&) {}
    HUX_DECLARE_EVENT_TABLE();
};

// The ids are given as functions, not values, so they are fetched at run time. That fetch is what
// fails here, before an incoming id can be compared with an entry.
HUX_DEFINE_EVENT_TABLE(Document, HUXDocument, HUXCommandEntry(&GetNXDocCommandId1, &Document::CmRun),
                       HUXObserverEntry<AdaptArgsU32>(&GetHostDocEventId20, &Document::OnRecords),
                       HUXMessageEntry(&NXAnalyzeMsgId::GetId, 0xFFFF, &Document::MsgAnalyze))

class View : public HUXCppEventHandler
{
    HUX_DECLARE_EVENT_TABLE()
public:
    void CmRun() { ++gCommandRuns; }
};

HUX_DEFINE_EVENT_TABLE(View, HUXCppEventHandler, HUXCommandEntry(&GetNXDocCommandId2, &View::CmRun))

TEST_F(UnreachableFramework, DocumentsClassesAndViewsWorkWithoutTheirPartsAndTheirTablesFailCleanly)
{
    // {6A0C2F31-7B58-4C4E-9D1A-2E3F40516273}
    static constexpr GUID kDocGuid = {
        0x6A0C2F31, 0x7B58, 0x4C4E, {0x9D, 0x1A, 0x2E, 0x3F, 0x40, 0x51, 0x62, 0x73}};
    auto* docClass = new HUXDocumentClass<Document>(L"Document", &kDocGuid, &kDocGuid, 0x00420000, 1, 0);
    EXPECT_EQ(nullptr, docClass->GetSite());
    ComRef<ICustomDocument> document;
    ASSERT_EQ(S_OK, docClass->CreateDocument(nullptr, nullptr, 0, document.Out()));
    ComRef<IUnknown> face;
    // The document is created although its host part is absent; an interface it does not implement
    // itself is refused instead of being forwarded to a null part.
    EXPECT_EQ(E_NOINTERFACE, document->QueryInterface(IID_ISubject, face.OutVoid()));

    ComRef<IHUXCommandHandler> commands;
    ASSERT_EQ(S_OK, document->QueryInterface(IID_IHUXCommandHandler, commands.OutVoid()));
    ComRef<IObserver> observer;
    ASSERT_EQ(S_OK, document->QueryInterface(IID_IObserver, observer.OutVoid()));
    ComRef<IMessageHandler> messages;
    ASSERT_EQ(S_OK, document->QueryInterface(IID_IMessageHandler, messages.OutVoid()));
    // Owned by the test and deleted below. The proxy is obtained from the view and is not used
    // after that.
    auto* view = new View;
    HUXProxyEventHandler* proxy = view->GetProxy();
    // The second round shows that a failed first lookup leaves no half-built table behind: the
    // same calls must fail in the same way again.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        HRESULT hr = S_OK;
        EXPECT_NO_THROW(hr = commands->ExecuteCommand(0x00010001));
        EXPECT_EQ(kNotLoaded, hr);
        EXPECT_NO_THROW(hr = docClass->ExecuteCommand(0x00010001));
        EXPECT_TRUE(FAILED(hr) || hr == S_FALSE);
        std::uint32_t payload = 0;
        // OnNotify's result is not examined; that OnRecords did not run shows in gCommandRuns.
        EXPECT_NO_THROW(observer->OnNotify(nullptr, 0x00020014, 0, &payload));
        IMessage* message = TestSupport::TestMessage::Create(0x00030000, 0);
        EXPECT_NO_THROW(hr = messages->HandleMessage(message));
        // Zero is also what MsgAnalyze returns, so this result alone cannot tell a handled message
        // from an ignored one; the counter checked after the loop does.
        EXPECT_EQ(0, hr);
        message->Release();
        EXPECT_NO_THROW(hr = proxy->ExecuteCommand(0x00010002));
        EXPECT_EQ(kNotLoaded, hr);
    }
    EXPECT_EQ(0u, gCommandRuns);
    delete view;
    // Reset by hand because the references would otherwise last until the end of the scope, after
    // the class object's own reference has been given up.
    commands.Reset();
    observer.Reset();
    messages.Reset();
    document.Reset();
    docClass->Release();
}

// A host part that accepts whatever it is given and counts its Close calls, so that a test can see
// whether an opened part was closed again.
class FakeCalculation : public Host::ComObject<IHostChannelCalcPart>
{
public:
    HRESULT STDMETHODCALLTYPE SetSource(IUnknown*, LONGLONG, IUnknown*, ICalcEnum*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetExpression(IAutoKVTString*, LONG*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetSourceList(LONG, const HostFormulaSource*, const double*) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Setup(IUnknown*, LONGLONG, LONGLONG, float*, float*, ULONG) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Close() override { return ++closed, S_OK; }
    HRESULT STDMETHODCALLTYPE SetFormula(IAutoKVTString*, ULONG) override { return S_OK; }
    int closed = 0;
};

class FakeCalculationClass : public Host::ComObject<ICalculationClass>
{
public:
    HRESULT STDMETHODCALLTYPE GetClassId(unsigned long* id) override { return *id = 0, S_OK; }
    HRESULT STDMETHODCALLTYPE GetCategory(const GUID** c) override { return *c = nullptr, S_OK; }
    HRESULT STDMETHODCALLTYPE GetName(BSTR*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE IsCategory(const GUID*) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE GetTitle(IAutoKVTString** t) override { return *t = nullptr, E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetDescription(IAutoKVTString** d) override { return *d = nullptr, E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetFlags(LONG* f) override { return *f = 0, S_OK; }
    HRESULT STDMETHODCALLTYPE ShowSettingsDialog(HWND, LONG, IUnknown*, IUnknown*, LONG, IPersistObject*,
                                                 IPersistObject**) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CreateCalculation(LONGLONG, IUnknown*, IUnknown** calculation) override
    {
        *calculation = static_cast<IHostChannelCalcPart*>(made.Get());
        // The caller receives a reference of its own while made keeps another, so closed can still
        // be read after the module has released the part.
        made->AddRef();
        return S_OK;
    }
    ComRef<FakeCalculation> made = ComRef<FakeCalculation>::Adopt(new FakeCalculation);
};

// Fills in the methods a concrete calculation needs with fixed answers; out pointers are cleared
// even where the call fails.
class Calc : public ChannelCalcBase
{
public:
    using ChannelCalcBase::ChannelCalcBase;
    HRESULT STDMETHODCALLTYPE Begin(LONG, void*, IUnknown** output, HostCalcRange*, LONGLONG, LONG*) override
    {
        return *output = nullptr, E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetSettings(IPersistObject*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetSettingsFor(LONG, IUnknown*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetSettings(IPersistObject** s) override { return *s = nullptr, E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetFlags(LONG* flags) override { return *flags = 0, S_OK; }
    HRESULT STDMETHODCALLTYPE GetValue(LONG* value) override { return *value = 0, E_NOTIMPL; }
};

TEST_F(UnreachableFramework, ChannelCalculationsWorkWithoutTheirPartAndCloseWhatTheyOpened)
{
    auto* calc = new Calc(nullptr, nullptr, 0);
    EXPECT_EQ(nullptr, calc->GetHostPart());
    ComRef<IUnknown> face;
    EXPECT_EQ(E_NOINTERFACE, calc->QueryInterface(IID_ICalculation, face.OutVoid()));
    // Zero means the last reference is gone and that the refused QueryInterface added none. calc
    // must not be used after this.
    EXPECT_EQ(0u, calc->Release());

    // The calculation is made, then the enumerator class cannot be had: the reason comes
    // back and the host part that was opened is closed.
    FakeCalculationClass calcClass;
    HRESULT hr = S_OK;
    EXPECT_NO_THROW(hr = CreateChannelCalc(0, nullptr, &calcClass, 0x00050001, nullptr, KVT::String(L"x"),
                                           nullptr, 0, 0, 0, nullptr, nullptr, false));
    EXPECT_EQ(kNotLoaded, hr);
    // One, not merely more than zero: the failure path must close the part, and must not close it
    // twice.
    EXPECT_EQ(1, calcClass.made->closed);
}

TEST_F(UnreachableFramework, EventGettersAndMessageClassesFailCleanly)
{
    ExtLib::EnumGetterBase getter(nullptr);
    // Starts as true, so the false expected below has to come from the call.
    bool made = true;
    EXPECT_NO_THROW(made = getter.CreateEnumerator(0x00050001, KVT::String(L"cappeakdet(ch1, 0.02)")));
    EXPECT_FALSE(made);
    // Follows the failed CreateEnumerator on purpose: with no enumerator to receive the sources
    // the getter must answer false, not use a null pointer.
    EXPECT_NO_THROW(made = getter.SetSources({0, 0}, false, -1.0));
    EXPECT_FALSE(made);

    KVT::MsgIdMessageClassObject<NXClearAnalysisMsgId> messageClass(L"NX_Test", L"Norvex", L"a test");
    long id = 0;
    HRESULT hr = S_OK;
    EXPECT_NO_THROW(hr = messageClass.GetId(0, &id));
    EXPECT_EQ(kNotLoaded, hr);
    // With messageClass alive there is a class to register, so the success that the first test
    // allows for an empty list is not accepted here.
    EXPECT_NO_THROW(hr = KVT::RegisterMessageClasses());
    EXPECT_EQ(kNotLoaded, hr);
}

} // namespace
