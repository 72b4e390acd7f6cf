/*
 * Gathers the calculation classes that can be put on a channel and lets the user pick a channel
 * and one of them in a modal dialog. OfferedCalculations fills the list for a request,
 * CalculationShownFor picks the entry to preselect, and ChooseChannelCalculation builds the
 * template in memory and runs ChooserDialog on the request. The dialog works on the caller's
 * request directly but writes the choice into it only on OK, so cancelling leaves it as it was.
 * List positions stand for indices throughout, so the order in which rows are added matters.
 */
#include "host/mainwindow/ChannelCalcChooser.h"

#include "host/app/DialogTemplate.h"
#include "host/com/KVTText.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/ICalculationClass.h"
#include "platform/hostapi/IHostFormulaSettings.h"
#include "platform/owl/Dialog.h"

#include <algorithm>

namespace Host {

namespace {

// Row 0 of the calculation list is "none" and row i + 1 is calculations[i]; the combo box holds
// the channels in order, then the new-channel entry at index channels.size().
class ChooserDialog : public OWL::TDialog
{
public:
    ChooserDialog(const DLGTEMPLATE* dialogTemplate, ChannelCalcRequest& request, bool preferNone)
        : TDialog(nullptr, dialogTemplate), mRequest(request), mPreferNone(preferNone)
    {
    }

protected:
    bool EvInitDialog(HWND focus) override
    {
        TDialog::EvInitDialog(focus);
        HWND channels = GetDlgItem(kChooserChannelCombo);
        for (const std::wstring& name : mRequest.channels)
            ::SendMessageW(channels, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
        ::SendMessageW(channels, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kNewChannelText));
        ::SendMessageW(channels, CB_SETCURSEL, static_cast<WPARAM>(mRequest.channel), 0);
        HWND list = GetDlgItem(kChooserCalcList);
        ::SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kNoCalculationText));
        for (const CalculationChoice& choice : mRequest.calculations)
            ::SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(choice.title.c_str()));
        // Runs after the rows are in, since a row can only be selected once it exists.
        ShowCalculation(mRequest.calculation);
        return true;
    }
    void CmOk() override
    {
        const LRESULT channel = SendDlgItemMessageW(Handle, kChooserChannelCombo, CB_GETCURSEL, 0, 0);
        const LRESULT row = SendDlgItemMessageW(Handle, kChooserCalcList, LB_GETCURSEL, 0, 0);
        // Both controls answer a negative value when nothing is selected; the dialog then stays
        // open and the request is not touched.
        if (channel < 0 || row < 0) {
            MessageBeep(MB_ICONWARNING);
            return;
        }
        mRequest.channel = static_cast<int>(channel);
        // Takes off the "none" row: row 0 gives -1, row 3 gives calculations[2].
        mRequest.calculation = static_cast<int>(row) - 1;
        Destroy(IDOK);
    }
    // Another channel shows its own calculation chosen.
    void CbnChannelChanged()
    {
        const LRESULT channel = SendDlgItemMessageW(Handle, kChooserChannelCombo, CB_GETCURSEL, 0, 0);
        // Replaces whatever row was selected before, so a calculation picked for one channel is
        // not carried over to the next.
        if (channel >= 0)
            ShowCalculation(CalculationShownFor(mRequest, static_cast<int>(channel), mPreferNone));
    }
    void LbnCalculationChanged() { ShowDescription(); }
    // A double click has already selected its row, so it can go straight to OK.
    void LbnCalculationChosen() { CmOk(); }

private:
    // Setting the selection by message sends no LBN_SELCHANGE, so the description has to be
    // updated here. An index of -1 selects row 0.
    void ShowCalculation(int calculation)
    {
        SendDlgItemMessageW(Handle, kChooserCalcList, LB_SETCURSEL, static_cast<WPARAM>(calculation + 1), 0);
        ShowDescription();
    }
    void ShowDescription()
    {
        const LRESULT row = SendDlgItemMessageW(Handle, kChooserCalcList, LB_GETCURSEL, 0, 0);
        // Stays empty when no row is selected, which clears the description of the row before.
        std::wstring text;
        if (row > 0 && static_cast<size_t>(row) <= mRequest.calculations.size())
            text = mRequest.calculations[static_cast<size_t>(row) - 1].description;
        else if (row == 0)
            text = L"The channel shows its recorded samples.";
        SetDlgItemTextW(Handle, kChooserDescription, text.c_str());
    }

    // The caller's object, which has to outlive the dialog.
    ChannelCalcRequest& mRequest;
    bool mPreferNone;

    DECLARE_RESPONSE_TABLE(ChooserDialog);
};

// One entry a row: the formatter would join them.
// clang-format off
DEFINE_RESPONSE_TABLE1(ChooserDialog, OWL::TDialog)
    EV_CHILD_NOTIFY(kChooserChannelCombo, CBN_SELCHANGE, CbnChannelChanged),
    EV_CHILD_NOTIFY(kChooserCalcList, LBN_SELCHANGE, LbnCalculationChanged),
    EV_CHILD_NOTIFY(kChooserCalcList, LBN_DBLCLK, LbnCalculationChosen),
END_RESPONSE_TABLE;
// clang-format on

} // namespace

std::vector<CalculationChoice> OfferedCalculations(Framework& framework)
{
    std::vector<CalculationChoice> offered;
    // A class id has the type index in its high word and here 0 in its low word.
    const unsigned long formulaClass = static_cast<unsigned long>(framework.Types().IndexOf(kFormulaCalcGUID))
                                       << 16;
    for (const ComRef<IUnknown>& object : framework.Objects().ClassObjects()) {
        ComRef<ICalculationClass> calculations;
        // IsCategory is compared with S_OK because S_FALSE would also pass a SUCCEEDED test.
        if (!object || FAILED(object->QueryInterface(IID_ICalculationClass, calculations.OutVoid())) ||
            !calculations || calculations->IsCategory(&kCalculationCategory) != S_OK)
            continue;
        CalculationChoice choice;
        if (FAILED(calculations->GetClassId(&choice.classId)) || choice.classId == formulaClass)
            continue;
        ComRef<IAutoKVTString> title, description;
        if (SUCCEEDED(calculations->GetTitle(title.Out())))
            choice.title = TextOf(title.Get());
        if (SUCCEEDED(calculations->GetDescription(description.Out())))
            choice.description = TextOf(description.Get());
        // A class without a title would be a blank row, so it is left out; a missing description
        // is accepted.
        if (!choice.title.empty())
            offered.push_back(std::move(choice));
    }
    // Fixes the order of the rows whatever order the framework lists its class objects in.
    std::sort(offered.begin(), offered.end(),
              [](const CalculationChoice& a, const CalculationChoice& b) { return a.classId < b.classId; });
    return offered;
}

// With offered class ids 0x20000 and 0x30000 and current {0x30000, 0}, channel 0 gives 1, channel
// 1 gives 0, and the new channel 2, which lies past the end of current, gives 0 too. A channel
// whose class is not offered also falls back to the first entry; an empty offer gives -1.
int CalculationShownFor(const ChannelCalcRequest& request, int channel, bool preferNone)
{
    if (preferNone)
        return -1;
    if (channel >= 0 && static_cast<size_t>(channel) < request.current.size() && request.current[channel])
        for (size_t i = 0; i < request.calculations.size(); ++i)
            if (request.calculations[i].classId == request.current[static_cast<size_t>(channel)])
                return static_cast<int>(i);
    return request.calculations.empty() ? -1 : 0;
}

bool ChooseChannelCalculation(HWND owner, ChannelCalcRequest& request, bool preferNone)
{
    DialogTemplate dialog(kChooserCaption, 230, 124);
    // Each label comes right before its control, because a label's mnemonic moves the focus to the
    // next control that can take it.
    dialog.AddControl(DialogTemplate::kStatic, L"&Channel:", 0xFFFF, SS_LEFT, 7, 9, 46, 8);
    // The height of 120 includes the dropped-down list. Neither this box nor the list below has a
    // sort style, so rows keep the order they are added in.
    dialog.AddControl(DialogTemplate::kComboBox, L"", kChooserChannelCombo,
                      CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 56, 7, 167, 120);
    dialog.AddControl(DialogTemplate::kStatic, L"C&alculation:", 0xFFFF, SS_LEFT, 7, 28, 46, 8);
    dialog.AddControl(DialogTemplate::kListBox, L"", kChooserCalcList,
                      LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_TABSTOP, 56, 26, 167, 50);
    dialog.AddControl(DialogTemplate::kStatic, L"", kChooserDescription, SS_LEFT, 56, 80, 167, 18);
    dialog.AddControl(DialogTemplate::kButton, L"OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 119, 103, 50, 14);
    dialog.AddControl(DialogTemplate::kButton, L"Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 173, 103, 50,
                      14);
    // Holds the template the dialog is given a pointer to, so it has to live until Execute
    // returns. DWORD elements give the alignment Windows asks of a DLGTEMPLATE.
    const std::vector<DWORD> aligned = dialog.Aligned();
    ChooserDialog chooser(reinterpret_cast<const DLGTEMPLATE*>(aligned.data()), request, preferNone);
    chooser.SetOwner(owner);
    return chooser.Execute() == IDOK;
}

} // namespace Host
