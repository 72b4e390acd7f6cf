// The Table View: one row per detected event in the table view framework's grids (the main
// grid and, when the summary is on, the summary grid), with the help, "Export...",
// "Settings..." and "Add to Data Sheet" buttons under them. It reacts to the user's actions in
// the grids (selection, header double clicks, the latest-row toggle) and refreshes the grids
// when the document changes.
#pragma once

#include "document/NXDoc.h"
#include "tableview/ITableDataManager.h"
#include "views/NXViewBase.h"

#include "base/String.h"

#include <atomic>
#include <string>

namespace OWL {
class TButton;
}
namespace KVTControls {
class TBmpTxtButton;
}
class TVF_TableViewMgr;

namespace NX {

class NXTableViewEx : public NXViewBase, public NX::Doc::NXDocView
{
public:
    static constexpr int kExportButtonId = 1000;
    static constexpr int kSettingsButtonId = 1001;
    static constexpr int kDataSheetButtonId = 1002;
    static constexpr int kHelpButtonId = IDHELP;
    static constexpr LONG kViewFlags = 634;
    static constexpr LONG kViewFlagsNoSummary = 632;
    static constexpr int kRowNumberWidth = 60;
    static constexpr int kButtonHeight = 23;
    // The buttons' row starts this far above the client's bottom, the grids end kGridGap above.
    static constexpr int kButtonRowOffset = 31;
    static constexpr int kGridGap = 39;
    static constexpr unsigned long kSelectAllMessage = 0x8001000E;
    static constexpr unsigned long kSelectAllCommand = 0x80170008;
    // SetCurrentEvent: move the host's trace view to the event and show its comment, without
    // asking the Table View to follow.
    static constexpr uint32_t kCurrentEventFlags = 0x60000000u;
    static constexpr int kHelpGlyph = 2201;
    static constexpr UINT kHelpTooltipString = 343;
    static constexpr UINT kCaptionString = 119;

    // "Norvex Table View".
    static const KVT::String& TypeName();

    // document: the view's host document; null takes the view site's object.
    NXTableViewEx(OWL::TWindow* parent, IDocViewClass* viewClass, IDocView2* viewObject, IUnknown* viewSite,
                  OWL::TModule* module, int flags, IHostDocument* document = nullptr);
    ~NXTableViewEx() override;

    void GetCopyCommandText(KVT::String& text) override;
    void GetPrintCommandText(KVT::String& text) override;
    void UpdateView() override;
    KVT::String GetPrintTitle() override;
    void DrawForPrint(HDC, HDC, const RECT*) override {}

    // The document's view entry.
    bool HasWindow() const override { return GetHandle() != nullptr; }
    void InvalidateView() override { Invalidate(true); }
    void RefreshView() override { UpdateView(); }
    void SelectRows(uint64_t first, uint64_t end) override;
    bool& SelectionGuard() override { return mSelectingFromDocument; }

    void SetupWindow() override;
    void CleanupWindow() override;
    LPCWSTR GetClassName() override { return L"KVT::Norvex Table View"; }
    void Paint(OWL::TDC& dc, bool erase, OWL::TRect& rect) override;

    // The user actions the grids report (the face the table view manager is given); each
    // catches what it calls and answers with an HRESULT.
    ITableUserActionHandler* GetActionHandler() { return &mActions; }
    HRESULT OnSelectionChanged(LONG flags, const SelectionColumnRange* ranges, LONG count);
    HRESULT OnCellAction(LONG flags, ULONGLONG cell);
    HRESULT OnShowLatestRowToggled(LONG flags, VARIANT_BOOL state);

    // Host messages and command states.
    HRESULT OnPassToGrids() { return 1; }
    HRESULT OnSelectAll();
    void OnSelectAllState(IHUXCommandState& state);
    void OnAlwaysEnabled(IHUXCommandState& state);
    void OnDocumentEvent8() { UpdateView(); }

    // The buttons.
    void OnExport();
    void OnSettings();
    void OnAddToDataSheet();
    void OnHelp();

    // The file is written as CSV only for a lower-case ".csv" extension.
    static bool IsCsvPath(const std::wstring& path);
    // What a failed export tells: the path, the system's word for the failure (its text), and
    // what file would be taken instead.
    static std::wstring ExportFailureText(const std::wstring& path, HRESULT result,
                                          const std::wstring& reason);

    OWL::TButton* GetExportButton() const { return mExportButton; }
    OWL::TButton* GetSettingsButton() const { return mSettingsButton; }
    OWL::TButton* GetDataSheetButton() const { return mDataSheetButton; }
    KVTControls::TBmpTxtButton* GetHelpButton() const { return mHelpButton; }
    TVF_TableViewMgr* GetManager();

    HUX_DECLARE_EVENT_TABLE();

protected:
    void EvSize(UINT sizeType, const OWL::TSize& size);

private:
    // The ITableUserActionHandler part: lives with the window, counts references without
    // deleting.
    class ActionHandler : public ITableUserActionHandler
    {
    public:
        explicit ActionHandler(NXTableViewEx& owner) : mOwner(owner) {}
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
        ULONG STDMETHODCALLTYPE AddRef() override { return ++mRefs; }
        ULONG STDMETHODCALLTYPE Release() override { return --mRefs; }
        HRESULT STDMETHODCALLTYPE OnSelectionChanged(LONG flags, const SelectionColumnRange* ranges,
                                                     LONG count) override
        {
            return mOwner.OnSelectionChanged(flags, ranges, count);
        }
        HRESULT STDMETHODCALLTYPE OnCellAction(LONG flags, ULONGLONG cell) override
        {
            return mOwner.OnCellAction(flags, cell);
        }
        HRESULT STDMETHODCALLTYPE OnCellEdited(LONG, ULONGLONG, IAutoKVTString*) override
        {
            return E_NOTIMPL;
        }
        HRESULT STDMETHODCALLTYPE OnCellCommand(LONG, LONG, ULONGLONG, LONG) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE OnShowLatestRowToggled(LONG flags, VARIANT_BOOL state) override
        {
            return mOwner.OnShowLatestRowToggled(flags, state);
        }

    private:
        NXTableViewEx& mOwner;
        std::atomic<ULONG> mRefs{1};
    };

    SHORT ShowLatestRowState();
    // The Format Column dialog for a double click on a parameter's header.
    void FormatColumnOf(LONG flags, ULONGLONG cell);
    // Lets the manager destroy the grids and leaves the document's view entry; once.
    void ReleaseGrids();
    void ShowExportFailure(const std::wstring& path, HRESULT result);

    OWL::TButton* mExportButton = nullptr;
    OWL::TButton* mSettingsButton = nullptr;
    OWL::TButton* mDataSheetButton = nullptr;
    KVTControls::TBmpTxtButton* mHelpButton = nullptr;
    // The module of the view's texts, glyphs and dialogs.
    OWL::TModule* mModule;
    bool mSelectingFromDocument = false;
    bool mSelectingAll = false;
    bool mGridsMade = false;
    ActionHandler mActions{*this};

    DECLARE_RESPONSE_TABLE(NXTableViewEx);
};

} // namespace NX
