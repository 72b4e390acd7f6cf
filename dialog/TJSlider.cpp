/*
 * Reports thumb steps to the window given as notify, or leaves them to the base slider when there
 * is none.
 */
#include "dialog/TJSlider.h"

namespace NX::Dlg {

TJSlider::TJSlider(OWL::TWindow* parent, int resourceId, OWL::TWindow* notify)
    : THSlider(parent, resourceId), mNotify(notify)
{
}

void TJSlider::SBThumbTrack(int position)
{
    if (!mNotify) {
        THSlider::SBThumbTrack(position);
        return;
    }
    // Stored before the notification goes out: NMHDR has no room for a position, so a receiver
    // reads it through GetTrackedPosition.
    mTracked = position;
    NMHDR header{};
    header.hwndFrom = nullptr;
    header.idFrom = static_cast<UINT_PTR>(GetId());
    header.code = kThumbMoved;
    mNotify->HandleMessage(WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
}

} // namespace NX::Dlg
