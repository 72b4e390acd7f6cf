// A check box that explains itself: when the mouse rests on it for the hover delay, a balloon
// with an information icon, a title and a content text shows at its top-left corner. A click or
// a key ends the balloon until the mouse has left. The radio-button form is taken from a dialog
// template.
#pragma once

#include "base/String.h"
#include "platform/owl/CheckBox.h"

#include <string>

namespace KVTControls {

// Marks a text that goes on inside double quotes (the line before was cut within them).
inline constexpr wchar_t kWrapContinuation = L'\x01';

// The text wrapped to lines of at most width - 1 characters, breaking after commas and white
// space outside double quotes; every line ends with CR LF. An empty or one-blank text gives
// " \n".
std::wstring WrapBalloonText(const std::wstring& text, int width);

class TBalloonCheckBox : public OWL::TCheckBox
{
public:
    static constexpr UINT_PTR kHoverTimer = 1;
    static constexpr int kMoveTolerance = 3;
    static constexpr unsigned kBalloonShowOptions = 0x7200; // or-ed with mBalloonOptions when shown
    static constexpr int kAnchorOffset = 7;                 // from the control's top-left

    // By position; the balloon's texts are "Title" and "Content" until SetBalloonText.
    TBalloonCheckBox(OWL::TWindow* parent, int id, LPCWSTR title, int x, int y, int w, int h);
    ~TBalloonCheckBox() override;

    // The balloon's title and content (null: "Title", "Content"); with width above 0 the content
    // is wrapped to that many characters.
    void SetBalloonText(const wchar_t* title, const wchar_t* content, int width);

    int mHoverDelay = 750; // ms; owners may set it directly

    const KVT::String& GetBalloonTitle() const { return mBalloonTitle; }
    const KVT::String& GetBalloonContent() const { return mBalloonContent; }
    bool IsBalloonShown() const { return mBalloonShown; }
    bool IsBalloonSuppressed() const { return mBalloonSuppressed; }

protected:
    // For the radio button of a template.
    TBalloonCheckBox(OWL::TWindow* parent, int resId);

    OWL::TResult WindowProc(OWL::TMsgId msg, OWL::TParam1 p1, OWL::TParam2 p2) override;

    void EvTimer(UINT_PTR timerId);
    void EvMouseMove(UINT modKeys, const OWL::TPoint& point);
    void EvLButtonDown(UINT modKeys, const OWL::TPoint& point);
    void EvRButtonDown(UINT modKeys, const OWL::TPoint& point);
    void EvMButtonDown(UINT modKeys, const OWL::TPoint& point);
    void EvKeyDown(UINT key, UINT repeatCount, UINT flags);

private:
    // A click or key: no balloon for the rest of this hover.
    void Suppress();
    void ShowBalloon();

    bool mBalloonEnabled = true;
    bool mTrackingMouse = false;
    bool mBalloonShown = false;
    bool mBalloonSuppressed = false;
    int mBalloonTimeout = 0;
    unsigned mBalloonOptions = 0x4C00;
    KVT::String mBalloonTitle;
    KVT::String mBalloonContent;
    const wchar_t* mBalloonIcon = IDI_INFORMATION;
    OWL::TPoint mLastPoint;

    DECLARE_RESPONSE_TABLE(TBalloonCheckBox);
};

class BalloonRadioButton : public TBalloonCheckBox
{
public:
    BalloonRadioButton(OWL::TWindow* parent, int resId) : TBalloonCheckBox(parent, resId) {}

protected:
    // A click on a checked radio button is the check box's; on another, the default's.
    void BNClicked();

    DECLARE_RESPONSE_TABLE(BalloonRadioButton);
};

} // namespace KVTControls
