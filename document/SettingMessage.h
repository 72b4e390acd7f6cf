// The balloon message that a settings dialog shows beside a control whose setting rejects
// its value.
#pragma once

#include "base/String.h"

#include <cstdint>

namespace NX::Doc {

struct SettingMessage
{
    KVT::String caption;
    KVT::String text;
};

// A fixed pair per setting id; ids without one of their own get "invalid caption" and
// "invalid text".
SettingMessage GetSettingMessage(int32_t id);

} // namespace NX::Doc
