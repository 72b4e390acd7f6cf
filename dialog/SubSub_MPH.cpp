/*
 * Edits a detection threshold through a text box, an up-down and a slider, and keeps the three in
 * step. SetUnits reads mode, unit and value from the detection settings, and after that each input
 * ends in SetValue, which refreshes the error mark and the slider. The flag mReentry is held
 * during such updates so that the edit's own change notification is not handled again. The page is
 * told through the callback in Finished, either at once or when the typing delay runs out; storing
 * is a separate call.
 */
#include "dialog/SubSub_MPH.h"

#include "base/String.h"
#include "controls/StaticTextErrorProvider.h"
#include "dialog/EditCtrl.h"
#include "dialog/ReentryGuard.h"
#include "dialog/TJSlider.h"
#include "document/SettingsCollection.h"
#include "hostclient/DocumentHelpers.h"
#include "hostclient/PositionedSubDialog.h"
#include "platform/hostapi/IVYDetectionSettings.h"
#include "platform/owl/Edit.h"
#include "platform/owl/UpDown.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>

namespace NX::Dlg {

namespace {

constexpr double kSDLowest = 0.05;
constexpr double kSDHighest = 9.0;
constexpr double kUpDownFactor = 1.1;

// Factor from the prefixed unit to the plain one: a prefix with exponent -3 gives 0.001, no prefix
// gives 1.
double PowerOfPrefix(wchar_t prefix)
{
    return prefix ? std::pow(10.0, KVT::PrefixExponent(prefix)) : 1.0;
}

// _wtof stops at the first character it cannot use and gives 0 when there is no number at all.
double ReadNumber(const std::wstring& text)
{
    return _wtof(text.c_str());
}

} // namespace

ThresholdBounds ThresholdBoundsFor(bool sdMode, bool positiveOnly)
{
    if (sdMode)
        return {kSDLowest, kSDHighest};
    // The range test includes its ends, so the tiny 1e-30 is what makes a threshold of exactly 0
    // fail when only positive values are allowed.
    return {positiveOnly ? 1e-30 : -DBL_MAX, DBL_MAX};
}

bool IsThresholdTextValid(const std::wstring& text, const ThresholdBounds& bounds)
{
    // Characters are checked first because the conversion would quietly ignore trailing letters.
    if (!NX::CheckEditCharacters(text, L"+,-.e"))
        return false;
    const double x = ReadNumber(text);
    return x >= bounds.lowest && x <= bounds.highest;
}

// Binary search, so the table must ascend. With entries 0.05, 0.10, 0.15 and so on, x = 0.12 ends
// between indexes 1 and 2; the distances are 0.02 and 0.03, so the result is 1.
int NearestSliderIndex(const double* table, int count, int position, double x)
{
    if (count <= 0)
        return 0;
    if (count == 1)
        return 0;
    // The position is only a hint for where to start; one outside the table is clamped.
    const int p = position < 0 ? 0 : (position >= count ? count - 1 : position);
    // Brackets near the current position, each taken only when it really brackets x.
    int lower = (p > 1 && table[p - 1] <= x) ? p - 1 : 0;
    // When x lies close to position 10 the search covers just 9 to 11; a side that does not
    // bracket x falls back to the table's end.
    int upper = (p < count - 2 && table[p + 1] >= x) ? p + 1 : count - 1;
    if (lower >= upper)
        lower = 0, upper = count - 1;
    while (upper - lower > 1) {
        const int middle = (lower + upper) / 2;
        if (table[middle] <= x)
            lower = middle;
        else
            upper = middle;
    }
    // An x beyond either end of the table gets the first or last index.
    if (x <= table[lower])
        return lower;
    if (x >= table[upper])
        return upper;
    return std::fabs(table[upper] - x) > std::fabs(table[lower] - x) ? lower : upper;
}

double StepThreshold(double x, int delta, const ThresholdBounds& bounds)
{
    x = delta < 0 ? x * kUpDownFactor : x / kUpDownFactor;
    if (x < bounds.lowest)
        return bounds.lowest;
    if (x > bounds.highest)
        return bounds.highest;
    return x;
}

SubSub_MPH::SubSub_MPH(SettingsDlg* settingsDlg, OWL::TWindow* parentPage, IHostDrevikDocument* hostDocument)
    : NXSubSubDlg(kTemplateId, settingsDlg, parentPage, hostDocument), mEdit(new OWL::TEdit(this, kEditId)),
      mUpDown(new OWL::TUpDown(this, kUpDownId)), mSlider(new TJSlider(this, kSliderId, this)),
      mLowLabel(new OWL::TStatic(this, kLowLabelId)), mHighLabel(new OWL::TStatic(this, kHighLabelId)),
      mCaption(new OWL::TStatic(this, kCaptionId)),
      mUnitsLabel(new KVTControls::StaticTextErrorProvider(this, kUnitsLabelId))
{
}

// The controls are child objects of the window and go with it.
SubSub_MPH::~SubSub_MPH() = default;

// Null when there are no settings; callers must check before use.
IVYDetectionSettings* SubSub_MPH::Detection() const
{
    const NX::Doc::SettingsCollection* settings = GetSettings();
    return settings ? settings->GetDetectionSet() : nullptr;
}

void SubSub_MPH::SetupWindow()
{
    NXSubSubDlg::SetupWindow();
    // Index 0 holds 0.05 and index 179 holds 9.0, the same ends as the S.D. bounds. Slider
    // positions are used directly as indexes into this table.
    for (int i = 0; i < kSliderEntries; ++i)
        mTable[static_cast<size_t>(i)] = (i + 1) * 0.05;
    mSlider->SetRange(0, kSliderEntries - 1, true);
    mSlider->SetPosition(0);
    mSlider->SetRuler(kRulerStep, false);
}

void SubSub_MPH::CleanupWindow()
{
    KillTimer(kTimerId);
    NXSubSubDlg::CleanupWindow();
}

// Gives an empty text, which reads as 0, while the edit has no window; longer texts are cut at
// kReadLength characters.
std::wstring SubSub_MPH::ReadEdit() const
{
    wchar_t text[kReadLength + 1] = {};
    if (mEdit->GetHandle())
        ::GetWindowTextW(mEdit->GetHandle(), text, static_cast<int>(kReadLength + 1));
    return text;
}

void SubSub_MPH::StoreToSettings()
{
    // Scaled to the plain unit, the reverse of SetValueFromSettings: 5 under a prefix of exponent
    // -3 is stored as 0.005. The text is not validated here.
    if (IVYDetectionSettings* detection = Detection())
        detection->SetParam(kVYParamThreshold, ReadNumber(ReadEdit()) * PowerOfPrefix(mUnit.GetPrefix()));
}

bool SubSub_MPH::IsValid()
{
    return IsThresholdTextValid(ReadEdit(), ThresholdBoundsFor(mSDMode, mPositiveOnly));
}

void SubSub_MPH::SetUnits(const KVT::PrefixedUnit& channelUnit)
{
    IVYDetectionSettings* detection = Detection();
    if (!detection)
        return;
    short inSD = 0;
    double value = 0.0;
    detection->IsThresholdInSD(&inSD);
    detection->GetParam(kVYParamThreshold, &value);
    const bool show = inSD != 0;
    if (show) {
        mSDMode = true;
        mPositiveOnly = false;
        mUnit = KVT::PrefixedUnit::FromLetter(L"S.D.", 0);
    } else {
        KVT::String unitText(channelUnit.GetUnit());
        KVT::String detectionUnit;
        LONG code = 1;
        {
            KVT::StringOutParam out(detectionUnit);
            detection->GetDetectionUnits(unitText.GetInterface(), channelUnit.GetPrefixCode(), out, &code);
        }
        double negativeAllowed = 0.0;
        detection->GetParam(kVYParamNegativeAllowed, &negativeAllowed);
        mSDMode = false;
        // The flag arrives as a double, so it is rounded before the test: 0.9999 becomes 1 and
        // allows negative values.
        mPositiveOnly = static_cast<int>(negativeAllowed + 0.5) == 0;
        mUnit = KVT::PrefixedUnit(std::wstring(detectionUnit.CStr()), static_cast<int>(code));
    }
    // Must follow the mode and unit assignments above, since scaling, validation and the slider
    // all depend on them.
    SetValueFromSettings(value);
    const int cmd = show ? SW_SHOW : SW_HIDE;
    for (OWL::TWindow* control : {static_cast<OWL::TWindow*>(mSlider), static_cast<OWL::TWindow*>(mLowLabel),
                                  static_cast<OWL::TWindow*>(mHighLabel)})
        if (control->GetHandle())
            ::ShowWindow(control->GetHandle(), cmd);
    if (mUnitsLabel->GetHandle())
        mUnitsLabel->SetText(mUnit.GetText().c_str());
    KVT::String label;
    {
        KVT::StringOutParam out(label);
        detection->GetThresholdLabel(out);
    }
    // An empty label leaves the present caption in place.
    if (mCaption->GetHandle() && !label.IsEmpty())
        ::SetWindowTextW(mCaption->GetHandle(), label.CStr());
}

void SubSub_MPH::SetValueFromSettings(double value)
{
    SetValue(value / PowerOfPrefix(mUnit.GetPrefix()), true, false);
}

void SubSub_MPH::SetValue(double x, bool writeEdit, bool keepCaret)
{
    // SetWindowTextW sends EN_CHANGE before it returns; without the guard, EvCommand would treat
    // it as typing and start the delay.
    ReentryGuard guard(mReentry);
    int start = 0;
    int end = 0;
    if (writeEdit && keepCaret && mEdit->GetHandle()) {
        // A selection starting at 0 is restored as it was; any other becomes a caret at the old
        // text's length, measured before the text is replaced.
        mEdit->GetSelection(start, end);
        if (start != 0)
            start = end = mEdit->GetLineLength(0);
    }
    if (writeEdit && mEdit->GetHandle()) {
        ::SetWindowTextW(mEdit->GetHandle(), FormatDouble(x, kPrecision).c_str());
        if (keepCaret)
            mEdit->SetSelection(start, end);
    }
    // Validation reads the edit's text, not x, so it has to come after the write.
    ShowValueError();
    if (mSDMode && mSlider->GetHandle()) {
        mSlider->SetPosition(NearestSliderIndex(mTable.data(), kSliderEntries, mSlider->GetPosition(), x));
        mSlider->Invalidate();
    }
}

void SubSub_MPH::ShowValueError()
{
    if (IsValid()) {
        mUnitsLabel->SetError(false, KVT::String(), KVT::String());
        return;
    }
    if (mSDMode)
        mUnitsLabel->SetError(true, L"Invalid Minimum Peak Height",
                              L"This setting must be in the range 0.05 to 9 standard deviations.");
    else if (mPositiveOnly)
        mUnitsLabel->SetError(true, L"Invalid Minimum Peak Height",
                              KVT::String(L"This setting must be greater than 0 " + mUnit.GetText() + L"."));
    else
        mUnitsLabel->SetError(true, L"Invalid Value", L"This setting must be a floating point number.");
}

void SubSub_MPH::OnUpDown(const NMUPDOWN& change)
{
    // Only the sign of the delta counts, not its size.
    const double x =
        StepThreshold(ReadNumber(ReadEdit()), change.iDelta, ThresholdBoundsFor(mSDMode, mPositiveOnly));
    SetValue(x, true, true);
}

void SubSub_MPH::Finished()
{
    // Stops a pending delay from reporting the same change a second time.
    KillTimer(kTimerId);
    mChanged();
}

OWL::TResult SubSub_MPH::EvCommand(UINT id, HWND control, UINT code)
{
    if (id == kEditId && control) {
        if (code == EN_CHANGE && !mReentry) {
            {
                ReentryGuard guard(mReentry);
                // The edit is not rewritten here, so the user's half-typed text and caret stay
                // untouched.
                SetValue(ReadNumber(ReadEdit()), false, false);
            }
            // Each keystroke restarts the delay, so the page hears one second after the last one.
            KillTimer(kTimerId);
            SetTimer(kTimerId, kTimerInterval);
            return 0;
        }
        // Leaving the edit reports at once instead of waiting for the timer.
        if (code == EN_KILLFOCUS && !mReentry) {
            Finished();
            return 0;
        }
    }
    return NXSubSubDlg::EvCommand(id, control, code);
}

OWL::TResult SubSub_MPH::WindowProc(OWL::TMsgId msg, OWL::TParam1 p1, OWL::TParam2 p2)
{
    switch (msg) {
    case WM_TIMER:
        if (p1 == kTimerId) {
            Finished();
            return 0;
        }
        break;
    case WM_HSCROLL:
        // The end of a drag; the thumb steps come as notifications from the slider.
        if (mSlider->GetHandle() && reinterpret_cast<HWND>(p2) == mSlider->GetHandle() &&
            LOWORD(p1) == TB_ENDTRACK) {
            if (!mReentry) {
                {
                    ReentryGuard guard(mReentry);
                    const int position = mSlider->GetPosition();
                    if (position >= 0 && position < kSliderEntries)
                        SetValue(mTable[static_cast<size_t>(position)], true, false);
                }
                // The guard's block has ended, so the callback runs without this handler's hold on
                // the flag.
                Finished();
            }
            return 0;
        }
        break;
    case WM_NOTIFY: {
        const auto& header = *reinterpret_cast<const NMHDR*>(p2);
        if (header.idFrom == kSliderId && header.code == TJSlider::kThumbMoved) {
            if (!mReentry) {
                // During a drag the edit follows the thumb, but the page is not told until the
                // drag ends.
                const int position = mSlider->GetTrackedPosition();
                if (position >= 0 && position < kSliderEntries)
                    SetValue(mTable[static_cast<size_t>(position)], true, false);
            }
            return 0;
        }
        if (header.idFrom == kUpDownId && header.code == UDN_DELTAPOS) {
            if (!mReentry) {
                {
                    ReentryGuard guard(mReentry);
                    OnUpDown(*reinterpret_cast<const NMUPDOWN*>(p2));
                }
                Finished();
            }
            return 0;
        }
        break;
    }
    default:
        break;
    }
    return NXSubSubDlg::WindowProc(msg, p1, p2);
}

} // namespace NX::Dlg
