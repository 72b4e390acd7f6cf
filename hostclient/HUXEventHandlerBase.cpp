#include "hostclient/HUXEventHandlerBase.h"

#include "base/XKVT.h"

// ---- tables ----

bool CommandTrigger::Match(const HUXEventTableEntry& entry) const
{
    switch (entry.match) {
    case kMatchExact:
        return entry.Id() == mId;
    case kMatchRange:
        return entry.Id() <= mId && mId < entry.EndId();
    default:
        return false;
    }
}

void ResolveEventTableIds(HUXEventTableEntry* table)
{
    // Resolution takes no lock: whenever it runs it writes the same values.
    for (HUXEventTableEntry* entry = table + 1; entry->kind != kEntryEnd; ++entry) {
        switch (entry->kind) {
        case kEntryCommand:
        case kEntryCommandState:
        case 6:
        case 7:
            entry->id.id = entry->id.getter ? entry->id.getter() : 0;
            if (entry->match == kMatchRange)
                entry->endId.id = entry->endId.getter ? entry->endId.getter() : 0;
            break;
        case kEntryObserver:
        case kEntryMessage:
            entry->id.id = entry->id.getter ? entry->id.getter() : 0;
            break;
        default:
            break;
        }
    }
    table->flags &= static_cast<std::uint8_t>(~kTableIdsPending);
}

namespace {

void ResolveIfPending(HUXEventTableEntry* table)
{
    if (table->flags & kTableIdsPending)
        ResolveEventTableIds(table);
}

} // namespace

const HUXEventTableEntry* FindEventTableEntry(HUXEventTableEntry* table, const EventTrigger& trigger)
{
    ResolveIfPending(table);
    const std::uint8_t kind = trigger.Kind();
    for (const HUXEventTableEntry* entry = table + 1; entry->kind != kEntryEnd; ++entry)
        if (entry->kind == kind && trigger.Match(*entry))
            return entry;
    return nullptr;
}

void ForEachEventTableEntry(HUXEventTableEntry* table, TableEntryAction& action)
{
    ResolveIfPending(table);
    for (const HUXEventTableEntry* entry = table + 1; entry->kind != kEntryEnd; ++entry)
        action.Apply(*entry);
}

// ---- dispatchers ----

namespace {

void* HandlerObject(HUXEventHandlerBase* target, const HUXEventTableEntry& entry)
{
    return entry.handler.toClass(target);
}

} // namespace

HRESULT DispatchCommandEntry(unsigned long, void*, ULONG_PTR, HUXEventHandlerBase* target, const HUXEventTableEntry& entry)
{
    return entry.handler.invoke(entry.handler, HandlerObject(target, entry), nullptr);
}

HRESULT DispatchCommandStateEntry(unsigned long, void* state, ULONG_PTR, HUXEventHandlerBase* target,
                                  const HUXEventTableEntry& entry)
{
    if (!state)
        return E_POINTER;
    return entry.handler.invoke(entry.handler, HandlerObject(target, entry), state);
}

HRESULT DispatchObserverEntry(unsigned long, void* payload, ULONG_PTR, HUXEventHandlerBase* target,
                              const HUXEventTableEntry& entry)
{
    return entry.adapter(payload, target, entry.handler);
}

HRESULT DispatchMessageEntry(unsigned long, void* message, ULONG_PTR, HUXEventHandlerBase* target,
                             const HUXEventTableEntry& entry)
{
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
    return nullptr;
}

void HUXEventHandlerBase::ForEachEntry(TableEntryAction&)
{
}

HRESULT HUXEventHandlerBase::HandleMessage(IMessage* message)
{
    return DispatchMessage(message);
}

HRESULT HUXEventHandlerBase::DispatchMessage(IMessage* message)
{
    if (!message)
        return 0;
    unsigned long id = 0;
    message->GetMessageId(&id);
    message->GetFlags(&mMessageFlags);
    HUXEventHandlerBase* target = nullptr;
    const HUXEventTableEntry* entry = FindEntry(MsgEventTrigger(id, mMessageFlags), &target);
    if (!entry)
        return 0;
    // A handler that throws has still taken the message; its failure must not reach the host.
    bool handled = true;
    KVT::CallAtBoundary([&] { handled = entry->dispatcher(id, message, 0, target, *entry) == 0; });
    return handled ? 1 : 0;
}

HRESULT HUXEventHandlerBase::TableExecuteCommand(unsigned long commandId)
{
    HUXEventHandlerBase* target = nullptr;
    const HUXEventTableEntry* entry = FindEntry(CommandTrigger(commandId, kEntryCommand), &target);
    if (!entry)
        return S_FALSE;
    return KVT::CallAtBoundary([&] { entry->dispatcher(commandId, nullptr, 0, target, *entry); });
}

HRESULT HUXEventHandlerBase::TableQueryCommand(unsigned long commandId, IHUXCommandState* state)
{
    HUXEventHandlerBase* target = nullptr;
    if (const HUXEventTableEntry* entry = FindEntry(CommandTrigger(commandId, kEntryCommandState), &target)) {
        return KVT::CallAtBoundary([&] { entry->dispatcher(commandId, state, 0, target, *entry); });
    }
    // A command with only an execute entry is always enabled.
    if (FindEntry(CommandTrigger(commandId, kEntryCommand), &target)) {
        if (state)
            state->SetEnabled(VARIANT_TRUE);
        return S_OK;
    }
    return S_FALSE;
}

HRESULT HUXEventHandlerBase::TableCommandEvent(unsigned long commandId, unsigned long kind, void* argument,
                                               unsigned long value)
{
    if (kind > 0xFF)
        return S_FALSE;
    HUXEventHandlerBase* target = nullptr;
    const HUXEventTableEntry* entry =
        FindEntry(CommandTrigger(commandId, static_cast<std::uint8_t>(kind)), &target);
    if (!entry)
        return S_FALSE;
    return KVT::CallAtBoundary([&] { return entry->dispatcher(commandId, argument, value, target, *entry); });
}

namespace {

class RegisterAction : public TableEntryAction
{
public:
    RegisterAction(IObserver* observer, ISubject* subject) : mObserver(observer), mSubject(subject) {}
    void Apply(const HUXEventTableEntry& entry) override
    {
        if (entry.kind == kEntryObserver)
            mSubject->AttachForEvent(mObserver, entry.Id(), 0);
    }

private:
    IObserver* mObserver;
    ISubject* mSubject;
};

} // namespace

HRESULT HUXEventHandlerBase::TableRegisterWith(IObserver* observer, ISubject* subject)
{
    if (!subject)
        return E_POINTER;
    RegisterAction action(observer, subject);
    ForEachEntry(action);
    return S_OK;
}

HRESULT HUXEventHandlerBase::TableNotify(ISubject* subject, unsigned long eventId, void* payload)
{
    HUXEventHandlerBase* target = nullptr;
    const HUXEventTableEntry* entry = FindEntry(ObserverEventTrigger(eventId), &target);
    if (!entry)
        return S_OK;
    return KVT::CallAtBoundary(
        [&] { entry->dispatcher(eventId, payload, reinterpret_cast<ULONG_PTR>(subject), target, *entry); });
}
