#pragma once
// An edit control of the system's class with an optional validator. Typed characters that the
// validator refuses are not taken; when the edit loses the focus with a text that is not valid,
// it posts WM_CHILDINVALID to itself, whose handling shows the validator's message and gives
// the focus back.
#include "platform/owl/Static.h"
#include "platform/owl/Validator.h"

#include <memory>

namespace OWL {

class TEdit : public TStatic
{
public:
    TEdit(TWindow* parent, int id, LPCWSTR text, int x, int y, int w, int h, UINT textLimit = 0,
          bool multiline = false, TModule* module = nullptr);
    TEdit(TWindow* parent, int resourceId, UINT textLimit = 0, TModule* module = nullptr);
    ~TEdit() override;

    // Replaces (and deletes) the validator; the edit owns the new one.
    void SetValidator(TValidator* validator);
    TValidator* GetValidator() const { return Validator.get(); }
    // Whether the text is valid; with reportErr the validator says why not.
    bool IsValid(bool reportErr = false);
    // The validator's message, with the focus on the edit.
    void ValidatorError();
    // A dialog's OK asks its edits: an edit with an invalid text says why and keeps it open.
    bool CanClose() override;

    // Characters start to end (end exclusive; -1: to the end of the text).
    void SetSelection(int start, int end) { SendMessage(EM_SETSEL, start, end); }
    void GetSelection(int& start, int& end) const;
    // Characters of the line that holds character index (the whole text of a one-line edit).
    int GetLineLength(int index) const { return static_cast<int>(SendMessage(EM_LINELENGTH, index)); }

protected:
    LPCWSTR GetClassName() override { return L"EDIT"; }
    void SetupWindow() override;

    void EvChar(UINT key, UINT repeatCount, UINT flags);
    void EvKillFocus(HWND getFocus);
    void EvChildInvalid(HWND child);

private:
    std::unique_ptr<TValidator> Validator;

    DECLARE_RESPONSE_TABLE(TEdit);
};

} // namespace OWL
