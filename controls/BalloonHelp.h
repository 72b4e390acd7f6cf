// A balloon-shaped help window: a rounded body with a tail whose tip touches an anchor point,
// holding an optional icon, a bold title, the content, an optional link line and an optional
// close button. It never takes the activation, captures the mouse while it is up and goes away
// by itself as its options say. Its users make one per showing with option kOptionDeleteSelf
// and keep no pointer to it: the object deletes itself after its window's last message.
#pragma once

#include "base/String.h"
#include "base/UxThemeDLL.h"
#include "controls/BalloonLayout.h"
#include "platform/atl/CWindowImpl.h"
#include "platform/owl/BufferedPaint.h"
#include "platform/owl/UniqueHandle.h"

#include <windows.h>
#include <olectl.h>
#include <uxtheme.h>

#include <functional>
#include <memory>

namespace WTL {

class CBalloonHelp : public ATL::CWindowImpl<CBalloonHelp>, private OWL::TBufferedPaint
{
public:
    DECLARE_WND_CLASS_EX(L"XPBalloonHelp", CS_SAVEBITS | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, COLOR_WINDOW)

    // An OLE colour with this bit names a system colour by its COLOR_ index.
    static constexpr OLE_COLOR kOleSystemColour = 0x80000000u;

    // Option bits.
    static constexpr unsigned kOptionCloseButton = 0x1;
    static constexpr unsigned kOptionInnerShadow = 0x2;
    static constexpr unsigned kOptionTopmost = 0x4;
    static constexpr unsigned kOptionsHideOnPress = 0x8 | 0x10 | 0x20;
    static constexpr unsigned kOptionHideOnMove = 0x200;
    static constexpr unsigned kOptionHideOnDeactivate = 0x800;
    static constexpr unsigned kOptionDeleteSelf = 0x1000;
    static constexpr unsigned kOptionNoFadeIn = 0x2000;
    static constexpr unsigned kOptionNoFadeOut = 0x4000;
    static constexpr unsigned kOptionDontShow = 0x8000;
    static constexpr unsigned kOptionTailFollowsShift = kBalloonTailFollowsShift;
    static constexpr unsigned kOptionToleranceCoversWindow = 0x20000;
    static constexpr unsigned kOptionLinkClickable = 0x40000;
    static constexpr unsigned kOptionToleranceIsHotRect = 0x80000;

    // Layout bits.
    static constexpr unsigned kLayoutIconLeft = 0x1;
    static constexpr unsigned kLayoutIconRight = 0x2;
    static constexpr unsigned kLayoutCloseLeft = 0x1000;
    static constexpr unsigned kLayoutCloseRight = 0x2000;

    static constexpr UINT_PTR kTimerHide = 1;
    static constexpr UINT_PTR kTimerCloseButton = 2;

    // One theme class of the balloon window, opened on first use.
    class ThemeData
    {
    public:
        ThemeData(HWND window, const KVT::String& className) : mWindow(window), mClassName(className) {}
        ~ThemeData();
        ThemeData(const ThemeData&) = delete;
        ThemeData& operator=(const ThemeData&) = delete;

        // The open theme; throws XKVT when the class cannot be opened.
        HTHEME Get();
        // The open theme, or null when the theme has no such class: an answer to expect of some
        // themes, drawn plain without an error. Asked of the system once until Close.
        HTHEME TryGet();
        // Throws XKVT when closing fails.
        void Close();

    private:
        HWND mWindow;
        KVT::String mClassName;
        KVTLinkingUtils::TThemeDataHandle mTheme;
        bool mMissing = false; // the theme has no such class
    };

    CBalloonHelp();
    ~CBalloonHelp() override;

    // Makes (or, when it exists, retitles), lays out and shows the balloon; false when the window
    // could not be made. anchor and url may be null.
    virtual bool Create(HWND parent, const KVT::String& title, const KVT::String& content,
                        const POINT* anchor, unsigned options, const wchar_t* url, int timeout,
                        unsigned layout);
    // Width: the wider of header and content; height: margin + header + content.
    virtual SIZE CalcBalloonSize();
    // Whether the balloon stays for a cursor at point (screen).
    virtual bool IsPointInTolerance(const POINT& point);

    // Measures, sizes, places and shapes the window; nothing without a window.
    void PositionWindow();
    // Fades or hides the window and posts WM_CLOSE to it.
    void HideBalloon();

    void SetIconResource(const wchar_t* name);
    void SetIconBitmap(HBITMAP bitmap, COLORREF mask);
    void SetIconStock(SHSTOCKICONID id);

    void SetAnchor(const POINT& anchor) { mAnchor = anchor; }
    void SetTolerance(int tolerance) { mTolerance = tolerance; }
    void SetLink(const KVT::String& text, std::function<void()> callback)
    {
        mLinkText = text;
        mLinkCallback = std::move(callback);
    }
    void SetHotRect(const RECT& rect) { mHotRect = rect; }

    const POINT& GetAnchor() const { return mAnchor; }
    const KVT::String& GetContent() const { return mContent; }
    unsigned GetOptions() const { return mOptions; }
    const RECT& GetHotRect() const { return mHotRect; }
    const RECT& GetLinkRect() const { return mLinkRect; }
    bool HasIcon() const { return static_cast<bool>(mIcons); }
    int GetMargin() const { return mMargin; }
    int GetTailHeight() const { return mTailHeight; }
    // The last layout's geometry (window coordinates).
    const BalloonGeometry& GetGeometry() const { return mGeometry; }
    RECT GetCloseButtonRect() const;

    // Balloon objects alive on this thread, and the one of a window.
    static int GetLiveCount();
    static CBalloonHelp* FromWindow(HWND window);

    BEGIN_MSG_MAP(CBalloonHelp)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
    MESSAGE_HANDLER(WM_NCCALCSIZE, OnNcCalcSize)
    MESSAGE_HANDLER(WM_NCPAINT, OnNcPaint)
    MESSAGE_HANDLER(WM_MOUSEMOVE, OnMouseMove)
    MESSAGE_HANDLER(WM_CAPTURECHANGED, OnCaptureChanged)
    MESSAGE_HANDLER(WM_SYSCOLORCHANGE, OnThemeChanged)
    MESSAGE_HANDLER(WM_THEMECHANGED, OnThemeChanged)
    MESSAGE_HANDLER(WM_ACTIVATEAPP, OnActivateApp)
    MESSAGE_HANDLER(WM_MOUSEACTIVATE, OnMouseActivate)
    MESSAGE_HANDLER(WM_TIMER, OnTimer)
    MESSAGE_HANDLER(WM_LBUTTONDOWN, OnLButtonDown)
    MESSAGE_HANDLER(WM_LBUTTONUP, OnLButtonUp)
    MESSAGE_HANDLER(WM_PRINT, OnPrint)
    END_MSG_MAP()

protected:
    void OnFinalMessage(HWND window) override;

    // The balloon's shape and frame come from the tooltip theme (NT 6 and later, themed).
    virtual bool HasThemedShape() const;
    // Texts are measured and drawn with the theme (NT 5.1 and later, themed).
    virtual bool HasThemedText() const;

    // Header and content: measured, and drawn when draw is set.
    SIZE DrawHeader(HDC dc, bool draw);
    SIZE DrawContent(HDC dc, int top, bool draw);

private:
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnEraseBkgnd(UINT, WPARAM, LPARAM, BOOL&) { return 1; }
    LRESULT OnNcCalcSize(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnNcPaint(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnMouseMove(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnCaptureChanged(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnThemeChanged(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnActivateApp(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnMouseActivate(UINT, WPARAM, LPARAM, BOOL&) { return MA_NOACTIVATE; }
    LRESULT OnTimer(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnLButtonDown(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnLButtonUp(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnPrint(UINT, WPARAM, LPARAM, BOOL&);

    // Mouse move handling for a client point (the tolerance, the close button, the cursor).
    void TrackMouse(const POINT& client);
    RECT GetBoundsRect();
    void DrawFrame(HDC dc);
    // The rounded body and tail, framed (with the inner shadow when asked), in the window's
    // coordinates.
    void DrawPlainFrame(HDC dc);
    void EraseClient(HDC dc, const RECT& client);
    void PaintClient(HDC dc);
    // The client drawn through the one paint buffer.
    void PaintBuffer(OWL::TDC& dc, const OWL::TRect& dirty) override;
    void FillBackground(HWND window, OWL::TDC& dc, const OWL::TRect& rect) override;
    void DrawCloseButton(HDC dc, UINT state);
    // The text helpers: measure (format holds DT_CALCRECT) or draw text in rect with a theme part.
    void ThemedText(HDC dc, ThemeData* theme, int part, int state, const wchar_t* text, RECT& rect,
                    UINT format);
    void LinkText(HDC dc, RECT& rect, UINT format);
    // The window region: themed when the theme gives one, else the plain rounded body and tail.
    HRGN MakeRegion(HDC dc);
    void SetIconFrom(HICON icon);
    // Draws the themed frame; throws XKVT when the theme cannot draw it.
    void DrawThemedFrame(HDC dc);
    COLORREF Colour(OLE_COLOR colour) const;

    int mMargin;
    int mTailHeight;
    int mFadeTime = 200;
    unsigned mOptions = 3;
    int mTimeout = 0;
    int mTolerance = 3;
    OWL::TGdiHandle<HFONT> mTitleFont;
    HFONT mContentFont = nullptr; // stock
    OLE_COLOR mForeColor = kOleSystemColour | COLOR_INFOTEXT;
    OLE_COLOR mBackColor = kOleSystemColour | COLOR_INFOBK;
    KVT::String mContent;
    KVT::String mLinkText;
    KVT::String mUrl;
    POINT mAnchor{0, 0};
    RECT mBounds{};
    OWL::TImageListHandle mIcons;
    POINT mLaunchCursor{0, 0};
    UINT mCloseState = 0;
    OWL::TCaptureHandle mCapture;
    OWL::TGdiHandle<HRGN> mRegion;
    unsigned mLayout = 0x2111;
    RECT mLinkRect{};
    std::function<void()> mLinkCallback;
    std::unique_ptr<ThemeData> mTooltipTheme;
    std::unique_ptr<ThemeData> mTextStyleTheme;
    BalloonGeometry mGeometry;
    RECT mStemRect{};
    RECT mBodyRect{};
    bool mThemedRegion = false; // the region, stem and body came from the theme
    SIZE mCloseSize{14, 14};
    RECT mHotRect{};
};

// Whether the shell may open url: web addresses (http and https) only.
bool IsWebUrl(const wchar_t* url);

} // namespace WTL
