/*
 * Checks how event tables route commands, command states, observer notifications and messages to
 * member functions. A table entry holds a getter for its id; the first search calls the getters of
 * that table and keeps the ids, after which a lookup goes through the entries in order, the
 * derived class's table before its base's. Handlers append to a log, which the tests compare with
 * the calls they made. The later tests reach a plain object's table through its proxy, which can
 * outlive the object, and count observers in the framework's registry to see when a handler has
 * left it.
 */
#include "base/XKVT.h"
#include "hostclient/HUXCppEventHandler.h"
#include "hostclient/HUXEventHandlerT.h"
#include "hostclient/HUXSubject.h"
#include "host/tests/HostEnvironment.h"
#include "hostclient/tests/TestObjects.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace TestSupport;

namespace {

// Ids of the tests' tables; each getter counts its calls.
std::map<unsigned long, int> gGetterCalls;

// Each instantiation is a function of its own, so its address can stand in a table where an id is
// wanted. The count is kept per id, not per table: two tables that list the same id add to one
// number, which is why the once-only test clears the map first.
template <unsigned long Id> unsigned long IdOf()
{
    ++gGetterCalls[Id];
    return Id;
}

// An id whose type registry may be out of reach: its getter then throws, as a type id does
// when the framework cannot be reached.
bool gRegistryReachable = true;

template <unsigned long Id> unsigned long ReachableIdOf()
{
    if (!gRegistryReachable)
        throw XKVT(REGDB_E_CLASSNOTREG);
    return Id;
}

constexpr unsigned long kCmdOpen = 0x00050001;
constexpr unsigned long kCmdSave = 0x00050002;
constexpr unsigned long kCmdRangeFirst = 0x00050010;
// First id past the range, so the range holds the four ids 0x00050010 to 0x00050013.
constexpr unsigned long kCmdRangeEnd = 0x00050014;
constexpr unsigned long kCmdBaseOnly = 0x00050020;
constexpr unsigned long kCmdFail = 0x00050030;
constexpr unsigned long kEvPlain = 0x00060004;
constexpr unsigned long kEvWide = 0x0006002C;
constexpr unsigned long kEvPair = 0x00060006;
constexpr unsigned long kMsgExact = 0x00070001;
// The low half is zero because the family entry compares only the upper half: 0x00080007 belongs
// to it, 0x00090000 does not.
constexpr unsigned long kMsgFamily = 0x00080000;
constexpr unsigned long kMsgData = 0x00070002;

// Stands on the stack of a test, so the reference counts are fixed numbers and Release destroys
// nothing. SetEnabled is the one method that records anything.
class CommandState : public IHUXCommandState
{
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE SetText(IAutoKVTString*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetEnabled(VARIANT_BOOL enabled) override
    {
        this->enabled = enabled;
        ++calls;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetCheck(unsigned long, unsigned long) override { return S_OK; }
    // Neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so a state that was not set cannot pass for
    // an answer.
    VARIANT_BOOL enabled = 0x1234;
    int calls = 0;
};

struct MsgRecord
{
    int value;
};

// A host-object class with a table of every kind.
class BaseDoc : public HUXEventHandlerT<1>
{
    HUX_DECLARE_EVENT_TABLE()
public:
    // One log in call order. DerivedDoc inherits it and writes its own class name, so the text
    // shows which class's member ran.
    std::vector<std::string> calls;

    void CmOpen() { calls.push_back("BaseDoc::CmOpen"); }
    void CmOpenAgain() { calls.push_back("BaseDoc::CmOpenAgain"); }
    // Answers disabled, which differs from the enabled state a command gets when it has an execute
    // entry alone; that way the result shows that this member ran.
    void CeOpen(IHUXCommandState& state)
    {
        calls.push_back("BaseDoc::CeOpen");
        state.SetEnabled(VARIANT_FALSE);
    }
    void CmSave() { calls.push_back("BaseDoc::CmSave"); }
    void CmRange() { calls.push_back("BaseDoc::CmRange"); }
    // The table holds a pointer to this virtual member, and a call through such a pointer picks
    // the override of the object's real class, so DerivedDoc needs no entry of its own.
    virtual void CmBaseOnly() { calls.push_back("BaseDoc::CmBaseOnly"); }
    void CmFail() { throw XKVT(KVT::String(L"the command cannot run now"), E_ACCESSDENIED); }
    void EvPlain() { calls.push_back("BaseDoc::EvPlain"); }
    // The 32-bit e between two groups of four 64-bit values is what makes the payload's packing
    // matter: f follows at offset 36, not 40.
    void EvWide(std::uint64_t a, std::uint64_t b, std::uint64_t c, std::uint64_t d, std::uint32_t e,
                std::uint64_t f, std::uint64_t g, std::uint64_t h, std::uint64_t i)
    {
        calls.push_back("BaseDoc::EvWide " + std::to_string(a) + " " + std::to_string(b) + " " +
                        std::to_string(c) + " " + std::to_string(d) + " " + std::to_string(e) + " " +
                        std::to_string(f) + " " + std::to_string(g) + " " + std::to_string(h) + " " +
                        std::to_string(i));
    }
    void EvPair(std::uint64_t a, std::uint64_t b, std::uint32_t c)
    {
        calls.push_back("BaseDoc::EvPair " + std::to_string(a) + " " + std::to_string(b) + " " +
                        std::to_string(c));
    }
    HRESULT MsgExact()
    {
        calls.push_back("BaseDoc::MsgExact");
        return S_OK;
    }
    HRESULT MsgFamily()
    {
        calls.push_back("BaseDoc::MsgFamily");
        return S_OK;
    }
    // The result decides whether the message counts as handled: S_OK makes HandleMessage give 1,
    // S_FALSE makes it give 0 although the member has run.
    HRESULT MsgData(MsgRecord* record)
    {
        calls.push_back("BaseDoc::MsgData " + std::to_string(record ? record->value : -1));
        return record ? S_OK : S_FALSE;
    }
};

// Order matters where ids repeat: kCmdOpen has two execute entries and the first one wins, while
// the state entry between them is of another kind and does not compete. The observer entries are
// also registered in this order. Adding or removing an entry moves the end entry, whose index a
// test below checks.
HUX_DEFINE_EVENT_TABLE(BaseDoc, HUXEventHandlerBase, HUXCommandEntry(&IdOf<kCmdOpen>, &BaseDoc::CmOpen),
                       HUXCommandStateEntry(&IdOf<kCmdOpen>, &BaseDoc::CeOpen),
                       HUXCommandEntry(&IdOf<kCmdOpen>, &BaseDoc::CmOpenAgain),
                       HUXCommandEntry(&IdOf<kCmdSave>, &BaseDoc::CmSave),
                       HUXCommandRangeEntry(&IdOf<kCmdRangeFirst>, &IdOf<kCmdRangeEnd>, &BaseDoc::CmRange),
                       HUXCommandEntry(&IdOf<kCmdBaseOnly>, &BaseDoc::CmBaseOnly),
                       HUXCommandEntry(&IdOf<kCmdFail>, &BaseDoc::CmFail),
                       HUXObserverEntry<AdaptArgsNone>(&IdOf<kEvPlain>, &BaseDoc::EvPlain),
                       HUXObserverEntry<AdaptArgsWide>(&IdOf<kEvWide>, &BaseDoc::EvWide),
                       HUXObserverEntry<AdaptArgsU64x2U32>(&IdOf<kEvPair>, &BaseDoc::EvPair),
                       HUXMessageEntry(&IdOf<kMsgExact>, 0xFFFF, &BaseDoc::MsgExact),
                       HUXMessageEntry(&IdOf<kMsgFamily>, 0, &BaseDoc::MsgFamily),
                       HUXMessageDataEntry<AdaptMsgData<MsgRecord>::Of>(&IdOf<kMsgData>, 0xFFFF,
                                                                        &BaseDoc::MsgData))

// Derives from a table owner with a table of its own.
class DerivedDoc : public BaseDoc
{
    HUX_DECLARE_EVENT_TABLE()
public:
    void CmOpenDerived() { calls.push_back("DerivedDoc::CmOpen"); }
    void CmBaseOnly() override { calls.push_back("DerivedDoc::CmBaseOnly"); }
    // Hides BaseDoc::EvPair, which is not virtual, so dispatch reaches this one through the
    // class's own entry.
    void EvPair(std::uint64_t, std::uint64_t, std::uint32_t) { calls.push_back("DerivedDoc::EvPair"); }
};

HUX_DEFINE_EVENT_TABLE(DerivedDoc, BaseDoc, HUXCommandEntry(&IdOf<kCmdOpen>, &DerivedDoc::CmOpenDerived),
                       HUXObserverEntry<AdaptArgsU64x2U32>(&IdOf<kEvPair>, &DerivedDoc::EvPair))

// A table whose first id always resolves and whose others need the registry.
class FragileDoc : public HUXEventHandlerT<1>
{
    HUX_DECLARE_EVENT_TABLE()
public:
    std::vector<std::string> calls;
    void CmOpen() { calls.push_back("CmOpen"); }
    void CmSave() { calls.push_back("CmSave"); }
    void EvPlain() { calls.push_back("EvPlain"); }
    HRESULT MsgExact() { return calls.push_back("MsgExact"), S_OK; }
};

// The ids resolve as a group: while the last three getters throw, kCmdOpen cannot be served
// either, though its own getter works.
HUX_DEFINE_EVENT_TABLE(FragileDoc, HUXEventHandlerBase, HUXCommandEntry(&IdOf<kCmdOpen>, &FragileDoc::CmOpen),
                       HUXCommandEntry(&ReachableIdOf<kCmdSave>, &FragileDoc::CmSave),
                       HUXObserverEntry<AdaptArgsNone>(&ReachableIdOf<kEvPlain>, &FragileDoc::EvPlain),
                       HUXMessageEntry(&ReachableIdOf<kMsgExact>, 0xFFFF, &FragileDoc::MsgExact))

using Doc = RefCounted<BaseDoc>;
using Derived = RefCounted<DerivedDoc>;

class TestSubject : public RefCounted<HUXSubject>
{
};

class EventTableTest : public ::testing::Test
{
protected:
    long ObserverCount(ISubject* subject)
    {
        // Starts at -1 so that a call that writes no count does not read as zero observers.
        long count = -1;
        HostTests::TheHost().GetFramework().Observers().GetObserverCount(subject, &count);
        return count;
    }
};

// Records the registrations an observer asks for.
class RecordingSubject : public ISubject
{
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE Notify(unsigned long, void*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Attach(IObserver*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Detach(IObserver*) override { return E_NOTIMPL; }
    // The one registration call that succeeds. Ids are stored as they come, duplicates included,
    // so a test can compare both the order and the number of registrations.
    HRESULT STDMETHODCALLTYPE AttachForEvent(IObserver*, unsigned long eventId, ULONG_PTR value) override
    {
        ids.push_back(eventId);
        values.push_back(value);
        return S_OK;
    }
    std::vector<unsigned long> ids;
    std::vector<ULONG_PTR> values;
};

TEST_F(EventTableTest, HandlerThatThrowsGivesItsCodeAndNothingEscapes)
{
    Doc* doc = new Doc();
    HRESULT hr = S_OK;
    EXPECT_NO_THROW(hr = doc->ExecuteCommand(kCmdFail));
    EXPECT_EQ(hr, E_ACCESSDENIED);
    EXPECT_NO_THROW(hr = doc->OnCommandEvent(kCmdFail, kEntryCommand, nullptr, 0));
    EXPECT_EQ(hr, E_ACCESSDENIED);
    EXPECT_EQ(doc->ExecuteCommand(kCmdSave), S_OK) << "the table still works after a failure";
    doc->Release();
}

TEST_F(EventTableTest, TableWhoseIdsCannotBeResolvedFailsCleanlyUntilTheyCan)
{
    // FragileDoc's table belongs to the class, not to this object, and stays resolved once its ids
    // are known. The first half needs it still unresolved, so another test that used the class
    // earlier in the process would break it.
    auto* doc = new RefCounted<FragileDoc>();
    gRegistryReachable = false;
    // Twice: a failed resolution leaves the table as it was, ready to be tried again.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        HRESULT hr = S_OK;
        // kCmdOpen is asked for because its own getter works: the error can only come from
        // resolving the other entries.
        EXPECT_NO_THROW(hr = doc->ExecuteCommand(kCmdOpen));
        EXPECT_EQ(REGDB_E_CLASSNOTREG, hr);
        CommandState state;
        EXPECT_NO_THROW(hr = doc->QueryCommand(kCmdOpen, &state));
        EXPECT_EQ(REGDB_E_CLASSNOTREG, hr);
        EXPECT_EQ(0, state.calls);
        EXPECT_NO_THROW(hr = doc->OnCommandEvent(kCmdOpen, kEntryCommand, nullptr, 0));
        EXPECT_EQ(REGDB_E_CLASSNOTREG, hr);
        EXPECT_NO_THROW(doc->OnNotify(nullptr, kEvPlain, 0, nullptr));
        RecordingSubject recorder;
        EXPECT_NO_THROW(doc->RegisterWith(&recorder));
        EXPECT_TRUE(recorder.ids.empty()); // all or nothing
        IMessage* message = TestMessage::Create(kMsgExact, 0);
        EXPECT_NO_THROW(hr = doc->HandleMessage(message));
        // Unlike the commands, a message does not carry the error code back: it counts as not
        // handled, which is 0.
        EXPECT_EQ(0, hr);
        message->Release();
        EXPECT_TRUE(FragileDoc::GetEventTable()[0].flags & kTableIdsPending);
    }
    EXPECT_TRUE(doc->calls.empty());

    gRegistryReachable = true;
    EXPECT_EQ(S_OK, doc->ExecuteCommand(kCmdOpen));
    EXPECT_EQ(S_OK, doc->ExecuteCommand(kCmdSave));
    doc->OnNotify(nullptr, kEvPlain, 0, nullptr);
    EXPECT_EQ((std::vector<std::string>{"CmOpen", "CmSave", "EvPlain"}), doc->calls);
    EXPECT_FALSE(FragileDoc::GetEventTable()[0].flags & kTableIdsPending);
    doc->Release();
}

TEST_F(EventTableTest, EntryKeepsTheHostLayout)
{
    EXPECT_EQ(sizeof(HUXEventTableEntry), 72u);
    HUXEventTableEntry* table = BaseDoc::GetEventTable();
    EXPECT_EQ(table[0].kind, kEntryHeader);
    // The header, then 13 entries at 1 to 13, then the end.
    EXPECT_EQ(table[14].kind, kEntryEnd);
}

TEST_F(EventTableTest, DispatchesEachEventToItsMemberAndStopsAtTheFirstMatch)
{
    Doc* doc = new Doc();
    CommandState state;

    EXPECT_EQ(doc->ExecuteCommand(kCmdOpen), S_OK);
    EXPECT_EQ(doc->QueryCommand(kCmdOpen, &state), S_OK);
    EXPECT_EQ(state.enabled, VARIANT_FALSE);
    CommandState saveState;
    EXPECT_EQ(doc->QueryCommand(kCmdSave, &saveState), S_OK); // execute entry only: enabled
    EXPECT_EQ(saveState.enabled, VARIANT_TRUE);
    CommandState unknownState;
    EXPECT_EQ(doc->ExecuteCommand(0x00059999), S_FALSE);
    EXPECT_EQ(doc->QueryCommand(0x00059999, &unknownState), S_FALSE);
    EXPECT_EQ(unknownState.calls, 0);

    // A range covers [first, end).
    EXPECT_EQ(doc->ExecuteCommand(kCmdRangeFirst), S_OK);
    // The last id inside is 0x00050013; 0x00050014 and 0x0005000F lie just outside on either side.
    EXPECT_EQ(doc->ExecuteCommand(kCmdRangeEnd - 1), S_OK);
    EXPECT_EQ(doc->ExecuteCommand(kCmdRangeEnd), S_FALSE);
    EXPECT_EQ(doc->ExecuteCommand(kCmdRangeFirst - 1), S_FALSE);

    // The host names the kind of a command event.
    EXPECT_EQ(doc->OnCommandEvent(kCmdSave, kEntryCommand, nullptr, 0), S_OK);
    // QueryCommand answers enabled for a command that has just an execute entry; an event that
    // asks for the state kind gets no such default.
    EXPECT_EQ(doc->OnCommandEvent(kCmdSave, kEntryCommandState, nullptr, 0), S_FALSE);

    // Observer payloads at the host's offsets; the wide one is packed (64-bit values at 36..60).
    unsigned char wide[68] = {};
    const std::uint64_t w[] = {1, 2, 3, 4};
    std::memcpy(wide, w, sizeof w);
    // Copied by hand since a plain struct would be padded to put the next value at 40. Packed, the
    // parts take 32 + 4 + 32 = 68 bytes.
    const std::uint32_t mid = 5;
    std::memcpy(wide + 32, &mid, 4);
    const std::uint64_t tail[] = {6, 7, 8, 9};
    std::memcpy(wide + 36, tail, sizeof tail);
    EXPECT_EQ(doc->OnNotify(nullptr, kEvWide, 0, wide), S_OK);
    const struct
    {
        std::uint64_t a, b;
        std::uint32_t c;
    } pair{10, 20, 30};
    doc->OnNotify(nullptr, kEvPair, 0, const_cast<void*>(static_cast<const void*>(&pair)));
    doc->OnNotify(nullptr, kEvPlain, 0, nullptr);
    doc->OnNotify(nullptr, kEvPair, 0, nullptr); // no payload: nothing is read or called
    doc->OnNotify(nullptr, 0x00069999, 0, nullptr);

    // Messages: 0xFFFF compares every bit, 0 only the upper half.
    MsgRecord record{42};
    // The two misses differ by half: 0x00070101 has the right upper half and fails on the lower,
    // 0x00090000 fails on the upper. With null data MsgData still runs and logs -1, but its
    // S_FALSE leaves the message unhandled.
    const struct
    {
        unsigned long id;
        void* data;
        HRESULT handled;
    } messages[] = {
        {kMsgExact, nullptr, 1},      {kMsgExact + 0x100, nullptr, 0},
        {kMsgFamily + 7, nullptr, 1}, {kMsgFamily + 0x10000, nullptr, 0},
        {kMsgData, &record, 1},       {kMsgData, nullptr, 0},
    };
    for (const auto& m : messages) {
        IMessage* message = TestMessage::Create(m.id, 0, 0, m.data);
        EXPECT_EQ(doc->HandleMessage(message), m.handled) << std::hex << m.id;
        message->Release();
    }

    EXPECT_EQ(doc->calls, (std::vector<std::string>{
                              "BaseDoc::CmOpen", "BaseDoc::CeOpen", "BaseDoc::CmRange", "BaseDoc::CmRange",
                              "BaseDoc::CmSave", "BaseDoc::EvWide 1 2 3 4 5 6 7 8 9",
                              "BaseDoc::EvPair 10 20 30", "BaseDoc::EvPlain", "BaseDoc::MsgExact",
                              "BaseDoc::MsgFamily", "BaseDoc::MsgData 42", "BaseDoc::MsgData -1"}));
    doc->Release();
}

TEST_F(EventTableTest, ResolvesEveryIdOnceOnFirstUse)
{
    gGetterCalls.clear();
    // Static, as every table is: its resolved ids are kept for the life of the process.
    static HUXEventTableEntry table[] = {
        HUXTableHeader(), HUXCommandEntry(&IdOf<kCmdOpen>, &BaseDoc::CmOpen),
        HUXCommandRangeEntry(&IdOf<kCmdRangeFirst>, &IdOf<kCmdRangeEnd>, &BaseDoc::CmRange), HUXTableEnd()};
    EXPECT_TRUE(table[0].flags & kTableIdsPending);
    // Searching for the range id 0x00050011 already resolves the whole table, kCmdOpen included,
    // so the next two searches add nothing to the counts.
    EXPECT_EQ(FindEventTableEntry(table, CommandTrigger(kCmdRangeFirst + 1, kEntryCommand)), &table[2]);
    EXPECT_EQ(FindEventTableEntry(table, CommandTrigger(kCmdOpen, kEntryCommand)), &table[1]);
    EXPECT_EQ(FindEventTableEntry(table, CommandTrigger(kCmdOpen, kEntryCommandState)), nullptr);
    EXPECT_EQ(gGetterCalls[kCmdOpen], 1);
    EXPECT_EQ(gGetterCalls[kCmdRangeEnd], 1);
    EXPECT_FALSE(table[0].flags & kTableIdsPending);
    const HUXResolvedIds* ids = GetEventTableIds(table);
    // The header has no slot here: ids[0] belongs to table[1] and ids[1] to table[2].
    EXPECT_EQ(ids[0].id, kCmdOpen);
    EXPECT_EQ(ids[1].id, kCmdRangeFirst);
    EXPECT_EQ(ids[1].endId, kCmdRangeEnd);
    // The getters stay in their entries.
    EXPECT_EQ(table[2].endId.getter, &IdOf<kCmdRangeEnd>);
}

TEST_F(EventTableTest, ChainedTablesSearchTheDerivedTableFirst)
{
    Derived* doc = new Derived();
    doc->ExecuteCommand(kCmdOpen);     // both tables: the derived one wins
    doc->ExecuteCommand(kCmdSave);     // base table only
    doc->ExecuteCommand(kCmdBaseOnly); // base entry, virtual member: the override runs
    // The payload has to be there although the derived member ignores its arguments, as a null one
    // would stop the call.
    const std::uint64_t pair[3] = {1, 2, 3};
    doc->OnNotify(nullptr, kEvPair, 0, const_cast<std::uint64_t*>(pair));
    CommandState state;
    doc->QueryCommand(kCmdOpen, &state); // the state entry sits in the base table
    EXPECT_EQ(doc->calls,
              (std::vector<std::string>{"DerivedDoc::CmOpen", "BaseDoc::CmSave", "DerivedDoc::CmBaseOnly",
                                        "DerivedDoc::EvPair", "BaseDoc::CeOpen"}));

    // The target of a base-table entry is the same object.
    HUXEventHandlerBase* target = nullptr;
    ASSERT_NE(doc->FindEntry(CommandTrigger(kCmdSave, kEntryCommand), &target), nullptr);
    EXPECT_EQ(target, static_cast<HUXEventHandlerBase*>(doc));

    // Registration walks the derived table, then the base table, observer entries only.
    RecordingSubject recorder;
    EXPECT_EQ(doc->RegisterWith(&recorder), S_OK);
    // kEvPair is asked for twice because both tables list it; registration does not drop ids a
    // derived table has already named.
    EXPECT_EQ(recorder.ids, (std::vector<unsigned long>{kEvPair, kEvPlain, kEvWide, kEvPair}));
    EXPECT_EQ(recorder.values, std::vector<ULONG_PTR>(4, 0));

    // Through the framework's registry, a subject's notification reaches the table.
    TestSubject* subject = new TestSubject();
    doc->RegisterWith(subject);
    // The registrations for all the ids count as one observer.
    EXPECT_EQ(ObserverCount(subject), 1);
    doc->calls.clear();
    subject->Notify(kEvPlain, nullptr);
    subject->Notify(kEvWide + 1, nullptr);
    EXPECT_EQ(doc->calls, std::vector<std::string>{"BaseDoc::EvPlain"});

    doc->Release(); // the observer face leaves the registry
    // The count falls with the last reference held here, so the registry does not keep doc alive.
    // The next Notify must not touch the deleted object.
    EXPECT_EQ(ObserverCount(subject), 0);
    subject->Notify(kEvPlain, nullptr);
    subject->Release();
}

// A plain object with a table, reached by the host through its proxy.
class View : public HUXCppEventHandler
{
    HUX_DECLARE_EVENT_TABLE()
public:
    explicit View(std::vector<std::string>& log) : mLog(log) {}
    void CmSave() { mLog.push_back("View::CmSave"); }
    HRESULT MsgExact()
    {
        mLog.push_back("View::MsgExact");
        return S_OK;
    }
    void EvPlain() { mLog.push_back("View::EvPlain"); }

private:
    // A reference, so the log has to outlive the view; the tests declare it first and read it
    // after the delete.
    std::vector<std::string>& mLog;
};

HUX_DEFINE_EVENT_TABLE(View, HUXCppEventHandler, HUXCommandEntry(&IdOf<kCmdSave>, &View::CmSave),
                       HUXObserverEntry<AdaptArgsNone>(&IdOf<kEvPlain>, &View::EvPlain),
                       HUXMessageEntry(&IdOf<kMsgExact>, 0xFFFF, &View::MsgExact))

TEST_F(EventTableTest, ProxyServesItsOwnerAndFindsNothingOnceTheOwnerIsGone)
{
    std::vector<std::string> log;
    auto* view = new View(log);
    HUXProxyEventHandler* proxy = view->GetProxy();
    // Keeps the proxy past delete view; the matching Release is the last line of the test.
    proxy->AddRef();
    EXPECT_EQ(view->GetRoot(), static_cast<IMessageHandler*>(proxy));

    // Writes to the same log. Being added to the proxy already leaves child.parent there, before
    // anything is dispatched.
    LogNodeRef* child = new LogNodeRef("child", log);
    proxy->AddChildHandler(child);

    TestSubject* subject = new TestSubject();
    view->AddSubject(subject);
    EXPECT_EQ(ObserverCount(subject), 1);
    subject->Notify(kEvPlain, nullptr);
    EXPECT_EQ(proxy->ExecuteCommand(kCmdSave), S_OK);
    EXPECT_EQ(proxy->ExecuteCommand(kCmdOpen), S_FALSE);

    IMessage* exact = TestMessage::Create(kMsgExact, 0);
    EXPECT_EQ(proxy->HandleMessage(exact), 1); // the owner's table claims it
    IMessage* other = TestMessage::Create(kMsgFamily, 0);
    EXPECT_EQ(proxy->HandleMessage(other), 0); // offered to the child
    // A message the owner sent with flag 8 is refused before the table or the children.
    IMessage* own = TestMessage::Create(kMsgExact, kMessageNotToSender);
    // Same id as exact, which was claimed; flag and sender make the difference, and the log gets
    // no line from the table or the child.
    own->SetSender(view->SenderIdentity());
    EXPECT_EQ(proxy->HandleMessage(own), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"child.parent", "View::EvPlain", "View::CmSave",
                                             "View::MsgExact", "child"}));

    delete view;
    // Cleared after the delete, so later checks see only what a proxy without an owner lets
    // through.
    log.clear();
    EXPECT_EQ(proxy->GetOwner(), nullptr);
    // A dead view handles no command: the host hears "not handled".
    CommandState state;
    EXPECT_EQ(proxy->ExecuteCommand(kCmdSave), S_FALSE);
    EXPECT_EQ(proxy->QueryCommand(kCmdSave, &state), S_FALSE);
    EXPECT_EQ(state.calls, 0);
    EXPECT_EQ(proxy->OnCommandEvent(kCmdSave, kEntryCommand, nullptr, 0), S_FALSE);
    EXPECT_EQ(proxy->RegisterWith(subject), S_FALSE);
    // The same message the view claimed before now reaches the child, the only line in the log.
    EXPECT_EQ(proxy->HandleMessage(exact), 0); // falls through to the children
    subject->Notify(kEvPlain, nullptr);
    EXPECT_EQ(log, std::vector<std::string>{"child"});

    exact->Release();
    other->Release();
    own->Release();
    subject->Release();
    child->Release();
    proxy->Release();
}

TEST_F(EventTableTest, ProxyThatOutlivesItsOwnerLeavesTheRegistryWhenItGoes)
{
    std::vector<std::string> log;
    auto* view = new View(log);
    HUXProxyEventHandler* proxy = view->GetProxy();
    proxy->AddRef(); // the host's reference
    TestSubject* subject = new TestSubject();
    EXPECT_EQ(proxy->RegisterWith(subject), S_OK);
    EXPECT_EQ(ObserverCount(subject), 1);

    // The view goes first; its proxy still hears the subject and finds nothing.
    delete view;
    // This registration was made by the proxy itself, and it goes with the proxy, not with the
    // view.
    EXPECT_EQ(ObserverCount(subject), 1);
    subject->Notify(kEvPlain, nullptr);
    EXPECT_TRUE(log.empty());

    // When the host lets the proxy go, its observer face leaves the registry: the next
    // notification reaches nobody.
    proxy->Release();
    EXPECT_EQ(ObserverCount(subject), 0);
    subject->Notify(kEvPlain, nullptr);
    subject->Release();
}

} // namespace
