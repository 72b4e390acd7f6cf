// The bases of the settings dialog's tab pages and sub-pages: the page protocol (reload,
// preview, whole channel), the delayed apply of the Detector pages, and the sub-page that a page
// shows inside itself.
#pragma once

#include "dialog/NXTabSubDlg2.h"
#include "dialog/TabSubDlg.h"
#include "dialog/TabSubSubDlg.h"

namespace NX::Dlg::Base {

class NXSubDlg : public NXTabSubDlg2<ExtLib::TabSubDlg>
{
public:
    // A page of the settings dialog's window.
    NXSubDlg(OWL::TResId resId, SettingsDlg* settingsDlg, IHostDrevikDocument* hostDocument);

    // The settings copy changed under the page (another source channel): show it again.
    virtual void Reload() = 0;
    // The preview at once (now) or after the page's delay; pages without one do nothing.
    virtual void SchedulePreview(bool now) = 0;
    // The Selection/Channel choice (true: Channel), after the page is made and at every change.
    virtual void SetWholeChannel(bool) {}
};

// A page that applies its changes a while after the last one.
class NXSubDlgDA : public NXSubDlg
{
public:
    static constexpr UINT kApplyDelay = 1000; // ms

    NXSubDlgDA(OWL::TResId resId, SettingsDlg* settingsDlg, IHostDrevikDocument* hostDocument,
               UINT_PTR timerId);

    // Store, validate, refresh: run when the delay ends.
    virtual void ApplyNow() = 0;

    UINT_PTR GetTimerId() const { return mTimerId; }
    UINT GetInterval() const { return mInterval; }

protected:
    // The delay starts again.
    void RestartApplyTimer();
    void StopApplyTimer();
    // Any timer of the page ends the delay.
    void EvTimer(UINT_PTR timerId);

    UINT_PTR mTimerId;
    UINT mInterval = kApplyDelay;

    DECLARE_RESPONSE_TABLE(NXSubDlgDA);
};

// A sub-page shown inside a page.
class NXSubSubDlg : public NXTabSubDlg2<ExtLib::TabSubSubDlg>
{
public:
    NXSubSubDlg(OWL::TResId resId, SettingsDlg* settingsDlg, OWL::TWindow* parentPage,
                IHostDrevikDocument* hostDocument);

    OWL::TWindow* GetParentPage() const { return mParentPage; }

protected:
    OWL::TWindow* mParentPage;
};

} // namespace NX::Dlg::Base
