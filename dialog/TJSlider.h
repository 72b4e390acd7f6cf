// The threshold slider: every thumb step of a drag reaches the parent window at once as a
// WM_NOTIFY of code kThumbMoved, so that the edit follows the thumb.
#pragma once

#include "platform/owl/Slider.h"

namespace NX::Dlg {

class TJSlider : public OWL::THSlider
{
public:
    static constexpr UINT kThumbMoved = 0x300;

    // notify: the window told of thumb steps; null: the slider's own thumb handling.
    TJSlider(OWL::TWindow* parent, int resourceId, OWL::TWindow* notify);

    void SBThumbTrack(int position) override;
    int GetTrackedPosition() const { return mTracked; }

private:
    OWL::TWindow* mNotify;
    int mTracked = 0;
};

} // namespace NX::Dlg
