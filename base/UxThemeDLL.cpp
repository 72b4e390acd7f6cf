/*
 * Finds theme and DPI functions by name at run time and forwards calls to them. Each constructor
 * loads its library and then resolves its pointers; a failed load or lookup leaves a null pointer.
 * The forwarding methods test their own pointer on each call, so one missing function does not
 * disable the others. The two Api functions hold the process-wide objects.
 */
#include "base/UxThemeDLL.h"

namespace KVTLinkingUtils {

namespace {

// A module that did not load is dropped, so a null pointer is the single sign of a missing library
// for Resolve and GetModule.
std::unique_ptr<OWL::TModule> LoadOptional(const wchar_t* dllName)
{
    auto module = std::make_unique<OWL::TModule>(dllName, true, false);
    if (!module->IsLoaded())
        module.reset();
    return module;
}

// F is deduced from the field, so the field's type alone decides the signature. The compiler
// cannot check that the name given belongs to that field.
template <class F> void Resolve(const std::unique_ptr<OWL::TModule>& module, const char* name, F& proc)
{
    proc = module ? reinterpret_cast<F>(reinterpret_cast<void*>(module->GetProcAddress(name))) : nullptr;
}

} // namespace

ThemeApi::ThemeApi(const wchar_t* dllName) : mModule(LoadOptional(dllName))
{
    Resolve(mModule, "OpenThemeData", mOpenThemeData);
    Resolve(mModule, "CloseThemeData", mCloseThemeData);
    Resolve(mModule, "DrawThemeBackground", mDrawThemeBackground);
    Resolve(mModule, "DrawThemeParentBackground", mDrawThemeParentBackground);
    Resolve(mModule, "GetThemePartSize", mGetThemePartSize);
    Resolve(mModule, "GetThemeBackgroundRegion", mGetThemeBackgroundRegion);
    Resolve(mModule, "DrawThemeText", mDrawThemeText);
    Resolve(mModule, "GetThemeTextExtent", mGetThemeTextExtent);
    Resolve(mModule, "IsThemeActive", mIsThemeActive);
    Resolve(mModule, "IsAppThemed", mIsAppThemed);
}

HTHEME ThemeApi::OpenThemeData(HWND wnd, LPCWSTR classList) const
{
    // Null is also what the system function returns when no theme data matches, so callers need
    // only one test.
    return mOpenThemeData ? mOpenThemeData(wnd, classList) : nullptr;
}

HRESULT ThemeApi::CloseThemeData(HTHEME theme) const
{
    // E_NOTIMPL is a failure code, so FAILED and SUCCEEDED treat a missing function like any other
    // failed call.
    return mCloseThemeData ? mCloseThemeData(theme) : E_NOTIMPL;
}

HRESULT ThemeApi::DrawThemeBackground(HTHEME theme, HDC dc, int part, int state, const RECT* rect,
                                      const RECT* clip) const
{
    return mDrawThemeBackground ? mDrawThemeBackground(theme, dc, part, state, rect, clip) : E_NOTIMPL;
}

HRESULT ThemeApi::DrawThemeParentBackground(HWND wnd, HDC dc, const RECT* rect) const
{
    // The cast lets the call compile whether the SDK header declares the rectangle const or not.
    return mDrawThemeParentBackground ? mDrawThemeParentBackground(wnd, dc, const_cast<RECT*>(rect))
                                      : E_NOTIMPL;
}

HRESULT ThemeApi::GetThemePartSize(HTHEME theme, HDC dc, int part, int state, const RECT* rect,
                                   THEMESIZE kind, SIZE* size) const
{
    return mGetThemePartSize ? mGetThemePartSize(theme, dc, part, state, const_cast<RECT*>(rect), kind, size)
                             : E_NOTIMPL;
}

HRESULT ThemeApi::GetThemeBackgroundRegion(HTHEME theme, HDC dc, int part, int state, const RECT* rect,
                                           HRGN* region) const
{
    return mGetThemeBackgroundRegion ? mGetThemeBackgroundRegion(theme, dc, part, state, rect, region)
                                     : E_NOTIMPL;
}

HRESULT ThemeApi::DrawThemeText(HTHEME theme, HDC dc, int part, int state, LPCWSTR text, int count,
                                DWORD flags, DWORD flags2, const RECT* rect) const
{
    return mDrawThemeText ? mDrawThemeText(theme, dc, part, state, text, count, flags, flags2, rect)
                          : E_NOTIMPL;
}

HRESULT ThemeApi::GetThemeTextExtent(HTHEME theme, HDC dc, int part, int state, LPCWSTR text, int count,
                                     DWORD flags, const RECT* bounding, RECT* extent) const
{
    // Without the function the extent is not written, so the result must be checked before it is
    // used.
    return mGetThemeTextExtent
               ? mGetThemeTextExtent(theme, dc, part, state, text, count, flags, bounding, extent)
               : E_NOTIMPL;
}

BOOL ThemeApi::IsThemeActive() const
{
    return mIsThemeActive ? mIsThemeActive() : FALSE;
}

BOOL ThemeApi::IsAppThemed() const
{
    return mIsAppThemed ? mIsAppThemed() : FALSE;
}

const ThemeApi& UxThemeDLL::Api()
{
    // A local static is constructed once, on the first call, even when several threads arrive
    // together.
    static const ThemeApi api(L"uxtheme.dll");
    return api;
}

ShcoreApi::ShcoreApi(const wchar_t* dllName) : mModule(LoadOptional(dllName))
{
    Resolve(mModule, "GetDpiForMonitor", mGetDpiForMonitor);
}

HRESULT ShcoreApi::GetDpiForMonitor(HMONITOR monitor, MONITOR_DPI_TYPE kind, UINT* dpiX, UINT* dpiY) const
{
    // When the function is missing, neither DPI value is written.
    return mGetDpiForMonitor ? mGetDpiForMonitor(monitor, kind, dpiX, dpiY) : E_NOTIMPL;
}

const ShcoreApi& ShcoreDLL::Api()
{
    static const ShcoreApi api(L"shcore.dll");
    return api;
}

} // namespace KVTLinkingUtils
