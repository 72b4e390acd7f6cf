// Static event tables: each entry binds one command, observer event or message to one
// member function of the table's owner class. A table is a header entry, the entries in
// declaration order and an end entry; its ids are resolved from their getters on first use,
// all at once, into storage of their own: a getter that fails (a type id while the framework
// cannot be reached) leaves the table unresolved and whole, to be tried again.
#pragma once

#include "platform/hostapi/IHUXCommandState.h"
#include "platform/hostapi/IMessage.h"
#include "platform/hostapi/ISubject.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

class HUXEventHandlerBase;
struct HUXEventTableEntry;

enum HUXEntryKind : std::uint8_t {
    kEntryEnd = 0,
    kEntryHeader = 1,
    kEntryCommand = 2,      // command execute
    kEntryCommandState = 3, // command state query
    kEntryObserver = 4,
    kEntryMessage = 5,
};

// Header flag: the ids are not resolved yet.
inline constexpr std::uint8_t kTableIdsPending = 2;

enum HUXCommandMatch : std::uint16_t {
    kMatchExact = 0,
    kMatchRange = 1, // [id, end id)
};

using HUXIdGetter = unsigned long (*)();

// An entry's id slot holds its getter; the header's holds the table's resolved ids once
// they are published (null before).
union HUXIdSlot {
    HUXIdGetter getter;
    std::uintptr_t id;
};

// The ids of one entry once its table is resolved (end id: range entries only).
struct HUXResolvedIds
{
    unsigned long id;
    unsigned long endId;
};

// A handler: the owner class's member function, the step from the target object to that
// class, and the call of the forms that take no payload.
struct HUXHandlerRef
{
    alignas(8) unsigned char method[16];
    void* (*toClass)(HUXEventHandlerBase* target);
    // Commands (argument null), command states (argument IHUXCommandState*) and messages
    // whose handler takes no data; gives the handler's result (0 for those returning void).
    HRESULT (*invoke)(const HUXHandlerRef& self, void* object, void* argument);

    template <class M> M Method() const noexcept
    {
        M m;
        std::memcpy(&m, method, sizeof m);
        return m;
    }
};

// Every dispatcher has one form: the event's id, its argument (command state, observer
// payload or message) and a further value (command value or the notifying subject).
using HUXDispatcher = HRESULT (*)(unsigned long id, void* argument, ULONG_PTR value,
                                  HUXEventHandlerBase* target, const HUXEventTableEntry& entry);
// Unpacks an event's payload (or a message's data) into the handler's arguments.
using HUXArgAdapter = HRESULT (*)(const void* payload, HUXEventHandlerBase* target,
                                  const HUXHandlerRef& handler);

struct HUXEventTableEntry
{
    std::uint8_t kind;
    std::uint8_t flags;
    std::uint16_t match;
    HUXIdSlot id;
    HUXIdSlot endId;
    HUXDispatcher dispatcher;
    HUXArgAdapter adapter;
    HUXHandlerRef handler;
};
static_assert(sizeof(HUXEventTableEntry) == 72, "the host's entry layout");
static_assert(offsetof(HUXEventTableEntry, id) == 8 && offsetof(HUXEventTableEntry, dispatcher) == 24 &&
                  offsetof(HUXEventTableEntry, handler) == 40,
              "the host's entry layout");

// What a lookup is looking for.
class EventTrigger
{
public:
    virtual ~EventTrigger() = default;
    virtual std::uint8_t Kind() const = 0;
    virtual bool Match(const HUXEventTableEntry& entry, const HUXResolvedIds& ids) const = 0;
};

class CommandTrigger : public EventTrigger
{
public:
    CommandTrigger(unsigned long id, std::uint8_t kind) : mId(id), mKind(kind) {}
    std::uint8_t Kind() const override { return mKind; }
    bool Match(const HUXEventTableEntry& entry, const HUXResolvedIds& ids) const override;

private:
    unsigned long mId;
    std::uint8_t mKind;
};

class ObserverEventTrigger : public EventTrigger
{
public:
    explicit ObserverEventTrigger(unsigned long id) : mId(id) {}
    std::uint8_t Kind() const override { return kEntryObserver; }
    bool Match(const HUXEventTableEntry&, const HUXResolvedIds& ids) const override { return ids.id == mId; }

private:
    unsigned long mId;
};

// The entry's match field is the low half of the comparison mask; the flags take no part.
class MsgEventTrigger : public EventTrigger
{
public:
    MsgEventTrigger(unsigned long id, unsigned long flags) : mId(id), mFlags(flags) {}
    std::uint8_t Kind() const override { return kEntryMessage; }
    bool Match(const HUXEventTableEntry& entry, const HUXResolvedIds& ids) const override
    {
        constexpr unsigned long kTypeIndexBits = 0xFFFF0000UL; // always compared
        const unsigned long mask = kTypeIndexBits | entry.match;
        return (mId & mask) == (ids.id & mask);
    }
    unsigned long Flags() const noexcept { return mFlags; }

private:
    unsigned long mId;
    unsigned long mFlags;
};

// An action applied to each entry of a table.
class TableEntryAction
{
public:
    virtual ~TableEntryAction() = default;
    virtual void Apply(const HUXEventTableEntry& entry, const HUXResolvedIds& ids) = 0;
};

// Calls every id getter of the table and, when all have answered, publishes their ids in
// storage of their own (kept for the life of the process, as the table is) and clears the
// header's pending flag. A getter that throws leaves the table unresolved; the exception
// goes to the caller.
void ResolveEventTableIds(HUXEventTableEntry* table);
// The resolved ids of the table's entries (index 0 is the first entry after the header),
// resolving them first when they are pending; throws as ResolveEventTableIds does.
const HUXResolvedIds* GetEventTableIds(HUXEventTableEntry* table);
// The first entry of the trigger's kind that matches, in table order; null at the end.
const HUXEventTableEntry* FindEventTableEntry(HUXEventTableEntry* table, const EventTrigger& trigger);
// Applies the action to every entry between header and end, in order.
void ForEachEventTableEntry(HUXEventTableEntry* table, TableEntryAction& action);

// The fixed dispatchers of the entry kinds.
HRESULT DispatchCommandEntry(unsigned long, void*, ULONG_PTR, HUXEventHandlerBase*,
                             const HUXEventTableEntry&);
HRESULT DispatchCommandStateEntry(unsigned long, void*, ULONG_PTR, HUXEventHandlerBase*,
                                  const HUXEventTableEntry&);
HRESULT DispatchObserverEntry(unsigned long, void*, ULONG_PTR, HUXEventHandlerBase*,
                              const HUXEventTableEntry&);
HRESULT DispatchMessageEntry(unsigned long, void*, ULONG_PTR, HUXEventHandlerBase*,
                             const HUXEventTableEntry&);
HRESULT DispatchMessageEntryNoData(unsigned long, void*, ULONG_PTR, HUXEventHandlerBase*,
                                   const HUXEventTableEntry&);

namespace HUXEventTableDetail {

template <class C> void* ToClass(HUXEventHandlerBase* target)
{
    return static_cast<C*>(target);
}

template <class M>
HUXHandlerRef MakeHandler(M method, void* (*toClass)(HUXEventHandlerBase*),
                          HRESULT (*invoke)(const HUXHandlerRef&, void*, void*))
{
    static_assert(sizeof(M) <= sizeof(HUXHandlerRef::method), "member function reference too wide");
    HUXHandlerRef ref{};
    std::memcpy(ref.method, &method, sizeof method);
    ref.toClass = toClass;
    ref.invoke = invoke;
    return ref;
}

template <class C> HRESULT InvokeCommand(const HUXHandlerRef& self, void* object, void*)
{
    (static_cast<C*>(object)->*self.Method<void (C::*)()>())();
    return S_OK;
}

template <class C> HRESULT InvokeCommandState(const HUXHandlerRef& self, void* object, void* argument)
{
    (static_cast<C*>(object)->*self.Method<void (C::*)(IHUXCommandState&)>())(
        *static_cast<IHUXCommandState*>(argument));
    return S_OK;
}

template <class C> HRESULT InvokeMessage(const HUXHandlerRef& self, void* object, void*)
{
    return (static_cast<C*>(object)->*self.Method<HRESULT (C::*)()>())();
}

template <class T> T Read(const void* payload, std::size_t offset)
{
    T value;
    std::memcpy(&value, static_cast<const unsigned char*>(payload) + offset, sizeof value);
    return value;
}

inline HUXEventTableEntry Entry(std::uint8_t kind, std::uint16_t match, HUXIdGetter id, HUXIdGetter endId,
                                HUXDispatcher dispatcher, HUXArgAdapter adapter, const HUXHandlerRef& handler)
{
    HUXEventTableEntry entry{};
    entry.kind = kind;
    entry.match = match;
    entry.id.getter = id;
    entry.endId.getter = endId;
    entry.dispatcher = dispatcher;
    entry.adapter = adapter;
    entry.handler = handler;
    return entry;
}

} // namespace HUXEventTableDetail

// Argument adapters of observer entries: the payload's fields in order, at the host's byte
// offsets. A missing payload calls nothing.
#define HUX_OBSERVER_ADAPTER(Name, PayloadSize, Signature, ...)                                              \
    template <class C> struct Name                                                                           \
    {                                                                                                        \
        using Handler = void(C::*) Signature;                                                                \
        static constexpr std::size_t kPayloadSize = PayloadSize;                                             \
        static HRESULT Call(const void* p, HUXEventHandlerBase* target, const HUXHandlerRef& handler)        \
        {                                                                                                    \
            using HUXEventTableDetail::Read;                                                                 \
            if (kPayloadSize && !p)                                                                          \
                return E_POINTER;                                                                            \
            C* object = static_cast<C*>(handler.toClass(target));                                            \
            (object->*handler.Method<Handler>())(__VA_ARGS__);                                               \
            return S_OK;                                                                                     \
        }                                                                                                    \
    };

HUX_OBSERVER_ADAPTER(AdaptArgsNone, 0, ())
HUX_OBSERVER_ADAPTER(AdaptArgsU32, 4, (std::uint32_t), Read<std::uint32_t>(p, 0))
HUX_OBSERVER_ADAPTER(AdaptArgsU64, 8, (std::uint64_t), Read<std::uint64_t>(p, 0))
HUX_OBSERVER_ADAPTER(AdaptArgsU32x2, 8, (std::uint32_t, std::uint32_t), Read<std::uint32_t>(p, 0),
                     Read<std::uint32_t>(p, 4))
HUX_OBSERVER_ADAPTER(AdaptArgsU32x3, 12, (std::uint32_t, std::uint32_t, std::uint32_t),
                     Read<std::uint32_t>(p, 0), Read<std::uint32_t>(p, 4), Read<std::uint32_t>(p, 8))
HUX_OBSERVER_ADAPTER(AdaptArgsU64U32, 12, (std::uint64_t, std::uint32_t), Read<std::uint64_t>(p, 0),
                     Read<std::uint32_t>(p, 8))
HUX_OBSERVER_ADAPTER(AdaptArgsU64x2, 16, (std::uint64_t, std::uint64_t), Read<std::uint64_t>(p, 0),
                     Read<std::uint64_t>(p, 8))
HUX_OBSERVER_ADAPTER(AdaptArgsU64x2U32, 20, (std::uint64_t, std::uint64_t, std::uint32_t),
                     Read<std::uint64_t>(p, 0), Read<std::uint64_t>(p, 8), Read<std::uint32_t>(p, 16))
HUX_OBSERVER_ADAPTER(AdaptArgsWide, 68,
                     (std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t, std::uint32_t,
                      std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t),
                     Read<std::uint64_t>(p, 0), Read<std::uint64_t>(p, 8), Read<std::uint64_t>(p, 16),
                     Read<std::uint64_t>(p, 24), Read<std::uint32_t>(p, 32), Read<std::uint64_t>(p, 36),
                     Read<std::uint64_t>(p, 44), Read<std::uint64_t>(p, 52), Read<std::uint64_t>(p, 60))

#undef HUX_OBSERVER_ADAPTER

// Message adapters: the handler takes the message's data as a T* (null when it has none),
// or ignores it.
template <class T> struct AdaptMsgData
{
    template <class C> struct Of
    {
        using Handler = HRESULT (C::*)(T*);
        static HRESULT Call(const void* data, HUXEventHandlerBase* target, const HUXHandlerRef& handler)
        {
            C* object = static_cast<C*>(handler.toClass(target));
            return (object->*handler.Method<Handler>())(static_cast<T*>(const_cast<void*>(data)));
        }
    };
};

template <class C> struct AdaptMsgIgnoreData
{
    using Handler = HRESULT (C::*)();
    static HRESULT Call(const void*, HUXEventHandlerBase* target, const HUXHandlerRef& handler)
    {
        C* object = static_cast<C*>(handler.toClass(target));
        return (object->*handler.Method<Handler>())();
    }
};

// Table builders. C is deduced from the member function, so a handler of a base class binds
// to that base class and a virtual one reaches the most derived override.
inline HUXEventTableEntry HUXTableHeader()
{
    HUXEventTableEntry entry{};
    entry.kind = kEntryHeader;
    entry.flags = kTableIdsPending;
    return entry;
}

inline HUXEventTableEntry HUXTableEnd()
{
    return HUXEventTableEntry{};
}

template <class C> HUXEventTableEntry HUXCommandEntry(HUXIdGetter id, void (C::*handler)())
{
    using namespace HUXEventTableDetail;
    return Entry(kEntryCommand, kMatchExact, id, nullptr, &DispatchCommandEntry, nullptr,
                 MakeHandler(handler, &ToClass<C>, &InvokeCommand<C>));
}

template <class C>
HUXEventTableEntry HUXCommandRangeEntry(HUXIdGetter id, HUXIdGetter endId, void (C::*handler)())
{
    using namespace HUXEventTableDetail;
    return Entry(kEntryCommand, kMatchRange, id, endId, &DispatchCommandEntry, nullptr,
                 MakeHandler(handler, &ToClass<C>, &InvokeCommand<C>));
}

template <class C>
HUXEventTableEntry HUXCommandStateEntry(HUXIdGetter id, void (C::*handler)(IHUXCommandState&))
{
    using namespace HUXEventTableDetail;
    return Entry(kEntryCommandState, kMatchExact, id, nullptr, &DispatchCommandStateEntry, nullptr,
                 MakeHandler(handler, &ToClass<C>, &InvokeCommandState<C>));
}

template <class C>
HUXEventTableEntry HUXCommandStateRangeEntry(HUXIdGetter id, HUXIdGetter endId,
                                             void (C::*handler)(IHUXCommandState&))
{
    using namespace HUXEventTableDetail;
    return Entry(kEntryCommandState, kMatchRange, id, endId, &DispatchCommandStateEntry, nullptr,
                 MakeHandler(handler, &ToClass<C>, &InvokeCommandState<C>));
}

template <template <class> class Adapter, class C, class F>
HUXEventTableEntry HUXObserverEntry(HUXIdGetter id, F C::*method)
{
    using namespace HUXEventTableDetail;
    const typename Adapter<C>::Handler handler = method;
    return Entry(kEntryObserver, 0, id, nullptr, &DispatchObserverEntry, &Adapter<C>::Call,
                 MakeHandler(handler, &ToClass<C>, nullptr));
}

// A message whose handler takes no data. match is the low half of the comparison mask.
template <class C>
HUXEventTableEntry HUXMessageEntry(HUXIdGetter id, std::uint16_t match, HRESULT (C::*handler)())
{
    using namespace HUXEventTableDetail;
    return Entry(kEntryMessage, match, id, nullptr, &DispatchMessageEntryNoData, nullptr,
                 MakeHandler(handler, &ToClass<C>, &InvokeMessage<C>));
}

template <template <class> class Adapter, class C, class F>
HUXEventTableEntry HUXMessageDataEntry(HUXIdGetter id, std::uint16_t match, F C::*method)
{
    using namespace HUXEventTableDetail;
    const typename Adapter<C>::Handler handler = method;
    return Entry(kEntryMessage, match, id, nullptr, &DispatchMessageEntry, &Adapter<C>::Call,
                 MakeHandler(handler, &ToClass<C>, nullptr));
}
