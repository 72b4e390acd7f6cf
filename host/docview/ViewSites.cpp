/*
 * Plays the host's part around a module view: it makes the site a view class aggregates, answers
 * the view's questions about printing and closing, and provides real windows for the view's client
 * window. A ViewSite leads to its container, which leads to the frame. HostWindowSite has two
 * forms: a plain window run by the default procedure, and an owned one whose messages go through
 * HandleOwned, which keeps the client window sized and focused and calls the host's handlers.
 */
#include "host/docview/ViewSites.h"
#include "platform/owl/UniqueHandle.h"

#include "host/app/ObjectWindowProc.h"
#include "host/docview/HostDataDocument.h"
#include "platform/hostapi/FrameworkIds.h"

#include <utility>

namespace Host {

HRESULT ViewClassSiteClass::GetClassId(unsigned long* classId)
{
    if (!classId)
        return E_POINTER;
    *classId = kServiceGenericClassObject;
    return S_OK;
}

HRESULT ViewClassSiteClass::GetCategory(const GUID** category)
{
    if (!category)
        return E_POINTER;
    *category = nullptr;
    return S_OK;
}

HRESULT ViewClassSiteClass::GetName(BSTR* name)
{
    if (!name)
        return E_POINTER;
    OWL::ReplaceBstr(name);
    *name = SysAllocString(L"View class site");
    return S_OK;
}

HRESULT ViewClassSiteClass::CreateInstance(IUnknown* outer, REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // An aggregating outer object must ask for IUnknown, because it needs the site's own inner
    // unknown to control its lifetime; another interface would delegate back to the outer object.
    if (outer && iid != IID_IUnknown)
        return CLASS_E_NOAGGREGATION;
    auto* made = new ViewClassSite(outer);
    ViewClassSite::sLast = made;
    auto inner = ComRef<IUnknown>::Adopt(made->Inner());
    if (iid == IID_IUnknown) {
        *object = inner.Detach(); // the creator's reference
        return S_OK;
    }
    // The query takes the caller's reference; the creation reference held by inner goes on return,
    // so a failed query also frees the site.
    return inner->QueryInterface(iid, object);
}

HRESULT HostViewFrame::CanPrint(short* can)
{
    if (!can)
        return E_POINTER;
    *can = mCanPrint;
    return S_OK;
}

HostViewContainer::HostViewContainer() : mFrame(ComRef<HostViewFrame>::Adopt(new HostViewFrame)) {}

ViewSite::ViewSite()
    : mContainer(ComRef<HostViewContainer>::Adopt(new HostViewContainer)),
      mSiteObject(
          ComRef<IUnknown>::Adopt(static_cast<ComObject<IUnknown>*>(new DocumentSubObject(IID_IUnknown))))
{
}

ViewSite::ViewSite(IUnknown* siteObject) : ViewSite()
{
    // The delegated constructor has already made a placeholder object, which stays when siteObject
    // is null, so GetSiteObject has something to hand out.
    if (siteObject)
        mSiteObject = ComRef<IUnknown>(siteObject);
}

HRESULT ViewSite::CanCloseView(IDocView*, VARIANT_BOOL* can)
{
    if (!can)
        return E_POINTER;
    *can = mCanClose;
    return S_OK;
}

namespace {

const wchar_t kHostWindowClass[] = L"NorvexStandInHostWindow";

void RegisterHostWindowClass()
{
    // The static runs the registration once per process; registering the same class name again
    // would fail.
    static const bool registered = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        // Win32 takes a system colour as a brush when it is given as index plus one: COLOR_WINDOW
        // is 5, so 6 is stored.
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = kHostWindowClass;
        return RegisterClassW(&wc) != 0;
    }();
    (void)registered;
}

} // namespace

HostWindowSite::HostWindowSite()
{
    RegisterHostWindowClass();
    mWindow = CreateWindowExW(0, kHostWindowClass, L"Host view window", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                              0, 0, 400, 300, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    mWindowOwner.Reset(mWindow); // a window of the default procedure: the site owns it itself
}

HostWindowSite::HostWindowSite(HWND owner, const std::wstring& caption, std::function<void()> onClose)
    : mOnClose(std::move(onClose))
{
    static const bool registered = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &ObjectWindowProc<HostWindowSite, &HostWindowSite::mWindow,
                                           &HostWindowSite::mWindowOwner, &HostWindowSite::HandleOwned>;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = L"NorvexStandInOwnedViewWindow";
        return RegisterClassW(&wc) != 0;
    }();
    (void)registered;
    // Passing this as the creation parameter lets the window procedure find its object. Messages
    // arrive before this call returns, when the activate and enable handlers are still unset, so
    // HandleOwned tests each before calling it.
    mWindow = CreateWindowExW(0, L"NorvexStandInOwnedViewWindow", caption.c_str(),
                              WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT, 640, 420,
                              owner, nullptr, GetModuleHandleW(nullptr), this);
}

HWND HostWindowSite::FocusTarget() const
{
    // The remembered window may have been destroyed, hidden or disabled since the site was left.
    // IsChild fails for a destroyed one, and the first child is used instead, or null if there is
    // none.
    if (mLastFocus && IsChild(mWindow, mLastFocus) && IsWindowVisible(mLastFocus) &&
        IsWindowEnabled(mLastFocus))
        return mLastFocus;
    return GetWindow(mWindow, GW_CHILD);
}

LRESULT HostWindowSite::HandleOwned(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    // The new client size is packed in lParam, width in the low word: 0x01A40280 gives 640 by 420.
    case WM_SIZE:
        // The view's client window fills the site.
        if (HWND client = GetWindow(mWindow, GW_CHILD))
            MoveWindow(client, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
        return 0;
    case WM_ACTIVATE:
        // Only the low word holds the activation state; the high word tells whether the window is
        // minimised, so comparing all of wParam could miss a deactivation.
        if (LOWORD(wParam) == WA_INACTIVE) {
            // Where the keys went inside the view, for when the site is active again.
            HWND focus = GetFocus();
            mLastFocus = focus && IsChild(mWindow, focus) ? focus : nullptr;
        } else if (mOnActivate) {
            mOnActivate();
        }
        break; // the default gives the site the focus, which it hands on to its view
    case WM_ENABLE:
        if (mOnEnable)
            mOnEnable();
        break;
    case WM_SETFOCUS:
        // The site itself takes no keys: its view does (the Analysis View's navigation keys).
        if (HWND target = FocusTarget())
            SetFocus(target);
        return 0;
    case WM_CLOSE:
        // Returning 0 keeps the default procedure from destroying the window, which leaves the
        // decision to the handler. Without a handler the default destroys it.
        if (mOnClose) {
            mOnClose();
            return 0;
        }
        break;
    default:
        break;
    }
    return DefWindowProcW(mWindow, message, wParam, lParam);
}

HostWindowSite::~HostWindowSite() = default;

HRESULT HostWindowSite::GetWindowHandle(HWND* window)
{
    if (!window)
        return E_POINTER;
    *window = mWindow;
    // If window creation failed, the caller gets a null handle together with E_FAIL.
    return mWindow ? S_OK : E_FAIL;
}

} // namespace Host
