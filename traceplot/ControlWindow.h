// The control-interface operations that every control window of a data pane answers alike.
#pragma once

#include "platform/owl/GadgetWindow.h"

#include <commctrl.h>

namespace DrevikDraw {

// Places the window without repainting; false before it exists.
inline bool PlaceControlWindow(OWL::TWindow& window, const OWL::TRect& bounds)
{
    return window.GetHandle() && window.MoveWindow(bounds, false);
}

inline bool IsControlWindowEnabled(const OWL::TWindow& window)
{
    return ::IsWindowEnabled(window.GetHandle()) != FALSE;
}

// False before the window exists.
inline bool EnableControlWindow(OWL::TWindow& window, bool enable)
{
    if (!window.GetHandle())
        return false;
    window.EnableWindow(enable);
    return true;
}

// A press hides any tooltip of the bar; the release lets them show again.
inline void SuppressBarTooltip(OWL::TGadgetWindow& bar, bool pressed)
{
    if (HWND tooltip = bar.GetTooltip())
        ::SendMessageW(tooltip, TTM_ACTIVATE, pressed ? FALSE : TRUE, 0);
}

} // namespace DrevikDraw
