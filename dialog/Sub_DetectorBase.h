// The Detector pages of the stimulus-driven and cardiac types and what they share: loading
// under the dialog's re-entry flag, and the preview refresh at once after a discrete change or
// one delay after the last keystroke, only while every value of the page is valid.
#pragma once

#include "dialog/CtrlList.h"
#include "dialog/NXSubDlg.h"

#include <memory>

namespace OWL {
class TComboBox;
class TGroupBox;
} // namespace OWL
namespace KVTControls {
class TBitmapGroupBox;
}
namespace NX {
class NXPreview_Stimulated;
}

namespace NX::Dlg {

class Sub_DetectorBase : public Base::NXSubDlgDA
{
public:
    static constexpr UINT_PTR kApplyTimerId = 107;
    static constexpr int kPreviewPlaceId = 1053;

    Sub_DetectorBase(OWL::TResId resId, SettingsDlg* settingsDlg, IHostDrevikDocument* hostDocument);
    ~Sub_DetectorBase() override;

    void Reload() override;
    void SchedulePreview(bool now) override;
    void SetWholeChannel(bool whole) override;
    // Store, then refresh at once when valid.
    void ApplyNow() override;
    virtual void LoadControls() = 0;

    // The refreshes the page asked of its preview.
    int GetRefreshCount() const { return mRefreshes; }
    // Null without a host document, and once the window is gone.
    NX::NXPreview_Stimulated* GetPreview() const { return mPreview.get(); }

protected:
    void SetupWindow() override;
    // Stops live sampling of the preview, then deletes it.
    void CleanupWindow() override;
    // The dialog's re-entry flag is clear; the guard then takes it.
    bool CanReact() const;
    // After a control changed: store, and refresh (at once or delayed) when valid.
    void StoreAndSchedule(bool now);

private:
    void RefreshPreview();
    // The source axis over the current source channel's range, when the axis was set for
    // another channel (or for none yet).
    void FollowSourceChannel();

    int mRefreshes = 0;
    int32_t mAxisChannel = -1;
    std::unique_ptr<NX::NXPreview_Stimulated> mPreview;
};

// Cardiac action potential (type 1) and action potential (type 5): peak height, detection
// width and how the width is measured.
class Sub_DetectorCAP : public Sub_DetectorBase
{
public:
    static constexpr int kTemplateId = 126;
    static constexpr int kHeightEditId = 1007;
    static constexpr int kHeightUnitsId = 1100;
    static constexpr int kHeightUpDownId = 1071;
    static constexpr int kWidthEditId = 1008;
    static constexpr int kWidthUnitsId = 1104;
    static constexpr int kWidthUpDownId = 1072;
    static constexpr int kHalfHeightId = 1016;
    static constexpr int kMinHeightId = 1017;
    static constexpr int kGroupId = 1020;
    static constexpr int kGroupBitmap = 2202;
    // The strings of the two width buttons' balloons: title, then text.
    static constexpr int kHalfHeightBalloonTitle = 129;
    static constexpr int kHalfHeightBalloonText = 131;
    static constexpr int kMinHeightBalloonTitle = 132;
    static constexpr int kMinHeightBalloonText = 133;

    Sub_DetectorCAP(SettingsDlg* settingsDlg, IHostDrevikDocument* hostDocument);

    void StoreToSettings() override;
    bool IsValid() override;
    void LoadControls() override;
    NX::tCtrlList& GetList() { return mList; }

protected:
    OWL::TResult EvCommand(UINT id, HWND control, UINT code) override;
    OWL::TResult WindowProc(OWL::TMsgId msg, OWL::TParam1 p1, OWL::TParam2 p2) override;

private:
    NX::tCtrlList mList;
    KVTControls::TBitmapGroupBox* mGroup;
};

// What the evoked-response and population-spike pages share: the stimulus-method combo and the
// stimulus sub-page that it chooses.
class Sub_DetectorStimulus : public Sub_DetectorBase
{
public:
    static constexpr int kMethodComboId = 1027;
    static constexpr int kSubPageBoxId = 1028;
    static constexpr int kStimulusGroupId = 1065;
    static constexpr int kStimulusBitmap = 130;
    static constexpr int kResponseGroupId = 1020;
    static constexpr int kResponseBitmap = 2202;
    static constexpr int kFirstMethod = 2;
    static constexpr int kLastMethod = 4;
    // The response window after each stimulus: its two edits with their glyphs and the texts
    // beside them.
    static constexpr int kWindowStartEditId = 1013;
    static constexpr int kWindowStartGlyphId = 1075;
    static constexpr int kWindowEndEditId = 1018;
    static constexpr int kWindowEndGlyphId = 1076;
    static constexpr int kWindowToTextId = 1056;
    static constexpr int kWindowAfterTextId = 1057;

    void StoreToSettings() override;
    bool IsValid() override;
    // The combo, the sub-page of the method, then the list.
    void LoadControls() override;

    NX::tCtrlList& GetList() { return mList; }
    Base::NXSubSubDlg* GetSubPage() const { return mSubPage.get(); }

protected:
    Sub_DetectorStimulus(OWL::TResId resId, SettingsDlg* settingsDlg, IHostDrevikDocument* hostDocument);
    ~Sub_DetectorStimulus() override;

    OWL::TResult EvCommand(UINT id, HWND control, UINT code) override;
    // The edits whose changes refresh after the delay.
    virtual bool IsDelayedEdit(UINT id) const = 0;

    NX::tCtrlList mList;

private:
    // The sub-page of setting 1000 in place of the old one.
    void RebuildSubPage();
    void OnMethodChosen();

    OWL::TComboBox* mMethodCombo;
    OWL::TGroupBox* mSubPageBox;
    KVTControls::TBitmapGroupBox* mStimulusGroup;
    KVTControls::TBitmapGroupBox* mResponseGroup;
    std::unique_ptr<Base::NXSubSubDlg> mSubPage;
};

// Evoked response (type 3): the responses are searched in a window after each stimulus when
// "Detect Responses" is checked.
class Sub_DetectorER : public Sub_DetectorStimulus
{
public:
    static constexpr int kTemplateId = 115;
    // The minimum response height: its label, edit, units and up-down control.
    static constexpr int kMinHeightLabelId = 1060;
    static constexpr int kMinHeightEditId = 1007;
    static constexpr int kMinHeightUnitsId = 1100;
    static constexpr int kMinHeightUpDownId = 1071;

    Sub_DetectorER(SettingsDlg* settingsDlg, IHostDrevikDocument* hostDocument);

protected:
    OWL::TResult EvCommand(UINT id, HWND control, UINT code) override;
    OWL::TResult WindowProc(OWL::TMsgId msg, OWL::TParam1 p1, OWL::TParam2 p2) override;
    bool IsDelayedEdit(UINT id) const override;
};

// Population spike (type 4).
class Sub_DetectorPS : public Sub_DetectorStimulus
{
public:
    static constexpr int kTemplateId = 127;

    Sub_DetectorPS(SettingsDlg* settingsDlg, IHostDrevikDocument* hostDocument);

protected:
    bool IsDelayedEdit(UINT id) const override;
};

// The stimulus method's name in the combo ("Time from start of block", ...); empty outside 2..4.
const wchar_t* StimulusMethodText(int method);

} // namespace NX::Dlg
