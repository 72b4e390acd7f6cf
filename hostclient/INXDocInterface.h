// The analysis document's own face: through it views, dialogs and the channel calculation
// tell the analysis document from any other host child document. It has no operations.
#pragma once

#include "platform/hostapi/HostApiIid.h"

namespace NX::Doc {

struct INXDocInterface : public IUnknown
{
};

} // namespace NX::Doc

// {40FCB030-B5A1-4AA6-9810-1F9A09E31F8D}
__CRT_UUID_DECL(NX::Doc::INXDocInterface, 0x40FCB030, 0xB5A1, 0x4AA6, 0x98, 0x10, 0x1F, 0x9A, 0x09, 0xE3,
                0x1F, 0x8D)

namespace NX::Doc {
inline constexpr IID IID_INXDocInterface = {
    0x40FCB030, 0xB5A1, 0x4AA6, {0x98, 0x10, 0x1F, 0x9A, 0x09, 0xE3, 0x1F, 0x8D}};
} // namespace NX::Doc
