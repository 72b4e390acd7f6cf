// The table view window that the table view manager makes inside a client's host window: a
// main grid and, below it, an optional summary grid, each painted by its own renderer. It lays
// the grids out, passes the client's option flags on to them, keeps the grids' column order and
// widths in step with the manager, answers the host's copy and print messages, copies to the
// clipboard and the Data Sheet, exports CSV files, keeps the channel names that list cells show,
// and offers key messages to the main grid before the host window's dialog navigation sees them.
#pragma once

#include "tableview/EventGridControl.h"
#include "tableview/ITableDataManager.h"

#include "base/CComObjectRoot.h"
#include "base/String.h"
#include "hostclient/HUXCppEventHandler.h"
#include "hostclient/HUXSubject.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/IDocView.h"
#include "platform/owl/Window.h"

#include <windows.h>
#include <commdlg.h>

#include <cstdint>
#include <map>

class TVF_Renderer;
struct IHostDocument;
struct IHUXPrintout;

class TVF_TableView : public OWL::TWindow,
                      public HUXSubject,
                      public HUXCppEventHandler,
                      public KVT::CComObjectRoot
{
public:
    // Option flags of the client (SetOptions).
    static constexpr uint32_t kOptEditing = 0x1;
    static constexpr uint32_t kOptSummaryShown = 0x2;
    static constexpr uint32_t kOptWholeRows = 0x8;
    static constexpr uint32_t kOptColumnDrag = 0x10;
    static constexpr uint32_t kOptRowNumbers = 0x20;
    static constexpr uint32_t kOptHeaderRow = 0x40;
    static constexpr uint32_t kOptNoSummaryHBar = 0x80;
    static constexpr uint32_t kOptPrintIgnoresSelection = 0x100;
    static constexpr uint32_t kOptLatestRowToggle = 0x200;

    static constexpr LPCWSTR kClipboardBusyText = L"Unable to copy to clipboard at present";
    static constexpr LPCWSTR kCsvDialogTitle = L"Export to CSV file";

    // Where the file name of a CSV export comes from when the caller gives none: the system's
    // save-file dialog unless a test put another function in its place. Gives the one replaced.
    using SaveFileDialogFn = BOOL(WINAPI*)(OPENFILENAMEW* dialog);
    static SaveFileDialogFn SetSaveFileDialog(SaveFileDialogFn dialog);
    // Shows the save-file dialog through the function in place (the Table View's export too).
    static BOOL RunSaveFileDialog(OPENFILENAMEW* dialog);

    TVF_TableView(OWL::TWindow* parent, ITableViewMgrInternal* manager, IHostDocument* document,
                  IMessageHandler* client, OWL::TModule* module = nullptr);
    ~TVF_TableView() override;

    // IUnknown: counts references but never deletes the window (the manager owns it).
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    LPCWSTR GetClassName() override { return L"TVF_TableView"; }
    void GetWindowClass(WNDCLASSW& wc) override;
    void SetupWindow() override;
    bool PreProcessMsg(MSG& msg) override;

    // Each answers a new renderer for its grid.
    virtual ComRef<TVF_Renderer> CreateMainRenderer();
    virtual ComRef<TVF_Renderer> CreateSummaryRenderer();

    HRESULT Init(uint32_t flags, IHostDocument* document, ITableDataManager* data, ITableStoredRowInfo* rows,
                 ITableUserActionHandler* actions, ITableContextMenuSource* menu);
    void SetRenderSources(ITableDataManager* data, ITableStoredRowInfo* rows,
                          ITableUserActionHandler* actions, ITableContextMenuSource* menu);
    HRESULT SetOptions(uint32_t flags);
    HRESULT Layout();
    HRESULT RefreshColumns(int32_t count);
    // The selected rows of either grid (or the whole table) as lines of cells joined by the
    // separator and ended by CR LF, the summary block after blockGap (the clipboard's one line
    // feed, or a file's empty line). quoteCells: as CSV cells.
    KVT::String SelectionText(const KVT::String& separator, const wchar_t* blockGap, bool quoteCells = false);
    void CreateGridPrintout(IHUXPrintout** printout, TVF_Grid::GridControl& grid, LONG section);
    HRESULT AddToDataSheet();
    HRESULT ExportCSV(LONG flags, LPCWSTR fileName);
    // Before deletion: renderers, grid subjects and the client's handler let go.
    void Teardown();

    // Grid notifications and host events (the event table).
    void OnFirstColumnChanged(uint32_t column);
    void OnColumnWidthChanged(uint32_t column, uint32_t width);
    void OnColumnMoved(uint32_t from, uint32_t to);
    void OnGridClicked();
    void RefreshChannelNames();
    void OnDocumentEvent0() {}
    HRESULT OnCopy();
    HRESULT OnPrint();
    HRESULT OnPrint2();

    TVF_Grid::EventGridControl& GetMainGrid() const { return *mMainGrid; }
    TVF_Grid::EventGridControl& GetSummaryGrid() const { return *mSummaryGrid; }
    TVF_Grid::EventGridControl& GetGrid(bool summary) const { return summary ? *mSummaryGrid : *mMainGrid; }
    TVF_Renderer* GetMainRenderer() const { return mMainRenderer.Get(); }
    TVF_Renderer* GetSummaryRenderer() const { return mSummaryRenderer.Get(); }
    // No data columns: no main renderer yet, or its loaded columns are only the fixed ones.
    bool IsTableEmpty() const;
    // The main renderer's column count as last loaded; -1 before its first load.
    int32_t GetLoadedColumnCount() const;
    bool IsSummaryShown() const { return mSummaryShown; }
    uint32_t GetOptions() const { return mFlags; }
    int32_t GetSizeValue() const { return mSizeValue; }
    void SetSizeValue(int32_t value) { mSizeValue = value; }
    // Both renderers (the summary's only while it is shown) draw new columns this wide.
    void SetDefaultColumnWidth(int32_t width);
    const std::map<int32_t, KVT::String>& GetChannelNames() const { return mChannelNames; }
    // The width a column needs for its title at a display position to show whole (0 without a
    // title).
    int32_t HeaderFitWidth(int32_t position);
    // A grid's selection counts when its block is valid.
    static bool HasValidSelection(const TVF_Grid::GridControl& grid);

    HUX_DECLARE_EVENT_TABLE();

protected:
    void EvSize(UINT sizeType, const OWL::TSize& size);
    bool EvEraseBkgnd(HDC) { return true; }
    bool EvMouseWheel(UINT keys, int delta, const OWL::TPoint& point);

    DECLARE_RESPONSE_TABLE(TVF_TableView);

private:
    // The host document's data document; null when it gives none.
    ComRef<IUnknown> GetDataDocument() const;
    void BuildChannelNames(IUnknown* dataDocument);
    void CopyChannelNames(TVF_Grid::GridControl& grid);
    // The block of one grid as text: its selected rows, or (-1, -1) for the whole grid.
    void WriteGridText(TVF_Renderer& renderer, TVF_Grid::GridControl& grid, bool whole,
                       const KVT::String& separator, bool quoteCells, KVT::String& text);
    // Prints the grids by the selection rule through the print service's operation.
    template <class PrintFn> void PrintGrids(PrintFn print);
    IUnknown* GetHostObserver() const;
    // Both grids take the wider of their two row-number widths.
    void ShareRowNumberWidth();

    TVF_Grid::EventGridControl* mMainGrid = nullptr;    // child window: the window deletes it
    TVF_Grid::EventGridControl* mSummaryGrid = nullptr; // child window: the window deletes it
    bool mSummaryShown = true;
    bool mColumnsShrank = false;
    bool mIncludeRowNumbers = false;
    bool mIncludeHeaderRow = true;
    bool mPrintIgnoresSelection = false;
    uint32_t mFlags = 0;
    int32_t mSizeValue = 100;
    std::map<int32_t, KVT::String> mChannelNames;
    ComRef<TVF_Renderer> mMainRenderer;
    ComRef<TVF_Renderer> mSummaryRenderer;
    ITableViewMgrInternal* mManager;
    IHostDocument* mDocument;
    IMessageHandler* mClient;
    // The host document's subject that the observer was attached to (held while attached).
    ComRef<ISubject> mDocumentSubject;
};
