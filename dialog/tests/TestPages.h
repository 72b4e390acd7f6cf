// Pages of the tests' own for the settings dialog (the module's pages come later): each edits
// setting 1003 through one edit binding and tells the test what the dialog asked of it.
#pragma once

#include "DialogTestIds.h"

#include "controls/StockIcon.h"
#include "dialog/CtrlList.h"
#include "dialog/EditCtrl.h"
#include "dialog/NXSubDlg.h"
#include "dialog/SettingsDlg.h"

#include <functional>
#include <utility>
#include <vector>

namespace DialogTests {

// Double 0 to 99999: a negative text makes the page invalid.
inline constexpr int kPageSetting = 1003;

class TestPage;

struct PageLog
{
    std::vector<std::pair<int, int>> made; // (tab, type) of every page set up
    std::vector<bool> wholeChannel;        // every SetWholeChannel
    std::vector<bool> newShownWhenOldWent; // whether the newest page showed as an old one went
    int reloads = 0;
    int stores = 0;
    int alive = 0;
    TestPage* newest = nullptr;
    std::function<void(TestPage&)> onSetup;
};

class TestPage : public NX::Dlg::Base::NXSubDlg
{
public:
    TestPage(int tab, int type, NX::Dlg::SettingsDlg& dialog, IHostDrevikDocument* host, PageLog& log)
        : NXSubDlg(IDD_POPUP_PAGE, &dialog, host), tab(tab), type(type), log(log)
    {
        list.Add(new NX::tEdit(IDC_EDIT, IDC_EDIT_GLYPH, kPageSetting, {GetSettings(), this}, 10));
        ++log.alive;
        log.newest = this;
    }
    ~TestPage() override
    {
        --log.alive;
        if (log.newest == this)
            log.newest = nullptr;
    }

    void StoreToSettings() override
    {
        ++log.stores;
        list.StoreAll();
    }
    bool IsValid() override { return list.ValidateAll(); }
    void Reload() override
    {
        ++log.reloads;
        Load();
    }
    void SchedulePreview(bool) override {}
    void SetWholeChannel(bool whole) override { log.wholeChannel.push_back(whole); }

    void Type(const wchar_t* text) { ::SetDlgItemTextW(GetHandle(), IDC_EDIT, text); }
    std::wstring Text() const
    {
        wchar_t text[64] = {};
        ::GetDlgItemTextW(GetHandle(), IDC_EDIT, text, 64);
        return text;
    }

    const int tab;
    const int type;
    NX::tCtrlList list;

protected:
    void SetupWindow() override
    {
        NXSubDlg::SetupWindow();
        Load();
        log.made.emplace_back(tab, type);
        if (log.onSetup)
            log.onSetup(*this);
    }
    void CleanupWindow() override
    {
        if (log.newest && log.newest != this)
            log.newShownWhenOldWent.push_back(
                (::GetWindowLongPtrW(log.newest->GetHandle(), GWL_STYLE) & WS_VISIBLE) != 0);
        NXSubDlg::CleanupWindow();
    }
    OWL::TResult EvCommand(UINT id, HWND control, UINT code) override
    {
        if (!loading && code == EN_CHANGE)
            list.OnControlChanged(static_cast<int>(id));
        return NXSubDlg::EvCommand(id, control, code);
    }

private:
    void Load()
    {
        loading = true;
        list.LoadAll();
        loading = false;
    }

    PageLog& log;
    bool loading = false;
};

inline NX::Dlg::PageFactory TestPages(PageLog& log)
{
    return [&log](int tab, int type, NX::Dlg::SettingsDlg& dialog, IHostDrevikDocument* host) {
        return new TestPage(tab, type, dialog, host, log);
    };
}

// The error glyphs' icons from the system's error icon while it lives: the shell's stock icons
// are slow to load under Wine.
class ErrorIconsForTests
{
public:
    ErrorIconsForTests()
    {
        KVTControls::SetStockIconSource(
            [](SHSTOCKICONID, UINT) { return ::CopyIcon(::LoadIconW(nullptr, IDI_ERROR)); });
    }
    ~ErrorIconsForTests() { KVTControls::SetStockIconSource(nullptr); }
    ErrorIconsForTests(const ErrorIconsForTests&) = delete;
    ErrorIconsForTests& operator=(const ErrorIconsForTests&) = delete;
};

inline bool HasStyle(HWND window, DWORD style)
{
    return (static_cast<DWORD>(::GetWindowLongPtrW(window, GWL_STYLE)) & style) == style;
}

} // namespace DialogTests
