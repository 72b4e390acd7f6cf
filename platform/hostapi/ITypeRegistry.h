// The framework's type registry: every registered GUID gets a 16-bit type index, from which
// the 32-bit type ids (index << 16 | n) of classes, messages, commands and events are made.
#pragma once

#include "platform/hostapi/HostApiIid.h"

#include <oaidl.h>

struct ITypeRegistry : public IUnknown
{
    // Slot 3: the index of a GUID; an unknown GUID is registered and gets the next index.
    virtual HRESULT STDMETHODCALLTYPE GetTypeIndex(const GUID* type, unsigned short* index) = 0;
    // Slot 4: the GUID of an index; E_INVALIDARG for an index that was never given out.
    virtual HRESULT STDMETHODCALLTYPE GetTypeGuid(unsigned short index, GUID* type) = 0;
    // Slots 5 and 6 (order chosen by the stand-in): an id as text and back. The first
    // argument is reserved (0). The text of a type id is "{GUID}:n" (n decimal); an id
    // whose index names no GUID is "0x" and eight hexadecimal digits.
    virtual HRESULT STDMETHODCALLTYPE GetIdText(long reserved, unsigned long id, BSTR* text) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetIdFromText(long reserved, BSTR text, unsigned long* id) = 0;
};
NORVEX_HOSTAPI_IID(ITypeRegistry, 0x074D1F5B, 0xFF26, 0x43AA, 0xAF, 0x09, 0x2A, 0xC6, 0x4F, 0x88, 0x66, 0x6C)
