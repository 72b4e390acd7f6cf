// The small bordered window a comment opens above its marker: the marker again, the line
// "t = " with the event's time in bold, and the comment's text wrapped to at most seven
// lines. It never takes the focus and stays inside the work area of its monitor; the host
// closes it by releasing its last ICommentPopupWindow reference.
#pragma once

#include "base/CComObjectRoot.h"
#include "base/String.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/IDrevikComment.h"
#include "platform/owl/Font.h"
#include "platform/owl/BufferedWindow.h"

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

namespace CommentPopupLayout {

inline constexpr int kCharsPerLine = 40;
inline constexpr int kMaxLines = 7;
inline constexpr int kMargin = 7;
inline constexpr int kTimeLineMax = 31; // characters of the whole "t = " line

// Lines of the text area for a comment of length code units: one per forty, at most seven.
int LineCount(int length);

// "t = " and the time text, cut to 31 characters in all.
std::wstring TimeLine(const std::wstring& timeText);

struct Layout
{
    RECT label;      // the head: 8 average character widths by one line
    RECT text;       // where the comment text is drawn
    RECT frame;      // the window, at the origin
    POINT timePoint; // start of the "t = " line
};

// cw and bcw: average character widths of the normal and bold fonts; lineHeight: of the
// normal font with its external leading; textWidth: of the text area, forty cw when negative.
Layout Compute(int cw, int lineHeight, int bcw, int textLength, int textWidth = -1);

// The text with each number's unit bound to it (a no-break space in place of the space between
// them), so that wrapping never puts a unit on a line of its own: "0.1002 s", "98.6 mV", "5 %".
std::wstring KeepUnitsWithValues(const std::wstring& text);

// The narrowest width from width on, in steps, at which the text's height (heightAt a width)
// is within height; maxWidth when none up to it is.
int WidthToFit(int width, int maxWidth, int step, int height, const std::function<int(int)>& heightAt);

// Top-left of a w x h popup standing on anchor: moved left to end 10 pixels before the work
// area's right edge, and below the marker when there is no room above.
POINT Place(POINT anchor, int w, int h, int markerHeight, const RECT& workArea);

} // namespace CommentPopupLayout

class CommentPopup : public OWL::TBufferedWindow, public ICommentPopupWindow, public KVT::CComObjectRoot
{
public:
    // Builds, creates and (while the host application is visible) shows the window. Starts with
    // its maker's reference.
    // The reference count starts at 0.
    CommentPopup(OWL::TWindow* parent, POINT anchor, IDrevikCommentEx* comment, IAutoKVTString* timeText,
                 int markerHeight);
    ~CommentPopup() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetComment(IDrevikCommentEx** comment) override;
    HRESULT STDMETHODCALLTYPE Refresh() override;

    const CommentPopupLayout::Layout& GetLayout() const { return mLayout; }
    // The host's text of the event's time, as its "t = " line shows it.
    const KVT::String& GetTimeText() const { return mTimeText; }

protected:
    void SetupWindow() override;
    void Paint(OWL::TDC& dc, bool erase, OWL::TRect& rect) override;
    LPCWSTR GetClassName() override;
    void GetWindowClass(WNDCLASSW& wc) override;

private:
    KVT::String CommentText() const;

    KVT::String mTimeText;
    ComRef<IDrevikCommentEx> mComment;
    POINT mAnchor;
    std::unique_ptr<OWL::TFont> mNormalFont;
    std::unique_ptr<OWL::TFont> mBoldFont;
    int mMarkerHeight;
    CommentPopupLayout::Layout mLayout{};
};
