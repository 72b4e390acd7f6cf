// The host's side of module views: the view class site that view classes aggregate and its
// generic class object, the view site, the host view frame and the host window a view's
// client window lives in.
#pragma once

#include "host/app/ObjectWindowProc.h"
#include "host/com/ComObject.h"
#include "host/docview/Aggregated.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/IDocView.h"

#include <functional>
#include <string>
#include <vector>

namespace Host {

class ViewClassSite : public Aggregated<IViewClassSite>, public LiveCount<ViewClassSite>
{
public:
    explicit ViewClassSite(IUnknown* outer) : Aggregated(outer) {}

    int InitCommandsSeen() const { return mInitCommands; }
    const std::vector<IDocView*>& ClosingViews() const { return mClosing; }

    HRESULT STDMETHODCALLTYPE OnViewClosing(IDocView* view) override
    {
        return mClosing.push_back(view), S_OK;
    }
    HRESULT STDMETHODCALLTYPE Reserved4() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE InitCommands() override { return ++mInitCommands, S_OK; }

    static ViewClassSite* LastMade() { return sLast; }

private:
    friend class ViewClassSiteClass;
    static inline ViewClassSite* sLast = nullptr;
    int mInitCommands = 0;
    std::vector<IDocView*> mClosing;
};

// The framework's generic class object (service 0x8000000F): makes view class sites.
class ViewClassSiteClass : public ComObject<IGenericClassObject>
{
public:
    HRESULT STDMETHODCALLTYPE GetClassId(unsigned long* classId) override;
    HRESULT STDMETHODCALLTYPE GetCategory(const GUID** category) override;
    HRESULT STDMETHODCALLTYPE GetName(BSTR* name) override;
    HRESULT STDMETHODCALLTYPE IsCategory(const GUID*) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override;
};

class HostViewFrame : public ComObject<IHostViewFrame>, public LiveCount<HostViewFrame>
{
public:
    void SetCanPrint(short can) { mCanPrint = can; }
    int MessagesSeen() const { return mMessages; }

    HRESULT STDMETHODCALLTYPE Reserved3() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved4() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved5() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CanPrint(short* can) override;
    HRESULT STDMETHODCALLTYPE OnViewMessage() override { return ++mMessages, S_OK; }

private:
    short mCanPrint = 0;
    int mMessages = 0;
};

class HostViewContainer : public ComObject<IHostViewContainer>, public LiveCount<HostViewContainer>
{
public:
    HostViewContainer();
    HostViewFrame& Frame() { return *mFrame.Get(); }

#define NORVEX_HOST_RESERVED(slot)                                                                           \
    HRESULT STDMETHODCALLTYPE Reserved##slot() override                                                      \
    {                                                                                                        \
        return E_NOTIMPL;                                                                                    \
    }
    NORVEX_HOST_RESERVED(3)
    NORVEX_HOST_RESERVED(4)
    NORVEX_HOST_RESERVED(5)
    NORVEX_HOST_RESERVED(6)
    NORVEX_HOST_RESERVED(7)
    NORVEX_HOST_RESERVED(8)
    NORVEX_HOST_RESERVED(9)
    NORVEX_HOST_RESERVED(10)
    NORVEX_HOST_RESERVED(11)
    NORVEX_HOST_RESERVED(12)
    NORVEX_HOST_RESERVED(13)
    NORVEX_HOST_RESERVED(14)
    NORVEX_HOST_RESERVED(15)
    NORVEX_HOST_RESERVED(16)
    NORVEX_HOST_RESERVED(17)
    NORVEX_HOST_RESERVED(18)
    NORVEX_HOST_RESERVED(19)
    HRESULT STDMETHODCALLTYPE GetViewFrame(IHostViewFrame** frame) override
    {
        return mFrame.CopyTo(frame);
    }

private:
    ComRef<HostViewFrame> mFrame;
};

// The host object a view is made for: it records what the view tells it.
class ViewSite : public ComObject<IViewSite>, public LiveCount<ViewSite>
{
public:
    ViewSite();
    // A view made for the given host object (a host document) rather than a stand-in one.
    explicit ViewSite(IUnknown* siteObject);
    HostViewContainer& Container() { return *mContainer.Get(); }
    HostViewFrame& Frame() { return mContainer->Frame(); }
    IUnknown* SiteObject() const { return mSiteObject.Get(); }
    void SetCanClose(VARIANT_BOOL can) { mCanClose = can; }
    const std::vector<IDocView*>& Closed() const { return mClosed; }
    const std::vector<IDocView*>& Closing() const { return mClosing; }
    // The reference count, for tests (AddRef and Release balance).
    ULONG RefCount()
    {
        AddRef();
        return Release();
    }

    NORVEX_HOST_RESERVED(3)
    NORVEX_HOST_RESERVED(4)
    NORVEX_HOST_RESERVED(6)
    NORVEX_HOST_RESERVED(8)
    NORVEX_HOST_RESERVED(9)
    NORVEX_HOST_RESERVED(10)
    NORVEX_HOST_RESERVED(11)
    NORVEX_HOST_RESERVED(12)
    NORVEX_HOST_RESERVED(14)
    NORVEX_HOST_RESERVED(16)
    NORVEX_HOST_RESERVED(17)
    NORVEX_HOST_RESERVED(18)
    NORVEX_HOST_RESERVED(19)
    NORVEX_HOST_RESERVED(20)
    HRESULT STDMETHODCALLTYPE GetContainer(IHostViewContainer** container) override
    {
        return mContainer.CopyTo(container);
    }
    HRESULT STDMETHODCALLTYPE GetSiteObject(IUnknown** object) override { return mSiteObject.CopyTo(object); }
    HRESULT STDMETHODCALLTYPE CanCloseView(IDocView* view, VARIANT_BOOL* can) override;
    HRESULT STDMETHODCALLTYPE OnViewClosed(IDocView* view) override { return mClosed.push_back(view), S_OK; }
    HRESULT STDMETHODCALLTYPE OnViewClosing(IDocView* view) override
    {
        return mClosing.push_back(view), S_OK;
    }

private:
    ComRef<HostViewContainer> mContainer;
    ComRef<IUnknown> mSiteObject;
    VARIANT_BOOL mCanClose = VARIANT_TRUE;
    std::vector<IDocView*> mClosed;
    std::vector<IDocView*> mClosing;
};

// A real top-level host window that a view's client window is put in.
class HostWindowSite : public ComObject<IHostWindowSite>, public LiveCount<HostWindowSite>
{
public:
    HostWindowSite();
    // A window owned by owner with the caption, whose client window is sized with it;
    // closing it calls onClose (the view is asked to close).
    HostWindowSite(HWND owner, const std::wstring& caption, std::function<void()> onClose);
    ~HostWindowSite() override;

    HWND Window() const { return mWindow; }
    // What the site answers when a view asks to close (S_OK lets it).
    void SetCloseAnswer(HRESULT answer) { mCloseAnswer = answer; }
    // Called each time the window is activated (a click on it or its caption, the keys, a command
    // of the host's that brings it forward).
    void SetActivateHandler(std::function<void()> onActivate) { mOnActivate = std::move(onActivate); }
    // Called each time the window is enabled or disabled (a modal dialog of the view opens or closes).
    void SetEnableHandler(std::function<void()> onEnable) { mOnEnable = std::move(onEnable); }
    int CloseRequests() const { return mCloseRequests; }
    ULONG RefCount()
    {
        AddRef();
        return Release();
    }

    NORVEX_HOST_RESERVED(3)
#undef NORVEX_HOST_RESERVED
    HRESULT STDMETHODCALLTYPE GetWindowHandle(HWND* window) override;
    HRESULT STDMETHODCALLTYPE OnViewClose() override
    {
        return ++mCloseRequests, mCloseAnswer;
    }

private:
    // The owned window's messages: its client window fills it and has the focus while the site
    // is active, closing it asks onClose.
    LRESULT HandleOwned(UINT message, WPARAM wParam, LPARAM lParam);
    // The view's window that takes the keys: the one that had them when the site was last
    // left, else the view's client window.
    HWND FocusTarget() const;

    HWND mWindow = nullptr;
    ObjectWindowOwner mWindowOwner;
    std::function<void()> mOnClose;
    std::function<void()> mOnActivate;
    std::function<void()> mOnEnable;
    HWND mLastFocus = nullptr;
    HRESULT mCloseAnswer = S_OK;
    int mCloseRequests = 0;
};

} // namespace Host
