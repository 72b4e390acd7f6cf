// The view object of a view window class V, which is constructed as
// V(parent, view class, view object, view site, module, 0) and is a ViewBase.
#pragma once

#include "hostclient/DocWindowViewBase.h"
#include "hostclient/ViewBase.h"

template <class V> class HUXOwlDocView : public DocWindowViewBase
{
public:
    using DocWindowViewBase::DocWindowViewBase;

    V* GetView() const noexcept { return static_cast<V*>(mViewWindow); }

protected:
    OWL::TWindow* CreateViewWindow(OWL::TWindow* parent, OWL::TModule* module) override
    {
        V* window =
            new V(parent, mViewClass.Get(), static_cast<IDocView2*>(this), mViewSite.Get(), module, 0);
        // The view's commands, events and messages reach the window through this proxy.
        window->AttachProxy(this);
        return window;
    }
};
