// The host's Channel Calculation dialog and the module's dialog of a calculation's settings as a
// person uses them, with keys and clicks: the steps that put a calculation on a channel or take
// it away.
#pragma once

#include "module/tests/chain/InputDriver.h"

#include "base/tests/support/WindowShot.h"
#include "document/ChanCalcDlg.h"
#include "document/ParamTable.h"
#include "host/mainwindow/ChannelCalcChooser.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace ChainTests {

using Dlg = NX::ChanCalc::Dlg;

// The host's dialog that chooses a channel and its calculation.
inline HWND Chooser()
{
    for (HWND dialog : ThreadWindowsOfClass(L"#32770"))
        if (WindowTextOf(dialog) == Host::kChooserCaption)
            return dialog;
    return nullptr;
}

// The module's dialog of the calculation's settings.
inline HWND CalcDialog()
{
    for (HWND dialog : ThreadWindowsOfClass(L"#32770"))
        if (GetDlgItem(dialog, Dlg::kParamComboId) && GetDlgItem(dialog, Dlg::kAutoScaleId))
            return dialog;
    return nullptr;
}

inline std::wstring ComboSelection(HWND combo)
{
    const LRESULT at = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    if (at < 0)
        return {};
    std::wstring text(static_cast<size_t>(SendMessageW(combo, CB_GETLBTEXTLEN, at, 0)) + 1, L'\0');
    text.resize(
        static_cast<size_t>(SendMessageW(combo, CB_GETLBTEXT, at, reinterpret_cast<LPARAM>(text.data()))));
    return text;
}

inline std::vector<std::wstring> ListItems(HWND list)
{
    std::vector<std::wstring> items;
    const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        std::wstring text(static_cast<size_t>(SendMessageW(list, LB_GETTEXTLEN, i, 0)) + 1, L'\0');
        text.resize(
            static_cast<size_t>(SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text.data()))));
        items.push_back(text);
    }
    return items;
}

inline std::wstring ParamName(int32_t type, int32_t param)
{
    const NX::Doc::ParamTable& table = NX::Doc::ParamTable::Shared();
    return table.GetDescriptor(type, table.FindRow(type, param)).mShortName.ToWString();
}

// What the host's dialog showed when it opened.
struct ChooserSeen
{
    std::wstring channel;
    std::vector<std::wstring> calculations;
    std::wstring chosen;
    // The dialog as the screen showed it, and where its list of calculations lies in it.
    TestSupport::WindowPicture picture;
    RECT list{};
};

// Channel > Channel Calculation... with the keys; in the host's dialog, Up moves the channel
// from "New channel" as often as asked, then Enter takes what is chosen.
inline Steps OpenChooserSteps(int up, ChooserSeen& seen)
{
    return Join(MenuCommandSteps("Channel", 'C', "Channel Calculation...", 'C', "the host's dialog opens",
                                 [] { return Chooser() != nullptr; }),
                {{"the channel is chosen with the arrow keys",
                  [&seen, up] {
                      HWND chooser = Chooser();
                      if (!chooser || GetFocus() != GetDlgItem(chooser, Host::kChooserChannelCombo))
                          return false;
                      HWND list = GetDlgItem(chooser, Host::kChooserCalcList);
                      seen.calculations = ListItems(list);
                      seen.chosen =
                          seen.calculations.at(static_cast<size_t>(SendMessageW(list, LB_GETCURSEL, 0, 0)));
                      for (int i = 0; i < up; ++i)
                          PressKey(VK_UP);
                      return true;
                  }},
                 {"Enter takes the channel and its calculation", [&seen] {
                      HWND chooser = Chooser();
                      if (!chooser)
                          return false;
                      seen.channel = ComboSelection(GetDlgItem(chooser, Host::kChooserChannelCombo));
                      seen.picture = TestSupport::CaptureWindow(chooser);
                      RECT frame{};
                      GetWindowRect(chooser, &frame);
                      GetWindowRect(GetDlgItem(chooser, Host::kChooserCalcList), &seen.list);
                      OffsetRect(&seen.list, -frame.left, -frame.top);
                      PressKey(VK_RETURN);
                      return true;
                  }}});
}

// In the module's dialog the parameter combo is clicked open, the parameter picked with the
// arrow keys and Enter, and then OK or Cancel clicked.
inline Steps CalcDialogSteps(const std::wstring& param, int button, std::wstring& caption)
{
    return {
        {"the module's dialog opens; its parameter list is clicked open",
         [&caption] {
             HWND dialog = CalcDialog();
             if (!dialog || !IsWindowEnabled(dialog))
                 return false;
             caption = WindowTextOf(dialog);
             HWND combo = GetDlgItem(dialog, Dlg::kParamComboId);
             ClickAt(combo, ClientCentre(combo));
             return true;
         }},
        {"the parameter is picked",
         [param] {
             HWND combo = GetDlgItem(CalcDialog(), Dlg::kParamComboId);
             if (!SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0))
                 return false;
             const LRESULT target = SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                 reinterpret_cast<LPARAM>(param.c_str()));
             EXPECT_GE(target, 0) << "not offered";
             PressKey(VK_HOME);
             for (LRESULT i = 0; i < target; ++i)
                 PressKey(VK_DOWN);
             PressKey(VK_RETURN);
             return true;
         }},
        {"OK or Cancel is clicked",
         [param, button] {
             HWND dialog = CalcDialog();
             HWND combo = GetDlgItem(dialog, Dlg::kParamComboId);
             if (SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0) || ComboSelection(combo) != param)
                 return false;
             HWND target = GetDlgItem(dialog, button);
             ClickAt(target, ClientCentre(target));
             return true;
         }},
        {"the dialog has closed", [] { return !CalcDialog() && !Chooser(); }},
    };
}

// Channel > Remove Channel Calculation... with the keys: the host's dialog opens on the first
// channel that computes (channel), with None chosen, and Enter takes that.
inline Steps RemoveCalculationSteps(LONG channel)
{
    return Join(MenuCommandSteps("Channel", 'C', "Remove Channel Calculation...", 'R',
                                 "the host's dialog opens", [] { return Chooser() != nullptr; }),
                {{"it is on the channel with None chosen; Enter",
                  [channel] {
                      HWND chooser = Chooser();
                      if (!chooser)
                          return false;
                      EXPECT_EQ(0, SendDlgItemMessageW(chooser, Host::kChooserCalcList, LB_GETCURSEL, 0, 0));
                      EXPECT_EQ(channel,
                                SendDlgItemMessageW(chooser, Host::kChooserChannelCombo, CB_GETCURSEL, 0, 0));
                      PressKey(VK_RETURN);
                      return true;
                  }},
                 {"the dialog has closed", [] { return !Chooser(); }}});
}

} // namespace ChainTests
