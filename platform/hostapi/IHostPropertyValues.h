// The host document's property values, read with key objects of the property-key service.
// A value comes as a record whose shape the key's id decides; the reader passes its size,
// and a size that does not match the key's shape is refused. Shapes and slot chosen by the
// stand-in.
#pragma once

#include "platform/hostapi/HostApiIid.h"
#include "platform/hostapi/IKVTString.h"
#include "platform/hostapi/IPropertyKeyService.h"

// Reference levels of a channel (indexed keys: index 1 and 2 are the two levels).
inline constexpr unsigned long kPropertyLevelLine = 0x800C0084;  // HostLevelLine
inline constexpr unsigned long kPropertyLevelFills = 0x800C0085; // HostLevelFills, not indexed
inline constexpr unsigned long kPropertyLevelValue = 0x800C0086; // HostLevelValue

struct HostLevelLine
{
    short enabled;
    short lineShown;
    COLORREF colour;
};

struct HostLevelFills
{
    short above;
    short between;
    short below;
    COLORREF aboveColour;
    COLORREF betweenColour;
    COLORREF belowColour;
};

// The value of a level that was never set: a quiet NaN of this pattern.
inline constexpr unsigned long long kLevelValueUnsetBits = 0x7FF8700000000000ull;

// The texts are new references that the reader releases; null for none.
struct HostLevelValue
{
    double value;
    IAutoKVTString* text;
    IAutoKVTString* prefix; // its first character is the SI prefix letter
};

struct IHostPropertyValues : public IUnknown
{
    // Slot 3: the value of a key into a record of size bytes.
    virtual HRESULT STDMETHODCALLTYPE ReadValue(IHostPropertyKey* key, ULONG size, void* value) = 0;
};
NORVEX_HOSTAPI_IID(IHostPropertyValues, 0x51BC24ED, 0xD0E1, 0x4B2C, 0xB3, 0xB6, 0x1C, 0x70, 0xD8, 0x0F, 0x32,
                   0x22)
