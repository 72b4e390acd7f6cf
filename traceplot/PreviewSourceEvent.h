// The event by which the preview control bar tells the pane's observers which data the preview
// now shows: the document's (which 0, its data provider) or the sampled data (which 1).
#pragma once

#include "hostclient/TypeIdClass.h"

#include <unknwn.h>

#include <cstdint>

namespace DrevikDraw {

inline constexpr GUID kPreviewSourceEventGuid = {
    0x95CBE747, 0xACC3, 0x465B, {0xB8, 0x22, 0x53, 0x7A, 0xAA, 0xFB, 0xB8, 0xC5}};

enum : int32_t { kPreviewSourceDocument = 0, kPreviewSourceSampled = 1 };

// The payload; data is valid during the notification only.
struct PreviewSourceEvent
{
    uint32_t eventId;
    int32_t which;
    IUnknown* data;
};

// The type index of the event's GUID, fetched once, shifted left by 16.
inline unsigned long PreviewSourceEventId()
{
    return TypeIdClass<&kPreviewSourceEventGuid, 0>::GetTypeId();
}

} // namespace DrevikDraw
