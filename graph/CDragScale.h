// A window over a host drag-scale control: when its parent is created it asks the host's
// factory for a windowed control and becomes an alias over that control's window.
#pragma once

#include "base/String.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/IDragScale.h"
#include "platform/owl/Window.h"

class CDragScale : public OWL::TWindow
{
public:
    // style is the control's (the factory's style value); the window's own style is Attr.Style.
    CDragScale(OWL::TWindow* parent, int style, int id, int first, int second);
    ~CDragScale() override;

    // Without a factory or a control with a window, an empty hidden child of its own is made,
    // so that the parent still comes up; true unless that fails.
    bool Create() override;
    // The control's unit text, its conversion kept.
    virtual void SetUnitText(const KVT::String& text);

    IDragScale* Control() const { return mControl.Get(); }

protected:
    ComRef<IDragScale> mControl;
    int mStyle;
    int mFirst;
    int mSecond;
    int mId;
};
