#pragma once
// Validators of edit texts: whether a text being typed may stand (IsValidInput), whether a
// finished text is valid (IsValid), and the message that says why not (Error). The message box
// goes through a replaceable hook, so that nothing waits on a person in tests.
#include <windows.h>

#include <string>

namespace OWL {

class TWindow;

class TValidator
{
public:
    TValidator() = default;
    virtual ~TValidator() = default;
    TValidator(const TValidator&) = delete;
    TValidator& operator=(const TValidator&) = delete;

    // Tells the user that the owner's text is not valid.
    virtual void Error(TWindow* owner);
    // Whether str may stand while it is being typed; the base accepts everything.
    virtual bool IsValidInput(LPWSTR str, bool suppressFill);
    // Whether str is a valid finished text; the base accepts everything.
    virtual bool IsValid(LPCWSTR str);
    // IsValid, with Error when it is not.
    bool Valid(LPCWSTR str, TWindow* owner = nullptr);

    // Shows a modal message box; gives the answer (IDOK...).
    using TMessageBox = int (*)(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type);
    // Replaces the message box of every validator; null restores the system's. Gives the one replaced.
    static TMessageBox SetMessageBox(TMessageBox show);
    static int ShowMessage(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type);
};

// Whole numbers from Min to Max; while typing, only digits and signs.
class TRangeValidator : public TValidator
{
public:
    TRangeValidator(long min, long max) : Min(min), Max(max) {}

    void Error(TWindow* owner) override;
    bool IsValidInput(LPWSTR str, bool suppressFill) override;
    bool IsValid(LPCWSTR str) override;

    long GetMin() const { return Min; }
    long GetMax() const { return Max; }
    void SetMin(long min) { Min = min; }
    void SetMax(long max) { Max = max; }

protected:
    long Min;
    long Max;
};

} // namespace OWL
