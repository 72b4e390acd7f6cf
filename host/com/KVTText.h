// Texts the module hands the host as string objects.
#pragma once

#include "base/String.h"
#include "platform/hostapi/IKVTString.h"

#include <string>

namespace Host {

// The text of a string object; none gives the empty text.
inline std::wstring TextOf(IAutoKVTString* text)
{
    return text ? KVT::String(text).ToWString() : std::wstring();
}

} // namespace Host
