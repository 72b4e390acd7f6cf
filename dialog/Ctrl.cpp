/*
 * Carries out what the kinds of control binding share: finding the setting, judging the value and
 * showing the result on a glyph or a label mark. Validity is a property of the setting, so IsValid
 * first stores the control's value and then asks the setting. Loading ends in that same check and
 * sets the mark from its answer.
 */
#include "dialog/Ctrl.h"

#include "controls/ErrorProvider.h"
#include "controls/StaticTextErrorProvider.h"
#include "document/NXSetting.h"
#include "document/SettingMessage.h"
#include "document/SettingsCollection.h"

namespace NX {

tCtrl::tCtrl(int settingId, int controlId, int glyphId, const tCtrlContext& context)
    : mSettings(context.settings), mParent(context.parent), mSettingId(settingId), mControlId(controlId),
      mGlyphId(glyphId)
{
    if (glyphId > 0)
        mGlyph = new KVTControls::ErrorProvider(mParent, glyphId);
}

// Either mark may be null, which delete ignores. A derived kind that creates mLabelMark leaves its
// deletion to this destructor.
tCtrl::~tCtrl()
{
    delete mLabelMark;
    delete mGlyph;
}

// Null for a negative id or without settings; IsValid then answers false and GetValue 0.0.
NX::Doc::NXSetting* tCtrl::Setting() const
{
    return mSettings && mSettingId >= 0 ? mSettings->Find(mSettingId) : nullptr;
}

void tCtrl::LoadFromSetting()
{
    ShowError(!IsValid());
}

bool tCtrl::IsValid()
{
    StoreToSetting();
    const NX::Doc::NXSetting* setting = Setting();
    return setting && setting->IsValid();
}

void tCtrl::ShowError(bool show)
{
    if (!show) {
        SetMark(false, KVT::String(), KVT::String());
        return;
    }
    const NX::Doc::SettingMessage message = NX::Doc::GetSettingMessage(mSettingId);
    SetMark(true, message.caption, message.text);
}

void tCtrl::SetMark(bool show, const KVT::String& caption, const KVT::String& text)
{
    if (mGlyph) {
        mGlyph->SetTitle(caption);
        mGlyph->SetMessage(text);
        ShowControl(mGlyph, show);
    } else if (mLabelMark) {
        mLabelMark->SetError(show, caption, text);
    }
}

double tValueCtrl::GetValue()
{
    StoreToSetting();
    const NX::Doc::NXSetting* setting = Setting();
    return setting ? setting->AsDouble() : 0.0;
}

void ShowControl(OWL::TWindow* control, bool show)
{
    if (control && control->GetHandle())
        ::ShowWindow(control->GetHandle(), show ? SW_SHOW : SW_HIDE);
}

void EnableControl(OWL::TWindow* control, bool enable)
{
    if (control && control->GetHandle())
        control->EnableWindow(enable);
}

} // namespace NX
