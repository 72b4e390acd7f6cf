// The settings dialog with the module's own pages over a stand-in host document of four "mV"
// channels with its analysis document: open it on a tab for an analysis type, type into the
// page's edits as the keyboard does, click, choose a source channel, and save a picture.
#pragma once

#include "StandInDocument.h"
#include "TestPages.h"

#include "base/tests/support/WindowShot.h"
#include "dialog/NXPreview_Stimulated.h"
#include "dialog/NXPreview_VY.h"
#include "dialog/NXSubDlg.h"
#include "dialog/SettingsDlg.h"
#include "dialog/Sub_DetectorBase.h"
#include "dialog/Sub_DetectorUnStim.h"
#include "document/NXSettingIO.h"
#include "document/SettingIds.h"
#include "platform/owl/TabControl.h"
#include "traceplot/DataWin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace DialogTests {

class ModulePages : public testing::Test, protected StandInDocument
{
protected:
    static constexpr int kSourceChannels = 4;

    void SetUp() override
    {
        OpenStandIn(kSourceChannels, L"Vm", kSourceChannels, 1, laterBlockUnits);
        CloseWarnings();
    }
    void TearDown() override
    {
        dialog.reset();
        StopClosingWarnings();
        CloseStandIn();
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
        ExpectPreviewAcrossItsLane();
    }
    // A Detector page's preview of the document's data shows the source trace across its whole
    // lane, as over the host's recordings, with its highest and lowest samples clear of the
    // lane's edges. (Sampled data keeps the range of the document's block.)
    void ExpectPreviewAcrossItsLane()
    {
        NX::NXPreviewBase* preview = nullptr;
        if (auto* stimulated = dynamic_cast<NX::Dlg::Sub_DetectorBase*>(&Page()))
            preview = stimulated->GetPreview();
        else if (auto* unstimulated = dynamic_cast<NX::Dlg::Sub_DetectorUnStim*>(&Page()))
            preview = unstimulated->GetPreview();
        if (!preview || !preview->GetPreviewWindow() ||
            preview->GetPreviewWindow()->GetPreviewMode() != DrevikDraw::PreviewDataPane::kDocumentData)
            return;
        DrevikDraw::PreviewDataWinWButtons& window = *preview->GetPreviewWindow();
        const TestSupport::WindowPicture picture = TestSupport::CaptureWindow(window.GetHandle());
        const OWL::TRect lane = window.GetLane(0)->GetRect();
        int traced = 0, top = lane.bottom, bottom = lane.top - 1;
        for (int x = lane.left; x < lane.right; ++x) {
            bool any = false;
            for (int y = lane.top; y < lane.bottom; ++y)
                if (picture.Pixel(x, y) == preview->GetSourceColour()) {
                    any = true;
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            traced += any;
        }
        // (A second trace may cover it in a few columns.)
        EXPECT_GE(traced, lane.Width() * 98 / 100) << "the source trace across the preview";
        EXPECT_GE(top, lane.top + 2) << "a margin above the highest sample";
        EXPECT_LE(bottom, lane.bottom - 3) << "and below the lowest";
    }

    // Units of the first channel in blocks after the first, set before SetUp.
    std::vector<std::wstring> laterBlockUnits;
    ErrorIconsForTests icons;
    std::unique_ptr<NX::Dlg::SettingsDlg> dialog;
};

} // namespace DialogTests
