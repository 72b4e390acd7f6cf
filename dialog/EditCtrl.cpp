/*
 * Binds edit controls to settings, either as text that the setting parses and formats itself, or
 * as a number shown in a prefixed unit. Loading writes the value into the control and then
 * validates, which reads the control back into the setting. The unit kinds replace the load and
 * store steps with scaled ones, but their validity still runs through tEdit::IsValid. An up-down
 * arrow changes only the shown text, and the setting follows at the next store.
 */
#include "dialog/EditCtrl.h"

#include "controls/StaticTextErrorProvider.h"
#include "document/NXSettingIO.h"
#include "document/SettingsCollection.h"
#include "platform/owl/Edit.h"
#include "platform/owl/UpDown.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cwchar>
#include <cwctype>

namespace NX {

// A lone character must be a digit, so "-" fails, while "-5" passes if signs contains the minus.
// Empty text passes, since all_of holds for no characters. Only the characters are checked here,
// not their order.
bool CheckEditCharacters(const std::wstring& text, const wchar_t* signs)
{
    const auto digit = [](wchar_t c) { return c >= L'0' && c <= L'9'; };
    if (text.size() == 1)
        return digit(text[0]);
    return std::all_of(text.begin(), text.end(),
                       [&](wchar_t c) { return digit(c) || std::wcschr(signs, c); });
}

tEdit::tEdit(int controlId, int glyphId, int settingId, const tCtrlContext& context, int textLimit)
    : tValueCtrl(settingId, controlId, glyphId, context),
      mEdit(new OWL::TEdit(mParent, controlId, static_cast<UINT>(textLimit + 1)))
{
}

tEdit::~tEdit()
{
    delete mEdit;
}

std::wstring tEdit::ReadText() const
{
    std::wstring text = mEdit->GetWindowText();
    if (text.size() > kEditReadLength)
        text.resize(kEditReadLength);
    return text;
}

void tEdit::WriteText(const std::wstring& text)
{
    mEdit->SetCaption(text.c_str());
}

void tEdit::StoreToSetting()
{
    if (NX::Doc::NXSetting* setting = Setting())
        setting->FromText(KVT::String(ReadText().c_str()), false);
}

void tEdit::LoadFromSetting()
{
    if (const NX::Doc::NXSetting* setting = Setting()) {
        KVT::String text;
        setting->ToText(text, false);
        WriteText(text.CStr());
    }
    ShowError(!IsValid());
}

void tEdit::Enable(bool enable)
{
    EnableControl(mEdit, enable);
}

void tEdit::UpdateVisibility()
{
    ShowControl(mEdit, !mHidden);
}

void tEdit::OnChanged()
{
    ShowError(!IsValid());
}

bool tEdit::IsValid()
{
    StoreToSetting();
    const NX::Doc::NXSetting* setting = Setting();
    if (!setting || !setting->IsValid())
        return false;
    // The setting's verdict alone is not enough: in a units edit wcstod reads "12x" as 12, so it
    // takes the character check to refuse text with characters outside the digits and mSigns.
    return CheckEditCharacters(ReadText(), mSigns);
}

tIntEdit::tIntEdit(int controlId, int glyphId, int settingId, const tCtrlContext& context, int textLimit)
    : tEdit(controlId, glyphId, settingId, context, textLimit)
{
    mSigns = L"+-e";
}

// The glyph id of -1 keeps the base from creating a glyph, so SetMark falls through to the label
// mark made here.
tEditLabelError::tEditLabelError(int controlId, int labelId, int settingId, const tCtrlContext& context,
                                 int textLimit)
    : tEdit(controlId, -1, settingId, context, textLimit)
{
    mLabelMark = new KVTControls::StaticTextErrorProvider(mParent, labelId);
}

void tEditLabelError::Enable(bool enable)
{
    tEdit::Enable(enable);
    EnableControl(mLabelMark, enable);
}

void tEditLabelError::UpdateVisibility()
{
    tEdit::UpdateVisibility();
    ShowControl(mLabelMark, !mHidden);
}

void tEditLabelError::ShowError(bool show)
{
    tCtrl::ShowError(show);
}

tUnitsEdit::tUnitsEdit(int controlId, int labelId, int settingId, const tCtrlContext& context, int textLimit,
                       const KVT::PrefixedUnit& unit)
    : tEditLabelError(controlId, labelId, settingId, context, textLimit), mUnit(unit)
{
}

// Divides by a power of ten rather than multiplying by its inverse: 30 mV is exactly 0.03.
double tUnitsEdit::FromShown(double shown) const
{
    const int exponent = KVT::PrefixExponent(mUnit.GetPrefix());
    return exponent < 0 ? shown / std::pow(10.0, -exponent) : shown * std::pow(10.0, exponent);
}

double tUnitsEdit::ToShown(double value) const
{
    // The inverse of FromShown: with exponent -3 a value of 0.03 shows as 30, and with exponent 3
    // a value of 2000 shows as 2.
    const int exponent = KVT::PrefixExponent(mUnit.GetPrefix());
    return exponent < 0 ? value * std::pow(10.0, -exponent) : value / std::pow(10.0, exponent);
}

// Text that does not start with a number, empty text included, reads as 0.
double tUnitsEdit::ReadNumber() const
{
    const std::wstring text = ReadText();
    return std::wcstod(text.c_str(), nullptr);
}

// %g keeps six significant digits, so 12.3456789 shows as 12.3457, and the next store takes its
// value from that shorter text.
void tUnitsEdit::ShowNumber(double shown)
{
    wchar_t text[64];
    std::swprintf(text, 64, L"%g", shown);
    WriteText(text);
}

void tUnitsEdit::ShowUnit()
{
    if (mLabelMark)
        mLabelMark->SetText(mUnit.GetText().c_str());
}

// Bypasses the setting's own text parsing, because the edit holds a scaled number. A setting that
// FindAs does not return as a double is left untouched.
void tUnitsEdit::StoreToSetting()
{
    if (auto* setting = mSettings ? mSettings->FindAs<NX::Doc::TSettingDouble>(mSettingId) : nullptr)
        setting->mValue = FromShown(ReadNumber());
}

void tUnitsEdit::LoadFromSetting()
{
    if (const auto* setting = mSettings ? mSettings->FindAs<NX::Doc::TSettingDouble>(mSettingId) : nullptr)
        ShowNumber(ToShown(setting->mValue));
    ShowUnit();
    ShowError(!IsValid());
}

tUnitsEditUpDown::tUnitsEditUpDown(int editId, int labelId, int upDownId, int settingId,
                                   const KVT::PrefixedUnit& unit, const tCtrlContext& context)
    : tUnitsEdit(editId, labelId, settingId, context, kTextLimit, unit),
      mUpDown(new OWL::TUpDown(mParent, upDownId))
{
}

tUnitsEditUpDown::~tUnitsEditUpDown()
{
    delete mUpDown;
}

void tUnitsEditUpDown::Enable(bool enable)
{
    tUnitsEdit::Enable(enable);
    EnableControl(mUpDown, enable);
}

LRESULT tUnitsEditUpDown::OnNotify(WPARAM, LPARAM lParam)
{
    if (lParam)
        OnUpDown(*reinterpret_cast<const NMUPDOWN*>(lParam));
    return 0;
}

void tUnitsEditUpDown::OnUpDown(const NMUPDOWN& change)
{
    // The up arrow of an up-down at its default range reports a negative change.
    const bool enlarge = change.iDelta < 0;
    const double number = ReadNumber();
    double result;
    // Each click scales by 1.1, so the step grows with the number: 10 goes up to 11, and -10 to
    // -11, as the up arrow enlarges the magnitude. Zero cannot be scaled, so from there the arrows
    // jump to plus or minus mStep, the magnitude of the last scaled result before clamping.
    if (number != 0.0) {
        result = enlarge ? number * 1.1 : number / 1.1;
        mStep = std::fabs(result);
    } else {
        result = enlarge ? mStep : -mStep;
    }
    if (const auto* setting = mSettings ? mSettings->FindAs<NX::Doc::TSettingDouble>(mSettingId) : nullptr) {
        // The limits are converted to the shown unit before clamping. With exponent -3 and a
        // maximum of 0.5 the upper limit is 500, so 480 going up gives 528 and is cut to 500. The
        // inner min and max put the two limits in order whichever is larger.
        const double low = ToShown(setting->mMin);
        const double high = ToShown(setting->mMax);
        result = std::min(std::max(result, std::min(low, high)), std::max(low, high));
    }
    ShowNumber(result);
    ShowUnit();
}

} // namespace NX
