// Bindings of buttons, the APD drop list and the plain labels and group boxes that are greyed
// out and hidden with the rest of a page.
#pragma once

#include "dialog/Ctrl.h"

#include "platform/owl/GroupBox.h"
#include "platform/owl/Static.h"

namespace OWL {
class TCheckBox;
class TComboBox;
} // namespace OWL

namespace NX {

// "APD10" to "APD90"; the Int10 setting holds 10 to 90.
class tAPDDropList : public tValueCtrl
{
public:
    static constexpr int kEntries = 9;

    tAPDDropList(int controlId, int settingId, const tCtrlContext& context);
    ~tAPDDropList() override;

    // Index × 10 + 10; no selection stores 0, which the setting rejects.
    void StoreToSetting() override;
    void LoadFromSetting() override;
    void Enable(bool enable) override;
    void UpdateVisibility() override;

    OWL::TComboBox* GetCombo() const { return mCombo; }

private:
    OWL::TComboBox* mCombo;
};

// A check box or radio button over a Bool setting.
class tCheckButtonBase : public tCtrl
{
public:
    ~tCheckButtonBase() override;
    void StoreToSetting() override;
    void LoadFromSetting() override;
    void Enable(bool enable) override;
    void UpdateVisibility() override;

    bool IsChecked() const;
    OWL::TCheckBox* GetButton() const { return mButton; }

protected:
    tCheckButtonBase(int controlId, int settingId, const tCtrlContext& context, OWL::TCheckBox* button);

    // The check state of a setting value, and back.
    virtual bool CheckedFor(bool value) const { return value; }

    OWL::TCheckBox* mButton;
};

class tCheckBox : public tCheckButtonBase
{
public:
    tCheckBox(int controlId, int settingId, const tCtrlContext& context);
};

// A radio button; with both string ids it shows their title and text in a help balloon.
class tButton : public tCheckButtonBase
{
public:
    tButton(int controlId, int settingId, const tCtrlContext& context, int balloonTitleId, int balloonTextId);
};

// The setting is true while the button is not checked.
class tButInv : public tButton
{
public:
    using tButton::tButton;

protected:
    bool CheckedFor(bool value) const override { return !value; }
};

// One of a group of radio buttons over an int setting: the checked one writes its value.
class tEnumBtn : public tButton
{
public:
    tEnumBtn(int controlId, int settingId, const tCtrlContext& context, int buttonValue);

    void StoreToSetting() override;
    void LoadFromSetting() override;

    int GetButtonValue() const { return mButtonValue; }

private:
    int mButtonValue;
};

// A control without a setting (a label, a group box), greyed out and hidden with the rest.
template <class TControlT> class tPlainCtrl : public tCtrl
{
public:
    tPlainCtrl(int controlId, const tCtrlContext& context)
        : tCtrl(-1, controlId, -1, context), mControl(new TControlT(context.parent, controlId))
    {
    }
    ~tPlainCtrl() override { delete mControl; }

    void StoreToSetting() override {}
    void LoadFromSetting() override {}
    void Enable(bool enable) override { EnableControl(mControl, enable); }
    void UpdateVisibility() override { ShowControl(mControl, !mHidden); }
    bool IsValid() override { return true; }

private:
    TControlT* mControl;
};

class tStaticText : public tPlainCtrl<OWL::TStatic>
{
public:
    using tPlainCtrl::tPlainCtrl;
};

class tGroup : public tPlainCtrl<OWL::TGroupBox>
{
public:
    using tPlainCtrl::tPlainCtrl;
};

} // namespace NX
