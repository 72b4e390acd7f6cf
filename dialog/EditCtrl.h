// Edit bindings: a number or any setting through its text, an integer, an edit whose label
// carries the mark, an edit in a unit with an SI prefix, and that edit with an up-down control.
#pragma once

#include "base/PrefixedUnit.h"
#include "dialog/Ctrl.h"

#include <commctrl.h>

#include <string>

namespace OWL {
class TEdit;
class TUpDown;
} // namespace OWL

namespace NX {

// How much of an edit's text a binding reads.
inline constexpr size_t kEditReadLength = 98;

// The character check of an edit's text: empty passes; one character must be a digit; every
// character a digit or one of signs.
bool CheckEditCharacters(const std::wstring& text, const wchar_t* signs);

class tEdit : public tValueCtrl
{
public:
    // textLimit: the characters the user can type.
    tEdit(int controlId, int glyphId, int settingId, const tCtrlContext& context, int textLimit);
    ~tEdit() override;

    void StoreToSetting() override;
    void LoadFromSetting() override;
    void Enable(bool enable) override;
    void UpdateVisibility() override;
    void OnChanged() override;
    bool IsValid() override;

    OWL::TEdit* GetEdit() const { return mEdit; }
    // The first characters of the edit's text that the binding reads.
    std::wstring ReadText() const;

protected:
    void WriteText(const std::wstring& text);

    OWL::TEdit* mEdit;
    const wchar_t* mSigns = L"+,-.e";
};

class tIntEdit : public tEdit
{
public:
    tIntEdit(int controlId, int glyphId, int settingId, const tCtrlContext& context, int textLimit);
};

class tEditLabelError : public tEdit
{
public:
    tEditLabelError(int controlId, int labelId, int settingId, const tCtrlContext& context, int textLimit);

    void Enable(bool enable) override;
    void UpdateVisibility() override;
    void ShowError(bool show) override;
};

class tUnitsEdit : public tEditLabelError
{
public:
    tUnitsEdit(int controlId, int labelId, int settingId, const tCtrlContext& context, int textLimit,
               const KVT::PrefixedUnit& unit);

    // The number times the prefix's power of ten into the double setting.
    void StoreToSetting() override;
    // The value in the unit, six significant digits; the label shows the unit.
    void LoadFromSetting() override;

    const KVT::PrefixedUnit& GetUnit() const { return mUnit; }

protected:
    // The edit's text as a number, 0 for a text that is none.
    double ReadNumber() const;
    void ShowNumber(double shown);
    void ShowUnit();
    // A value of the setting in the shown unit, and back.
    double ToShown(double value) const;
    double FromShown(double shown) const;

    KVT::PrefixedUnit mUnit;
};

class tUnitsEditUpDown : public tUnitsEdit
{
public:
    static constexpr int kTextLimit = 6;
    static constexpr double kInitialStep = 0.001;

    tUnitsEditUpDown(int editId, int labelId, int upDownId, int settingId, const KVT::PrefixedUnit& unit,
                     const tCtrlContext& context);
    ~tUnitsEditUpDown() override;

    void Enable(bool enable) override;
    // lParam: the up-down's NMUPDOWN.
    LRESULT OnNotify(WPARAM wParam, LPARAM lParam) override;
    // Ten per cent up or down, or the last step from 0; within the setting's range. Only the
    // edit changes: its change notification carries the text into the setting.
    void OnUpDown(const NMUPDOWN& change);

    double GetStep() const { return mStep; }

private:
    OWL::TUpDown* mUpDown;
    double mStep = kInitialStep;
};

} // namespace NX
