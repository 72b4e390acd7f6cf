// Names handed to the host through BSTR out parameters.
#pragma once

#include "base/String.h"
#include "platform/owl/UniqueHandle.h"

#include <oleauto.h>

namespace HostClient {

// A BSTR of the text, or none for the empty text; a BSTR passed in is freed first.
inline HRESULT ReturnName(const KVT::String& name, BSTR* out)
{
    if (!out)
        return S_OK;
    OWL::ReplaceBstr(out);
    if (!name.IsEmpty() && !(*out = name.ToBSTR()))
        return E_OUTOFMEMORY;
    return S_OK;
}

} // namespace HostClient
