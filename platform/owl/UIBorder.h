#pragma once
// The 3-D border of a user-interface element around a frame rectangle.
#include "platform/owl/DC.h"

namespace OWL {

class TUIBorder
{
public:
    enum TStyle {
        None = 0,
        Plain = 1,
        Raised = 2,
        Recessed = 3,
        Embossed = 4,
        Grooved = 5,
        ButtonUp = 6,
        ButtonDn = 7,
        WndRaised = 8,
        WndRecessed = 9,
        WellSet = 10
    };

    TUIBorder(const TRect& frame, TStyle style) : Frame(frame), Style(style) {}

    void Paint(TDC& dc) const;
    // What the border leaves inside.
    TRect GetClientRect() const;

private:
    TRect Frame;
    TStyle Style;
};

} // namespace OWL
