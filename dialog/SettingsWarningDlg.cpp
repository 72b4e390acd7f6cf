/*
 * Shows the warning about invalid settings and enlarges its window when the label texts need more
 * room than the dialog template gives them. SetupWindow has FitLabels measure the labels, glyph
 * and button. Fit then computes the new rectangles without touching a window, and FitLabels moves
 * the controls to them. The shown hook runs last and sees the finished layout.
 */
#include "dialog/SettingsWarningDlg.h"

#include "controls/BitmapWindow.h"
#include "platform/owl/Bitmap.h"
#include "platform/owl/SavedDC.h"
#include "platform/owl/Static.h"
#include "platform/owl/UniqueHandle.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

namespace NX {

namespace SettingsWarningLayout {

// The labels must come from top to bottom, because the growth of each one pushes down those after
// it. Sizes only grow: a text smaller than its label changes nothing.
Layout Fit(const Layout& from, const std::vector<SIZE>& textSizes, size_t glyphLabel)
{
    Layout out = from;
    // The glyph keeps its distance from its label: with the label ending at 100 and the glyph at
    // 104, a label widened to 130 moves the glyph to 134. An index past the labels gives gap 0 and
    // leaves the glyph in place.
    const LONG glyphGap =
        glyphLabel < from.labels.size() ? from.glyph.left - from.labels[glyphLabel].right : 0;
    LONG down = 0; // how far the growth of the labels above pushes a label down
    LONG right = 0;
    for (size_t i = 0; i < out.labels.size(); ++i) {
        RECT& label = out.labels[i];
        ::OffsetRect(&label, 0, down);
        if (i < textSizes.size()) {
            const LONG grown = std::max<LONG>(0, textSizes[i].cy - (label.bottom - label.top));
            label.right = std::max(label.right, label.left + textSizes[i].cx);
            label.bottom += grown;
            if (i == glyphLabel) {
                ::OffsetRect(&out.glyph, 0, down);
                ::OffsetRect(&out.glyph, std::max<LONG>(0, label.right + glyphGap - out.glyph.left), 0);
            }
            // Added only after the label and its glyph are placed, so a label's own growth does
            // not move them. A 16 high label whose text needs 32 pushes the later labels and the
            // button down by 16.
            down += grown;
        }
        right = std::max(right, label.right);
    }
    right = std::max(right, out.glyph.right);
    ::OffsetRect(&out.button, 0, down);
    out.client.cy += down;
    // The button's right margin is also kept beside the widest item: with a client width of 200,
    // the button ending at 190 and an item ending at 220, the window and the button both gain 30.
    const LONG margin = from.client.cx - from.button.right;
    const LONG wider = std::max<LONG>(0, right + margin - out.client.cx);
    out.client.cx += wider;
    ::OffsetRect(&out.button, wider, 0);
    return out;
}

} // namespace SettingsWarningLayout

namespace {

SettingsWarningDlg::TShownHook& ShownHook()
{
    static SettingsWarningDlg::TShownHook hook;
    return hook;
}

} // namespace

SettingsWarningDlg::SettingsWarningDlg(OWL::TWindow* parent, OWL::TModule* module)
    : KVT::DialogBase(parent, L"NXINVALIDSETTINGSDLG", module), mIcon(new OWL::TStatic(this, kIconId)),
      mGlyph(new KVTControls::BitmapWindow(this, kGlyphId))
{
    mGlyph->SetBitmap(std::make_unique<OWL::TBitmap>(GetModule()->GetHandle(), OWL::TResId(kGlyphBitmap)));
}

SettingsWarningDlg::~SettingsWarningDlg()
{
    delete mGlyph;
    delete mIcon;
}

SettingsWarningDlg::TShownHook SettingsWarningDlg::SetShownHook(TShownHook hook)
{
    // Returns the earlier hook, so that a caller can put it back. An empty hook turns the call
    // off.
    return std::exchange(ShownHook(), std::move(hook));
}

std::vector<HWND> SettingsWarningDlg::GetLabels() const
{
    std::vector<HWND> labels;
    // Static labels share the id -1. Both sides are cut to 16 bits, so that an id reported as
    // 65535 matches as well. The order is that of the child windows, and both Fit and kGlyphLabel
    // depend on it.
    for (HWND child = ::GetWindow(GetHandle(), GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        if (static_cast<WORD>(::GetDlgCtrlID(child)) == static_cast<WORD>(-1))
            labels.push_back(child);
    return labels;
}

void SettingsWarningDlg::FitLabels()
{
    namespace L = SettingsWarningLayout;
    const auto inClient = [&](HWND control) {
        RECT r;
        ::GetWindowRect(control, &r);
        ::MapWindowPoints(nullptr, GetHandle(), reinterpret_cast<POINT*>(&r), 2);
        return r;
    };
    const std::vector<HWND> labels = GetLabels();
    HWND button = GetDlgItem(IDCANCEL);
    // Without labels or the button the template's layout stays.
    if (labels.empty() || !button)
        return;
    L::Layout from{};
    std::vector<SIZE> texts;
    const OWL::TWindowDCHandle dc(::GetDC(GetHandle()));
    // Declared after the DC handle, so the old font is selected again before the DC is released.
    OWL::TSavedDC saved(dc.Get());
    if (const auto font = reinterpret_cast<HGDIOBJ>(SendMessage(WM_GETFONT)))
        ::SelectObject(dc.Get(), font);
    for (HWND label : labels) {
        from.labels.push_back(inClient(label));
        // As a left-aligned static lays its text out, on a line wide enough for all of it.
        std::wstring text(static_cast<size_t>(::GetWindowTextLengthW(label)) + 1, L'\0');
        // The buffer has room for the terminator, and the text is then cut to the characters
        // actually copied.
        text.resize(static_cast<size_t>(::GetWindowTextW(label, text.data(), static_cast<int>(text.size()))));
        RECT measured{0, 0, 0x4000, 0};
        ::DrawTextW(dc.Get(), text.c_str(), static_cast<int>(text.size()), &measured,
                    DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS);
        texts.push_back(SIZE{measured.right - measured.left, measured.bottom - measured.top});
    }
    from.glyph = inClient(mGlyph->GetHandle());
    from.button = inClient(button);
    const OWL::TRect client = GetClientRect();
    from.client = SIZE{client.Width(), client.Height()};

    const L::Layout to = L::Fit(from, texts, kGlyphLabel);
    const auto place = [](HWND control, const RECT& r) {
        ::SetWindowPos(control, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                       SWP_NOZORDER | SWP_NOACTIVATE);
    };
    for (size_t i = 0; i < labels.size(); ++i)
        place(labels[i], to.labels[i]);
    place(mGlyph->GetHandle(), to.glyph);
    place(button, to.button);
    const OWL::TRect frame = GetWindowRect();
    // The window's border and caption keep their size, so the frame grows by exactly what the
    // client area gained.
    SetWindowPos(nullptr, 0, 0, frame.Width() + to.client.cx - from.client.cx,
                 frame.Height() + to.client.cy - from.client.cy, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
}

void SettingsWarningDlg::SetupWindow()
{
    KVT::DialogBase::SetupWindow();
    FitLabels();
    // A shared system icon, which must not be destroyed.
    mIcon->SetIcon(::LoadIconW(nullptr, IDI_WARNING));
    if (ShownHook())
        ShownHook()(*this);
}

} // namespace NX
