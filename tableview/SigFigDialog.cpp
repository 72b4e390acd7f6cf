/*
 * Carries a figure count and an apply-to-all flag between two members and the dialog's controls.
 * SetupWindow writes the members into the controls and OnOk reads them back, so the caller has to
 * set them before the dialog runs.
 */
#include "tableview/SigFigDialog.h"

#include "controls/KVTRangeValidator.h"
#include "controls/ValidatingEdit.h"

#include "platform/owl/CheckBox.h"
#include "platform/owl/UpDown.h"

#include <cstdlib>
#include <string>

namespace TableView {

// clang-format off
DEFINE_RESPONSE_TABLE1(SigFigDialog, KVT::DialogBase)
    EV_COMMAND(IDOK, OnOk),
END_RESPONSE_TABLE;
// clang-format on

SigFigDialog::SigFigDialog(OWL::TWindow* parent, OWL::TModule* module)
    : KVT::DialogBase(parent, kResourceId, module), mEdit(new IntEdit(this)),
      mCheckBox(new OWL::TCheckBox(this, kApplyToAllId)), mUpDown(new OWL::TUpDown(this, kUpDownId))
{
    mEdit->SetValidator(new KVTControls::KVTRangeValidator(kMinFigures, kMaxFigures));
}

SigFigDialog::~SigFigDialog()
{
    delete mUpDown;
    delete mCheckBox;
    delete mEdit;
}

void SigFigDialog::SetupWindow()
{
    // The base call comes first because the lines below need the controls' window handles.
    KVT::DialogBase::SetupWindow();
    // Digits only, whatever the template says.
    ::SetWindowLongW(mEdit->GetHandle(), GWL_STYLE,
                     ::GetWindowLongW(mEdit->GetHandle(), GWL_STYLE) | ES_NUMBER);
    mUpDown->SetRange(kMinFigures, kMaxFigures);
    mEdit->SetText(std::to_wstring(mSigFigs).c_str());
    mCheckBox->SetCheck(mApplyToAll ? BST_CHECKED : BST_UNCHECKED);
}

void SigFigDialog::OnOk()
{
    wchar_t text[30] = {};
    ::GetWindowTextW(mEdit->GetHandle(), text, 30);
    // Text that doesn't start with a number, an empty box included, reads as 0, which lies below
    // kMinFigures.
    mSigFigs = static_cast<int32_t>(std::wcstol(text, nullptr, 10));
    mApplyToAll = mCheckBox->GetCheck() == BST_CHECKED;
    // The range validator keeps the dialog open on a value out of range.
    CmOk();
}

} // namespace TableView
