// The face through which framework code reaches the owner of event tables: lookup of an
// entry by trigger, a walk over every entry, and the table's part of message handling.
#pragma once

#include "hostclient/HUXEventTableEntry.h"

class HUXEventHandlerBase
{
public:
    HUXEventHandlerBase() = default;
    HUXEventHandlerBase(const HUXEventHandlerBase&) = delete;
    HUXEventHandlerBase& operator=(const HUXEventHandlerBase&) = delete;
    virtual ~HUXEventHandlerBase() = default;

    // The matching entry or null; on success target is the object that owns the tables.
    // A class with a table searches its own table first, then its base class's.
    virtual const HUXEventTableEntry* FindEntry(const EventTrigger& trigger, HUXEventHandlerBase** target);
    // Own table first, then the base class's.
    virtual void ForEachEntry(TableEntryAction& action);
    // The event-table part of message handling: DispatchMessage.
    virtual HRESULT STDMETHODCALLTYPE HandleMessage(IMessage* message);

    // 1 when a message entry took the message (its handler returned 0), else 0.
    HRESULT DispatchMessage(IMessage* message);
    // The flags of the message being handled.
    unsigned long GetMessageFlags() const noexcept { return mMessageFlags; }

    // The table side of the command and observer faces that the handler classes expose.
    HRESULT TableExecuteCommand(unsigned long commandId);
    HRESULT TableQueryCommand(unsigned long commandId, IHUXCommandState* state);
    HRESULT TableCommandEvent(unsigned long commandId, unsigned long kind, void* argument,
                              unsigned long value);
    // Attaches observer to subject for the id of every observer entry.
    HRESULT TableRegisterWith(IObserver* observer, ISubject* subject);
    HRESULT TableNotify(ISubject* subject, unsigned long eventId, void* payload);

protected:
    unsigned long mMessageFlags = 0;
};

// In the declaration of a class that owns an event table; leaves the class in its public part.
#define HUX_DECLARE_EVENT_TABLE()                                                                            \
public:                                                                                                      \
    const HUXEventTableEntry* FindEntry(const EventTrigger& trigger, HUXEventHandlerBase** target) override; \
    void ForEachEntry(TableEntryAction& action) override;                                                    \
    static HUXEventTableEntry* GetEventTable();

// In the class's source file: the entries between the header and the end entry, built by
// the HUX...Entry builders; Base is the base class whose tables come after this one.
#define HUX_DEFINE_EVENT_TABLE(Class, Base, ...)                                                             \
    HUXEventTableEntry* Class::GetEventTable()                                                               \
    {                                                                                                        \
        static HUXEventTableEntry table[] = {HUXTableHeader(), __VA_ARGS__, HUXTableEnd()};                  \
        return table;                                                                                        \
    }                                                                                                        \
    const HUXEventTableEntry* Class::FindEntry(const EventTrigger& trigger, HUXEventHandlerBase** target)    \
    {                                                                                                        \
        if (const HUXEventTableEntry* entry = FindEventTableEntry(GetEventTable(), trigger)) {               \
            if (target)                                                                                      \
                *target = this;                                                                              \
            return entry;                                                                                    \
        }                                                                                                    \
        return Base::FindEntry(trigger, target);                                                             \
    }                                                                                                        \
    void Class::ForEachEntry(TableEntryAction& action)                                                       \
    {                                                                                                        \
        ForEachEventTableEntry(GetEventTable(), action);                                                     \
        Base::ForEachEntry(action);                                                                          \
    }
