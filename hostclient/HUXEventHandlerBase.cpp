/*
 * Finds and calls the handlers listed in static event tables. Entry 0 of a table is a header that
 * holds the pointer to its resolved ids; the real entries start at 1 and run to kEntryEnd, so
 * ids[i] always belongs to table[i + 1]. The ids are worked out on first lookup and published
 * atomically, after which lookups only read them. A command, message or notification becomes a
 * trigger, FindEntry gives the matching entry and the object it belongs to, and the entry's
 * dispatcher calls the handler.
 */
#include "hostclient/HUXEventHandlerBase.h"

#include "base/XKVT.h"

#include <atomic>
#include <memory>

// ---- tables ----

bool CommandTrigger::Match(const HUXEventTableEntry& entry, const HUXResolvedIds& ids) const
{
    switch (entry.match) {
    case kMatchExact:
        return ids.id == mId;
    case kMatchRange:
        // The end is exclusive: with id 100 and endId 110, commands 100 to 109 match and 110 does
        // not. An end at or below the start matches nothing.
        return ids.id <= mId && mId < ids.endId;
    default:
        return false;
    }
}

namespace {

unsigned long CallGetter(HUXIdGetter getter)
{
    return getter ? getter() : 0;
}

std::atomic_ref<std::uintptr_t> PublishedIds(HUXEventTableEntry* table)
{
    // In the header entry this field holds the address of the resolved ids, and 0 means they are
    // not there yet.
    return std::atomic_ref<std::uintptr_t>(table->id.id);
}

} // namespace

void ResolveEventTableIds(HUXEventTableEntry* table)
{
    // Every getter is called before anything is published, so that one that fails leaves
    // the table as it was; the getters stay in their entries for a later try. Resolution
    // takes no lock: a second resolver that loses the race drops its own copy.
    size_t count = 0;
    // For a header, three entries and the end mark, count stops at 3.
    while (table[count + 1].kind != kEntryEnd)
        ++count;
    auto ids = std::make_unique<HUXResolvedIds[]>(count + 1);
    for (size_t i = 0; i < count; ++i) {
        const HUXEventTableEntry& entry = table[i + 1];
        // Ids are value-initialised, so entries of other kinds keep that value. Observer and
        // message entries get no end id, even if marked as a range.
        switch (entry.kind) {
        case kEntryCommand:
        case kEntryCommandState:
        case 6:
        case 7:
            ids[i].id = CallGetter(entry.id.getter);
            if (entry.match == kMatchRange)
                ids[i].endId = CallGetter(entry.endId.getter);
            break;
        case kEntryObserver:
        case kEntryMessage:
            ids[i].id = CallGetter(entry.id.getter);
            break;
        default:
            break;
        }
    }
    std::uintptr_t expected = 0;
    // The first resolver to find 0 wins. The release half of the ordering makes the array's
    // contents visible to a thread that loads the pointer with acquire. Readers use the array
    // without a lock, so once published it must not be replaced or freed while the table is in
    // use.
    if (PublishedIds(table).compare_exchange_strong(expected, reinterpret_cast<std::uintptr_t>(ids.get()),
                                                    std::memory_order_acq_rel))
        ids.release(); // the table's from now on
    // Winner and loser both clear the bit, after the ids are in place; the atomic and leaves the
    // other flags untouched.
    std::atomic_ref<std::uint8_t>(table->flags).fetch_and(static_cast<std::uint8_t>(~kTableIdsPending));
}

const HUXResolvedIds* GetEventTableIds(HUXEventTableEntry* table)
{
    std::uintptr_t published = PublishedIds(table).load(std::memory_order_acquire);
    if (!published) {
        ResolveEventTableIds(table);
        // Read again and not taken from the call above, because another thread's array may be the
        // one that was published.
        published = PublishedIds(table).load(std::memory_order_acquire);
    }
    return reinterpret_cast<const HUXResolvedIds*>(published);
}

const HUXEventTableEntry* FindEventTableEntry(HUXEventTableEntry* table, const EventTrigger& trigger)
{
    const HUXResolvedIds* ids = GetEventTableIds(table);
    const std::uint8_t kind = trigger.Kind();
    for (size_t i = 0; table[i + 1].kind != kEntryEnd; ++i) {
        const HUXEventTableEntry& entry = table[i + 1];
        // The first match wins, so the order of entries matters: an exact entry for 105 placed
        // after a range of 100 to 110 of the same kind is never reached.
        if (entry.kind == kind && trigger.Match(entry, ids[i]))
            return &entry;
    }
    return nullptr;
}

void ForEachEventTableEntry(HUXEventTableEntry* table, TableEntryAction& action)
{
    const HUXResolvedIds* ids = GetEventTableIds(table);
    // Entries of every kind are passed on; the action has to pick the ones it wants.
    for (size_t i = 0; table[i + 1].kind != kEntryEnd; ++i)
        action.Apply(table[i + 1], ids[i]);
}

// ---- dispatchers ----

namespace {

void* HandlerObject(HUXEventHandlerBase* target, const HUXEventTableEntry& entry)
{
    // The handler's invoke takes a pointer to its own class, which may differ from the base
    // pointer, so it is converted first.
    return entry.handler.toClass(target);
}

} // namespace

HRESULT DispatchCommandEntry(unsigned long, void*, ULONG_PTR, HUXEventHandlerBase* target,
                             const HUXEventTableEntry& entry)
{
    return entry.handler.invoke(entry.handler, HandlerObject(target, entry), nullptr);
}

HRESULT DispatchCommandStateEntry(unsigned long, void* state, ULONG_PTR, HUXEventHandlerBase* target,
                                  const HUXEventTableEntry& entry)
{
    // Refused here so that a state handler is never called with null.
    if (!state)
        return E_POINTER;
    return entry.handler.invoke(entry.handler, HandlerObject(target, entry), state);
}

HRESULT DispatchObserverEntry(unsigned long, void* payload, ULONG_PTR, HUXEventHandlerBase* target,
                              const HUXEventTableEntry& entry)
{
    // The adapter gets the base pointer unconverted, together with the handler that carries
    // toClass.
    return entry.adapter(payload, target, entry.handler);
}

HRESULT DispatchMessageEntry(unsigned long, void* message, ULONG_PTR, HUXEventHandlerBase* target,
                             const HUXEventTableEntry& entry)
{
    // Starts as null, so a message that supplies no data gives the adapter null and not a stray
    // value.
    void* data = nullptr;
    static_cast<IMessage*>(message)->GetData(&data);
    return entry.adapter(data, target, entry.handler);
}

HRESULT DispatchMessageEntryNoData(unsigned long, void*, ULONG_PTR, HUXEventHandlerBase* target,
                                   const HUXEventTableEntry& entry)
{
    return entry.handler.invoke(entry.handler, HandlerObject(target, entry), nullptr);
}

// ---- the handler base ----

const HUXEventTableEntry* HUXEventHandlerBase::FindEntry(const EventTrigger&, HUXEventHandlerBase**)
{
    // The base has no table. The target is left unset, so callers may use it only when an entry
    // was returned.
    return nullptr;
}

void HUXEventHandlerBase::ForEachEntry(TableEntryAction&) {}

HRESULT HUXEventHandlerBase::HandleMessage(IMessage* message)
{
    return DispatchMessage(message);
}

HRESULT HUXEventHandlerBase::DispatchMessage(IMessage* message)
{
    if (!message)
        return 0;
    // The lookup resolves the table's ids and may fail as a handler may: inside the boundary.
    bool handled = false;
    KVT::CallAtBoundary([&] {
        unsigned long id = 0;
        message->GetMessageId(&id);
        // The flags go into a member as well as into the trigger, so a message dispatched from
        // inside a handler overwrites them.
        message->GetFlags(&mMessageFlags);
        HUXEventHandlerBase* target = nullptr;
        const HUXEventTableEntry* entry = FindEntry(MsgEventTrigger(id, mMessageFlags), &target);
        if (!entry)
            return;
        handled = true; // a handler that throws has still taken the message
        // Only 0 from the handler counts as handled and becomes 1 for the caller. Any other
        // result, even a success code such as S_FALSE, gives 0 and lets the message travel on.
        handled = entry->dispatcher(id, message, 0, target, *entry) == 0;
    });
    return handled ? 1 : 0;
}

HRESULT HUXEventHandlerBase::TableExecuteCommand(unsigned long commandId)
{
    return KVT::CallAtBoundary([&]() -> HRESULT {
        HUXEventHandlerBase* target = nullptr;
        const HUXEventTableEntry* entry = FindEntry(CommandTrigger(commandId, kEntryCommand), &target);
        if (!entry)
            return S_FALSE;
        // The handler's result is dropped: S_OK means that an entry was found and S_FALSE that
        // there was none.
        entry->dispatcher(commandId, nullptr, 0, target, *entry);
        return S_OK;
    });
}

HRESULT HUXEventHandlerBase::TableQueryCommand(unsigned long commandId, IHUXCommandState* state)
{
    return KVT::CallAtBoundary([&]() -> HRESULT {
        HUXEventHandlerBase* target = nullptr;
        if (const HUXEventTableEntry* entry =
                FindEntry(CommandTrigger(commandId, kEntryCommandState), &target)) {
            entry->dispatcher(commandId, state, 0, target, *entry);
            return S_OK;
        }
        // A command with only an execute entry is always enabled.
        if (FindEntry(CommandTrigger(commandId, kEntryCommand), &target)) {
            // The state may be null here, when the caller only wants to know whether the command
            // exists.
            if (state)
                state->SetEnabled(VARIANT_TRUE);
            return S_OK;
        }
        return S_FALSE;
    });
}

HRESULT HUXEventHandlerBase::TableCommandEvent(unsigned long commandId, unsigned long kind, void* argument,
                                               unsigned long value)
{
    // Entry kinds are one byte wide. Without this check the cast below would turn 0x101 into 1 and
    // find an entry of the wrong kind.
    if (kind > 0xFF)
        return S_FALSE;
    return KVT::CallAtBoundary([&]() -> HRESULT {
        HUXEventHandlerBase* target = nullptr;
        const HUXEventTableEntry* entry =
            FindEntry(CommandTrigger(commandId, static_cast<std::uint8_t>(kind)), &target);
        if (!entry)
            return S_FALSE;
        // Here the handler's own result is returned, so an S_FALSE from it looks the same as no
        // entry.
        return entry->dispatcher(commandId, argument, value, target, *entry);
    });
}

namespace {

// Attaches the observer once for each observer entry it is shown, without looking for repeated
// ids. It holds both pointers without references, as it lives only for one walk over the table.
class RegisterAction : public TableEntryAction
{
public:
    RegisterAction(IObserver* observer, ISubject* subject) : mObserver(observer), mSubject(subject) {}
    void Apply(const HUXEventTableEntry& entry, const HUXResolvedIds& ids) override
    {
        if (entry.kind == kEntryObserver)
            mSubject->AttachForEvent(mObserver, ids.id, 0);
    }

private:
    IObserver* mObserver;
    ISubject* mSubject;
};

} // namespace

HRESULT HUXEventHandlerBase::TableRegisterWith(IObserver* observer, ISubject* subject)
{
    // Tested up front because RegisterAction uses the subject without a check.
    if (!subject)
        return E_POINTER;
    return KVT::CallAtBoundary([&] {
        RegisterAction action(observer, subject);
        ForEachEntry(action);
    });
}

HRESULT HUXEventHandlerBase::TableNotify(ISubject* subject, unsigned long eventId, void* payload)
{
    return KVT::CallAtBoundary([&] {
        HUXEventHandlerBase* target = nullptr;
        // At most one entry runs for an event, and one without an entry is passed over silently.
        // The subject travels in the dispatcher's integer argument, which DispatchObserverEntry
        // ignores.
        if (const HUXEventTableEntry* entry = FindEntry(ObserverEventTrigger(eventId), &target))
            entry->dispatcher(eventId, payload, reinterpret_cast<ULONG_PTR>(subject), target, *entry);
    });
}
