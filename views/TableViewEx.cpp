/*
 * Hosts the Table View's grids above a row of buttons and passes data and commands between them,
 * the document and the host. SetupWindow gives the document's table data and this view's action
 * handler to the document's grid manager. mGridsMade then tells the sizing, refresh and selection
 * code whether that manager holds grids of this view. Refreshes run from the document to the grids
 * through UpdateView, while the user's selections and header actions come back through the handler
 * and change the current event or the column formats. The grids must be given up through
 * ReleaseGrids before the base takes the window down.
 */
#include "views/TableViewEx.h"

#include "base/ResourceString.h"
#include "base/XKVT.h"
#include "controls/BmpTxtButton.h"
#include "document/CycleDetector.h"
#include "document/SettingIds.h"
#include "document/SettingsCollection.h"
#include "hostclient/HUXMessageSender.h"
#include "hostclient/TypeIds.h"
#include "hostclient/DocumentHelpers.h"
#include "platform/hostapi/IHostDocument.h"
#include "platform/hostapi/IMessageHandler.h"
#include "platform/owl/Button.h"
#include "platform/owl/UniqueHandle.h"
#include "tableview/SigFigDialog.h"
#include "tableview/TableView.h"
#include "tableview/TableViewMgr.h"
#include "views/TableViewData.h"

#include <shlobj.h>

#include <algorithm>
#include <array>

namespace NX {

namespace {

namespace Id = NX::Doc::Id;

// How much of a refresh at a run's end each piece is, as its display shows it: the summary over
// every row is most of it, the grids' columns and rows the rest.
constexpr double kSummaryShare = 0.9;
// A running total, not a size: the bar stands here once the columns are synced, so the columns
// take 0.05 and the rows the last 0.05. Halfway through the summary it shows 0.9 * 0.5 = 0.45.
constexpr double kColumnsShare = 0.95;

// The event table's entries take the address of a function that answers the id, not the id itself,
// so each constant gets a small function of its own.
unsigned long TableSelectAllMessageId()
{
    return NXTableViewEx::kSelectAllMessage;
}
unsigned long TableCopyMessageId()
{
    return kHostViewCopyMessage;
}
unsigned long TablePrintMessageId()
{
    return kHostViewPrintMessage;
}
unsigned long TablePrint2MessageId()
{
    return kHostViewPrint2Message;
}
unsigned long TableCopyStateId()
{
    return ViewBase::kCopyCommandId;
}
unsigned long TablePrintStateId()
{
    return ViewBase::kPrintCommandId;
}
unsigned long TableEnabledStateId()
{
    return ViewBase::kCommand80170001;
}
unsigned long TableSelectAllStateId()
{
    return NXTableViewEx::kSelectAllCommand;
}

// The text buttons' font, one for every Table View.
HFONT TableButtonFont()
{
    // Made on the first call and kept until the program ends. WM_SETFONT hands a control the
    // handle without giving it ownership, so the font has to outlive every button that uses it.
    static const OWL::TGdiHandle<HFONT> font(
        ::CreateFontW(13, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                      CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"Tahoma"));
    return font.Get();
}

// Answers the caller's own variable, so that a load can stand as the initialiser of a static
// reference and run just once.
const KVT::String& LoadedText(HINSTANCE instance, UINT id, KVT::String& text)
{
    KVT::LoadResourceString(text, instance, id, true);
    return text;
}

OWL::TButton* MakeTextButton(OWL::TWindow* parent, int id, LPCWSTR text)
{
    // The 1 by 1 size is only a start: EvSize gives the button its place and width.
    auto* button = new OWL::TButton(parent, id, text, 0, 0, 1, 1);
    // Assigned whole, not added to, so no style set by the constructor stays.
    button->Attr.Style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_CENTER | BS_PUSHBUTTON;
    return button;
}

} // namespace

// One entry a row: the formatter would join them.
// clang-format off
DEFINE_RESPONSE_TABLE1(NXTableViewEx, NXViewBase)
    EV_WM_SIZE,
    EV_COMMAND(NXTableViewEx::kExportButtonId, OnExport),
    EV_COMMAND(NXTableViewEx::kSettingsButtonId, OnSettings),
    EV_COMMAND(NXTableViewEx::kDataSheetButtonId, OnAddToDataSheet),
    EV_COMMAND(NXTableViewEx::kHelpButtonId, OnHelp),
END_RESPONSE_TABLE;
// clang-format on

HUX_DEFINE_EVENT_TABLE(NXTableViewEx, NXViewBase,
                       HUXObserverEntry<AdaptArgsNone>(&GetHostDocEventId8, &NXTableViewEx::OnDocumentEvent8),
                       HUXMessageEntry(&TableCopyMessageId, 0xFFFF, &NXTableViewEx::OnPassToGrids),
                       HUXMessageEntry(&TablePrintMessageId, 0xFFFF, &NXTableViewEx::OnPassToGrids),
                       HUXMessageEntry(&TablePrint2MessageId, 0xFFFF, &NXTableViewEx::OnPassToGrids),
                       HUXMessageEntry(&TableSelectAllMessageId, 0xFFFF, &NXTableViewEx::OnSelectAll),
                       HUXCommandStateEntry(&TableCopyStateId, &ViewBase::CmUpdateCommandText),
                       HUXCommandStateEntry(&TablePrintStateId, &ViewBase::CmUpdatePrint),
                       HUXCommandStateEntry(&TableEnabledStateId, &NXTableViewEx::OnAlwaysEnabled),
                       HUXCommandStateEntry(&TableSelectAllStateId, &NXTableViewEx::OnSelectAllState))

HRESULT NXTableViewEx::ActionHandler::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    // Both interfaces get the same pointer, as COM asks of an object's identity.
    if (iid == IID_IUnknown || iid == IID_ITableUserActionHandler) {
        *object = static_cast<ITableUserActionHandler*>(this);
        // The caller receives a reference of its own and has to release it.
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

const KVT::String& NXTableViewEx::TypeName()
{
    static const KVT::String name(L"Norvex Table View");
    return name;
}

// Only the button objects are made here. They have no windows yet, so fonts and the help glyph
// wait for SetupWindow.
NXTableViewEx::NXTableViewEx(OWL::TWindow* parent, IDocViewClass* viewClass, IDocView2* viewObject,
                             IUnknown* viewSite, OWL::TModule* module, int, IHostDocument* document)
    : NXViewBase(parent, viewClass, viewObject, viewSite, L"Norvex TableViewEx", module, document),
      mModule(module)
{
    // Clipping the children keeps the background fill in Paint from drawing over the grids and
    // buttons.
    Attr.Style |= WS_CLIPCHILDREN | WS_TABSTOP;
    mExportButton = MakeTextButton(this, kExportButtonId, L"Export...");
    mSettingsButton = MakeTextButton(this, kSettingsButtonId, L"Settings...");
    mDataSheetButton = MakeTextButton(this, kDataSheetButtonId, L"Add to Data Sheet");
    mHelpButton = new KVTControls::TBmpTxtButton(this, kHelpButtonId, L"", 0, 0, 1, 1,
                                                 OWL::TGlyphButton::btHelp, false, module, KVT::String());
}

NXTableViewEx::~NXTableViewEx()
{
    // Deleted with its window still there, the base would destroy it past this class's
    // clean-up.
    ReleaseGrids();
}

// The manager belongs to the document, so it is asked for at each use and not kept. The answer is
// null without a document.
TVF_TableViewMgr* NXTableViewEx::GetManager()
{
    NX::Doc::NXDoc* document = GetNXDoc();
    return document ? document->GetTableViewMgr() : nullptr;
}

void NXTableViewEx::GetCopyCommandText(KVT::String& text)
{
    static KVT::String copy;
    // The initialiser of a static runs once: the first call loads the string, later calls only
    // copy it.
    static const KVT::String& loaded = LoadedText(GetModuleInstance(), 114, copy);
    text = loaded;
}

void NXTableViewEx::GetPrintCommandText(KVT::String& text)
{
    static KVT::String print;
    static const KVT::String& loaded = LoadedText(GetModuleInstance(), 120, print);
    text = loaded;
}

// Answers in VARIANT_BOOL terms, where true is -1 and not 1. A missing document counts as off.
SHORT NXTableViewEx::ShowLatestRowState()
{
    NX::Doc::NXDoc* document = GetNXDoc();
    return document && document->GetSettings().GetBool(Id::kShowLatestRow) ? -1 : 0;
}

void NXTableViewEx::SetupWindow()
{
    const OWL::TWaitCursor wait;
    NX::Doc::NXDoc* document = GetNXDoc();
    TVF_TableViewMgr* manager = GetManager();
    if (document && manager) {
        ComRef<ITableStoredRowInfo> rows;
        TableViewData* data = nullptr;
        // Without a data file both data and rows stay null, and the grids are made with no source
        // of cells.
        if (document->GetDataFile()) {
            data = TableViewData::Of(document->EnsureTableViewData());
            document->GetTableViewData(rows.Out());
        }
        // Stays null when the view object is missing or has no message handler; the grids are made
        // all the same.
        ComRef<IMessageHandler> client;
        if (IDocView2* viewObject = GetViewObject())
            viewObject->QueryInterface(IID_IMessageHandler, client.OutVoid());
        // After a failure here mGridsMade stays false, and sizing, refresh and selection then
        // leave the manager alone.
        mGridsMade = SUCCEEDED(manager->CreateView(kViewFlags, GetHandle(), GetHostDocument(), client.Get(),
                                                   data, rows.Get(), &mActions, nullptr));
        manager->SetShowLatestRow(0, ShowLatestRowState());
    }
    NXViewBase::SetupWindow();
    if (document) {
        // The view takes slot 1 before the first refresh; ReleaseGrids gives the same slot back.
        document->SetView(1, this);
        UpdateView();
    }
    // Sent only after the base's set-up, since the message needs the buttons' windows to exist.
    for (OWL::TButton* button : {mExportButton, mSettingsButton, mDataSheetButton})
        button->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(TableButtonFont()), FALSE);
    mHelpButton->SetGlyphBitmap(kHelpGlyph);
    mHelpButton->SetHelpButtonTooltip(KVT::LoadResourceString(GetModuleInstance(), kHelpTooltipString, true));
}

void NXTableViewEx::CleanupWindow()
{
    // Has to come before the base's clean-up, while this window and its children still stand.
    ReleaseGrids();
    NXViewBase::CleanupWindow();
}

// Runs from CleanupWindow and again from the destructor. The second run finds mGridsMade false and
// the slot no longer holding this view, so it does nothing.
void NXTableViewEx::ReleaseGrids()
{
    // The manager owns the grids' window, a child of this one: it goes before this window
    // deletes its children.
    if (TVF_TableViewMgr* manager = GetManager(); manager && mGridsMade)
        manager->DestroyView();
    // Cleared even when the document or manager is already gone, so that a late size or refresh
    // message finds no grids to work on.
    mGridsMade = false;
    // Only this view's own entry is cleared: another view that has since taken slot 1 keeps it.
    if (NX::Doc::NXDoc* document = GetNXDoc())
        if (document->GetView(1) == this)
            document->SetView(1, nullptr);
}

void NXTableViewEx::EvSize(UINT, const OWL::TSize& size)
{
    TVF_TableViewMgr* manager = mGridsMade ? GetManager() : nullptr;
    // A minimised window reports 0 by 0. The grids are shrunk to nothing and the buttons stay
    // where they were, as the sum below would give them a negative y.
    if (size.cx == 0 && size.cy == 0) {
        if (manager)
            manager->SetPos(0, 0, 0, 0, 0, kRowNumberWidth, TVF_TableViewMgr::kDefaultColumnWidth, 100);
        return;
    }
    // Measured from the bottom edge, so the buttons keep their distance from it at any height.
    const int y = size.cy - kButtonRowOffset;
    // Fixed places from left to right with gaps of 6: the help button ends at 8 + 30 = 38 and
    // Export starts at 44, ends at 119, and Settings starts at 125. A changed width means moving
    // all the buttons to its right.
    const struct
    {
        OWL::TWindow* button;
        int x;
        int width;
    } places[] = {{mHelpButton, 8, 30},
                  {mExportButton, 44, 75},
                  {mSettingsButton, 125, 75},
                  {mDataSheetButton, 206, 112}};
    // A size message can arrive before the buttons have windows, so each handle is checked first.
    for (const auto& place : places)
        if (place.button->GetHandle())
            ::SetWindowPos(place.button->GetHandle(), nullptr, place.x, y, place.width, kButtonHeight,
                           SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
    if (manager)
        manager->SetPos(0, 0, 0, size.cx, size.cy - kGridGap, kRowNumberWidth,
                        TVF_TableViewMgr::kDefaultColumnWidth, 100);
}

void NXTableViewEx::Paint(OWL::TDC& dc, bool erase, OWL::TRect& rect)
{
    ::FillRect(dc.GetHDC(), &rect, ::GetSysColorBrush(COLOR_BTNFACE));
    // The view base draws the size grip when the view shows one, or fills its square when
    // the frame is maximised.
    NXViewBase::Paint(dc, erase, rect);
}

// Keeps an order: the summary is computed first, then the columns are synced, and the grids are
// refreshed last, so that they are drawn from finished figures.
void NXTableViewEx::UpdateView()
{
    NX::Doc::NXDoc* document = GetNXDoc();
    TVF_TableViewMgr* manager = mGridsMade ? GetManager() : nullptr;
    if (!document || !manager)
        return;
    // Read once, so that the computing of the summary and the choice of flags at the end agree.
    const bool summary = document->GetSettings().GetBool(Id::kShowSummary);
    manager->SetShowLatestRow(0, ShowLatestRowState());
    if (summary)
        if (TableViewData* data = TableViewData::Of(document->EnsureTableViewData()))
            if (!data->RecomputeSummary(
                    [document](double share) { return document->StepViewRefresh(kSummaryShare * share); }))
                return; // the run was stopped: its end clears the results and refreshes again
    manager->SyncColumnCount(0);
    // A true answer means stop, as it does in the summary's callback: the grids are then left
    // without a refresh.
    if (document->StepViewRefresh(kColumnsShare))
        return;
    manager->Refresh(summary ? kViewFlags : kViewFlagsNoSummary);
}

// Without grids the request is dropped, not kept for later.
void NXTableViewEx::SelectRows(uint64_t first, uint64_t end)
{
    if (TVF_TableViewMgr* manager = mGridsMade ? GetManager() : nullptr)
        manager->SelectRows(0, static_cast<LONG>(first), static_cast<LONG>(end));
}

HRESULT NXTableViewEx::OnSelectionChanged(LONG flags, const SelectionColumnRange* ranges, LONG count)
{
    // No ranges at all is valid input, even with a null pointer; a null pointer with a count above
    // zero is not.
    if (count < 0 || (count > 0 && !ranges))
        return E_INVALIDARG;
    // A grid that lost its selection reports one empty range. That is no choice of the user's:
    // clearing the other grid for it would take away what was just chosen there (the clear of
    // one grid for the other would come back and clear the first).
    const auto holdsRows = [](const SelectionColumnRange& range) { return range.endRow > range.firstRow; };
    if (count == 0 || !std::any_of(ranges, ranges + count, holdsRows))
        return S_OK;
    // The grid calls in through a COM interface, so an exception must end here and not run through
    // its code.
    return KVT::CallAtBoundary([&] {
        const bool mainGrid = (flags & kTableMainGrid) != 0;
        TVF_TableViewMgr* manager = mGridsMade ? GetManager() : nullptr;
        // Only one grid holds a selection at a time: the empty range 0 to 0 clears the other.
        // While everything is being selected this is left out, or selecting the second grid would
        // clear the first.
        if (!mSelectingAll && manager)
            manager->SelectRows(mainGrid ? kTableSummaryGrid : kTableMainGrid, 0, 0);
        // Only a single row below the header moves the current event. Row 0 is the header, so grid
        // row 5 (first 5, end 6) is event 4; a range of several rows leaves the current event
        // alone. Selections made by the program are passed over, so that they do not change it
        // either.
        if (!mSelectingFromDocument && mainGrid && ranges[0].endRow == ranges[0].firstRow + 1 &&
            ranges[0].firstRow >= 1)
            if (NX::Doc::NXDoc* document = GetNXDoc())
                document->SetCurrentEvent(ranges[0].firstRow - 1, kCurrentEventFlags);
    });
}

HRESULT NXTableViewEx::OnCellAction(LONG flags, ULONGLONG cell)
{
    // The Format Column dialog runs inside the grid's mouse handling: nothing may leave it.
    return KVT::CallAtBoundary([&] { FormatColumnOf(flags, cell); });
}

// Lets the user choose the significant figures of the column whose header cell was acted on, and
// stores them by parameter id, not by column position.
void NXTableViewEx::FormatColumnOf(LONG flags, ULONGLONG cell)
{
    const uint32_t row = TableCellRow(cell), column = TableCellColumn(cell);
    NX::Doc::NXDoc* document = GetNXDoc();
    TableViewData* data = document ? TableViewData::Of(document->EnsureTableViewData()) : nullptr;
    NX::Doc::CycleDetector* runner = document ? document->GetCycleDetector() : nullptr;
    // Column 0 holds the row numbers and has no parameter. Ruling it out here also keeps the
    // unsigned column - 1 below from wrapping round.
    if ((flags & 2) == 0 || row != 0 || column < 1 || !data || !runner)
        return;
    const std::vector<int32_t>& params = runner->GetDisplayedParams();
    // The grid may still show more columns than the displayed parameters have now: with 3
    // parameters, columns 1 to 3 pass and column 4 ends here.
    if (column - 1 >= params.size())
        return;
    const int32_t paramId = params[column - 1];
    TableViewData::ColumnFormat& format = data->FindColumnFormat(paramId);
    // These two are shown as integers, so a number of significant figures would have no effect on
    // them.
    if (paramId == TableViewData::kParamCount || paramId == TableViewData::kParamTimeDate)
        return;
    TableView::SigFigDialog dialog(this, mModule);
    dialog.SetSigFigs(format.figures);
    dialog.SetApplyToAll(data->ApplyToAll());
    // Cancelled, or the dialog could not be made: nothing changes.
    const INT_PTR answer = dialog.Execute();
    if (answer != IDOK)
        return;
    // Stored only after OK, so a cancelled dialog leaves the remembered choice as it was.
    data->ApplyToAll() = dialog.GetApplyToAll();
    if (dialog.GetApplyToAll()) {
        // The map is handed out read-only, so each entry is changed through FindColumnFormat. The
        // ids come from the map itself, so no entry is added during the loop and the iteration
        // stays valid.
        for (const auto& [id, entry] : data->GetColumnFormats())
            data->FindColumnFormat(id).figures = dialog.GetSigFigs();
    } else {
        // Looked up by id again, not written through the reference taken before the dialog ran its
        // own messages.
        data->FindColumnFormat(paramId).figures = dialog.GetSigFigs();
    }
    // The summary is not computed again: the figures change how numbers are written, not their
    // values.
    if (TVF_TableViewMgr* manager = mGridsMade ? GetManager() : nullptr)
        manager->SyncColumnCount(0);
}

HRESULT NXTableViewEx::OnShowLatestRowToggled(LONG, VARIANT_BOOL state)
{
    return KVT::CallAtBoundary([&] {
        // Any state other than zero counts as on; ShowLatestRowState turns the stored setting back
        // into -1 or 0.
        if (NX::Doc::NXDoc* document = GetNXDoc())
            document->GetSettings().SetBool(Id::kShowLatestRow, state != 0);
    });
}

HRESULT NXTableViewEx::OnSelectAll()
{
    // Both flags are read by OnSelectionChanged, which the two selections below can set off. The
    // first lets both grids stay selected together. The second matters with a single event, whose
    // one selected row would otherwise look like the user's choice of current event. Both must
    // stay set until the last selection is made.
    NX::Doc::ScopedFlag all(mSelectingAll);
    NX::Doc::ScopedFlag fromDocument(mSelectingFromDocument);
    NX::Doc::NXDoc* document = GetNXDoc();
    TableViewData* data = document ? TableViewData::Of(document->EnsureTableViewData()) : nullptr;
    TVF_TableViewMgr* manager = mGridsMade ? GetManager() : nullptr;
    if (data && manager) {
        // Starts at 1 to leave out the header, which the row count includes: with 3 events the
        // count is 4, and rows 1 to 3 are selected.
        manager->SelectRows(kTableMainGrid | 0x20, 1, data->RowCount(0));
        manager->SelectRows(kTableSummaryGrid | 0x20, 1, data->RowCount(kTableSummaryGrid));
    }
    // The same answer whether or not there was anything to select.
    return 1;
}

void NXTableViewEx::OnSelectAllState(IHUXCommandState& state)
{
    // The main grid always holds its header row: the command needs an event besides.
    NX::Doc::NXDoc* document = GetNXDoc();
    NX::Doc::CycleDetector* runner = document ? document->GetCycleDetector() : nullptr;
    const bool any = runner && runner->GetEventCount() > 0;
    state.SetEnabled(any ? VARIANT_TRUE : VARIANT_FALSE);
}

void NXTableViewEx::OnAlwaysEnabled(IHUXCommandState& state)
{
    state.SetEnabled(VARIANT_TRUE);
}

void NXTableViewEx::OnSettings()
{
    NX::Doc::NXDoc* document = GetNXDoc();
    if (!document)
        return;
    // The page is written before the dialog opens, as it is a setting of the document and not an
    // argument of the call. If the setting is not found, the dialog is opened all the same.
    if (auto* page = document->GetSettings().FindAs<NX::Doc::TSettingInt>(Id::kDialogPage))
        page->mValue = 2;
    // Opened from a view of one analysis: its type and source stay as they are.
    document->ShowSettingsDialog(1, GetHandle());
}

void NXTableViewEx::OnAddToDataSheet()
{
    NX::Doc::NXDoc* document = GetNXDoc();
    IHostDrevikDocument* data = document ? document->GetDataDocument() : nullptr;
    ComRef<IMessageHandler> target;
    // No data document, or one without a message handler, ends the command without a message to
    // the user.
    if (!data || FAILED(data->QueryInterface(IID_IMessageHandler, target.OutVoid())) || !target)
        return;
    const HUXMessageKey key{NXCopyToDataSheetMsgId::GetId(), 0};
    SendMessageById(*this, target.Get(), key);
}

void NXTableViewEx::OnHelp()
{
    NX::Doc::ShowNorvexHelp(nullptr, L"nx_tableview");
}

// Joins the document's name and the view's title: a document named Rec1 gives "Rec1: " followed by
// the title.
KVT::String NXTableViewEx::GetPrintTitle()
{
    KVT::String title = GetDocumentName(GetHostDocument());
    title += L": ";
    title += NX::Doc::GetTableViewClassTitle();
    return title;
}

bool NXTableViewEx::IsCsvPath(const std::wstring& path)
{
    // The last dot decides: "run.1.csv" is CSV and "run.csv.txt" is not. Without a dot the whole
    // path is compared.
    const size_t dot = path.rfind(L'.');
    const std::wstring extension = dot == std::wstring::npos ? path : path.substr(dot + 1);
    return extension == L"csv";
}

void NXTableViewEx::OnExport()
{
    // The shell call takes no buffer length and expects room for MAX_PATH characters.
    wchar_t folder[MAX_PATH] = {};
    if (FAILED(::SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, folder)))
        return;
    // Zeroed, because the dialog also reads this buffer as the name to start with: empty means no
    // suggestion.
    std::array<wchar_t, 260> buffer{};
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = GetHandle();
    // Pairs of label and pattern, each ended by a zero. The list needs one more zero at its end,
    // which is the literal's own terminator.
    dialog.lpstrFilter =
        L"Norvex Table View Text File (*.txt)\0*.txt\0CSV (Comma delimited) (*.csv)\0*.csv\0";
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = buffer.data();
    dialog.nMaxFile = static_cast<DWORD>(buffer.size());
    dialog.lpstrInitialDir = folder;
    dialog.lpstrTitle = L"Export Norvex Table View Data";
    dialog.lpstrDefExt = L"txt";
    dialog.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
    if (!TVF_TableView::RunSaveFileDialog(&dialog))
        return;
    const std::wstring path = buffer.data();
    // A table never replaces a file the host keeps for the document (the recording, its
    // settings): nothing is written, and the host's words say why.
    if (const KVT::String refusal = GetWriteRefusal(GetHostDocument(), path.c_str()); !refusal.IsEmpty()) {
        const KVT::String caption = KVT::LoadResourceString(GetModuleInstance(), kCaptionString, true);
        ::MessageBoxW(GetHandle(), refusal.CStr(), caption.CStr(), MB_OK | MB_ICONERROR);
        // Leaves before either export starts, since opening the file for writing could already
        // destroy its contents.
        return;
    }
    NX::Doc::NXDoc* document = GetNXDoc();
    TableViewData* data = document ? TableViewData::Of(document->EnsureTableViewData()) : nullptr;
    // Stays a failure when the manager or the data needed is missing, so the user is told that
    // nothing was written.
    HRESULT result = E_FAIL;
    // The ending of the chosen name picks the format, not the filter selected in the dialog. CSV
    // goes through the grid manager, text straight to the data object.
    if (IsCsvPath(path)) {
        TVF_TableViewMgr* manager = GetManager();
        result = manager ? manager->ExportCSV(0, path.c_str()) : E_FAIL;
    } else if (data) {
        result = data->ExportText(path.c_str());
    }
    // A cancel in the progress is the user's own choice: only failures are told.
    if (FAILED(result) && result != E_ABORT)
        ShowExportFailure(path, result);
}

// Builds the message from the path, the system's reason and advice on what would work instead. The
// reason must already end in a full stop, as none is added after it.
std::wstring NXTableViewEx::ExportFailureText(const std::wstring& path, HRESULT result,
                                              const std::wstring& reason)
{
    // The low 16 bits are a system error code only in the Win32 facility. 0x80070005 gives 5,
    // access denied; E_FAIL (0x80004005) is of another facility, gives 0 and ends in the general
    // advice.
    const DWORD code = HRESULT_FACILITY(result) == FACILITY_WIN32 ? HRESULT_CODE(result) : 0;
    std::wstring accepted;
    switch (code) {
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
        accepted = L"The file is read-only, or its folder may not be written to: choose a file that is not "
                   L"read-only, in a folder you may write to.";
        break;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_FILE_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_INVALID_NAME: {
        // Either kind of slash ends the folder: "D:\out\t.txt" gives "D:\out". A bare file name
        // has no folder to name, so the text falls back to "Its folder".
        const size_t slash = path.find_last_of(L"\\/");
        const std::wstring folder = slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
        accepted = (folder.empty() ? std::wstring(L"Its folder") : L"The folder " + folder) +
                   L" does not exist: choose a file in a folder that exists.";
        break;
    }
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        accepted = L"Another program has the file open: close it there, or choose another file.";
        break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        accepted = L"The disk is full: choose a file on a disk with room for the table.";
        break;
    default:
        accepted = L"Choose a file in a folder that exists and that you may write to, not read-only and not "
                   L"open in another program.";
        break;
    }
    return L"The table could not be written to " + path + L": " + reason + L"\n\n" + accepted;
}

void NXTableViewEx::ShowExportFailure(const std::wstring& path, HRESULT result)
{
    // A failed export must not pass for a saved file: the system's text for the failure.
    wchar_t* text = nullptr;
    // With ALLOCATE_BUFFER the system makes the buffer and stores its address in text, hence the
    // cast of a pointer to a pointer. Inserts are ignored because no arguments are passed for
    // them.
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(result), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    // Takes over the buffer the system allocated, so it is released on leaving; the text is copied
    // into message first.
    const OWL::TLocalHandle buffer(text);
    std::wstring message = length && text ? std::wstring(text, length) : std::wstring();
    // System texts end in a line break, which would part the reason from its full stop and from
    // the advice after it.
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '))
        message.pop_back();
    // Codes unknown to the system have no text, so the number stands in, as in "Error 0x80004005".
    // This also keeps the string from being empty when its last character is read below.
    if (message.empty()) {
        wchar_t code[32] = {};
        ::swprintf(code, 32, L"Error 0x%08lX", static_cast<unsigned long>(result));
        message = code;
    }
    // The system's text is a sentence of its own ("Access denied."): it ends in its full stop.
    if (message.back() != L'.')
        message += L'.';
    // Given the original result as well as the text, since the advice is chosen by code and not by
    // wording.
    const std::wstring told = ExportFailureText(path, result, message);
    const KVT::String caption = KVT::LoadResourceString(GetModuleInstance(), kCaptionString, true);
    ::MessageBoxW(GetHandle(), told.c_str(), caption.CStr(), MB_OK | MB_ICONERROR);
}

} // namespace NX
