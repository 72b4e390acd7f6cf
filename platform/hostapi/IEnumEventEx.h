// The event stream of an event function: blocks of fixed-size records of one record, read
// forwards up to an end tick, with a search for the next or previous event.
#pragma once

#include "platform/hostapi/HostApiIid.h"
#include "platform/hostapi/HostDataTypes.h"

struct IEnumEventEx : public IUnknown
{
    // Slot 3: whole records with ticks before endTick into buffer (bufferBytes long); the
    // tick up to which the stream has looked goes to nextTick. S_FALSE (with nextTick
    // 0x7FFFFFFF) when no more events will come in the record.
    virtual HRESULT STDMETHODCALLTYPE Next(ULONG bufferBytes, long endTick, void* buffer, ULONG* count,
                                           long* nextTick) = 0;
    // Slot 4: direction 0 forwards, other backwards; upper is exclusive. S_OK when an event
    // lies in the window (it becomes the position), else S_FALSE.
    virtual HRESULT STDMETHODCALLTYPE Find(long direction, long from, long lower, long upper) = 0;
    // Slot 5
    virtual HRESULT STDMETHODCALLTYPE GetPosition(long* tick) = 0;
    // Slot 6: not implemented by the engine.
    virtual HRESULT STDMETHODCALLTYPE Reserved6(long a, long b, long* out) = 0;
    // Slot 7
    virtual HRESULT STDMETHODCALLTYPE CloneEnum(IEnumEventEx** copy) = 0;
    // Slot 8: the size of one record in bytes.
    virtual HRESULT STDMETHODCALLTYPE GetEventSize(long* bytes) = 0;
    // Slot 9: the type id of the event-draw class of the records.
    virtual HRESULT STDMETHODCALLTYPE GetEventDrawType(long* typeId) = 0;
    // Slot 10: not implemented by the engine.
    virtual HRESULT STDMETHODCALLTYPE Reserved10(long* out) = 0;
    // Slot 11: the sample timing of the channel the events were found on.
    virtual HRESULT STDMETHODCALLTYPE GetEventTypeInfo(HostSampleTiming* info) = 0;
};

NORVEX_HOSTAPI_IID(IEnumEventEx, 0xC320DFBB, 0x0EFD, 0x48C5, 0xBF, 0x6D, 0xB8, 0x18, 0x96, 0xC9, 0xEF, 0x49)

// Find's directions.
inline constexpr long kFindForwards = 0;
inline constexpr long kFindBackwards = 1;

// As a position: no further event in the current record. As an end limit: no bound.
inline constexpr long kRecordEndOffset = 2147483647;
