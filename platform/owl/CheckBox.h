#pragma once
// A check box of the system's button class. Its BN_CLICKED notification comes to its own table
// first (the parent reflects it), then goes on to the parent.
#include "platform/owl/Button.h"

namespace OWL {

class TCheckBox : public TButton
{
public:
    TCheckBox(TWindow* parent, int id, LPCWSTR title, int x, int y, int w, int h, TModule* module = nullptr);
    TCheckBox(TWindow* parent, int resourceId, TModule* module = nullptr);

    UINT GetCheck() const { return static_cast<UINT>(SendMessage(BM_GETCHECK)); }
    void SetCheck(UINT check) { SendMessage(BM_SETCHECK, check); }
    void Check() { SetCheck(BST_CHECKED); }
    void Uncheck() { SetCheck(BST_UNCHECKED); }
    bool IsChecked() const { return GetCheck() == BST_CHECKED; }

protected:
    // The click as the check box sees it; then the parent's own handling.
    void BNClicked();

    DECLARE_RESPONSE_TABLE(TCheckBox);
};

} // namespace OWL
