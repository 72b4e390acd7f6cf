// How the host interface headers give each interface its id: an IID_ constant and the
// compiler's __uuidof binding, from one list of numbers.
#pragma once

#include <windows.h>
#include <unknwn.h>

#define NORVEX_HOSTAPI_IID(itf, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8)                                   \
    inline constexpr IID IID_##itf = {l, w1, w2, {b1, b2, b3, b4, b5, b6, b7, b8}};                          \
    __CRT_UUID_DECL(itf, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8)
