// Value types that the host's data-model interfaces pass.
#pragma once

#include <windows.h>

#include <cstdint>

// A position in the data: the tick offset within a record, then the record (block) index.
// As one 64-bit value the tick is the low half and the record the high half.
struct HostPosition
{
    LONG tick;
    LONG record;
};
// A position no data has: what a range that nobody answered stays at.
inline constexpr HostPosition kHostNoPosition = {0x7FFFFFFF, 0x7FFFFFFF};

inline LONGLONG MakeHostPosition(LONG record, LONG tick)
{
    return static_cast<LONGLONG>((static_cast<ULONGLONG>(static_cast<ULONG>(record)) << 32) |
                                 static_cast<ULONG>(tick));
}
inline LONG HostPositionTick(LONGLONG position)
{
    return static_cast<LONG>(static_cast<ULONG>(position & 0xFFFFFFFF));
}
inline LONG HostPositionRecord(LONGLONG position)
{
    return static_cast<LONG>(static_cast<ULONGLONG>(position) >> 32);
}

// Timing of a channel's samples against the record's ticks: a sample every p/q ticks,
// starting o ticks into the record. The stand-in samples every channel at the tick rate:
// {1, 1, 0.0}.
struct HostSampleTiming
{
    LONGLONG p;
    LONGLONG q;
    double o;
};

// A rational p/q (for example an interval in seconds), as the sampling sink takes it.
struct HostRational
{
    LONGLONG numerator;
    LONGLONG denominator;
};

// What the data file tells about one record (stand-in form).
struct HostRecordInfo
{
    LONG record;
    LONG lengthTicks;
    double secondsPerTick;
    double startTime; // seconds
};

// Record values that stand for "every record" in the host's unit and title queries.
inline constexpr LONG kHostAllRecordsTitle = 0x7FFFFFFE;
inline constexpr LONG kHostAllRecordsUnits = static_cast<LONG>(0xFFFFFFFE);

// A slot that the host has but that nothing here calls: it keeps later slots at their
// numbers and answers E_NOTIMPL.
#define NORVEX_HOSTAPI_RESERVED(slot)                                                                        \
    virtual HRESULT STDMETHODCALLTYPE Reserved##slot()                                                       \
    {                                                                                                        \
        return E_NOTIMPL;                                                                                    \
    }
