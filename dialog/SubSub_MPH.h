// The threshold sub-page of the unstimulated Detector page: the minimum peak height of the
// sibling extension's detection settings, in standard deviations (edit, up-down and a slider
// over 0.05 to 9) or as an absolute value in the detection function's unit (edit and up-down).
// Finished changes reach the page through the change callback.
#pragma once

#include "base/PrefixedUnit.h"
#include "dialog/NXSubDlg.h"

#include <commctrl.h>

#include <array>
#include <functional>
#include <string>

namespace OWL {
class TEdit;
class TStatic;
class TUpDown;
} // namespace OWL
namespace KVTControls {
class StaticTextErrorProvider;
}
struct IVYDetectionSettings;

namespace NX::Dlg {

class TJSlider;

// The range a threshold text must lie in.
struct ThresholdBounds
{
    double lowest;
    double highest;
};
ThresholdBounds ThresholdBoundsFor(bool sdMode, bool positiveOnly);
// The character check and the range; an empty text counts as 0.
bool IsThresholdTextValid(const std::wstring& text, const ThresholdBounds& bounds);
// The table entry nearest to x (the upper one on a tie), searched from the slider's position.
int NearestSliderIndex(const double* table, int count, int position, double x);
// An up-down step: a negative delta multiplies by 1.1, any other divides; within bounds.
double StepThreshold(double x, int delta, const ThresholdBounds& bounds);

class SubSub_MPH : public Base::NXSubSubDlg
{
public:
    static constexpr int kTemplateId = 125;
    static constexpr int kEditId = 1007;
    static constexpr int kUpDownId = 1071;
    static constexpr int kSliderId = 1061;
    static constexpr int kLowLabelId = 1103;
    static constexpr int kHighLabelId = 1106;
    static constexpr int kCaptionId = 1032;
    static constexpr int kUnitsLabelId = 1100;
    static constexpr UINT_PTR kTimerId = 100;
    static constexpr UINT kTimerInterval = 1000; // ms
    static constexpr int kSliderEntries = 180;
    static constexpr int kRulerStep = 20;
    static constexpr size_t kReadLength = 98; // a buffer of 99 with its terminator
    static constexpr int kPrecision = 5;

    SubSub_MPH(SettingsDlg* settingsDlg, OWL::TWindow* parentPage, IHostDrevikDocument* hostDocument);
    ~SubSub_MPH() override;

    // The edit's number in the unit into parameter 3 of the detection settings.
    void StoreToSettings() override;
    bool IsValid() override;
    // The mode, value and caption of the detection settings, in the detection channel's unit.
    void SetUnits(const KVT::PrefixedUnit& channelUnit);
    void SetChangeCallback(std::function<void()> callback) { mChanged = std::move(callback); }

    bool IsSDMode() const { return mSDMode; }
    bool IsPositiveOnly() const { return mPositiveOnly; }
    const KVT::PrefixedUnit& GetUnit() const { return mUnit; }
    TJSlider* GetSlider() const { return mSlider; }
    KVTControls::StaticTextErrorProvider* GetUnitsLabel() const { return mUnitsLabel; }
    const std::array<double, kSliderEntries>& GetTable() const { return mTable; }

protected:
    void SetupWindow() override;
    void CleanupWindow() override;
    OWL::TResult EvCommand(UINT id, HWND control, UINT code) override;
    OWL::TResult WindowProc(OWL::TMsgId msg, OWL::TParam1 p1, OWL::TParam2 p2) override;

private:
    IVYDetectionSettings* Detection() const;
    std::wstring ReadEdit() const;
    void SetValueFromSettings(double value);
    void SetValue(double x, bool writeEdit, bool keepCaret);
    void ShowValueError();
    void OnUpDown(const NMUPDOWN& change);
    // The page hears of a finished change; the delay ends.
    void Finished();

    bool mReentry = false;
    bool mSDMode = true;
    bool mPositiveOnly = false;
    KVT::PrefixedUnit mUnit;
    std::array<double, kSliderEntries> mTable{};
    OWL::TEdit* mEdit;
    OWL::TUpDown* mUpDown;
    TJSlider* mSlider;
    OWL::TStatic* mLowLabel;
    OWL::TStatic* mHighLabel;
    OWL::TStatic* mCaption;
    KVTControls::StaticTextErrorProvider* mUnitsLabel;
    std::function<void()> mChanged = [] {};
};

} // namespace NX::Dlg
