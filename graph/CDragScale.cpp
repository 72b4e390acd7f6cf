/*
 * Wraps a drag-scale control that the host's factory creates for the parent window. Create needs a
 * parent that already has a handle for this; it binds the object to the control's window, or makes
 * a hidden window of its own when that fails.
 */
#include "graph/CDragScale.h"

#include "graph/DragScaleFactory.h"

#include <oleidl.h>

CDragScale::CDragScale(OWL::TWindow* parent, int style, int id, int first, int second)
    : OWL::TWindow(parent), mStyle(style), mFirst(first), mSecond(second), mId(id)
{
    Attr.Id = id;
}

CDragScale::~CDragScale()
{
    // Let go of the host's window before the control (and with it that window) goes.
    Destroy();
    mControl.Reset();
}

bool CDragScale::Create()
{
    if (GetHandle())
        return true;
    mControl.Reset();
    const ComRef<IDragScaleFactory> factory(GetDragScaleFactory());
    OWL::TWindow* parent = GetParentO();
    if (factory && parent && parent->GetHandle())
        factory->CreateWindowed(parent->GetHandle(), mFirst, mSecond, mStyle, mId, mControl.Out());
    if (mControl) {
        ComRef<IOleWindow> window;
        HWND handle = nullptr;
        if (SUCCEEDED(mControl->QueryInterface(IID_IOleWindow, window.OutVoid())) &&
            SUCCEEDED(window->GetWindow(&handle)) && handle) {
            BindAlias(handle);
            return true;
        }
    }
    // A control that came without a window stays in mControl here, so SetUnitText still reaches
    // it.
    Attr.Style &= ~WS_VISIBLE;
    return OWL::TWindow::Create();
}

void CDragScale::SetUnitText(const KVT::String& text)
{
    if (mControl)
        mControl->SetUnits(nullptr, text.GetInterface());
}
