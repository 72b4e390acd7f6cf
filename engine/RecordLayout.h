// Checks the byte layout of the event records, which the host and the stages share.
// The records derive from each other, so they are not standard-layout; offsetof still gives
// the real offset for them (no virtual bases), and the check is what matters here.
#pragma once

#include <cstddef>

#define NX_RECORD_OFFSET(T, field, offset)                                                                   \
    _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"") static_assert(   \
        offsetof(T, field) == (offset), #T "::" #field " must lie at " #offset);                             \
    _Pragma("GCC diagnostic pop")
