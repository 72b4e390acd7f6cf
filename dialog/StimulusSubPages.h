// The stimulus sub-pages that the evoked-response and population-spike pages place inside
// group box 1028: a stimulus at a fixed time from the start of each block, or stimulus
// artefacts found by height and width (at most one per block when asked).
#pragma once

#include "dialog/CtrlList.h"
#include "dialog/NXSubDlg.h"

namespace NX::Dlg {

class Sub_DetectorBase;

// What both sub-pages do with their bindings and their edits' changes.
class StimulusSubPage : public Base::NXSubSubDlg
{
public:
    void StoreToSettings() override;
    bool IsValid() override;
    NX::tCtrlList& GetList() { return mList; }

protected:
    StimulusSubPage(OWL::TResId resId, SettingsDlg* settingsDlg, Sub_DetectorBase* page,
                    IHostDrevikDocument* hostDocument);

    void SetupWindow() override;
    // Texts set before the list loads.
    virtual void SetupTexts() {}
    // An edit's change: its binding, then the page stores and schedules.
    OWL::TResult EvCommand(UINT id, HWND control, UINT code) override;

    NX::tCtrlList mList;
    Sub_DetectorBase* mPage;
};

class SubSub_FixedPosition : public StimulusSubPage
{
public:
    static constexpr int kTemplateId = 116;
    static constexpr int kPositionEditId = 1051;
    static constexpr int kPositionGlyphId = 1071;

    SubSub_FixedPosition(SettingsDlg* settingsDlg, Sub_DetectorBase* page, IHostDrevikDocument* hostDocument);
};

class SubSub_MinHeightMaxWidthSkipTime : public StimulusSubPage
{
public:
    static constexpr int kTemplateId = 124;
    static constexpr int kWidthEditId = 1012;
    static constexpr int kWidthLabelId = 1031;
    static constexpr int kHeightEditId = 1033;
    static constexpr int kHeightUnitsId = 1050;
    static constexpr int kIntervalLabelId = 1032;
    static constexpr int kIntervalEditId = 1013;
    static constexpr int kIntervalUnitsId = 1037;

    SubSub_MinHeightMaxWidthSkipTime(SettingsDlg* settingsDlg, Sub_DetectorBase* page,
                                     IHostDrevikDocument* hostDocument, bool onePerBlock);

    bool IsOnePerBlock() const { return mOnePerBlock; }

protected:
    void SetupTexts() override;

private:
    bool mOnePerBlock;
};

} // namespace NX::Dlg
