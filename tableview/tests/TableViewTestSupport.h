// A table view window made through its manager inside a test's host window, over a client of
// 20 rows x 5 columns (the row-number column included) with a summary of 4 rows, which records
// what reaches it; and the stand-in host's data document with three channels.
#pragma once

#include "base/tests/support/ClipboardTurn.h"
#include "host/data/DataDocument.h"
#include "host/tests/HostEnvironment.h"
#include "tableview/GridPane.h"
#include "tableview/GridSelection.h"
#include "tableview/TableView.h"
#include "tableview/TableViewMgr.h"

#include "base/String.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/IMessageHandler.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace table_view_test {

inline constexpr LONG kMainRows = 20;
inline constexpr LONG kSummaryRows = 4;
inline constexpr LONG kClientColumns = 5;
// What the table view client of this system passes.
inline constexpr LONG kFlagsWithSummary = 0x27A;
inline constexpr LONG kFlagsWithoutSummary = 0x278;

// Header cells "C<column>", row numbers "<row>", data cells "r<row>c<column>" (summary cells
// "s<row>c<column>"), in the styles of this system's table data.
class RecordingTableClient : public ITableDataManager,
                             public ITableStoredRowInfo,
                             public ITableUserActionHandler,
                             public IMessageHandler
{
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (iid == IID_IUnknown || iid == IID_ITableDataManager)
            *out = static_cast<ITableDataManager*>(this);
        else if (iid == IID_ITableStoredRowInfo)
            *out = static_cast<ITableStoredRowInfo*>(this);
        else if (iid == IID_ITableUserActionHandler)
            *out = static_cast<ITableUserActionHandler*>(this);
        else if (iid == IID_IMessageHandler)
            *out = static_cast<IMessageHandler*>(this);
        else
            return *out = nullptr, E_NOINTERFACE;
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE GetCellText(LONG flags, ULONGLONG cell, IAutoKVTString** text) override
    {
        const uint32_t row = TableCellRow(cell);
        const uint32_t column = TableCellColumn(cell);
        std::wstring value;
        if (row == 0)
            value = L"C" + std::to_wstring(column);
        else if (column == 0)
            value = std::to_wstring(row);
        else
            value = ((flags & kTableSummaryGrid) ? L"s" : L"r") + std::to_wstring(row) + L"c" +
                    std::to_wstring(column);
        auto found = overrides.find(value);
        *text = KVT::String(found == overrides.end() ? value : found->second).GetInterfaceAddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetCellStyle(LONG, ULONGLONG cell, LONG* style) override
    {
        const bool header = TableCellRow(cell) == 0;
        const bool rowNumber = TableCellColumn(cell) == 0;
        *style = (header ? 0x10 : 0) | (rowNumber ? 0x20 : 0);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetColumnCount(LONG, LONG* count) override { return *count = columns, S_OK; }
    HRESULT STDMETHODCALLTYPE GetTitle(LONG, IAutoKVTString** text) override
    {
        *text = KVT::String(L"Peaks").GetInterfaceAddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetLongTitle(LONG, IAutoKVTString** text) override
    {
        *text = KVT::String(L"Peak table").GetInterfaceAddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetRowCount(LONG flags, LONG* count) override
    {
        *count = 1 + ((flags & kTableSummaryGrid) ? kSummaryRows : mainRows);
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE OnSelectionChanged(LONG flags, const SelectionColumnRange*, LONG count) override
    {
        return Act("selection", flags, count);
    }
    HRESULT STDMETHODCALLTYPE OnCellAction(LONG flags, ULONGLONG) override { return Act("action", flags, 0); }
    HRESULT STDMETHODCALLTYPE OnCellEdited(LONG flags, ULONGLONG, IAutoKVTString*) override
    {
        return Act("edited", flags, 0);
    }
    HRESULT STDMETHODCALLTYPE OnCellCommand(LONG flags, LONG, ULONGLONG, LONG) override
    {
        return Act("command", flags, 0);
    }
    HRESULT STDMETHODCALLTYPE OnShowLatestRowToggled(LONG flags, VARIANT_BOOL state) override
    {
        return Act("toggled", flags, state);
    }

    // IMessageHandler: messages go on to the child handlers, as a view's handler passes them.
    HRESULT STDMETHODCALLTYPE HandleMessage(IMessage* message) override
    {
        for (IMessageHandler* child : children)
            child->HandleMessage(message);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE AddChildHandler(IMessageHandler* child) override
    {
        children.push_back(child);
        return Record("add handler", 0, 0);
    }
    HRESULT STDMETHODCALLTYPE RemoveChildHandler(IMessageHandler* child) override
    {
        std::erase(children, child);
        return Record("remove handler", 0, 0);
    }
    HRESULT STDMETHODCALLTYPE SetParent(IMessageHandler*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetRootHandler(IMessageHandler** root) override
    {
        *root = this;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE FilterMessage(IMessage*, unsigned long, unsigned long) override { return S_OK; }

    // A user action: recorded, then, while the client is told to, failed by a throw as a
    // careless handler fails.
    HRESULT Act(const char* what, LONG flags, LONG value)
    {
        Record(what, flags, value);
        if (throwFromActions)
            throw std::runtime_error(what);
        return S_OK;
    }
    HRESULT Record(const char* what, LONG flags, LONG value)
    {
        actions.push_back(std::string(what) + " " + std::to_string(flags) + " " + std::to_string(value));
        return S_OK;
    }
    int Count(const std::string& prefix) const
    {
        int n = 0;
        for (const std::string& a : actions)
            n += a.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }

    LONG columns = kClientColumns;
    LONG mainRows = kMainRows;
    std::map<std::wstring, std::wstring> overrides;
    std::vector<std::string> actions;
    bool throwFromActions = false;
    std::vector<IMessageHandler*> children;
};

// Posted to a test window that holds the clipboard: it closes the clipboard.
inline constexpr UINT kReleaseClipboard = WM_APP + 62;

inline LRESULT CALLBACK TableViewHostProc(HWND window, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == kReleaseClipboard) {
        ::CloseClipboard();
        return 0;
    }
    return ::DefWindowProcW(window, msg, wp, lp);
}

class TableViewFixture : public testing::Test
{
protected:
    TestSupport::ClipboardTurn clipboardTurn;

    void SetUp() override
    {
        Host::Recording recording;
        recording.channels.push_back({L"Vm", Host::SplitUnit(L"mV")});
        recording.channels.push_back({L"Im", Host::SplitUnit(L"pA")});
        recording.channels.push_back({L"Temp", Host::SplitUnit(L"")});
        auto file = ComRef<Host::DataFile>::Adopt(new Host::DataFile(std::move(recording)));
        document = ComRef<Host::DataDocument>::Adopt(new Host::DataDocument(file));
        document->SetFramework(HostTests::TheHost().GetFramework());
        // Away from the corner where the other test programs put their windows; shown without
        // being activated, so that no other test program loses the focus.
        WNDCLASSW type{};
        type.lpfnWndProc = &TableViewHostProc;
        type.hInstance = ::GetModuleHandleW(nullptr);
        type.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        type.lpszClassName = L"TableViewTestHost";
        ::RegisterClassW(&type);
        host = ::CreateWindowExW(0, type.lpszClassName, L"", WS_POPUP | WS_CLIPCHILDREN, 640, 60, kWidth,
                                 kHeight, nullptr, nullptr, type.hInstance, nullptr);
        ::ShowWindow(host, SW_SHOWNOACTIVATE);
        ASSERT_TRUE(host);
    }
    void TearDown() override
    {
        manager->DestroyView();
        if (host)
            ::DestroyWindow(host);
    }

    // As the table view client of this system opens it: CreateView, SetPos (row numbers 60,
    // columns 100, size value 100), then SyncColumnCount and Refresh.
    void Open(LONG flags = kFlagsWithSummary)
    {
        ASSERT_EQ(S_OK, manager->CreateView(flags, host, HostDocument(), &client, &client, &client, &client,
                                            nullptr));
        ASSERT_EQ(S_OK, manager->SetPos(0, 0, 0, kWidth, kHeight, 60, 100, 100));
        ASSERT_EQ(S_OK, manager->SyncColumnCount(0));
        ASSERT_EQ(S_OK, manager->Refresh(flags));
    }
    IHostDocument* HostDocument() { return static_cast<IHostDocument*>(document.Get()); }
    TVF_TableView& View() { return *manager->GetView(); }
    TVF_Grid::EventGridControl& Main() { return View().GetMainGrid(); }
    TVF_Grid::EventGridControl& Summary() { return View().GetSummaryGrid(); }
    // The first visible data row of the main grid (0-based).
    int32_t FirstRow() { return Main().GetPane().GetFirstRow(); }

    static constexpr int kWidth = 520;
    static constexpr int kHeight = 320;
    ComRef<Host::DataDocument> document;
    RecordingTableClient client;
    // The manager starts without references: this one is the first.
    ComRef<TVF_TableViewMgr> manager = ComRef<TVF_TableViewMgr>::Adopt(new TVF_TableViewMgr);
    HWND host = nullptr;
};

// The lines of a block as the window writes them: the header line (when asked), then rows
// first to last; cells from column `from`, joined by sep, every line closed by CR LF.
inline std::wstring TableLines(const wchar_t* prefix, int first, int last, int from, bool header,
                               const std::wstring& sep = L"\t")
{
    std::wstring text;
    const auto line = [&](auto cell) {
        for (int c = from; c < kClientColumns; ++c)
            text += cell(c) + (c + 1 < kClientColumns ? sep : L"\r\n");
    };
    if (header)
        line([](int c) { return L"C" + std::to_wstring(c); });
    for (int r = first; r <= last; ++r)
        line([&](int c) {
            return c == 0 ? std::to_wstring(r) : prefix + std::to_wstring(r) + L"c" + std::to_wstring(c);
        });
    return text;
}

} // namespace table_view_test
