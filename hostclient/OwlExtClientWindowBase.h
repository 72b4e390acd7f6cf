// The client window a view puts into a host window: the view window is made on attach,
// inside the host's window, and goes on close or detach.
#pragma once

#include "platform/hostapi/IDocView.h"
#include "platform/owl/Window.h"

#include <memory>
#include <utility>

class OwlExtClientWindowBase : public IClientWindow
{
public:
    explicit OwlExtClientWindowBase(OWL::TModule* module) : mModule(module) {}
    OwlExtClientWindowBase(const OwlExtClientWindowBase&) = delete;
    OwlExtClientWindowBase& operator=(const OwlExtClientWindowBase&) = delete;
    // Deletes a view window that is still there.
    virtual ~OwlExtClientWindowBase();

    // E_FAIL when a view window exists already (nothing is changed) or cannot be made.
    HRESULT STDMETHODCALLTYPE Attach(IHostWindowSite* site, HWND* window) override;
    // Deletes the view window when its parent only wraps the host's window; otherwise the
    // parent window object owns it.
    HRESULT STDMETHODCALLTYPE Detach() override;
    HRESULT STDMETHODCALLTYPE Reserved5() override { return 0; }
    HRESULT STDMETHODCALLTYPE GetSite(IHostWindowSite** site) override;

    OWL::TWindow* GetViewWindow() const noexcept { return mViewWindow; }
    IHostWindowSite* GetHostWindowSite() const noexcept { return mHostWindowSite; }
    bool IsClosing() const noexcept { return mClosing; }

protected:
    // Makes the view window (not yet created) inside parent, or null.
    virtual OWL::TWindow* CreateViewWindow(OWL::TWindow* parent, OWL::TModule* module) = 0;
    // Called after the view window is made.
    virtual void AfterViewWindowMade() {}
    // Deletes the view window and the alias made for its parent.
    void DeleteViewWindow();

    OWL::TModule* mModule;
    IHostWindowSite* mHostWindowSite = nullptr; // plain: the host keeps it while attached
    OWL::TWindow* mViewWindow = nullptr;
    bool mClosing = false;

private:
    // The window object made over the host's window when it had none.
    std::unique_ptr<OWL::TWindow> mAliasParent;
};
