/*
 * Runs a window that stacks a main grid above an optional summary grid over one table. Init builds
 * the channel names, gives each grid a renderer and then applies the option flags, which end in a
 * layout. Notifications from the grids and the host come back through the event table, and a
 * change of columns goes to the manager and then through a reload of the renderers. Copying, CSV
 * export, the Data Sheet and printing share one rule: selected blocks go out if there are any,
 * otherwise the whole of the grids shown. Teardown has to cut the links to the host and the grids
 * while these still exist.
 */
#include "tableview/TableView.h"

#include "tableview/GridPrintout.h"
#include "tableview/GridSelection.h"
#include "tableview/RowNumbersPane.h"
#include "tableview/GridTitleBar.h"
#include "tableview/GridPane.h"
#include "tableview/TVF_Renderer.h"

#include "base/Latin1File.h"
#include "base/LocaleInfo.h"
#include "base/StringStream.h"
#include "hostclient/ClipboardNotifier.h"
#include "hostclient/DocumentHelpers.h"
#include "hostclient/HostAccessors.h"
#include "hostclient/TypeIds.h"
#include "platform/hostapi/IHostDataSheet.h"
#include "platform/hostapi/IHostDataDocument.h"
#include "platform/hostapi/IHostDocument.h"
#include "platform/hostapi/IHostDocumentInfo.h"
#include "platform/hostapi/IMessageHandler.h"
#include "platform/hostapi/IHUXPrintout.h"
#include "platform/hostapi/IHostApplication.h"
#include "platform/owl/Clipboard.h"
#include "platform/owl/DC.h"
#include "platform/owl/SavedDC.h"
#include "platform/owl/UniqueHandle.h"
#include "platform/owl/WindowDC.h"

#include <string>

namespace {

// Not null at any time: SetSaveFileDialog turns a null argument into the system dialog, so
// RunSaveFileDialog calls it without a test.
TVF_TableView::SaveFileDialogFn gSaveFileDialog = &::GetSaveFileNameW;

// The event table takes the address of a function that yields an id, not the id itself, so each
// constant gets a small getter like this one.
unsigned long GridFirstColumnChangedId()
{
    return TVF_Grid::kGridFirstColumnChanged;
}
unsigned long GridColumnWidthChangedId()
{
    return TVF_Grid::kGridColumnWidthChanged;
}
unsigned long GridColumnMovedId()
{
    return TVF_Grid::kGridColumnMoved;
}
unsigned long GridClickedId()
{
    return TVF_Grid::kGridClicked;
}
unsigned long HostDocEvent0Id()
{
    return TypeIdClass<&kHostDocEventGUID, 0>::GetTypeId();
}
unsigned long HostCopyMessageId()
{
    return kHostViewCopyMessage;
}
unsigned long HostPrintMessageId()
{
    return kHostViewPrintMessage;
}
unsigned long HostPrint2MessageId()
{
    return kHostViewPrint2Message;
}

// Gives an empty reference for a null object or an object without the interface, so calls can be
// chained and just the last result tested. The reference that QueryInterface adds belongs to the
// returned ComRef.
template <class I> ComRef<I> QueryFace(IUnknown* object)
{
    ComRef<I> face;
    if (object)
        object->QueryInterface(__uuidof(I), face.OutVoid());
    return face;
}

} // namespace

// Observer entries answer notifications of the subjects the view's proxy is attached to; message
// entries answer messages handed down by the client handler. The adapter has to match the
// handler's parameters: none, one or two 32-bit values.
HUX_DEFINE_EVENT_TABLE(
    TVF_TableView, HUXCppEventHandler,
    HUXObserverEntry<AdaptArgsU32>(&GridFirstColumnChangedId, &TVF_TableView::OnFirstColumnChanged),
    HUXObserverEntry<AdaptArgsU32x2>(&GridColumnWidthChangedId, &TVF_TableView::OnColumnWidthChanged),
    HUXObserverEntry<AdaptArgsU32x2>(&GridColumnMovedId, &TVF_TableView::OnColumnMoved),
    HUXObserverEntry<AdaptArgsNone>(&GridClickedId, &TVF_TableView::OnGridClicked),
    HUXObserverEntry<AdaptArgsNone>(&GetHostDocEventId4, &TVF_TableView::RefreshChannelNames),
    HUXObserverEntry<AdaptArgsNone>(&HostDocEvent0Id, &TVF_TableView::OnDocumentEvent0),
    HUXMessageEntry(&HostCopyMessageId, 0xFFFF, &TVF_TableView::OnCopy),
    HUXMessageEntry(&HostPrintMessageId, 0xFFFF, &TVF_TableView::OnPrint),
    HUXMessageEntry(&HostPrint2MessageId, 0xFFFF, &TVF_TableView::OnPrint2))

// One entry a row: the formatter would join them.
// clang-format off
DEFINE_RESPONSE_TABLE1(TVF_TableView, OWL::TWindow)
    EV_WM_SIZE,
    EV_WM_ERASEBKGND,
    EV_WM_MOUSEWHEEL,
END_RESPONSE_TABLE;
// clang-format on

TVF_TableView::SaveFileDialogFn TVF_TableView::SetSaveFileDialog(SaveFileDialogFn dialog)
{
    // The former function is returned so that a caller who replaces the dialog for a while can put
    // it back.
    const SaveFileDialogFn previous = gSaveFileDialog;
    gSaveFileDialog = dialog ? dialog : &::GetSaveFileNameW;
    return previous;
}

BOOL TVF_TableView::RunSaveFileDialog(OPENFILENAMEW* dialog)
{
    return gSaveFileDialog(dialog);
}

// The grids are created as children of this window and the destructor does not delete them. The
// client and the host document's subject are linked only if the view has a proxy, since it is the
// proxy that they call.
TVF_TableView::TVF_TableView(OWL::TWindow* parent, ITableViewMgrInternal* manager, IHostDocument* document,
                             IMessageHandler* client, OWL::TModule* module)
    : OWL::TWindow(parent, L"", module), mManager(manager), mDocument(document), mClient(client)
{
    Attr.Style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN;
    mMainGrid = new TVF_Grid::EventGridControl(this, module);
    mSummaryGrid = new TVF_Grid::EventGridControl(this, module);
    for (TVF_Grid::EventGridControl* grid : {mMainGrid, mSummaryGrid}) {
        grid->SetColumnResize(true);
        // The grids keep one row-number width between themselves, not through the host.
        grid->SetRowNumberWidthListener([this](int32_t) { ShareRowNumberWidth(); });
    }
    // Room for six average characters of row number.
    mMainGrid->SetRowNumberWidth(6 * mMainGrid->GetCellFont().GetTextMetrics().tmAveCharWidth);
    if (mMainGrid->IsWindow()) {
        mMainGrid->Layout();
        mMainGrid->InvalidateAll();
    }

    HUXProxyEventHandlerBase* proxy = GetAttachedProxy();
    if (mClient && proxy)
        mClient->AddChildHandler(static_cast<IMessageHandler*>(proxy));
    // The subject is kept only when Attach succeeded; Teardown relies on this and detaches from
    // whatever is still held.
    if (proxy && mDocument) {
        mDocumentSubject = QueryFace<ISubject>(mDocument);
        // Attached once, to the first host document's subject.
        if (mDocumentSubject && FAILED(mDocumentSubject->Attach(static_cast<IObserver*>(proxy))))
            mDocumentSubject.Reset();
    }
}

TVF_TableView::~TVF_TableView()
{
    // Comes first because it calls into the renderers and the grids, which must still be there.
    Teardown();
    // The grids outlive their renderers by a little: they draw themselves again.
    mMainGrid->GetPane().SetRenderer(nullptr);
    // The panes let go of their renderers before the references are dropped; the other way round a
    // pane could draw through a freed renderer.
    mSummaryGrid->GetPane().SetRenderer(nullptr);
    mMainRenderer.Reset();
    mSummaryRenderer.Reset();
}

HRESULT TVF_TableView::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    // Both ids give the same ISubject pointer, which keeps the COM rule that an object has one
    // IUnknown identity. The cast matters: a void pointer must hold the address of exactly the
    // interface asked for.
    if (iid == IID_IUnknown || iid == IID_ISubject) {
        *object = static_cast<ISubject*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG TVF_TableView::AddRef()
{
    return static_cast<ULONG>(InternalAddRef());
}

ULONG TVF_TableView::Release()
{
    return static_cast<ULONG>(InternalRelease());
}

void TVF_TableView::GetWindowClass(WNDCLASSW& wc)
{
    OWL::TWindow::GetWindowClass(wc);
    // Win32 takes a system colour index plus one in place of a brush handle here; there is no
    // brush to free.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
}

void TVF_TableView::SetupWindow()
{
    OWL::TWindow::SetupWindow();
    for (TVF_Grid::EventGridControl* grid : {mMainGrid, mSummaryGrid}) {
        grid->SetRowHeadersFromRenderer(true);
        if (grid->GetRowNumbers().IsWindow())
            grid->GetRowNumbers().Invalidate();
    }
    // From here on the grids' scroll, width, move and click events reach the handlers in the event
    // table. Teardown detaches the same two subjects.
    AddSubject(static_cast<ISubject*>(mMainGrid));
    AddSubject(static_cast<ISubject*>(mSummaryGrid));
}

ComRef<TVF_Renderer> TVF_TableView::CreateMainRenderer()
{
    // A renderer starts with its maker's reference, and Adopt takes that one over. Taking a
    // further reference here would keep the renderer alive for good.
    return ComRef<TVF_Renderer>::Adopt(new TVF_Renderer(*mMainGrid));
}

ComRef<TVF_Renderer> TVF_TableView::CreateSummaryRenderer()
{
    return ComRef<TVF_Renderer>::Adopt(new TVF_Renderer(*mSummaryGrid));
}

ComRef<IUnknown> TVF_TableView::GetDataDocument() const
{
    // The stand-in's host document is its own data document.
    const ComRef<IHostDrevikDocument> data = QueryFace<IHostDrevikDocument>(mDocument);
    // Empty when the host document lacks the data interface: QueryFace passes the null on, and
    // callers such as BuildChannelNames test for it.
    return QueryFace<IUnknown>(data.Get());
}

// Without a document nothing is set up, yet the answer is S_OK. Otherwise the channel names are
// copied into the grids before the renderers arrive, and SetOptions runs after them because its
// layout reads the summary grid's rows.
HRESULT TVF_TableView::Init(uint32_t flags, IHostDocument* document, ITableDataManager* data,
                            ITableStoredRowInfo* rows, ITableUserActionHandler* actions,
                            ITableContextMenuSource* menu)
{
    if (!document)
        return S_OK;
    BuildChannelNames(GetDataDocument().Get());
    CopyChannelNames(*mMainGrid);
    CopyChannelNames(*mSummaryGrid);
    SetRenderSources(data, rows, actions, menu);
    SetOptions(flags);
    mMainGrid->CreateSelection();
    mSummaryGrid->CreateSelection();
    return S_OK;
}

void TVF_TableView::SetRenderSources(ITableDataManager* data, ITableStoredRowInfo* rows,
                                     ITableUserActionHandler* actions, ITableContextMenuSource* menu)
{
    // The old renderers let go of the table before anything is replaced. With null data the work
    // stops after this, so the call also serves to disconnect the view: the renderers stay in
    // their panes without sources.
    for (TVF_Renderer* renderer : {mMainRenderer.Get(), mSummaryRenderer.Get()})
        if (renderer)
            renderer->ReleaseSources();
    if (!data)
        return;
    // Without an action handler the grids keep the sources and handler they had; just the
    // renderers change.
    if (actions) {
        for (TVF_Grid::EventGridControl* grid : {mMainGrid, mSummaryGrid}) {
            const LONG section = grid == mMainGrid ? kTableMainGrid : kTableSummaryGrid;
            grid->SetDataManager(data);
            grid->SetSecondInterface(rows);
            grid->SetActionHandler(actions);
            grid->SetMenuSource(menu);
            grid->SetFlags(section, section);
        }
    }
    mMainRenderer = CreateMainRenderer();
    mMainRenderer->SetSources(mManager, data, rows, kTableMainGrid);
    mMainGrid->GetPane().SetRenderer(mMainRenderer.Get());
    // The summary renderer depends on the summary being shown at this moment, so mSummaryRenderer
    // can be null and its users test it.
    if (mSummaryShown) {
        mSummaryRenderer = CreateSummaryRenderer();
        mSummaryRenderer->SetSources(mManager, data, rows, kTableSummaryGrid);
        mSummaryGrid->GetPane().SetRenderer(mSummaryRenderer.Get());
    }
}

// Replaces the whole set of options: a bit missing from flags switches its option off, except for
// the toggle bar, which is only ever switched on here.
HRESULT TVF_TableView::SetOptions(uint32_t flags)
{
    mFlags = flags;
    for (TVF_Grid::EventGridControl* grid : {mMainGrid, mSummaryGrid}) {
        grid->SetEditing((flags & kOptEditing) != 0);
        grid->SetWholeRowSelection((flags & kOptWholeRows) != 0);
        grid->SetColumnDrag((flags & kOptColumnDrag) != 0);
        // Holds for the summary grid. For the main grid the Layout call at the end sets this again
        // from mSummaryShown.
        grid->SetHScrollAllowed((flags & kOptNoSummaryHBar) == 0);
        grid->SetPrintIgnoresSelection((flags & kOptPrintIgnoresSelection) != 0);
    }
    if (flags & kOptLatestRowToggle)
        mMainGrid->SetToggleBarOption(true);
    mIncludeRowNumbers = (flags & kOptRowNumbers) != 0;
    mIncludeHeaderRow = (flags & kOptHeaderRow) != 0;
    mPrintIgnoresSelection = (flags & kOptPrintIgnoresSelection) != 0;
    mSummaryShown = (flags & kOptSummaryShown) != 0;
    // A hidden grid must not keep a selection: copying and printing look at both selections and
    // would output the hidden block instead of the main table.
    if (!mSummaryShown)
        mSummaryGrid->GetSelection().Clear();
    return Layout();
}

HRESULT TVF_TableView::Layout()
{
    ShareRowNumberWidth();
    // With the summary shown, the main grid gives up its horizontal bar and the lower grid's bar
    // serves both; OnFirstColumnChanged then scrolls the two together.
    mMainGrid->SetHScrollAllowed(!mSummaryShown);
    const int32_t f = mMainGrid->GetCellFont().GetTextMetrics().tmHeight;
    for (TVF_Grid::EventGridControl* grid : {mMainGrid, mSummaryGrid}) {
        grid->GetPane().SetRowHeight(f + 1);
        grid->Layout();
        grid->InvalidateAll();
    }
    // The grids' own layout above also works before the window exists, but placing them needs its
    // client size.
    if (!IsWindow())
        return S_OK;
    const OWL::TRect client = GetClientRect();
    const int32_t w = client.Width();
    const int32_t h = client.Height();
    // The summary's height is one text height for each of its rows, fixed ones included, plus 32.
    // With a text height of 16, 1 fixed row and 3 rows this is 16 * 4 + 32 = 96; in a client area
    // 400 high the main grid gets 304 and the summary starts at y = 304. A hidden summary takes 0.
    const int32_t s =
        mSummaryShown ? f * (mSummaryGrid->GetFixedRows() + mSummaryGrid->GetPane().GetRowCount()) + 32 : 0;
    const UINT swp = SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER;
    if (mMainGrid->IsWindow())
        mMainGrid->SetWindowPos(nullptr, 0, 0, w, h - s, swp);
    if (mSummaryGrid->IsWindow()) {
        mSummaryGrid->ShowWindow(mSummaryShown ? SW_SHOWNA : SW_HIDE);
        if (mSummaryShown)
            mSummaryGrid->SetWindowPos(nullptr, 0, h - s, w, s, swp);
    }
    return S_OK;
}

HRESULT TVF_TableView::RefreshColumns(int32_t count)
{
    TVF_Grid::EventGridControl& barGrid = mSummaryShown ? *mSummaryGrid : *mMainGrid;
    // Read before the reload so that it can be set again afterwards. The bar in use is the
    // summary's when that is shown, else the main grid's.
    const int p = barGrid.GetHScrollBar().IsWindow() ? barGrid.GetHScrollBar().GetPosition() : 0;
    mColumnsShrank = false;
    if (mMainRenderer) {
        const int32_t loaded = mMainRenderer->GetLoadedColumnCount();
        const int32_t fixed = mMainRenderer->GetLoadedFixedColumnCount();
        // Both counts are -1 until the first Reload, when there is nothing to compare. With 12
        // columns loaded and a count of 8, the grids go back to the first column and the old
        // position is not restored, as it may lie past the last column.
        if (loaded >= 0 && fixed >= 0 && count < loaded) {
            mColumnsShrank = true;
            OnFirstColumnChanged(0);
        }
    }
    const auto reload = [&](TVF_Renderer* renderer, TVF_Grid::EventGridControl& grid) {
        if (!renderer)
            return;
        renderer->Reload();
        // Both grids take their limits from the main renderer, so it has to be reloaded before the
        // summary; the order of the two calls below sees to that.
        grid.SetColumnLimit(
            {mMainRenderer->GetLoadedColumnCount(), mMainRenderer->GetLoadedFixedColumnCount()});
        grid.InvalidateAll();
        if (!mColumnsShrank && grid.GetHScrollBar().IsWindow())
            grid.GetHScrollBar().SetPosition(p, true);
    };
    reload(mMainRenderer.Get(), *mMainGrid);
    if (mSummaryShown)
        reload(mSummaryRenderer.Get(), *mSummaryGrid);
    mColumnsShrank = false;
    return S_OK;
}

bool TVF_TableView::IsTableEmpty() const
{
    // Fixed columns alone count as empty. Before the first Reload both counts are -1 and therefore
    // equal, so a table not loaded yet is empty too.
    return !mMainRenderer ||
           mMainRenderer->GetLoadedColumnCount() == mMainRenderer->GetLoadedFixedColumnCount();
}

int32_t TVF_TableView::GetLoadedColumnCount() const
{
    // Gives -1 without a renderer, the same value a renderer reports before its first Reload.
    return mMainRenderer ? mMainRenderer->GetLoadedColumnCount() : -1;
}

void TVF_TableView::SetDefaultColumnWidth(int32_t width)
{
    if (mMainRenderer)
        mMainRenderer->SetDefaultColumnWidth(width);
    if (mSummaryShown && mSummaryRenderer)
        mSummaryRenderer->SetDefaultColumnWidth(width);
}

bool TVF_TableView::HasValidSelection(const TVF_Grid::GridControl& grid)
{
    return grid.GetSelectionBlock().IsValid();
}

// --- grid notifications --------------------------------------------------------------------------

void TVF_TableView::OnFirstColumnChanged(uint32_t column)
{
    for (TVF_Grid::EventGridControl* grid : {mMainGrid, mSummaryGrid}) {
        // A hidden summary is left alone; a shown one has to follow so that its values stay under
        // their columns.
        if (grid == mSummaryGrid && !mSummaryShown)
            continue;
        TVF_Grid::GridCoord first{static_cast<int32_t>(column), grid->GetFixedColumns()};
        grid->ScrollColumnsTo(first);
    }
}

void TVF_TableView::OnColumnWidthChanged(uint32_t column, uint32_t width)
{
    // The array lives on the stack, so an observer must read the two values during Notify and not
    // keep the pointer.
    uint32_t payload[2] = {column, width};
    Notify(TVF_Grid::kGridColumnWidthChanged, payload);
    if (mManager)
        mManager->SetColumnWidth(0, static_cast<LONG>(column), static_cast<LONG>(width));
    // Passing the loaded count itself means the columns cannot count as shrunk, so the reload
    // keeps the horizontal scroll position.
    RefreshColumns(GetLoadedColumnCount());
}

void TVF_TableView::OnColumnMoved(uint32_t from, uint32_t to)
{
    uint32_t payload[2] = {from, to};
    Notify(TVF_Grid::kGridColumnMoved, payload);
    // Observers have been told of the move by now, even when dragging is switched off or there is
    // no manager to carry it out.
    if (!(mFlags & kOptColumnDrag) || !mManager)
        return;
    mManager->MoveColumn(0, static_cast<LONG>(from), static_cast<LONG>(to));
    RefreshColumns(GetLoadedColumnCount());
}

void TVF_TableView::ShareRowNumberWidth()
{
    // One width for both grids: every summary value stands under its column's values. A grid
    // whose width nobody set yet waits for the manager's SetPos to give it the client's width.
    if (mMainGrid->GetRowNumberWidth() <= 0 || mSummaryGrid->GetRowNumberWidth() <= 0)
        return;
    // The wider grid wins: with 48 and 60 the main grid grows to 60 and the summary is skipped as
    // equal. That skip also ends a nested call through the width listener, since the widths match
    // by then.
    const int32_t width = std::max(mMainGrid->GetRowNumberWidth(), mSummaryGrid->GetRowNumberWidth());
    for (TVF_Grid::EventGridControl* grid : {mMainGrid, mSummaryGrid}) {
        if (grid->GetRowNumberWidth() == width)
            continue;
        grid->SetRowNumberWidth(width);
        if (grid->IsWindow()) {
            grid->Layout();
            grid->InvalidateAll();
        }
    }
}

int32_t TVF_TableView::HeaderFitWidth(int32_t position)
{
    if (!mMainRenderer)
        return 0;
    // Position counts the fixed columns, GetHeaderText does not: with 2 fixed columns, position 5
    // asks for data column 3. An empty title gives 0, meaning no width to fit.
    const KVT::String title = mMainRenderer->GetHeaderText(position - mMainGrid->GetFixedColumns());
    if (title.IsEmpty())
        return 0;
    // Measured as the title strip draws it: its font, inside the column's two edge lines.
    OWL::TScreenDC screen;
    // Declared after the screen DC, so it is destroyed first and puts the old font back while the
    // DC still exists.
    OWL::TSavedDC saved(screen);
    ::SelectObject(screen, mMainGrid->GetHeaderFont().GetGdiHandle());
    const int32_t text = screen.GetTextExtent(title.CStr(), title.Length()).cx;
    // Padding on both sides plus one pixel: a title 40 wide needs 40 + 2 * 3 + 1 = 47.
    return text + 2 * TVF_Renderer::kCellPadding + 1;
}

void TVF_TableView::OnGridClicked()
{
    mMainGrid->GetSelection().Clear();
    mSummaryGrid->GetSelection().Clear();
}

// --- channel names -------------------------------------------------------------------------------

void TVF_TableView::BuildChannelNames(IUnknown* dataDocument)
{
    // Cleared before the document is tested, so without a data document the list ends up empty
    // rather than out of date.
    mChannelNames.clear();
    const ComRef<IHostDataDocument> data = QueryFace<IHostDataDocument>(dataDocument);
    if (!data)
        return;
    LONG count = 0;
    if (FAILED(data->GetViewChannelCount(0, &count)))
        count = 0;
    // A failed call or a count of 0 still leaves one entry, for channel 0.
    count = std::max<LONG>(count, 1);
    for (LONG i = 0; i < count; ++i)
        mChannelNames[i] = GetChannelText(dataDocument, MakeChannelReference(i, kRefKindChannel),
                                          static_cast<int32_t>(kRefKindChannel));
}

void TVF_TableView::CopyChannelNames(TVF_Grid::GridControl& grid)
{
    // An assignment, so the grid has its own copy; a rebuilt list does not reach it until this is
    // called again.
    grid.GetChoiceList() = mChannelNames;
}

void TVF_TableView::RefreshChannelNames()
{
    BuildChannelNames(GetDataDocument().Get());
    CopyChannelNames(*mMainGrid);
    mMainGrid->InvalidateAll();
    if (mSummaryShown) {
        CopyChannelNames(*mSummaryGrid);
        mSummaryGrid->InvalidateAll();
    }
}

// --- text, clipboard, CSV, Data Sheet ------------------------------------------------------------

void TVF_TableView::WriteGridText(TVF_Renderer& renderer, TVF_Grid::GridControl& grid, bool whole,
                                  const KVT::String& separator, bool quoteCells, KVT::String& text)
{
    // Unset coordinates stand for the whole table. A selection supplies just its rows here: its
    // columns are not passed on.
    TVF_Grid::GridCoord first = TVF_Grid::kUnsetCoord;
    TVF_Grid::GridCoord end = TVF_Grid::kUnsetCoord;
    if (!whole) {
        first = grid.GetSelectionBlock().rowStart;
        end = grid.GetSelectionBlock().rowEnd;
    }
    KVT::OStringStream out;
    renderer.WriteSelectionText(out, first, end, mIncludeRowNumbers, mIncludeHeaderRow, separator,
                                quoteCells);
    text = out.GetString();
}

KVT::String TVF_TableView::SelectionText(const KVT::String& separator, const wchar_t* blockGap,
                                         bool quoteCells)
{
    KVT::String mainText;
    KVT::String summaryText;
    const bool mainSelected = HasValidSelection(*mMainGrid);
    const bool summarySelected = HasValidSelection(*mSummaryGrid);
    if (mainSelected && mMainRenderer)
        WriteGridText(*mMainRenderer.Get(), *mMainGrid, false, separator, quoteCells, mainText);
    if (summarySelected && mSummaryRenderer)
        WriteGridText(*mSummaryRenderer.Get(), *mSummaryGrid, false, separator, quoteCells, summaryText);
    // One selected block in either grid is enough to keep both whole tables out. Only when neither
    // has a selection are the tables written in full, the summary just when it is shown.
    if (!mainSelected && !summarySelected) {
        if (mMainRenderer)
            WriteGridText(*mMainRenderer.Get(), *mMainGrid, true, separator, quoteCells, mainText);
        if (mSummaryShown && mSummaryRenderer)
            WriteGridText(*mSummaryRenderer.Get(), *mSummaryGrid, true, separator, quoteCells, summaryText);
    }
    KVT::String text = mainText;
    // The gap stands between two blocks, so it is left out when either is empty. Every line
    // already ends in CR LF, so the gap alone makes the empty line.
    if (!mainText.IsEmpty() && !summaryText.IsEmpty())
        text += blockGap;
    text += summaryText;
    return text;
}

// Answers 1 on each path, also when the clipboard is busy or memory runs out.
HRESULT TVF_TableView::OnCopy()
{
    const OWL::TWaitCursor wait;
    NotifyHostBeforeClipboardWrite();
    OWL::TClipboard clipboard(GetHandle());
    if (!clipboard) {
        ::MessageBoxW(GetHandle(), kClipboardBusyText, L"Error", MB_OK);
        return 1;
    }
    // The summary block after one line feed, as clipboard readers expect.
    const KVT::String text = SelectionText(KVT::String(L"\t"), L"\n");
    // Counts the closing null: the text "ab" takes 6 bytes, of which 4 are copied below and the
    // null goes to index 2.
    const size_t bytes = (static_cast<size_t>(text.Length()) + 1) * sizeof(wchar_t);
    OWL::TGlobalHandle block(::GlobalAlloc(GMEM_MOVEABLE, bytes));
    bool filled = false;
    // The lock lasts for this block only, so the memory is unlocked again before it is handed
    // over.
    if (const OWL::TGlobalLock<wchar_t> target(block.Get()); target) {
        std::memcpy(target.Get(), text.CStr(), bytes - sizeof(wchar_t));
        target.Get()[text.Length()] = L'\0';
        filled = true;
    }
    // The clipboard is emptied only once the new text is ready; if the allocation or the lock
    // fails, the user keeps what was there before.
    if (filled) {
        clipboard.EmptyClipboard();
        clipboard.HandOver(CF_UNICODETEXT, block);
    }
    clipboard.CloseClipboard();
    return 1;
}

// S_FALSE means that the host offers no Data Sheet, or that CopyToDataSheet reached the sheet's
// row limit. A missing renderer counts as S_OK, with nothing to copy.
HRESULT TVF_TableView::AddToDataSheet()
{
    const ComRef<IHostDocument> data = QueryFace<IHostDocument>(GetDataDocument().Get());
    if (!data)
        return S_FALSE;
    ComRef<IUnknown> child;
    if (FAILED(data->GetChildObject(TypeIdClass<&kHostDataSheetTypeGUID, 0>::GetTypeId(), kHostDataSheetIndex,
                                    child.Out())) ||
        !child)
        return S_FALSE;
    const ComRef<IHostDataSheet> sheet = QueryFace<IHostDataSheet>(child.Get());
    if (!sheet)
        return S_FALSE;
    const auto copy = [&](TVF_Renderer* renderer, TVF_Grid::GridControl& grid, bool whole) -> HRESULT {
        if (!renderer)
            return S_OK;
        TVF_Grid::GridCoord first = TVF_Grid::kUnsetCoord;
        TVF_Grid::GridCoord end = TVF_Grid::kUnsetCoord;
        if (!whole) {
            first = grid.GetSelectionBlock().rowStart;
            end = grid.GetSelectionBlock().rowEnd;
        }
        return renderer->CopyToDataSheet(sheet.Get(), first, end, mIncludeRowNumbers, mIncludeHeaderRow);
    };
    const bool mainSelected = HasValidSelection(*mMainGrid);
    if (mainSelected) {
        const HRESULT hr = copy(mMainRenderer.Get(), *mMainGrid, false);
        // Compared with S_OK rather than tested with FAILED, because S_FALSE at the row limit is a
        // success code and must stop the summary from being copied too.
        if (hr != S_OK)
            return hr;
    }
    if (HasValidSelection(*mSummaryGrid))
        return copy(mSummaryRenderer.Get(), *mSummaryGrid, false);
    if (mainSelected)
        return S_OK;
    HRESULT hr = copy(mMainRenderer.Get(), *mMainGrid, true);
    if (hr == S_OK && mSummaryShown)
        hr = copy(mSummaryRenderer.Get(), *mSummaryGrid, true);
    return hr;
}

// A null file name opens the save dialog; an empty one does not and gives E_FAIL, as does a
// cancelled dialog.
HRESULT TVF_TableView::ExportCSV(LONG, LPCWSTR fileName)
{
    std::wstring name = fileName ? fileName : L"";
    if (!fileName) {
        // Must start as an empty string: the dialog shows what the buffer holds as the proposed
        // file name.
        wchar_t buffer[256] = {};
        OPENFILENAMEW dialog{};
        dialog.lStructSize = sizeof dialog;
        dialog.hwndOwner = GetHandle();
        // The filter is a list of pairs that ends with two nulls: the one written at the end and
        // the literal's own.
        dialog.lpstrFilter = L"CSV (Comma delimited) (*.csv)\0*.csv\0";
        dialog.nFilterIndex = 1;
        dialog.lpstrFile = buffer;
        dialog.nMaxFile = static_cast<DWORD>(std::size(buffer));
        dialog.lpstrInitialDir = L".";
        dialog.lpstrTitle = kCsvDialogTitle;
        dialog.lpstrDefExt = L"csv";
        dialog.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
        if (RunSaveFileDialog(&dialog))
            name = buffer;
    }
    if (name.empty())
        return E_FAIL;
    // A file ends every line alike, the empty one between the blocks too.
    const KVT::String text = SelectionText(KVT::String(LocaleInfo::Get().ListSeparator()), L"\r\n", true);
    KVT::Latin1File file(name.c_str());
    file.Append(std::wstring_view(text.CStr(), static_cast<size_t>(text.Length())));
    // A file that cannot be made or written whole is not there afterwards: the user learns
    // that nothing was saved.
    return file.Close();
}

void TVF_TableView::CreateGridPrintout(IHUXPrintout** printout, TVF_Grid::GridControl& grid, LONG section)
{
    *printout = nullptr;
    ComRef<ITableDataManager> data;
    if (mManager)
        mManager->QueryInterface(IID_ITableDataManager, data.OutVoid());
    KVT::String longTitle;
    if (data) {
        KVT::StringOutParam out(longTitle);
        data->GetLongTitle(0, out);
    }
    const ComRef<IUnknown> document = GetDataDocument();
    IUnknown* dataDocument = document.Get();
    const KVT::String name = GetDocumentName(dataDocument);
    // The renderer is chosen by comparing addresses, so grid has to be one of the view's own two.
    // Without a renderer the grid itself does the drawing, being a GridRenderer as well. The
    // caller receives the printout's one reference through Detach.
    TVF_Renderer* renderer = &grid == mSummaryGrid ? mSummaryRenderer.Get() : mMainRenderer.Get();
    TVF_Grid::GridRenderer& drawer = renderer ? static_cast<TVF_Grid::GridRenderer&>(*renderer) : grid;
    *printout = ComRef<TVF_Grid::GridPrintout>::Adopt(
                    new TVF_Grid::GridPrintout(QueryFace<IHostDocument>(dataDocument).Get(), data.Get(),
                                               section, grid, drawer, name + L": " + longTitle,
                                               mIncludeRowNumbers, mIncludeHeaderRow))
                    .Detach();
}

// Calls print once for each grid to be printed, main before summary, each with a printout of its
// own that is released right after the call.
template <class PrintFn> void TVF_TableView::PrintGrids(PrintFn print)
{
    const auto printGrid = [&](TVF_Grid::EventGridControl& grid) {
        ComRef<IHUXPrintout> printout;
        CreateGridPrintout(printout.Out(), grid, &grid == mSummaryGrid ? kTableSummaryGrid : kTableMainGrid);
        if (printout)
            print(printout.Get());
    };
    // When the option says to ignore selections both flags are false, which leads to the last
    // branch: the main grid and, if shown, the summary.
    const bool mainSelected = !mPrintIgnoresSelection && HasValidSelection(*mMainGrid);
    const bool summarySelected = !mPrintIgnoresSelection && HasValidSelection(*mSummaryGrid);
    if (mainSelected) {
        printGrid(*mMainGrid);
        if (summarySelected)
            printGrid(*mSummaryGrid);
    } else if (summarySelected) {
        printGrid(*mSummaryGrid);
    } else {
        printGrid(*mMainGrid);
        if (mSummaryShown)
            printGrid(*mSummaryGrid);
    }
}

namespace {

// The host application's print service; none when the host offers none.
ComRef<IHostPrintService> HostPrintService()
{
    ComRef<IUnknown> service;
    // Without a host application, service stays null and QueryFace turns that into an empty
    // result, which the print handlers test.
    if (IHostApplication* app = HostAppAccessor::Get())
        app->GetPrintService(service.Out());
    return QueryFace<IHostPrintService>(service.Get());
}

} // namespace

HRESULT TVF_TableView::OnPrint()
{
    // Without a print service there is nothing to print on.
    if (const ComRef<IHostPrintService> service = HostPrintService())
        PrintGrids([&](IHUXPrintout* printout) { service->Print(printout, 1); });
    return 1;
}

HRESULT TVF_TableView::OnPrint2()
{
    // Chooses the grids as OnPrint does, but hands each printout to PrintDirect instead of Print.
    if (const ComRef<IHostPrintService> service = HostPrintService())
        PrintGrids([&](IHUXPrintout* printout) { service->PrintDirect(printout); });
    return 1;
}

// --- window messages -----------------------------------------------------------------------------

void TVF_TableView::EvSize(UINT sizeType, const OWL::TSize& size)
{
    OWL::TWindow::EvSize(sizeType, size);
    Layout();
}

bool TVF_TableView::EvMouseWheel(UINT, int delta, const OWL::TPoint&)
{
    const int32_t fixed = mMainGrid->GetFixedRows();
    // One wheel notch is 120 and moves one row, away from the user being up: from first row 10 a
    // delta of 240 leads to row 8. Deltas under a full notch divide to 0, and a result below 0
    // does not scroll.
    const int32_t first = mMainGrid->GetPane().GetFirstRow() - delta / WHEEL_DELTA;
    // ScrollRowsTo counts the fixed rows, the pane's first row does not, hence the added count.
    if (first >= 0)
        mMainGrid->ScrollRowsTo({first + fixed, fixed});
    return true;
}

// True means that the message is used up, false that it goes on to normal dispatch. The base class
// is asked first, then keyboard messages go to the main grid, even if the summary has the focus.
bool TVF_TableView::PreProcessMsg(MSG& msg)
{
    if (OWL::TWindow::PreProcessMsg(msg))
        return true;
    if (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYFIRST + 9) {
        // Ctrl combinations are the host's accelerators.
        if (::GetKeyState(VK_CONTROL) < 0)
            return false;
        // Left to normal dispatch, because IsDialogMessageW would treat the character as dialog
        // input and the focused window would not get it.
        if (msg.message == WM_CHAR)
            return false;
        if (msg.message == WM_KEYDOWN &&
            mMainGrid->OnKeyDown(static_cast<UINT>(msg.wParam), LOWORD(msg.lParam), HIWORD(msg.lParam)))
            return true;
        if (msg.message == WM_KEYUP && mMainGrid->OnKeyUp(static_cast<UINT>(msg.wParam)))
            return true;
        // Keys the grid does not want serve dialog navigation, such as Tab, among the children of
        // the grid's parent.
        return ::IsDialogMessageW(mMainGrid->GetParentH(), &msg) != FALSE;
    }
    return ::IsDialogMessageW(GetHandle(), &msg) != FALSE;
}

// Undoes the links made in the constructor and SetupWindow. The subjects and the client hold the
// proxy's address, so they must forget it before the view is gone. The client and the document's
// subject are cleared at the end, so a later call does not use them again.
void TVF_TableView::Teardown()
{
    for (TVF_Renderer* renderer : {mMainRenderer.Get(), mSummaryRenderer.Get()})
        if (renderer)
            renderer->ReleaseSources();
    HUXProxyEventHandlerBase* proxy = GetAttachedProxy();
    if (proxy) {
        for (TVF_Grid::EventGridControl* grid : {mMainGrid, mSummaryGrid})
            static_cast<ISubject*>(grid)->Detach(static_cast<IObserver*>(proxy));
        if (mDocumentSubject)
            mDocumentSubject->Detach(static_cast<IObserver*>(proxy));
        if (mClient)
            mClient->RemoveChildHandler(static_cast<IMessageHandler*>(proxy));
    }
    mDocumentSubject.Reset();
    mClient = nullptr;
}
