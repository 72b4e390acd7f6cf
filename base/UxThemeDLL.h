/*
 * Gives access to theme and DPI functions in two layers. ThemeApi and ShcoreApi each own a loaded
 * library and the function pointers found in it, while UxThemeDLL and ShcoreDLL are static fronts
 * that forward to one shared object per library. The first call through a front loads the library,
 * and later calls reuse the same pointers. TThemeDataHandle ties theme handles to the matching
 * close function of the front.
 */
#pragma once
// The visual-styles library and the per-monitor DPI library, loaded by name
// on first use so that the module runs where they are missing. Each entry
// point is looked up once; a missing library or entry point gives the plain
// result (no theme, not themed, E_NOTIMPL), and callers draw without themes.
#include "platform/owl/Module.h"
#include "platform/owl/UniqueHandle.h"

#include <windows.h>
#include <shellscalingapi.h>
#include <uxtheme.h>

#include <memory>

namespace KVTLinkingUtils {

// The theme functions of one library; made once per library.
class ThemeApi
{
public:
    // Loads the library and looks up all the functions at once. If the library is missing, the
    // object is still constructed, with all its pointers null.
    explicit ThemeApi(const wchar_t* dllName);

    // The module stays owned by this object; the result is null when the library was not loaded.
    OWL::TModule* GetModule() const { return mModule.get(); }

    // A handle that is not null must be given back through CloseThemeData, which TThemeDataHandle
    // can do.
    HTHEME OpenThemeData(HWND wnd, LPCWSTR classList) const;
    HRESULT CloseThemeData(HTHEME theme) const;
    HRESULT DrawThemeBackground(HTHEME theme, HDC dc, int part, int state, const RECT* rect,
                                const RECT* clip = nullptr) const;
    HRESULT DrawThemeParentBackground(HWND wnd, HDC dc, const RECT* rect) const;
    HRESULT GetThemePartSize(HTHEME theme, HDC dc, int part, int state, const RECT* rect, THEMESIZE kind,
                             SIZE* size) const;
    HRESULT GetThemeBackgroundRegion(HTHEME theme, HDC dc, int part, int state, const RECT* rect,
                                     HRGN* region) const;
    HRESULT DrawThemeText(HTHEME theme, HDC dc, int part, int state, LPCWSTR text, int count, DWORD flags,
                          DWORD flags2, const RECT* rect) const;
    HRESULT GetThemeTextExtent(HTHEME theme, HDC dc, int part, int state, LPCWSTR text, int count,
                               DWORD flags, const RECT* bounding, RECT* extent) const;
    // With the function missing this gives FALSE, the same answer as when themes are switched off.
    BOOL IsThemeActive() const;
    BOOL IsAppThemed() const;

private:
    // The pointers below lead into this library, so it must stay loaded for as long as they are
    // called. The unique_ptr also keeps the object from being copied.
    std::unique_ptr<OWL::TModule> mModule;
    // decltype takes the signature from the SDK header without using the function, so these fields
    // create no link-time import of the library. Null means the function was not found, and each
    // wrapper tests for that.
    decltype(&::OpenThemeData) mOpenThemeData = nullptr;
    decltype(&::CloseThemeData) mCloseThemeData = nullptr;
    decltype(&::DrawThemeBackground) mDrawThemeBackground = nullptr;
    decltype(&::DrawThemeParentBackground) mDrawThemeParentBackground = nullptr;
    decltype(&::GetThemePartSize) mGetThemePartSize = nullptr;
    decltype(&::GetThemeBackgroundRegion) mGetThemeBackgroundRegion = nullptr;
    decltype(&::DrawThemeText) mDrawThemeText = nullptr;
    decltype(&::GetThemeTextExtent) mGetThemeTextExtent = nullptr;
    decltype(&::IsThemeActive) mIsThemeActive = nullptr;
    decltype(&::IsAppThemed) mIsAppThemed = nullptr;
};

// "uxtheme.dll" for the whole process.
class UxThemeDLL
{
public:
    // The reference is to a static object, so callers may keep it but do not own it.
    static const ThemeApi& Api();
    // Null when the library cannot be loaded.
    static OWL::TModule* GetModule() { return Api().GetModule(); }

    static HTHEME OpenThemeData(HWND wnd, LPCWSTR classList) { return Api().OpenThemeData(wnd, classList); }
    // Being static, this function has a plain address that can serve as the template argument of
    // TThemeDataHandle.
    static HRESULT CloseThemeData(HTHEME theme) { return Api().CloseThemeData(theme); }
    // The default for clip repeats the one in ThemeApi, because forwarding passes the argument
    // explicitly; the two should stay equal.
    static HRESULT DrawThemeBackground(HTHEME theme, HDC dc, int part, int state, const RECT* rect,
                                       const RECT* clip = nullptr)
    {
        return Api().DrawThemeBackground(theme, dc, part, state, rect, clip);
    }
    static HRESULT DrawThemeParentBackground(HWND wnd, HDC dc, const RECT* rect)
    {
        return Api().DrawThemeParentBackground(wnd, dc, rect);
    }
    static HRESULT GetThemePartSize(HTHEME theme, HDC dc, int part, int state, const RECT* rect,
                                    THEMESIZE kind, SIZE* size)
    {
        return Api().GetThemePartSize(theme, dc, part, state, rect, kind, size);
    }
    static HRESULT GetThemeBackgroundRegion(HTHEME theme, HDC dc, int part, int state, const RECT* rect,
                                            HRGN* region)
    {
        return Api().GetThemeBackgroundRegion(theme, dc, part, state, rect, region);
    }
    static HRESULT DrawThemeText(HTHEME theme, HDC dc, int part, int state, LPCWSTR text, int count,
                                 DWORD flags, DWORD flags2, const RECT* rect)
    {
        return Api().DrawThemeText(theme, dc, part, state, text, count, flags, flags2, rect);
    }
    static HRESULT GetThemeTextExtent(HTHEME theme, HDC dc, int part, int state, LPCWSTR text, int count,
                                      DWORD flags, const RECT* bounding, RECT* extent)
    {
        return Api().GetThemeTextExtent(theme, dc, part, state, text, count, flags, bounding, extent);
    }
    // The system is asked on each call and the answer is not stored, so a theme change while the
    // program runs is seen.
    static BOOL IsThemeActive() { return Api().IsThemeActive(); }
    static BOOL IsAppThemed() { return Api().IsAppThemed(); }
};

// The per-monitor DPI function of one library.
class ShcoreApi
{
public:
    // Works like ThemeApi: a missing library or function leaves the pointer null.
    explicit ShcoreApi(const wchar_t* dllName);

    OWL::TModule* GetModule() const { return mModule.get(); }
    // Callers need a fallback DPI of their own, since a failure with E_NOTIMPL leaves both outputs
    // as they were.
    HRESULT GetDpiForMonitor(HMONITOR monitor, MONITOR_DPI_TYPE kind, UINT* dpiX, UINT* dpiY) const;

private:
    std::unique_ptr<OWL::TModule> mModule;
    decltype(&::GetDpiForMonitor) mGetDpiForMonitor = nullptr;
};

// "shcore.dll" for the whole process.
class ShcoreDLL
{
public:
    // Held apart from the theme library, so either can be missing without affecting the other.
    static const ShcoreApi& Api();
    static OWL::TModule* GetModule() { return Api().GetModule(); }
    static HRESULT GetDpiForMonitor(HMONITOR monitor, MONITOR_DPI_TYPE kind, UINT* dpiX, UINT* dpiY)
    {
        return Api().GetDpiForMonitor(monitor, kind, dpiX, dpiY);
    }
};

// Theme data opened through UxThemeDLL, closed through it.
using TThemeDataHandle = OWL::TUniqueHandle<HTHEME, &UxThemeDLL::CloseThemeData>;

} // namespace KVTLinkingUtils
