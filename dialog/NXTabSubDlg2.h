// The page protocol over either sub-dialog base: the settings dialog, the host document and the
// analysis document a page works with, and the operations through which the dialog asks a page
// to store its controls into the settings copy and whether its values are valid.
#pragma once

#include "document/NXDoc.h"
#include "platform/hostapi/IHostDocument.h"
#include "platform/owl/ResId.h"
#include "platform/owl/Window.h"

namespace NX::Doc {
class SettingsCollection;
}

namespace NX::Dlg {

class SettingsDlg;
// The settings copy of a settings dialog (defined with the dialog).
NX::Doc::SettingsCollection* SettingsCopyOf(SettingsDlg* dialog);

namespace Base {

template <class TBase> class NXTabSubDlg2 : public TBase
{
public:
    // parent: the settings dialog's window for a page, the page for a sub-page. hostDocument
    // may be null: the page then works on the settings copy alone.
    NXTabSubDlg2(OWL::TWindow* parent, OWL::TResId resId, SettingsDlg* settingsDlg,
                 IHostDrevikDocument* hostDocument)
        : TBase(parent, resId), mSettingsDlg(settingsDlg), mHostDocument(hostDocument),
          mAnalysisDocument(NX::Doc::FindNXDoc(hostDocument))
    {
    }

    virtual void StoreToSettings() = 0;
    virtual bool IsValid() = 0;

    SettingsDlg* GetSettingsDlg() const { return mSettingsDlg; }
    IHostDrevikDocument* GetHostDocument() const { return mHostDocument; }
    NX::Doc::NXDoc* GetAnalysisDocument() const { return mAnalysisDocument.Get(); }
    // The settings copy, or null without a settings dialog.
    NX::Doc::SettingsCollection* GetSettings() const
    {
        return mSettingsDlg ? SettingsCopyOf(mSettingsDlg) : nullptr;
    }

protected:
    SettingsDlg* mSettingsDlg;
    IHostDrevikDocument* mHostDocument;
    // Held for the page's life: the host may close its document while the dialog is open.
    ComRef<NX::Doc::NXDoc> mAnalysisDocument;
};

} // namespace Base
} // namespace NX::Dlg
