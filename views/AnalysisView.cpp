/*
 * Stacks a plot, an event scroll bar and a gadget bar with a parameter menu and status text, and
 * keeps them in step with the document. The view is the scroll bar's navigator: scroll actions and
 * navigation keys end in MoveToEvent, which sets the document's current event. UpdateView carries
 * the document's state back to the plot, menu, status text and scroll bar. The document can be
 * null, and the plot exists only if there was a document at construction, so both are tested
 * before use.
 */
#include "views/AnalysisView.h"

#include "base/ResourceString.h"
#include "controls/PopupMenu.h"
#include "document/CycleDetector.h"
#include "document/EventPlotSource.h"
#include "hostclient/DocumentHelpers.h"
#include "hostclient/TypeIds.h"
#include "platform/hostapi/HostDataTypes.h"

#include <vector>

namespace NX {

namespace {

constexpr uint32_t kSelectTableRow = 0x80000000u;

// Returns its own argument, so that a static reference can be initialised by the call and the
// string is loaded just once.
const KVT::String& ModuleText(HINSTANCE instance, UINT id, KVT::String& text)
{
    KVT::LoadResourceString(text, instance, id, true);
    return text;
}

} // namespace

// One entry a row: the formatter would join them.
// clang-format off
DEFINE_RESPONSE_TABLE1(AnalysisView, NXViewBase)
    EV_WM_SIZE,
    EV_WM_ERASEBKGND,
    EV_MESSAGE(WM_MOUSEWHEEL, EvMouseWheel),
    EV_MESSAGE(WM_KEYDOWN, EvKeyDown),
    EV_MESSAGE(WM_KEYUP, EvKeyUp),
END_RESPONSE_TABLE;
// clang-format on

HUX_DEFINE_EVENT_TABLE(AnalysisView, NXViewBase,
                       HUXObserverEntry<AdaptArgsNone>(&GetHostDocEventId8,
                                                       &AnalysisView::OnGraphColoursChanged))

std::wstring AnalysisStatusText(const std::wstring& valueText, uint64_t k, uint64_t n)
{
    if (n == 0)
        return L"No Events";
    std::wstring text = valueText;
    // k counts from 0 and the text from 1: k = 0 of 12 reads "Event 1 of 12." A k past the end
    // leaves the value text alone.
    if (k < n)
        text += L", Event " + std::to_wstring(k + 1) + L" of " + std::to_wstring(n) + L".";
    return text;
}

const KVT::String& AnalysisView::TypeName()
{
    static const KVT::String name(L"Norvex View");
    return name;
}

AnalysisView::AnalysisView(OWL::TWindow* parent, IDocViewClass* viewClass, IDocView2* viewObject,
                           IUnknown* viewSite, OWL::TModule* module, int, IHostDocument* document)
    : NXViewBase(parent, viewClass, viewObject, viewSite, L"Norvex Analysis View", module, document)
{
    // Keeps the view's own painting off the areas of its child windows.
    Attr.Style |= WS_CLIPCHILDREN;
    mGadgetBar = new OWL::TGadgetWindow(this, OWL::TGadgetWindow::Horizontal);
    mGadgetBar->SetShrinkWrap(false, false);
    mParamButton = new PopupMenu(mGadgetBar);
    mButtonGadget = new OWL::TControlGadget(*mParamButton);
    mButtonGadget->SetShrinkWrap(true, true);
    mGadgetBar->Insert(*mButtonGadget);
    mStatus = new OWL::TTextGadget(0, OWL::TGadget::Recessed, OWL::TTextGadget::Left, 10, L"");
    mStatus->SetShrinkWrap(true, false);
    mStatus->SetWideAsPossible(true);
    mGadgetBar->Insert(*mStatus);
    // The view is still under construction here; the scroll bar's constructor just stores the
    // reference and calls nothing on it.
    mScrollBar = new AnalysisScrollBar(this, *this);
    if (NX::Doc::NXDoc* document = GetNXDoc())
        mPlot = new AnalysisPlot(this, module, *document);
}

AnalysisView::~AnalysisView()
{
    delete mScrollBar;
    mScrollBar = nullptr;
    // The plot reads the document, which the view base lets go of next.
    delete mPlot;
    mPlot = nullptr;
}

void AnalysisView::GetWindowClass(WNDCLASSW& wc)
{
    NXViewBase::GetWindowClass(wc);
    // A change of width or height repaints the whole client area.
    wc.style |= CS_HREDRAW | CS_VREDRAW;
}

void AnalysisView::GetCopyCommandText(KVT::String& text)
{
    static KVT::String copy;
    // Loaded on the first call and copied from then on; the buffer above must be static too,
    // because this reference points to it.
    static const KVT::String& loaded = ModuleText(GetModuleInstance(), 123, copy);
    text = loaded;
}

void AnalysisView::GetPrintCommandText(KVT::String& text)
{
    static KVT::String print;
    static const KVT::String& loaded = ModuleText(GetModuleInstance(), 124, print);
    text = loaded;
}

void AnalysisView::SetupWindow()
{
    NXViewBase::SetupWindow();
    if (NX::Doc::NXDoc* document = GetNXDoc()) {
        document->SetView(0, this);
        UpdateView();
    }
    // The tool tips of the gadget bar are on with its window.
    mStatus->SetSize(OWL::TSize(20, 20));
    // EvSize reserves this height for the scroll bar between the plot and the gadget bar.
    mScrollBarHeight = ::GetSystemMetrics(SM_CYHSCROLL);
    UpdateScrollBar();
    RebuildParamMenu();
}

void AnalysisView::CleanupWindow()
{
    // Another view may have taken slot 0 since SetupWindow; clearing it unconditionally would
    // unregister that one.
    if (NX::Doc::NXDoc* document = GetNXDoc())
        if (document->GetView(0) == this)
            document->SetView(0, nullptr);
    NXViewBase::CleanupWindow();
}

void AnalysisView::EvSize(UINT, const OWL::TSize& size)
{
    // An empty client area, as when minimized, keeps the last layout.
    if (size.cx <= 0 || size.cy <= 0)
        return;
    const int w = size.cx, h = size.cy, s = mScrollBarHeight;
    // The two bars move without redrawing and are invalidated below, once both are in place. The
    // plot is moved without SWP_NOREDRAW and so repaints through the move itself.
    const UINT flags = SWP_NOREDRAW | SWP_NOZORDER | SWP_NOACTIVATE;
    if (mScrollBar->GetHandle())
        ::SetWindowPos(mScrollBar->GetHandle(), nullptr, 0, h - s - kGadgetBarHeight, w, s, flags);
    if (mGadgetBar->GetHandle())
        ::SetWindowPos(mGadgetBar->GetHandle(), nullptr, 0, h - kGadgetBarHeight, w, kGadgetBarHeight, flags);
    if (mPlot && mPlot->GetHandle())
        ::SetWindowPos(mPlot->GetHandle(), nullptr, 0, 0, w, std::max(h - s - kGadgetBarHeight, 0),
                       SWP_NOZORDER | SWP_NOACTIVATE);
    if (mScrollBar->GetHandle())
        mScrollBar->Invalidate(true);
    if (mGadgetBar->GetHandle()) {
        mGadgetBar->LayoutSession();
        mGadgetBar->Invalidate(true);
    }
    // The page size follows the client width, so a new width needs a new range and thumb position.
    UpdateScrollBar();
}

void AnalysisView::UpdateView()
{
    if (mPlot)
        mPlot->Refresh();
    // Must come before UpdateStatus: it may reset mParamIndex to 0 when the list of parameters has
    // shrunk, and the status text is read with that index.
    RebuildParamMenu();
    UpdateStatus();
    // Done even while tracking, so that MoveToThumb compares with the event the document is really
    // at. The range and thumb, in contrast, are left alone during a drag, or the thumb would jump
    // from under the mouse.
    mScrollBar->SetLastIndex(static_cast<int64_t>(CurrentEvent()));
    if (!mScrollBar->IsTracking())
        UpdateScrollBar();
}

void AnalysisView::UpdateScrollBar()
{
    if (!mScrollBar->GetHandle())
        return;
    const uint64_t n = EventCount();
    if (n == 0) {
        mScrollBar->EnableWindow(false);
        return;
    }
    mScrollBar->EnableWindow(true);
    const int page = EventPageSize(GetClientRect().Width(), n);
    // A current event past the end is shown as the last one; n is at least 1 here, so n - 1 can't
    // wrap.
    const int64_t current = static_cast<int64_t>(std::min(CurrentEvent(), n - 1));
    SCROLLINFO info{};
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    // With 4 events and a page of 800 the range ends at 3200 and the last event sits at 2400.
    // EventPageSize limits the page so that this product fits an int.
    info.nMax = static_cast<int>(static_cast<int64_t>(n) * page);
    info.nPage = static_cast<UINT>(page);
    info.nPos = static_cast<int>(current * page);
    mScrollBar->SetScrollInfo(info, true);
}

void AnalysisView::RebuildParamMenu()
{
    NX::Doc::NXDoc* document = GetNXDoc();
    if (!document || !mParamButton)
        return;
    ExclusivePopupMenu& menu = mParamButton->GetMenu();
    while (menu.GetMenuItemCount() > 0)
        menu.DeleteMenu(0, MF_BYPOSITION);
    int count = 0;
    std::vector<KVT::String> names;
    document->GetEventPlotSource().ListParamNames(count, names);
    // The chosen parameter is kept by its index across rebuilds and falls back to the first when
    // that index no longer exists.
    if (mParamIndex >= count)
        mParamIndex = 0;
    for (int i = 0; i < count; ++i)
        menu.AppendMenu(MF_STRING, static_cast<UINT_PTR>(kFirstParamCommand + i), names[i].CStr());
    // The rebuilt items start unchecked, so the mark has to be set again.
    if (count > 0)
        menu.CheckMenuItem(static_cast<UINT>(kFirstParamCommand + mParamIndex), MF_BYCOMMAND | MF_CHECKED);
}

void AnalysisView::SelectParam(int index)
{
    mParamIndex = index;
}

OWL::TResult AnalysisView::EvCommand(UINT id, HWND hWndCtl, UINT notifyCode)
{
    if (id > 1000 && notifyCode == 0 && mParamButton) {
        ExclusivePopupMenu& menu = mParamButton->GetMenu();
        // mParamIndex still names the old item here; SelectParam overwrites it, so the mark must
        // be removed first.
        menu.CheckMenuItem(static_cast<UINT>(kFirstParamCommand + mParamIndex), MF_BYCOMMAND | MF_UNCHECKED);
        menu.CheckMenuItem(id, MF_BYCOMMAND | MF_CHECKED);
        SelectParam(static_cast<int>(id) - kFirstParamCommand);
        UpdateStatus();
    }
    // The base class gets the command as well, even after a parameter was chosen.
    return NXViewBase::EvCommand(id, hWndCtl, notifyCode);
}

void AnalysisView::UpdateStatus()
{
    NX::Doc::NXDoc* document = GetNXDoc();
    const uint64_t n = EventCount();
    std::wstring value;
    // Without events the value isn't asked for, and AnalysisStatusText ignores it and answers "No
    // Events".
    if (document && n > 0) {
        KVT::String text;
        document->GetEventPlotSource().DescribeValue(mParamIndex, text);
        value = text.ToWString();
    }
    mStatus->SetText(AnalysisStatusText(value, CurrentEvent(), n).c_str());
}

KVT::String AnalysisView::GetPrintTitle()
{
    KVT::String title = GetDocumentName(GetHostDocument());
    title += L": ";
    title += TypeName();
    return title;
}

void AnalysisView::DrawForPrint(HDC target, HDC printer, const RECT* rect)
{
    if (mPlot)
        mPlot->DrawForPrint(target, printer, rect ? OWL::TRect(*rect) : OWL::TRect(0, 0, -1, -1));
}

void AnalysisView::OnGraphColoursChanged()
{
    if (mPlot)
        mPlot->LoadColours();
}

uint64_t AnalysisView::EventCount()
{
    NX::Doc::NXDoc* document = GetNXDoc();
    NX::Doc::CycleDetector* runner = document ? document->GetCycleDetector() : nullptr;
    // A missing document or detector counts as no events, which disables the scroll bar and makes
    // its actions do nothing.
    return runner ? runner->GetEventCount() : 0;
}

uint64_t AnalysisView::CurrentEvent()
{
    NX::Doc::NXDoc* document = GetNXDoc();
    return document ? document->GetCurrentEvent() : 0;
}

void AnalysisView::MoveToEvent(uint64_t n)
{
    if (NX::Doc::NXDoc* document = GetNXDoc())
        document->SetCurrentEvent(n, kSelectTableRow);
}

void AnalysisView::ShowCurrentComment()
{
    NX::Doc::NXDoc* document = GetNXDoc();
    if (!document || !document->GetCycleDetector())
        return;
    const NX::Doc::StoredEvent& event = document->GetEventRecord(document->GetCurrentEvent());
    // An event without a record has no host position to attach a comment to, so nothing is shown.
    if (event.mRecord != NX::Doc::CycleDetector::kNoRecord)
        document->ShowEventComment(MakeHostPosition(event.mRecord, event.mEvent.mTick), false);
}

// Turns navigation keys into scroll messages, so that keys and mouse share the scroll bar's code.
// Page Down, for example, sends SB_PAGEDOWN, which moves two events on. Releasing the key sends
// SB_ENDSCROLL, so a held key steps repeatedly but the comment is shown once at the end. True
// means the key is used up, even when the scroll bar has no window yet.
bool AnalysisView::PreProcessMsg(MSG& msg)
{
    if (msg.message != WM_KEYDOWN && msg.message != WM_KEYUP)
        return false;
    const int code = NavigationScrollCode(static_cast<UINT>(msg.wParam));
    if (code < 0)
        return false;
    if (mScrollBar->GetHandle())
        mScrollBar->SendMessage(WM_HSCROLL,
                                msg.message == WM_KEYDOWN ? static_cast<WPARAM>(code) : SB_ENDSCROLL, 0);
    return true;
}

OWL::TResult AnalysisView::EvKey(UINT message, OWL::TParam1 p1, OWL::TParam2 p2)
{
    // Packs the handler's arguments into a message, so that keys arriving at the window itself
    // take the same path as preprocessed ones. Time and mouse position stay zero because
    // PreProcessMsg doesn't read them.
    MSG msg{GetHandle(), message, p1, p2, 0, {0, 0}};
    if (!PreProcessMsg(msg))
        return DefaultProcessing();
    return 0;
}

} // namespace NX
