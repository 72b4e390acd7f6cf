// A view class whose views are HUXOwlDocView objects of type ViewT.
#pragma once

#include "base/XKVT.h"
#include "hostclient/OwlDocViewClassBase.h"
#include "platform/hostapi/ComRef.h"
#include "platform/owl/Module.h"

// ViewT is built from this view class, the view site and the module, and must convert to
// IDocView2.
template <class ViewT> class HUXOwlDocViewClass : public OwlDocViewClassBase
{
public:
    HUXOwlDocViewClass(const KVT::String& name, const GUID* viewGuid, const GUID* category,
                       unsigned long classValue, const KVT::String& displayText, OWL::TModule* module)
        : OwlDocViewClassBase(name, viewGuid, category, classValue, displayText), mModule(module)
    {
    }

    OWL::TModule* GetModule() const noexcept { return mModule; }

    // Without a module the handle is null and the call still succeeds.
    HRESULT STDMETHODCALLTYPE GetModuleHandle(HINSTANCE* module) override
    {
        if (!module)
            return E_POINTER;
        *module = mModule ? mModule->GetHandle() : nullptr;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE CreateView(IUnknown*, IUnknown* viewSite, IDocView** view) override
    {
        // Cleared first, so a creation that fails leaves the caller with null.
        if (!view)
            return E_POINTER;
        *view = nullptr;
        // The new view's first reference is adopted at once, so a throw from AddView releases the
        // view. Detach then passes that same reference to the caller without another AddRef.
        return KVT::CallAtBoundary([&] {
            auto made = ComRef<ViewT>::Adopt(new ViewT(static_cast<IDocViewClass*>(this), viewSite, mModule));
            AddView(static_cast<IDocView2*>(made.Get()));
            *view = static_cast<IDocView2*>(made.Detach());
        });
    }

private:
    // Borrowed: it is handed on to each view made here and never deleted by this class.
    OWL::TModule* mModule;
};
