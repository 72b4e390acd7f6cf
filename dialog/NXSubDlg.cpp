/*
 * Constructs the page bases and runs the delayed apply: each RestartApplyTimer moves the deadline
 * to mInterval from now, and EvTimer turns the expiry into one ApplyNow.
 */
#include "dialog/NXSubDlg.h"

#include "dialog/SettingsDlg.h"

namespace NX::Dlg::Base {

NXSubDlg::NXSubDlg(OWL::TResId resId, SettingsDlg* settingsDlg, IHostDrevikDocument* hostDocument)
    : NXTabSubDlg2<ExtLib::TabSubDlg>(settingsDlg, resId, settingsDlg, hostDocument)
{
}

// clang-format off
DEFINE_RESPONSE_TABLE1(NXSubDlgDA, NXSubDlg)
    EV_WM_TIMER,
END_RESPONSE_TABLE;
// clang-format on

NXSubDlgDA::NXSubDlgDA(OWL::TResId resId, SettingsDlg* settingsDlg, IHostDrevikDocument* hostDocument,
                       UINT_PTR timerId)
    : NXSubDlg(resId, settingsDlg, hostDocument), mTimerId(timerId)
{
}

void NXSubDlgDA::RestartApplyTimer()
{
    // Without a window the request is dropped, not kept for later.
    if (!GetHandle())
        return;
    KillTimer(mTimerId);
    SetTimer(mTimerId, mInterval);
}

void NXSubDlgDA::StopApplyTimer()
{
    if (GetHandle())
        KillTimer(mTimerId);
}

void NXSubDlgDA::EvTimer(UINT_PTR)
{
    // A window timer repeats until killed. Stopping it before ApplyNow also lets a restart made in
    // there survive.
    StopApplyTimer();
    ApplyNow();
}

NXSubSubDlg::NXSubSubDlg(OWL::TResId resId, SettingsDlg* settingsDlg, OWL::TWindow* parentPage,
                         IHostDrevikDocument* hostDocument)
    : NXTabSubDlg2<ExtLib::TabSubSubDlg>(parentPage, resId, settingsDlg, hostDocument),
      mParentPage(parentPage)
{
}

} // namespace NX::Dlg::Base
