// The settings dialog with the module's own pages over a stand-in host document of four "mV"
// channels with its analysis document: open it on a tab for an analysis type, type into the
// page's edits as the keyboard does, click, choose a source channel, and save a picture.
#pragma once

#include "TestPages.h"

#include "base/tests/support/WindowShot.h"
#include "dialog/NXSubDlg.h"
#include "dialog/SettingsDlg.h"
#include "dialog/SettingsWarningDlg.h"
#include "document/NXSettingIO.h"
#include "document/SettingIds.h"
#include "host/DataDocumentFactory.h"
#include "host/data/DataDocument.h"
#include "host/data/DataFile.h"
#include "host/data/Recording.h"
#include "host/tests/DocViewServicesForTests.h"
#include "host/tests/HostEnvironment.h"
#include "host/vy/CycleExtension.h"
#include "platform/owl/TabControl.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace DialogTests {

class ModulePages : public testing::Test
{
protected:
    static constexpr int kSourceChannels = 4;

    void SetUp() override
    {
        HostTests::DocViewServices();
        Host::Framework& framework = HostTests::TheHost().GetFramework();
        ASSERT_TRUE(SUCCEEDED(Host::VY::InstallCycleExtension(framework)));
        Host::Recording r;
        for (int i = 0; i < kSourceChannels; ++i)
            r.channels.push_back({L"Vm" + std::to_wstring(i + 1), Host::SplitUnit(L"mV")});
        Host::Record& record = r.AddRecord(0.001, 0.0);
        for (auto& samples : record.samples)
            samples.assign(100, 0.0f);
        auto file = ComRef<Host::DataFile>::Adopt(new Host::DataFile(std::move(r)));
        host = Host::CreateDataDocument(framework, file, {.cycleExtension = true});
        host->SetChannelCounts(kSourceChannels, kSourceChannels, 1);
        documentClass = ComRef<ICustomDocClass>::Adopt(NX::Doc::CreateNXDocClass());
        document = host->OpenModuleDocument(documentClass.Get());
        ASSERT_TRUE(document);
        ASSERT_EQ(S_OK, host->QueryInterface(IID_IHostDrevikDocument, drevik.OutVoid()));
        previousHook = NX::SettingsWarningDlg::SetShownHook([this](NX::SettingsWarningDlg& warning) {
            ++warnings;
            warning.PostMessage(WM_COMMAND, IDCANCEL);
        });
    }
    void TearDown() override
    {
        dialog.reset();
        NX::SettingsWarningDlg::SetShownHook(previousHook);
        if (document)
            host->CloseModuleDocument(document.Get());
    }

    NX::Doc::NXDoc& Doc()
    {
        ComRef<NX::Doc::INXDocInterface> face;
        EXPECT_EQ(S_OK, document->QueryInterface(NX::Doc::IID_INXDocInterface, face.OutVoid()));
        return *static_cast<NX::Doc::NXDoc*>(face.Get());
    }
    // The document's analysis type and settings page; edit, when given, changes the document's
    // settings of channel 0 first.
    void Open(int type, int tab, const std::function<void(NX::Doc::SettingsCollection&)>& edit = {})
    {
        NX::Doc::SettingsCollection& settings = Doc().GetSettings();
        SetWhole(settings, NX::Doc::Id::kAnalysisType, type);
        SetWhole(settings, NX::Doc::Id::kDialogPage, tab);
        settings.AddChannel(0, -1, drevik.Get());
        if (edit)
            edit(settings);
        NX::Doc::SettingsDialogContext view;
        view.position = HostPosition{0, 0};
        dialog = std::make_unique<NX::Dlg::SettingsDlg>(nullptr, drevik.Get(), view, 0);
        ASSERT_TRUE(dialog->Create());
        ASSERT_NE(dialog->GetPage(), nullptr);
    }
    static void SetWhole(NX::Doc::SettingsCollection& settings, int id, int value)
    {
        if (auto* i = settings.FindAs<NX::Doc::TSettingInt>(id))
            i->mValue = value;
        else if (auto* l = settings.FindAs<NX::Doc::TSettingLong>(id))
            l->mValue = value;
        else
            ADD_FAILURE() << "no whole-number setting " << id;
    }
    // Changes the copy's settings of another source channel (made from channel 0's when new).
    void InChannel(int channel, const std::function<void(NX::Doc::SettingsCollection&)>& edit)
    {
        NX::Doc::SettingsCollection& copy = Copy();
        const int current = copy.GetCurrentChannel();
        copy.AddChannel(channel, current, drevik.Get());
        SetWhole(copy, NX::Doc::Id::kSourceChannel, channel);
        edit(copy);
        SetWhole(copy, NX::Doc::Id::kSourceChannel, current);
    }

    NX::Doc::SettingsCollection& Copy() { return dialog->GetSettings(); }
    int Whole(int id) { return static_cast<int>(Copy().Find(id)->AsDouble()); }
    double Number(int id) { return Copy().Find(id)->AsDouble(); }
    NX::Dlg::Base::NXSubDlg& Page() { return *dialog->GetPage(); }
    HWND Control(int id) { return ::GetDlgItem(Page().GetHandle(), id); }
    std::wstring Text(int id)
    {
        wchar_t text[256] = {};
        ::GetWindowTextW(Control(id), text, 256);
        return text;
    }
    bool Enabled(int id) { return ::IsWindowEnabled(Control(id)) != FALSE; }
    // Its own visibility, whether the dialog shows or not.
    bool Shown(int id) { return HasStyle(Control(id), WS_VISIBLE); }
    // Replaces an edit's text as the keyboard does: selected all, then one character at a time,
    // so that the edit's text limit holds.
    void TypeInto(int id, const std::wstring& text)
    {
        HWND edit = Control(id);
        ::SendMessageW(edit, EM_SETSEL, 0, -1);
        ::SendMessageW(edit, WM_CLEAR, 0, 0);
        for (wchar_t c : text)
            ::SendMessageW(edit, WM_CHAR, c, 0);
    }
    void Click(int id) { ::SendMessageW(Control(id), BM_CLICK, 0, 0); }
    void ChooseSource(int channel)
    {
        HWND combo = dialog->GetDlgItem(NX::Dlg::SettingsDlg::kSourceComboId);
        ::SendMessageW(combo, CB_SETCURSEL, channel, 0);
        dialog->SendMessage(WM_COMMAND, MAKEWPARAM(NX::Dlg::SettingsDlg::kSourceComboId, CBN_SELCHANGE),
                            reinterpret_cast<LPARAM>(combo));
    }
    void Shot(const std::wstring& name)
    {
        dialog->ShowWindow(SW_SHOWNOACTIVATE);
        ::UpdateWindow(dialog->GetHandle());
        TestSupport::SaveWindowShot(dialog->GetHandle(), name);
    }

    ComRef<Host::DataDocument> host;
    ComRef<IHostDrevikDocument> drevik;
    ComRef<ICustomDocClass> documentClass;
    ComRef<ICustomDocument> document;
    ErrorIconsForTests icons;
    NX::SettingsWarningDlg::TShownHook previousHook;
    int warnings = 0;
    std::unique_ptr<NX::Dlg::SettingsDlg> dialog;
};

} // namespace DialogTests
