// Texts handed out through the string out-parameters of the extension's interfaces.
#pragma once

#include "base/String.h"
#include "base/XKVT.h"

#include <string>

namespace Host::VY {

// A new string object holding text in *out; null there when that failed.
inline HRESULT PutText(const std::wstring& text, IAutoKVTString** out) noexcept
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    return KVT::CallAtBoundary([&] { *out = KVT::String(text).GetInterfaceAddRef(); });
}

} // namespace Host::VY
