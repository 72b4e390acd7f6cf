/*
 * Wraps a GetSystemMetrics index in an object that can stand wherever an int is expected. The
 * named constants hold just their index, and the conversion to int goes through Get, which asks
 * the system again each time.
 */
#pragma once
// A system metric read when used, so it follows the system's settings.
#include <windows.h>

namespace OWL {

class TUIMetric
{
public:
    // Being constexpr, this lets the constants below be initialized at compile time, so other
    // static initializers can use them in any order.
    constexpr explicit TUIMetric(int index) : mIndex(index) {}
    int Get() const { return ::GetSystemMetrics(mIndex); }
    // Two uses in one calculation are two system calls; copy the value to an int where both must
    // agree.
    operator int() const { return Get(); }

    // Only declared here, because the class is still incomplete inside its own body.
    static const TUIMetric CxScreen, CyScreen, CxVScroll, CyHScroll, CyVScroll, CxHScroll, CyCaption,
        CxBorder, CyBorder, CxEdge, CyEdge, CxIcon, CyIcon, CxSmIcon, CySmIcon, CxDoubleClk, CyDoubleClk,
        CxDrag, CyDrag;

private:
    int mIndex;
};

// inline lets every source file that includes this header share one definition.
inline const TUIMetric TUIMetric::CxScreen{SM_CXSCREEN};
inline const TUIMetric TUIMetric::CyScreen{SM_CYSCREEN};
inline const TUIMetric TUIMetric::CxVScroll{SM_CXVSCROLL};
inline const TUIMetric TUIMetric::CyHScroll{SM_CYHSCROLL};
inline const TUIMetric TUIMetric::CyVScroll{SM_CYVSCROLL};
inline const TUIMetric TUIMetric::CxHScroll{SM_CXHSCROLL};
inline const TUIMetric TUIMetric::CyCaption{SM_CYCAPTION};
inline const TUIMetric TUIMetric::CxBorder{SM_CXBORDER};
inline const TUIMetric TUIMetric::CyBorder{SM_CYBORDER};
inline const TUIMetric TUIMetric::CxEdge{SM_CXEDGE};
inline const TUIMetric TUIMetric::CyEdge{SM_CYEDGE};
inline const TUIMetric TUIMetric::CxIcon{SM_CXICON};
inline const TUIMetric TUIMetric::CyIcon{SM_CYICON};
inline const TUIMetric TUIMetric::CxSmIcon{SM_CXSMICON};
inline const TUIMetric TUIMetric::CySmIcon{SM_CYSMICON};
inline const TUIMetric TUIMetric::CxDoubleClk{SM_CXDOUBLECLK};
inline const TUIMetric TUIMetric::CyDoubleClk{SM_CYDOUBLECLK};
inline const TUIMetric TUIMetric::CxDrag{SM_CXDRAG};
inline const TUIMetric TUIMetric::CyDrag{SM_CYDRAG};

} // namespace OWL
