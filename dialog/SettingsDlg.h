// The settings dialog: the analysis type, the source channel and the region on top, and one page
// at a time inside the tab control (Detector, Baseline or RMP, Calculations, Table Options),
// chosen by the tab and the analysis type. It edits a private copy of the settings, refuses to
// leave a page whose values are invalid, and refuses a source channel that is itself one of this
// module's channel calculations.
#pragma once

#include "base/PrefixedUnit.h"
#include "document/NXDoc.h"
#include "document/SettingsCollection.h"
#include "hostclient/DialogBase.h"
#include "platform/hostapi/IHostDocument.h"

#include <functional>

namespace OWL {
class TComboBox;
class TGroupBox;
class TRadioButton;
class TStatic;
class TTabControl;
} // namespace OWL
namespace KVTControls {
class ErrorProvider;
class TBmpTxtButton;
} // namespace KVTControls

namespace NX::Dlg {

namespace Base {
class NXSubDlg;
}

class SettingsDlg;

// The page of a tab for an analysis type (tabs 0 to 3, types 0 to 5); null: none.
using PageFactory =
    std::function<Base::NXSubDlg*(int tab, int type, SettingsDlg& dialog, IHostDrevikDocument* hostDocument)>;
// The module's pages.
Base::NXSubDlg* CreateSettingsPage(int tab, int type, SettingsDlg& dialog, IHostDrevikDocument* hostDocument);
// The factory that new settings dialogs start with (CreateSettingsPage until replaced; an empty
// one restores it); the one it replaces.
PageFactory SetDefaultPageFactory(PageFactory factory);

class SettingsDlg : public KVT::DialogBase
{
public:
    static constexpr int kTemplateId = 112;
    static constexpr int kTabsId = 1022;
    static constexpr int kTypeComboId = 1023;
    static constexpr int kSelectionId = 1024;
    static constexpr int kChannelId = 1025;
    static constexpr int kSetupGroupId = 1027;
    static constexpr int kSourceLabelId = 1029;
    static constexpr int kSourceComboId = 1062;
    static constexpr int kTypeLabelId = 1076;
    static constexpr int kSourceGlyphId = 1078;
    static constexpr int kHelpGlyph = 2201;
    static constexpr UINT kHelpTooltipString = 127;
    static constexpr int kTabCount = 4;
    // Without a host document: this many sources, all "?".
    static constexpr int kChannelsWithoutHost = 16;

    // view: the caller's view of the source, kept for the previews. lockSetup non-zero: the setup
    // group cannot be changed. initial: the settings to edit a copy of; null: the analysis
    // document's.
    SettingsDlg(OWL::TWindow* parent, IHostDrevikDocument* hostDocument,
                const NX::Doc::SettingsDialogContext& view, int lockSetup,
                const NX::Doc::SettingsCollection* initial = nullptr, OWL::TModule* module = nullptr);
    ~SettingsDlg() override;

    // The pages come from factory from now on (the module's table by default).
    void SetPageFactory(PageFactory factory) { mPageFactory = std::move(factory); }

    NX::Doc::SettingsCollection& GetSettings() { return mSettings; }
    bool& ReentryFlag() { return mReentry; }
    bool IsReentered() const { return mReentry; }
    const NX::Doc::SettingsDialogContext& GetViewRecord() const { return mView; }
    const KVT::PrefixedUnit& GetSourceUnit() const { return mSourceUnit; }
    IHostDrevikDocument* GetHostDocument() const { return mHostDocument; }
    NX::Doc::NXDoc* GetAnalysisDocument() const { return mAnalysisDocument.Get(); }
    Base::NXSubDlg* GetPage() const { return mPage; }
    int GetLockSetup() const { return mLockSetup; }
    OWL::TTabControl* GetTabs() const { return mTabs; }
    KVTControls::ErrorProvider* GetSourceGlyph() const { return mSourceGlyph; }

    // Whether the source channel may be analysed; shows or hides the source glyph.
    bool CheckSource();
    // The channel is one of this module's channel calculations, or computed from one.
    bool ReadsChannelCalc(int32_t channel) const;
    bool CanClose() override;

protected:
    void SetupWindow() override;
    void CleanupWindow() override;
    void CmOk() override;

    void EvTabChange();
    void EvTypeChange();
    void EvSourceChange();
    void EvRegionChoice();
    void CmHelp();

private:
    // The page of the current tab and type in place of the old one.
    void ShowCurrentPage();
    // The page's controls, the region choice and the type into the copy.
    void StoreToSettings();
    // A tab or type change: the page of the new choice when the page is valid, else the
    // choice undone and the warning.
    void ChangePage(const std::function<void()>& undoChoice);
    // Settings 2005 to 2008 from the region choice; the page hears of it.
    void ApplyRegionChoice();
    void ReadSourceUnit();
    // The page's values are valid (there is a page).
    bool PageIsValid();
    void ShowInvalidWarning();
    int32_t GetInt(int32_t id) const;
    void SetInt(int32_t id, int32_t value);

    NX::Doc::SettingsCollection mSettings;
    bool mReentry = false;
    NX::Doc::SettingsDialogContext mView;
    IHostDrevikDocument* mHostDocument;
    // Held for the dialog's life: the host may close its document while the dialog is open.
    ComRef<NX::Doc::NXDoc> mAnalysisDocument;
    OWL::TComboBox* mTypeCombo;
    OWL::TComboBox* mSourceCombo;
    OWL::TRadioButton* mSelectionRadio;
    OWL::TRadioButton* mChannelRadio;
    OWL::TTabControl* mTabs;
    OWL::TStatic* mTypeLabel;
    OWL::TStatic* mSourceLabel;
    OWL::TGroupBox* mSetupGroup;
    KVTControls::TBmpTxtButton* mHelpButton;
    Base::NXSubDlg* mPage = nullptr;
    KVT::PrefixedUnit mSourceUnit;
    int mLockSetup;
    KVTControls::ErrorProvider* mSourceGlyph;
    PageFactory mPageFactory;

    DECLARE_RESPONSE_TABLE(SettingsDlg);
};

// The document's modal run of the settings dialog: the dialog over the request's settings,
// which take the dialog's copy unless it was cancelled.
INT_PTR RunSettingsDialog(NX::Doc::SettingsDialogRequest& request);
// Makes RunSettingsDialog the modal run of every new document.
void InstallSettingsDialogRun();

} // namespace NX::Dlg
