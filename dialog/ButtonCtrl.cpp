/*
 * Ties the combo box, check boxes and radio buttons of a dialog page to settings of the document.
 * Each binding owns its control object from constructor to destructor and looks its setting up by
 * id at each load and store; if the lookup gives null, neither side is changed. Loading ends by
 * showing or clearing the error according to IsValid. The check and radio buttons share one base,
 * where CheckedFor translates between setting and check state, while tEnumBtn replaces load and
 * store so that several buttons can share one int setting.
 */
#include "dialog/ButtonCtrl.h"

#include "base/ResourceString.h"
#include "controls/BalloonCheckBox.h"
#include "document/NXSettingIO.h"
#include "document/NXSetting_Bool.h"
#include "document/SettingsCollection.h"
#include "platform/owl/ComboBox.h"
#include "platform/owl/RadioButton.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace NX {

namespace {

// Only with both string ids does the button get a help balloon; if either is 0 it is a plain radio
// button.
OWL::TCheckBox* MakeRadioButton(OWL::TWindow* parent, int controlId, int titleId, int textId)
{
    if (titleId == 0 || textId == 0)
        return new OWL::TRadioButton(parent, controlId);
    auto* button = new KVTControls::BalloonRadioButton(parent, controlId);
    const HINSTANCE module = parent && parent->GetModule() ? parent->GetModule()->GetHandle() : nullptr;
    const KVT::String title = KVT::LoadResourceString(module, static_cast<UINT>(titleId), true);
    const KVT::String text = KVT::LoadResourceString(module, static_cast<UINT>(textId), true);
    const int titleLength = static_cast<int>(std::wcslen(title.CStr()));
    // The last argument grows with the title but is at least 50: a title of 40 characters gives
    // 60, one of 20 would give 30 and gets 50.
    button->SetBalloonText(title.CStr(), text.CStr(),
                           std::max(static_cast<int>(std::floor(1.5 * titleLength)), 50));
    button->mHoverDelay = 500;
    return button;
}

} // namespace

// mParent is already set when the combo box is created, because the base class is initialised
// before the members.
tAPDDropList::tAPDDropList(int controlId, int settingId, const tCtrlContext& context)
    : tValueCtrl(settingId, controlId, -1, context), mCombo(new OWL::TComboBox(mParent, controlId))
{
}

tAPDDropList::~tAPDDropList()
{
    delete mCombo;
}

void tAPDDropList::StoreToSetting()
{
    if (auto* setting = mSettings ? mSettings->FindAs<NX::Doc::TSettingInt>(mSettingId) : nullptr) {
        const int index = mCombo->GetSelIndex();
        setting->mValue = index < 0 ? 0 : index * 10 + 10;
    }
}

void tAPDDropList::LoadFromSetting()
{
    // Loading happens again on each reload, so the list is filled only while it is empty;
    // otherwise its entries would double.
    if (mCombo->GetCount() == 0) {
        for (int value = 10; value <= 10 * kEntries; value += 10) {
            wchar_t text[16];
            std::swprintf(text, 16, L"APD%d", value);
            mCombo->AddString(text);
        }
    }
    if (const auto* setting = mSettings ? mSettings->FindAs<NX::Doc::TSettingInt>(mSettingId) : nullptr)
        mCombo->SetSelIndex(setting->mValue / 10 - 1);
    ShowError(!IsValid());
}

void tAPDDropList::Enable(bool enable)
{
    EnableControl(mCombo, enable);
}

void tAPDDropList::UpdateVisibility()
{
    ShowControl(mCombo, !mHidden);
}

tCheckButtonBase::tCheckButtonBase(int controlId, int settingId, const tCtrlContext& context,
                                   OWL::TCheckBox* button)
    : tCtrl(settingId, controlId, -1, context), mButton(button)
{
}

tCheckButtonBase::~tCheckButtonBase()
{
    delete mButton;
}

bool tCheckButtonBase::IsChecked() const
{
    // Without a window there is no check state to ask for, and the button counts as not checked.
    return mButton->GetHandle() && mButton->IsChecked();
}

void tCheckButtonBase::StoreToSetting()
{
    // CheckedFor serves both directions, here from check state to value and in loading from value
    // to check state, so an override must be its own inverse, as a negation is.
    if (auto* setting = mSettings ? mSettings->FindAs<NX::Doc::NXSetting_Bool>(mSettingId) : nullptr)
        setting->Set(CheckedFor(IsChecked()));
}

void tCheckButtonBase::LoadFromSetting()
{
    if (const auto* setting = mSettings ? mSettings->FindAs<NX::Doc::NXSetting_Bool>(mSettingId) : nullptr)
        mButton->SetCheck(CheckedFor(setting->Get()) ? BST_CHECKED : BST_UNCHECKED);
    ShowError(!IsValid());
}

void tCheckButtonBase::Enable(bool enable)
{
    EnableControl(mButton, enable);
}

void tCheckButtonBase::UpdateVisibility()
{
    ShowControl(mButton, !mHidden);
}

tCheckBox::tCheckBox(int controlId, int settingId, const tCtrlContext& context)
    : tCheckButtonBase(controlId, settingId, context, new OWL::TCheckBox(context.parent, controlId))
{
}

tButton::tButton(int controlId, int settingId, const tCtrlContext& context, int balloonTitleId,
                 int balloonTextId)
    : tCheckButtonBase(controlId, settingId, context,
                       MakeRadioButton(context.parent, controlId, balloonTitleId, balloonTextId))
{
}

tEnumBtn::tEnumBtn(int controlId, int settingId, const tCtrlContext& context, int buttonValue)
    : tButton(controlId, settingId, context, 0, 0), mButtonValue(buttonValue)
{
}

void tEnumBtn::StoreToSetting()
{
    // The unchecked buttons of the group must not write, or the last one stored would overwrite
    // the value of the checked one.
    if (!IsChecked())
        return;
    if (auto* setting = mSettings ? mSettings->FindAs<NX::Doc::TSettingInt>(mSettingId) : nullptr)
        setting->mValue = mButtonValue;
}

void tEnumBtn::LoadFromSetting()
{
    // A value that belongs to no button of the group leaves all of them unchecked.
    if (const auto* setting = mSettings ? mSettings->FindAs<NX::Doc::TSettingInt>(mSettingId) : nullptr)
        mButton->SetCheck(setting->mValue == mButtonValue ? BST_CHECKED : BST_UNCHECKED);
    ShowError(!IsValid());
}

} // namespace NX
