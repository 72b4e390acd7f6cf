// The colours and texts of the module's five event-draw kinds: how a marker of an event of
// each kind looks in the host's trace view and what it says. Plain functions of the event
// record and what the host tells about it, so that they can be checked without a host.
#pragma once

#include "base/PrefixedUnit.h"
#include "engine/EventFCalc.h"
#include "engine/EventPkStm.h"
#include "engine/NXEvent.h"

#include <windows.h>

#include <string>

namespace NX::Enum {

// COLORREF values (0x00BBGGRR).
inline constexpr COLORREF kStimulusColour = 0x37B4FF; // orange
inline constexpr COLORREF kPeakColour = 0x21AC7A;     // green
inline constexpr COLORREF kPreviewColour = 0xC1D286;
inline constexpr COLORREF kNoDrawColour = 0x9B1DE3;

// What a text needs besides the event: the event's number as shown (the stored number plus
// 1, so 0 for an event the analysis does not hold), the source channel's unit and the
// seconds per tick of the event's record.
struct EventTextContext
{
    long number = 0;
    KVT::PrefixedUnit unit;
    double secondsPerTick = 0.0;
};

// The duration of a measured peak in seconds: from the earlier of its baseline start and its
// stimulus (whichever is set) to the end of its amplitude; without a valid amplitude start the
// end is mirrored about the peak when that reaches further.
double PeakDuration(const EventFCalc& event, double secondsPerTick);

// Each policy: the record type its stream delivers, whether its text names the event's
// number or its measurements (so that the host is asked only then), its colour and its text.
struct PkStmDetDrawPolicy
{
    using Record = EventPkStm;
    static constexpr bool kNeedsNumber = true;
    static constexpr bool kNeedsMeasures = false;
    static COLORREF Colour(const EventPkStm& event);
    static std::wstring Text(const EventPkStm& event, const EventTextContext& context);
};

struct GeneralDrevikViewDrawPolicy
{
    using Record = EventFCalc;
    static constexpr bool kNeedsNumber = true;
    static constexpr bool kNeedsMeasures = true;
    static COLORREF Colour(const EventFCalc& event);
    static std::wstring Text(const EventFCalc& event, const EventTextContext& context);
};

struct PSDrawPolicy
{
    using Record = EventPkStm;
    static constexpr bool kNeedsNumber = true;
    static constexpr bool kNeedsMeasures = false;
    static COLORREF Colour(const EventPkStm& event);
    static std::wstring Text(const EventPkStm& event, const EventTextContext& context);
};

// Events of the preview converter ("pvc"), which the settings dialog's preview draws.
struct GeneralPreviewDrawPolicy
{
    using Record = EventPkStm;
    static constexpr bool kNeedsNumber = false;
    static constexpr bool kNeedsMeasures = false;
    static COLORREF Colour(const EventPkStm&) { return kPreviewColour; }
    static std::wstring Text(const EventPkStm&, const EventTextContext&) { return L"Preview Only"; }
};

// Events of the intermediate calculation stages.
struct NoDrawPolicy
{
    using Record = NXEvent;
    static constexpr bool kNeedsNumber = false;
    static constexpr bool kNeedsMeasures = false;
    static COLORREF Colour(const NXEvent&) { return kNoDrawColour; }
    static std::wstring Text(const NXEvent&, const EventTextContext&) { return L"NO DRAW"; }
};

} // namespace NX::Enum
