// Module documents and document classes against the stand-in host: creation through the
// class, the aggregated site, routing of commands, observer events and messages, and the
// command list the class builds.
#include "host/docview/DocumentSites.h"
#include "host/docview/HostDataDocument.h"
#include "host/tests/DocViewServicesForTests.h"
#include "hostclient/FrameworkServiceAccessor.h"
#include "hostclient/HUXDocument.h"
#include "hostclient/HUXDocumentClassBase.h"
#include "hostclient/TypeIds.h"

#include <gtest/gtest.h>

namespace {

// {0B8E4C62-51A7-4F0D-9C3E-6A2D17F48B90}
constexpr GUID kTestDocGuid = {0x0B8E4C62, 0x51A7, 0x4F0D, {0x9C, 0x3E, 0x6A, 0x2D, 0x17, 0xF4, 0x8B, 0x90}};
// {391EE90A-F407-4C18-B361-C54DF1F768FC}
constexpr GUID kTestCategory = {0x391EE90A, 0xF407, 0x4C18, {0xB3, 0x61, 0xC5, 0x4D, 0xF1, 0xF7, 0x68, 0xFC}};

constexpr unsigned long kOpenResource = 2016;  // proposes its own accelerator
constexpr unsigned long kTableResource = 2112; // proposes none
// Key in the low 16 bits, modifiers above: 'S' is 0x53, so the value is 0x20053. The table record
// in InitialiseCommands packs the same kind of pair differently, with the modifiers 32 bits up.
constexpr unsigned long kProposedAccelerator = 'S' | 2UL << 16;

unsigned long CommandRun()
{
    return GetNXDocCommandId1();
}
// Left out of the event table of TestDocument, so executing it must come back as S_FALSE.
unsigned long CommandStateOnly()
{
    return GetNXDocCommandId2();
}
unsigned long ClassCommand()
{
    return GetNXDocCommandId7();
}
unsigned long ClassCommandTaken()
{
    return GetNXDocCommandId8();
}

// A document whose handlers only count or record their calls, so a test can tell which route a
// command, event or message took. The static members outlive the object and let the fixture check
// its destruction.
class TestDocument : public DrevikChildDocument
{
public:
    TestDocument(IUnknown* hostObject, IUnknown* documentClass, unsigned long flags)
        : DrevikChildDocument(hostObject, documentClass, flags)
    {
        mName = L"Test document";
        ++sAlive;
    }
    ~TestDocument() override
    {
        --sAlive;
        // This body runs before the base class destructors, so it sees whether the site is gone
        // while the document is still whole. A site released by a base destructor would still be
        // counted here.
        sitesAliveAtDestruction = Host::DocumentSite::Alive();
    }

    HUX_DOCUMENT_IUNKNOWN()

    void CmRun() { ++runs; }
    void OnRecordsChanged(std::uint32_t value) { seen.push_back(value); }
    HRESULT MsgAnalyze() { return ++analyses, S_OK; }

    // Fills the class's command list in a fixed order, which the test of the list relies on when
    // it reads entries 0 to 3.
    static void InitialiseCommands(HUXCommandListField& list, InterfaceArray<IHUXCommand>& commands)
    {
        auto add = [&](IHUXCommand* command) {
            AddCommandToList(list, command);
            // The array takes over the reference that the create call handed out, so nothing is
            // released here and the one raw pointer can serve the next command.
            commands.Attach(command);
        };
        IHUXCommand* command = nullptr;
        HUXCommandRecord open;
        open.commandNumber = 1;
        open.module = GetThisModuleInstance();
        open.resourceId = kOpenResource;
        open.menuPath = L"Norvex^EXTENSION|Settings";
        open.flags = 2;
        CreateCommand(&command, open);
        add(command);
        CreateSeparatorOrNamedCommand(&command, L"-");
        add(command);
        CreateSeparatorOrNamedCommand(&command, L"Norvex|-");
        add(command);
        HUXCommandRecord table;
        table.commandNumber = 12;
        table.resourceId = kTableResource;
        table.menuPath = L"Norvex|Table";
        // A record holds the key in the low 32 bits and the modifiers in the high 32: 0x54 and 4
        // give 0x400000054, which the command later reports as 0x40054. The 64-bit type is needed,
        // since shifting a 32-bit value by 32 is undefined.
        table.accelerator = 'T' | std::uint64_t{4} << 32;
        table.commandName = L"Norvex.TableView";
        CreateCommand(&command, table);
        add(command);
    }

    int runs = 0;
    int analyses = 0;
    std::vector<std::uint32_t> seen;
    static inline int sAlive = 0;
    static inline int sitesAliveAtDestruction = -1;

    HUX_DECLARE_EVENT_TABLE();
};

// Ids are given as functions rather than constants, and the handlers are bound by member pointer.
// AdaptArgsU32 turns the payload pointer of a notification into the std::uint32_t that
// OnRecordsChanged takes. What has no entry here, such as event 22 or the clear-analysis message,
// is left to the site.
HUX_DEFINE_EVENT_TABLE(TestDocument, HUXDocument, HUXCommandEntry(&CommandRun, &TestDocument::CmRun),
                       HUXObserverEntry<AdaptArgsU32>(&GetHostDocEventId20, &TestDocument::OnRecordsChanged),
                       HUXMessageEntry(&NXAnalyzeMsgId::GetId, 0xFFFF, &TestDocument::MsgAnalyze))

class TestDocumentClass : public HUXDocumentClass<TestDocument>
{
public:
    // The three numbers come back separately: 0x00420000 as the class id, 1 as the class value,
    // and 0x1FF as the flags, of which the class site gets only the low eight bits, 0xFF.
    TestDocumentClass()
        : HUXDocumentClass(L"Test Document", &kTestDocGuid, &kTestCategory, 0x00420000, 1, 0x1FF)
    {
    }
    void CmClass() { ++classRuns; }
    int classRuns = 0;

    HUX_DECLARE_EVENT_TABLE();
};

// Both ids run the same method, so classRuns staying at 0 shows that a command never reached the
// table.
HUX_DEFINE_EVENT_TABLE(TestDocumentClass, HUXDocumentClassBase,
                       HUXCommandEntry(&ClassCommand, &TestDocumentClass::CmClass),
                       HUXCommandEntry(&ClassCommandTaken, &TestDocumentClass::CmClass))

ULONG CountOf(IUnknown* object)
{
    // Release returns the count left after the reference just added is gone, so the result is what
    // the object had on entry. Releasing without the AddRef would drop a reference that belongs to
    // someone else.
    object->AddRef();
    return object->Release();
}

// Makes a document through its class on a fresh data document before each test, and afterwards
// checks that the counted objects are gone. Class and document are owned here; site and doc are
// plain pointers into the same aggregate and are good only while document holds it.
class DocumentFramework : public testing::Test
{
protected:
    void SetUp() override
    {
        HostTests::DocViewServices().SetDefaultAccelerator(kOpenResource, kProposedAccelerator);
        docClass = new TestDocumentClass;
        host = ComRef<Host::HostDataDocument>::Adopt(new Host::HostDataDocument);
        // The flags mix bit 30 (0x40000000) with low bits (5): the document is to keep all of
        // them, while its site sees only bit 30.
        ASSERT_EQ(S_OK, docClass->CreateDocument(nullptr, static_cast<IHostDocument*>(host.Get()), 0x40000005,
                                                 document.Out()));
        ASSERT_TRUE(document);
        site = Host::DocumentSite::Of(document.Get());
        ASSERT_NE(nullptr, site);
        doc = dynamic_cast<TestDocument*>(document.Get());
        ASSERT_NE(nullptr, doc);
    }
    void TearDown() override
    {
        site = nullptr;
        doc = nullptr;
        // Must be the last reference: the document takes its site with it, and both counters are
        // read straight after. A test that has already dropped the document finds nothing left to
        // do here.
        document.Reset();
        EXPECT_EQ(0, TestDocument::sAlive);
        EXPECT_EQ(0, Host::DocumentSite::Alive());
        // One reference means that nothing else still holds the class; only then does the Release
        // below end it, and with it the class site and command list counted further down.
        EXPECT_EQ(1u, CountOf(static_cast<ICustomDocClass*>(docClass)));
        docClass->Release();
        host.Reset();
        EXPECT_EQ(0, Host::HostDataDocument::Alive());
        EXPECT_EQ(0, Host::DocClassSite::Alive());
        EXPECT_EQ(0, Host::CommandList::Alive());
        // The factory keeps what it made until told to let go.
        HostTests::DocViewServices().ClearMade();
        EXPECT_EQ(0, Host::Command::Alive());
    }

    ComRef<IMessage> MakeMessage(unsigned long id)
    {
        ComRef<IMessage> message;
        MessageServiceAccessor::Get()->CreateMessage(id, 0, 0, 0, nullptr, message.Out());
        return message;
    }

    TestDocumentClass* docClass = nullptr;
    ComRef<Host::HostDataDocument> host;
    ComRef<ICustomDocument> document;
    Host::DocumentSite* site = nullptr;
    TestDocument* doc = nullptr;
};

TEST_F(DocumentFramework, MadeThroughItsClassWithTheSiteAndTheDataDocument)
{
    EXPECT_EQ(1, TestDocument::sAlive);
    EXPECT_EQ(kDocumentSiteFlags, site->Flags()); // only bit 30 reaches the framework
    EXPECT_EQ(static_cast<IHostDocument*>(host.Get()), site->HostObject());
    EXPECT_EQ(0x1FFu & 0xFF, Host::DocClassSiteFactory::LastMade()->Flags());

    // The data document's sub-objects, each asked once.
    EXPECT_EQ(host->DataFile(), doc->GetDataFile());
    EXPECT_EQ(host->DataFile(), doc->GetRecordData());
    EXPECT_EQ(host->Selection(), doc->GetSelection());
    EXPECT_EQ(host->PropertyObject(), doc->GetPropertyFace());
    // Slots 50, 51, 52 and 65 are counted before the loop below asks for them, so a 1 means they
    // were fetched while the document was made. For the others it means that the calls above added
    // no second request.
    for (int slot : {8, 16, 21, 50, 51, 52, 65})
        EXPECT_EQ(1, host->Asked(slot)) << slot;
    for (int slot : {50, 51, 52, 65})
        EXPECT_EQ(host->SubObject(slot), doc->GetDataSubObject(slot)) << slot;

    ComRef<IUnknown> hostFace;
    EXPECT_EQ(S_OK, document->GetHostInterface(hostFace.Out()));
    // The host object has more than one IUnknown base, so the cast names the one that is expected;
    // another path could give a different address.
    EXPECT_EQ(static_cast<IUnknown*>(static_cast<IHostDocumentHost*>(host.Get())), hostFace.Get());
    EXPECT_EQ(host->Part(), doc->GetHostDocumentPart());
    EXPECT_EQ(static_cast<IHostDocument*>(site), doc->GetHostDocument());

    unsigned long flags = 0;
    EXPECT_EQ(S_OK, document->GetFlags(&flags));
    EXPECT_EQ(0x40000005u, flags);
}

TEST_F(DocumentFramework, SiteIsMadeForTheWholeDocumentAndGoesBeforeIt)
{
    // The site asked the document for its identity while it was made: the document's
    // IUnknown was in place by then.
    ComRef<IUnknown> identity;
    ASSERT_EQ(S_OK, document->QueryInterface(IID_IUnknown, identity.OutVoid()));
    EXPECT_EQ(identity.Get(), site->OuterWhenMade());
    // This reference would keep the document alive past the Reset below, and the destruction
    // checks would then fail.
    identity.Reset();
    // The site touches the document again when it goes: that happens while the document is
    // still whole, before its own destructor runs, and ends it only once.
    site = nullptr;
    doc = nullptr;
    document.Reset();
    EXPECT_EQ(0, TestDocument::sAlive);
    EXPECT_EQ(0, TestDocument::sitesAliveAtDestruction);
}

TEST_F(DocumentFramework, AnswersItsOwnFacesPassesOthersToTheSiteAndRefusesOne)
{
    ComRef<IUnknown> face;
    // The site's inner object does offer this interface. The refusal that follows is therefore the
    // document's own doing, not a lack in the site.
    EXPECT_EQ(S_OK, site->Inner()->QueryInterface(IID_DocumentRefusedInterface, face.OutVoid()));
    face.Reset();
    EXPECT_EQ(E_NOINTERFACE, document->QueryInterface(IID_DocumentRefusedInterface, face.OutVoid()));
    EXPECT_FALSE(face);

    EXPECT_EQ(S_OK, document->QueryInterface(IID_ISubject, face.OutVoid()));
    EXPECT_EQ(static_cast<IUnknown*>(static_cast<ISubject*>(site)), face.Get());
    // Every face of the aggregate has the document's identity.
    ComRef<IUnknown> identity;
    face->QueryInterface(IID_IUnknown, identity.OutVoid());
    EXPECT_EQ(static_cast<IUnknown*>(static_cast<ICustomDocument2*>(doc)), identity.Get());
    face.Reset();
    identity.Reset();

    for (const IID* iid : {&IID_ICustomDocument, &IID_ICustomDocument2, &IID_IMessageHandler,
                           &IID_IHUXCommandHandler, &IID_IObserver}) {
        EXPECT_EQ(S_OK, document->QueryInterface(*iid, face.OutVoid()));
        // The site implements IMessageHandler as well, so the document has to answer for it before
        // passing the query on; otherwise messages would bypass the table.
        EXPECT_NE(static_cast<IUnknown*>(static_cast<IMessageHandler*>(site)), face.Get());
    }
}

TEST_F(DocumentFramework, KeepsNameTextAndUserValue)
{
    BSTR name = SysAllocString(L"freed by the document");
    // GetName takes a BSTR in and out: it frees the string passed in and puts a new one in its
    // place, which the caller frees. The argument must therefore never point at a literal.
    EXPECT_EQ(S_OK, document->GetName(&name));
    ASSERT_NE(nullptr, name);
    EXPECT_STREQ(L"Test document", name);
    SysFreeString(name);

    ComRef<ICustomDocument2> doc2;
    document->QueryInterface(IID_ICustomDocument2, doc2.OutVoid());
    KVT::String text(L"a note");
    EXPECT_EQ(S_OK, doc2->SetText(text.GetInterface()));
    IKVTString* back = nullptr;
    EXPECT_EQ(S_OK, doc2->GetText(&back));
    ASSERT_NE(nullptr, back);
    EXPECT_STREQ(L"a note", back->GetText());
    back->Release();

    unsigned long value = 1;
    EXPECT_EQ(S_OK, doc2->GetUserValue(&value));
    EXPECT_EQ(0u, value);
    doc2->SetUserValue(99);
    doc2->GetUserValue(&value);
    EXPECT_EQ(99u, value);
}

TEST_F(DocumentFramework, RoutesCommandsEventsAndMessagesToTableAndSite)
{
    ComRef<IHUXCommandHandler> commands;
    document->QueryInterface(IID_IHUXCommandHandler, commands.OutVoid());
    EXPECT_EQ(S_OK, commands->ExecuteCommand(GetNXDocCommandId1()));
    EXPECT_EQ(1, doc->runs);
    EXPECT_EQ(S_FALSE, commands->ExecuteCommand(CommandStateOnly()));

    // Observer events: the site first, then the table.
    ComRef<IObserver> observer;
    document->QueryInterface(IID_IObserver, observer.OutVoid());
    std::uint32_t payload = 1234;
    EXPECT_EQ(S_OK, observer->OnNotify(nullptr, GetHostDocEventId20(), 0, &payload));
    EXPECT_EQ(1, site->NotificationsSeen());
    ASSERT_EQ(1u, doc->seen.size());
    EXPECT_EQ(1234u, doc->seen[0]);
    // No table entry for this event: the site still counts it, and the handler's list stays at
    // one.
    EXPECT_EQ(S_OK, observer->OnNotify(nullptr, GetHostDocEventId22(), 0, &payload));
    EXPECT_EQ(2, site->NotificationsSeen());
    EXPECT_EQ(1u, doc->seen.size());

    // Messages: the table takes its own; the site gets what is left and answers.
    ComRef<IMessageHandler> handler;
    document->QueryInterface(IID_IMessageHandler, handler.OutVoid());
    EXPECT_EQ(1, handler->HandleMessage(MakeMessage(NXAnalyzeMsgId::GetId()).Get()));
    EXPECT_EQ(1, doc->analyses);
    EXPECT_EQ(0, site->MessagesSeen());
    // For a message the table does not know, the site's answer is passed through as the result,
    // first 1 and then 0.
    site->SetMessageAnswer(1);
    EXPECT_EQ(1, handler->HandleMessage(MakeMessage(NXClearAnalysisMsgId::GetId()).Get()));
    EXPECT_EQ(1, site->MessagesSeen());
    site->SetMessageAnswer(0);
    EXPECT_EQ(0, handler->HandleMessage(MakeMessage(NXClearAnalysisMsgId::GetId()).Get()));

    // Notifications to the host go through the site's subject.
    HostNotificationKey key{};
    GetHostDocEventId52(&key, 0x1122334455667788ULL);
    doc->SendHostNotification(key);
    ASSERT_EQ(1u, site->Sent().size());
    EXPECT_EQ(key.id, site->Sent()[0].id);
    EXPECT_EQ(0x1122334455667788ULL, site->Sent()[0].value);
}

TEST_F(DocumentFramework, DetachLetsGoOfTheDataDocument)
{
    // Compared relative to a start value because the document and this fixture hold references at
    // once; Detach must give back exactly one.
    const ULONG before = CountOf(static_cast<IHostDocument*>(host.Get()));
    EXPECT_EQ(S_OK, document->Detach());
    EXPECT_EQ(nullptr, doc->GetDataDocument());
    EXPECT_EQ(before - 1, CountOf(static_cast<IHostDocument*>(host.Get())));
}

TEST_F(DocumentFramework, ClassAnswersItsIdentity)
{
    ICustomDocClass* cls = docClass;
    unsigned long value = 0;
    cls->GetClassId(&value);
    EXPECT_EQ(0x00420000u, value);
    cls->GetClassValue(&value);
    EXPECT_EQ(1u, value);
    const GUID* guid = nullptr;
    cls->GetClassGuid(&guid);
    EXPECT_EQ(&kTestDocGuid, guid);
    // A copy at another address still matches, so categories are compared by value. GetClassGuid,
    // by contrast, returns a pointer to the constant itself.
    const GUID copy = kTestCategory;
    EXPECT_EQ(S_OK, cls->IsCategory(&copy));
    EXPECT_EQ(S_FALSE, cls->IsCategory(&kTestDocGuid));
    BSTR name = nullptr;
    cls->GetName(&name);
    EXPECT_STREQ(L"Test Document", name);
    SysFreeString(name);
}

TEST_F(DocumentFramework, ClassCommandsGoToTheFrameworkPartFirst)
{
    // SetUp has just made the class, so the last class site made is the one that belongs to it.
    Host::DocClassSite* classSite = Host::DocClassSiteFactory::LastMade();
    classSite->TakeCommand(ClassCommandTaken());
    ComRef<IHUXCommandHandler> commands;
    docClass->QueryInterface(IID_IHUXCommandHandler, commands.OutVoid());
    EXPECT_EQ(S_OK, commands->ExecuteCommand(ClassCommandTaken()));
    EXPECT_EQ(0, docClass->classRuns);
    EXPECT_EQ(S_OK, commands->ExecuteCommand(ClassCommand()));
    EXPECT_EQ(1, docClass->classRuns);
    EXPECT_EQ(S_FALSE, commands->ExecuteCommand(CommandRun()));
    EXPECT_EQ(3, classSite->CommandsSeen());
}

TEST_F(DocumentFramework, ClassBuildsItsCommandListWithSeparatorsAndAccelerators)
{
    EXPECT_EQ(0, docClass->InitCommands(77, 0));
    const HUXCommandListField& field = docClass->GetCommandList();
    ASSERT_TRUE(field.list);
    EXPECT_TRUE(field.hasAccelerators);
    auto* list = dynamic_cast<Host::CommandList*>(field.list.Get());
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(kTestDocGuid, list->ClassGuid());
    EXPECT_EQ(77u, list->HostValue());
    EXPECT_EQ(static_cast<IHUXCommandHandler*>(docClass), list->Handler());
    ASSERT_EQ(4u, list->Count());

    // Record accelerator 0: the command's own proposal, on the command and its key binding.
    const Host::Command* open = list->At(0);
    EXPECT_FALSE(open->Describe().separator);
    EXPECT_EQ(1u, open->Describe().number);
    EXPECT_EQ(L"Norvex^EXTENSION|Settings", open->Describe().menuPath);
    EXPECT_EQ(GetThisModuleInstance(), open->Describe().module);
    unsigned long accelerator = 0;
    const_cast<Host::Command*>(open)->GetAccelerator(&accelerator);
    EXPECT_EQ(kProposedAccelerator, accelerator);
    EXPECT_EQ(kProposedAccelerator, open->KeyBinding());

    // "-" is a plain separator, "Norvex|-" one inside the Norvex menu.
    const Host::Command* plain = list->At(1);
    EXPECT_TRUE(plain->Describe().separator);
    EXPECT_EQ(L"-", plain->Describe().separatorText);
    EXPECT_EQ(L"", plain->Describe().menuPath);
    EXPECT_EQ(2u, plain->Describe().kind);
    const Host::Command* inMenu = list->At(2);
    EXPECT_TRUE(inMenu->Describe().separator);
    EXPECT_EQ(L"Norvex|-", inMenu->Describe().menuPath);
    EXPECT_EQ(L"", inMenu->Describe().separatorText);

    // A record accelerator is used as given: key | modifiers << 16; the name is handed on.
    const Host::Command* table = list->At(3);
    const_cast<Host::Command*>(table)->GetAccelerator(&accelerator);
    EXPECT_EQ('T' | 4UL << 16, accelerator);
    EXPECT_EQ(accelerator, table->KeyBinding());
    EXPECT_EQ(L"Norvex.TableView", table->Name());
}

TEST(DocumentCommands, ShortFormsAndAListWithoutAcceleratorsStayUnmarked)
{
    // No fixture here, so the test must install the services itself before any command is made.
    HostTests::DocViewServices();
    HUXCommandListField field = CreateCommandList(kTestDocGuid, nullptr, 0);
    ASSERT_TRUE(field.list);
    ComRef<IHUXCommand> command;
    CreateCommand(command.Out(), 5, kTableResource, KVT::String(L"Norvex|Five"));
    ASSERT_TRUE(command);
    AddCommandToList(field, command.Get());
    EXPECT_FALSE(field.hasAccelerators);
    auto* made = dynamic_cast<Host::Command*>(command.Get());
    EXPECT_EQ(5u, made->Describe().number);
    EXPECT_EQ(2u, made->Describe().flags);
    EXPECT_EQ(GetThisModuleInstance(), made->Describe().module);
    EXPECT_EQ(L"", made->Describe().group);

    // Not a loaded module; the value only has to be recognisable, to show that the caller's choice
    // is kept.
    HINSTANCE other = reinterpret_cast<HINSTANCE>(0x10000);
    CreateCommand(command.Out(), other, kTableResource, KVT::String(L"Norvex|Other"));
    made = dynamic_cast<Host::Command*>(command.Get());
    EXPECT_EQ(0u, made->Describe().number);
    EXPECT_EQ(other, made->Describe().module);
    EXPECT_EQ(2u, made->Describe().flags);
}

} // namespace

TEST(HostDataDocumentProperties, TheSlot21ObjectReadsPropertiesAndHoldsNone)
{
    auto host = ComRef<Host::HostDataDocument>::Adopt(new Host::HostDataDocument);
    ComRef<IHostPropertyValues> values;
    ASSERT_EQ(host->Selection()->QueryInterface(IID_IHostPropertyValues, values.OutVoid()), S_OK);
    ComRef<IHostPropertyKey> key;
    ASSERT_EQ(PropertyKeyServiceAccessor::Get()->CreateIndexedKey(kPropertyLevelLine, 0, 1, 0, key.Out()),
              S_OK);
    HostLevelLine line{};
    // The key is accepted but has no value here, which is a different answer from a wrong size or
    // a null key.
    EXPECT_EQ(values->ReadValue(key.Get(), sizeof(line), &line), HRESULT_FROM_WIN32(ERROR_NOT_FOUND));
    EXPECT_EQ(values->ReadValue(key.Get(), sizeof(HostLevelFills), &line), E_INVALIDARG)
        << "a record of another shape";
    EXPECT_EQ(values->ReadValue(nullptr, sizeof(line), &line), E_POINTER);
}
