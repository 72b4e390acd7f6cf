// The host's calculation service, and the small objects it makes: channel settings (a
// channel's scale, range and unit) and unit objects. Slots 3 and 17 are the host's; the
// slots between are not called by the module and stay reserved.
#pragma once

#include "platform/hostapi/HostApiIid.h"
#include "platform/hostapi/HostDataTypes.h"
#include "platform/hostapi/IHostDataSourceDoc.h" // HostChannelRange
#include "platform/hostapi/IKVTString.h"

// What a unit object or a channel settings object tells.
struct IHostUnitInfo : public IUnknown
{
    // Slot 3: the unit's prefix code (1 none, 2 a ... 11 G, 0 other) and its text without the
    // prefix, with a reference for the caller.
    virtual HRESULT STDMETHODCALLTYPE GetUnit(LONG* prefixCode, IAutoKVTString** unit) = 0;
    // Slot 4: the range record (for a unit object: scale 1, offset 0, an open range).
    virtual HRESULT STDMETHODCALLTYPE GetRange(HostChannelRange* range) = 0;
};
NORVEX_HOSTAPI_IID(IHostUnitInfo, 0x6B1E7D52, 0x3A0C, 0x4F8E, 0x9D, 0x21, 0x5C, 0x44, 0x8B, 0x0E, 0x71, 0xA3)

struct ICalcService : public IUnknown
{
    // Slot 3: a channel settings object from a range record and a unit text; the unknown
    // arguments are passed as 0.
    virtual HRESULT STDMETHODCALLTYPE CreateChannelSettings(LONG reserved, const HostChannelRange* range,
                                                            IAutoKVTString* unit, LONG reserved2,
                                                            LONG reserved3, IUnknown** settings) = 0;
    NORVEX_HOSTAPI_RESERVED(4)
    NORVEX_HOSTAPI_RESERVED(5)
    NORVEX_HOSTAPI_RESERVED(6)
    NORVEX_HOSTAPI_RESERVED(7)
    NORVEX_HOSTAPI_RESERVED(8)
    NORVEX_HOSTAPI_RESERVED(9)
    NORVEX_HOSTAPI_RESERVED(10)
    NORVEX_HOSTAPI_RESERVED(11)
    NORVEX_HOSTAPI_RESERVED(12)
    NORVEX_HOSTAPI_RESERVED(13)
    NORVEX_HOSTAPI_RESERVED(14)
    NORVEX_HOSTAPI_RESERVED(15)
    NORVEX_HOSTAPI_RESERVED(16)
    // Slot 17: a unit object for a prefix code and a unit text.
    virtual HRESULT STDMETHODCALLTYPE CreateUnitObject(LONG prefixCode, IAutoKVTString* unit, LONG reserved,
                                                       IUnknown** object) = 0;
};
NORVEX_HOSTAPI_IID(ICalcService, 0xD1E5FB7E, 0x70B9, 0x443B, 0x9B, 0x17, 0xF1, 0xD1, 0xF4, 0x38, 0xAB, 0xED)

// {393C47DE-9923-4D58-8FA6-34C4EE97A031}: the calculation service's type (its id: index << 16).
inline constexpr GUID kCalcServiceGUID = {
    0x393C47DE, 0x9923, 0x4D58, {0x8F, 0xA6, 0x34, 0xC4, 0xEE, 0x97, 0xA0, 0x31}};
