// The display settings of a host data document as keyed values: each value is read with a key
// object of the property-key service, through one of three read operations of the host. The
// interface id and the value forms are the stand-in's.
#pragma once

#include "platform/hostapi/HostApiIid.h"
#include "platform/hostapi/IPropertyKeyService.h"

// Key ids and the operation each is read with. The grid's switches are read with the second
// operation, its colour (a COLORREF) with the third.
inline constexpr unsigned long kDisplayKeyGridShown = 0x800C0009;        // second: non-zero shows it
inline constexpr unsigned long kDisplayKeyBackgroundColour = 0x800C000A; // first: host colour index
inline constexpr unsigned long kDisplayKeyGridDotted = 0x800C000B;       // second: dots, not lines
inline constexpr unsigned long kDisplayKeyLineValue = 0x800C000C;        // first
inline constexpr unsigned long kDisplayKeyTraceColour = 0x800C000D;      // first: palette index
inline constexpr unsigned long kDisplayKeyGridColour = 0x800C000E;       // third

struct IHostDisplayValues : public IUnknown
{
    // Slots 3 to 5: the value of a key; S_FALSE and 0 when the document has none.
    virtual HRESULT STDMETHODCALLTYPE ReadFirst(IHostPropertyKey* key, LONG* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReadSecond(IHostPropertyKey* key, LONG* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReadThird(IHostPropertyKey* key, LONG* value) = 0;
};
NORVEX_HOSTAPI_IID(IHostDisplayValues, 0x3C5E9A71, 0x2D84, 0x4B6F, 0x9E, 0x13, 0x7A, 0x40, 0xC2, 0x58, 0xB1,
                   0x6D)
