// The "Norvex" channel calculation's settings dialog as the host opens it: the refusals with
// their message boxes, the decimal places kept within 0 to 6, automatic scaling and the scale
// controls, the parameters offered, the scale read in the parameter's unit, Cancel and OK, the
// display range the host is told, and the automatic scaling measured over the analysis.
#include "base/tests/support/WindowShot.h"
#include "document/ChanCalcDlg.h"
#include "document/DrevikDataChildData.h"
#include "document/ParamTable.h"
#include "host/com/ComObject.h"
#include "module/tests/chain/ChannelCalcOnHost.h"
#include "module/tests/chain/InputDriver.h"
#include "module/tests/chain/RunOnHost.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>
#include <functional>
#include <new>
#include <string>
#include <vector>

namespace ChanCalcDialogChain {

using ChanCalcChain::CalcOnHost;
using ChanCalcChain::kCalcChannel;
using ChanCalcChain::kHeight;
using ChanCalcChain::NewSettings;
using ChanCalcChain::TheFramework;
using Dlg = NX::ChanCalc::Dlg;
using NX::ChanCalc::SettingsCOM;

// Drives each channel-calculation dialog that opens on this thread: once it runs its modal
// loop, the test's scenario gets the dialog's window (a timer of the dialog's own starts it,
// so the scenario runs inside the loop, as the user would act).
class DialogDriver
{
public:
    using Scenario = std::function<void(HWND)>;

    // The driver must exist before the dialog is opened, because opening it blocks until it
    // closes. The tests declare it just ahead of ShowDialog, and it leaves scope after the checks
    // on Shown().
    explicit DialogDriver(Scenario scenario) : mScenario(std::move(scenario))
    {
        // Neither a hook procedure nor a timer procedure is handed a pointer of the caller's, so
        // both reach the driver through this static. That allows one living driver at a time; the
        // loops below build a new one in each pass, after the last one is destroyed.
        sDriver = this;
        // The hook is bound to the current thread, so a dialog opened on another thread is not
        // noticed.
        mHook = ::SetWindowsHookExW(WH_CBT, &Hook, nullptr, ::GetCurrentThreadId());
    }
    ~DialogDriver()
    {
        ::UnhookWindowsHookEx(mHook);
        // Cleared after the hook is gone. A timer message that arrives later finds null in Run and
        // does nothing, instead of calling the scenario of a destroyed driver.
        sDriver = nullptr;
    }
    // A copy would unhook the same hook a second time, and sDriver would still point at the first
    // object.
    DialogDriver(const DialogDriver&) = delete;
    DialogDriver& operator=(const DialogDriver&) = delete;

    int Shown() const { return mShown; }

private:
    static constexpr UINT_PTR kTimerId = 0x4E58;

    // The class name #32770 is shared by all standard dialogs, message boxes included, so three of
    // the calculation dialog's own controls must be present too. A class name longer than the
    // buffer is cut to 15 characters, which still cannot equal the six compared here.
    static bool IsCalcDialog(HWND window)
    {
        wchar_t name[16] = {};
        ::GetClassNameW(window, name, 16);
        return std::wstring(name) == L"#32770" && ::GetDlgItem(window, Dlg::kAutoScaleId) &&
               ::GetDlgItem(window, Dlg::kDecimalsSpinId) && ::GetDlgItem(window, Dlg::kSettingsButtonId);
    }
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam)
    {
        // Activation comes once the dialog's controls exist, which IsCalcDialog relies on, but
        // possibly before the modal loop runs. The hook therefore only sets a timer on the window;
        // the loop dispatches it, and Run then starts the scenario.
        DialogDriver* driver = sDriver;
        if (code == HCBT_ACTIVATE && driver) {
            HWND window = reinterpret_cast<HWND>(wParam);
            if (window != driver->mLast && IsCalcDialog(window)) {
                // A dialog is activated again whenever a window above it closes. Remembering its
                // handle keeps such a return from starting the scenario twice or raising the
                // count.
                driver->mLast = window;
                ++driver->mShown;
                ::SetTimer(window, kTimerId, USER_TIMER_MINIMUM, &Run);
            }
        }
        // A nonzero result from a CBT hook would forbid the activation, so the answer is left to
        // the next hook in the chain.
        return ::CallNextHookEx(driver ? driver->mHook : nullptr, code, wParam, lParam);
    }
    // Windows timers repeat. This one is killed before the scenario starts, since a scenario that
    // lets messages through would otherwise be entered again while still running.
    static void CALLBACK Run(HWND window, UINT, UINT_PTR id, DWORD)
    {
        ::KillTimer(window, id);
        if (sDriver && sDriver->mScenario)
            sDriver->mScenario(window);
    }

    static inline DialogDriver* sDriver = nullptr;
    Scenario mScenario;
    HHOOK mHook = nullptr;
    // Only the latest dialog is remembered, which is enough while the dialogs come one after
    // another.
    HWND mLast = nullptr;
    int mShown = 0;
};

// Gives at most 127 characters, and an empty string when the dialog has no such control.
std::wstring ItemText(HWND dialog, int id)
{
    wchar_t text[128] = {};
    ::GetDlgItemTextW(dialog, id, text, 128);
    return text;
}

// Posts the click, so the call returns before the dialog acts on it. The scenarios use it as their
// last step with IDOK or IDCANCEL: the dialog then closes from its own loop, after the scenario
// has finished with its controls.
void Press(HWND dialog, int id)
{
    ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(dialog, id)));
}

// Unlike Press, this is done when it returns: the button has changed its state and told the
// dialog. A scenario can read the result on its next line.
void Click(HWND dialog, int id)
{
    ::SendMessageW(::GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}

// An arrow key in the decimals edit, which the up-down takes as its own.
void Arrow(HWND dialog, UINT key)
{
    // The last argument is the key message's bit field: 1 is a repeat count of one, and 0xC0000001
    // adds the two top bits that a key release carries, "was down" and "going up".
    HWND edit = ::GetDlgItem(dialog, Dlg::kDecimalsEditId);
    ::SendMessageW(edit, WM_KEYDOWN, key, 1);
    ::SendMessageW(edit, WM_KEYUP, key, 0xC0000001);
}

// The module's class object, as the host finds it (none is kept: the module goes before the
// process ends).
ComRef<ICalculationClass> CalcClass()
{
    ComRef<ICalculationClass> found;
    // If the class object is not found, or does not offer the interface, the result stays empty.
    // ShowDialog calls through it unchecked, so the calculation has to be registered before a test
    // gets there.
    if (const ComRef<IUnknown> object = TheFramework().Objects().Find(SettingsCOM::GetTypeId()))
        object->QueryInterface(IID_ICalculationClass, found.OutVoid());
    return found;
}

// The cast names the interface through which the document becomes an IUnknown, so that every
// caller hands over the same pointer.
IUnknown* HostOf(Host::DataDocument* document)
{
    return static_cast<IHostDataDocument*>(document);
}

struct DialogResult
{
    // Starts as a value no test expects, so a result that was never filled in cannot pass for S_OK
    // or S_FALSE.
    HRESULT hr = E_UNEXPECTED;
    ComRef<IPersistObject> settings;

    // The downcast is not checked at run time. It holds only when the dialog handed back settings,
    // so the tests assert S_OK before they read a field.
    const SettingsCOM* Fields() const { return static_cast<const SettingsCOM*>(settings.Get()); }
};

// Returns only after the dialog has closed, or at once when the calculation refuses to open it.
// With no range given, automatic scaling takes in the events of the whole analysis; a range
// narrows it to the host's records.
DialogResult ShowDialog(Host::DataDocument* document, LONG channel, IPersistObject* current,
                        IUnknown* range = nullptr)
{
    DialogResult result;
    result.hr = CalcClass()->ShowSettingsDialog(nullptr, 0, HostOf(document), range, channel, current,
                                                result.settings.Out());
    return result;
}

TEST(ChannelCalcDialog, RefusesWithTheHostsMessageBoxes)
{
    ChanCalcChain::InstallHostCalculationsOnce();
    ASSERT_TRUE(CalcClass());
    const std::wstring sourceChannel =
        L"A Norvex channel calculation can not be set on the Norvex source channel.";
    const std::wstring noSibling = L"Norvex requires the Vantormetry standard extension.";
    const std::wstring noType =
        L"Choose an analysis type before using channel calculations. The analysis type can "
        L"be changed in the settings dialog.";
    // Each row spoils one condition and leaves the others good, so the box that appears can only
    // come from that condition. For example, the first row has the sibling, the document and a
    // type, and fails on channel 0 alone.
    const struct
    {
        const char* label;
        bool sibling;
        bool analysisDocument;
        int32_t type;
        LONG channel;
        // A reference, so the strings above must outlive the table.
        const std::wstring& text;
    } cases[] = {
        {"the source channel", true, true, NX::Doc::kActionPotential, 0, sourceChannel},
        {"no sibling extension", false, true, NX::Doc::kActionPotential, kCalcChannel, noSibling},
        {"no analysis document", true, false, 0, kCalcChannel, noType},
        {"no analysis type", true, true, 6, kCalcChannel, noType},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ChainTests::RunOnHost run(ChanCalcChain::ApWithCalcChannel(L"Vm"), {.cycleExtension = c.sibling});
        run.SetType(c.type);
        ComRef<Host::DataDocument> target = run.host;
        if (!c.analysisDocument) {
            auto file =
                ComRef<Host::DataFile>::Adopt(new Host::DataFile(ChanCalcChain::ApWithCalcChannel(L"Vm")));
            // A second data document over a file of its own. The analysis type set on the run's
            // document above does not reach it, which is why that row's type does not matter.
            target = Host::CreateDataDocument(TheFramework(), file);
        }
        // No dialog is expected here. Should one open after all, it is cancelled, so the test
        // fails on Shown() instead of waiting for a user.
        DialogDriver driver([](HWND dialog) { Press(dialog, IDCANCEL); });
        const ComRef<IPersistObject> current = NewSettings(kHeight, 1.0f, -1.0f);
        const DialogResult result = ShowDialog(target.Get(), c.channel, current.Get());
        EXPECT_EQ(S_FALSE, result.hr);
        EXPECT_FALSE(result.settings);
        EXPECT_EQ(0, driver.Shown());
        // The count must be exactly one in each pass, so the recorded boxes have to start empty
        // with each new run; a box left from the previous case would make it two.
        const auto& boxes = ChainTests::RunOnHost::Boxes().Boxes();
        ASSERT_EQ(1u, boxes.size());
        EXPECT_EQ(c.text, boxes[0].text);
        EXPECT_EQ(L"Norvex", boxes[0].caption);
        // The mask leaves just the icon bits, so the box's buttons do not matter to the
        // comparison.
        EXPECT_EQ(static_cast<UINT>(MB_ICONERROR), boxes[0].style & MB_ICONMASK);
        EXPECT_TRUE(target->DisplayRequests().empty());
    }
}

TEST(ChannelCalcDialog, DecimalsStayWithinZeroToSixAndCancelChangesNothing)
{
    CalcOnHost run;
    struct Seen
    {
        std::wstring label;
        std::wstring decimals;
    };
    std::vector<Seen> seen;
    DialogDriver driver([&](HWND dialog) {
        const auto type = [&](const wchar_t* text) { ::SetDlgItemTextW(dialog, Dlg::kDecimalsEditId, text); };
        const auto note = [&](const wchar_t* label) {
            // The text is read in the dialog and kept, because the controls are gone once
            // ShowDialog returns.
            seen.push_back({label, ItemText(dialog, Dlg::kDecimalsEditId)});
        };
        note(L"as stored");
        type(L"6");
        // At the upper limit the arrow must neither pass 6 nor wrap round to 0. The next two
        // steps, down to 5 and up to 6 again, show that the arrows do work, so that the unchanged
        // 6 is the limit's doing.
        Arrow(dialog, VK_UP);
        note(L"up from 6");
        Arrow(dialog, VK_DOWN);
        note(L"down from 6");
        Arrow(dialog, VK_UP);
        note(L"up from 5");
        type(L"0");
        Arrow(dialog, VK_DOWN);
        note(L"down from 0");
        type(L"9");
        // Noted straight after the text is set, with no change of focus and no OK in between. The
        // edit must therefore be corrected on the change itself: 9 becomes 6, and -1 becomes 0.
        note(L"9 typed");
        type(L"-1");
        note(L"-1 typed");
        ::SetDlgItemTextW(dialog, Dlg::kTopEditId, L"123");
        // The top of the scale was just changed to 123, so Cancel has an edit to throw away.
        Press(dialog, IDCANCEL);
    });
    // The stored 3 lies inside the limits and differs from both, so the first note shows the
    // stored value and not a corrected one.
    const ComRef<IPersistObject> current = NewSettings(kHeight, 1.0f, -1.0f, 3);
    // The formatted line stands for the settings as a whole: comparing it before and after covers
    // the fields it prints without naming them.
    const std::wstring before = static_cast<SettingsCOM*>(current.Get())->FormatLine().ToWString();
    const DialogResult result = ShowDialog(run.RunOnHost::host.Get(), kCalcChannel, current.Get());
    EXPECT_EQ(S_FALSE, result.hr);
    EXPECT_FALSE(result.settings);
    EXPECT_EQ(1, driver.Shown());
    EXPECT_EQ(before, static_cast<SettingsCOM*>(current.Get())->FormatLine().ToWString());
    EXPECT_TRUE(run.RunOnHost::host->DisplayRequests().empty());
    EXPECT_TRUE(ChainTests::RunOnHost::Boxes().Boxes().empty());

    const std::vector<std::pair<std::wstring, std::wstring>> expected = {
        {L"as stored", L"3"},   {L"up from 6", L"6"}, {L"down from 6", L"5"}, {L"up from 5", L"6"},
        {L"down from 0", L"0"}, {L"9 typed", L"6"},   {L"-1 typed", L"0"},
    };
    // Asserted before the loop indexes seen by the expected positions. It also fails when the
    // scenario did not run and seen is empty.
    ASSERT_EQ(expected.size(), seen.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(expected[i].first, seen[i].label);
        EXPECT_EQ(expected[i].second, seen[i].decimals) << seen[i].label;
    }
}

TEST(ChannelCalcDialog, AutoScaleTurnsTheScaleControlsOffAndTimeDateIsNeverOffered)
{
    const NX::Doc::ParamTable& table = NX::Doc::ParamTable::Shared();
    for (int32_t type = 0; type < NX::Doc::kAnalysisTypeCount; ++type) {
        SCOPED_TRACE(type);
        CalcOnHost run;
        run.SetType(type);
        std::vector<std::wstring> offered;
        std::vector<std::vector<bool>> enabled; // auto on, then off, then on again
        DialogDriver driver([&](HWND dialog) {
            HWND combo = ::GetDlgItem(dialog, Dlg::kParamComboId);
            const int count = static_cast<int>(::SendMessageW(combo, CB_GETCOUNT, 0, 0));
            for (int i = 0; i < count; ++i) {
                wchar_t text[64] = {};
                ::SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
                offered.push_back(text);
            }
            const auto note = [&] {
                std::vector<bool> states;
                for (int id : {Dlg::kTopEditId, Dlg::kTopLabelId, Dlg::kTopUnitsId, Dlg::kBottomEditId,
                               Dlg::kBottomLabelId, Dlg::kBottomUnitsId})
                    states.push_back(::IsWindowEnabled(::GetDlgItem(dialog, id)) != FALSE);
                enabled.push_back(states);
            };
            note();
            // The click takes effect before it returns, so each note sees the new state.
            // NewSettings starts with automatic scaling on, hence the order on, off, on.
            Click(dialog, Dlg::kAutoScaleId);
            note();
            Click(dialog, Dlg::kAutoScaleId);
            note();
            Press(dialog, IDCANCEL);
        });
        const ComRef<IPersistObject> current = NewSettings(kHeight, 1.0f, -1.0f);
        EXPECT_EQ(S_FALSE, ShowDialog(run.RunOnHost::host.Get(), kCalcChannel, current.Get()).hr);
        ASSERT_EQ(1, driver.Shown());

        // The expected list follows the table's row order, and the vectors are compared whole, so
        // a parameter that is missing, added or out of place fails the test.
        std::vector<std::wstring> rows;
        for (int32_t row = 0; row < table.GetCount(type); ++row)
            if (table.GetDescriptor(type, row).mParamId != NX::Doc::kParamTimeDate)
                rows.push_back(table.GetDescriptor(type, row).mShortName.ToWString());
        EXPECT_EQ(rows, offered);
        // One entry for each of the six scale controls: all off, all on, all off again. A single
        // control left behind would differ.
        const std::vector<std::vector<bool>> states = {
            std::vector<bool>(6, false), std::vector<bool>(6, true), std::vector<bool>(6, false)};
        EXPECT_EQ(states, enabled);
    }
}

TEST(ChannelCalcDialog, EveryLabelShowsItsWholeText)
{
    // A static wraps a text wider than itself at a space, and its one line then shows only the
    // first word ("Scale", "Decimal"): each label's text fits on its one line in the dialog's
    // font, and the picture shows it across its whole width, not cut after a word.
    CalcOnHost run;
    struct Seen
    {
        int id;
        std::wstring text;
        int lines;      // as the static breaks its text at its width
        int textWidth;  // the text on one line
        RECT inPicture; // the label's client area in the picture
    };
    std::vector<Seen> seen;
    TestSupport::WindowPicture picture;
    DialogDriver driver([&](HWND dialog) {
        // Taken before the scenario does anything, and kept outside it, since the pixels are
        // examined after the dialog's window is gone.
        picture = TestSupport::CaptureWindow(dialog);
        RECT frame{};
        ::GetWindowRect(dialog, &frame);
        for (int id : {1031, 1030, Dlg::kTopLabelId, Dlg::kBottomLabelId, 127, Dlg::kAutoScaleId}) {
            HWND label = ::GetDlgItem(dialog, id);
            std::wstring text = ChainTests::WindowTextOf(label);
            RECT r{};
            ::GetClientRect(label, &r);
            // The check box's text starts right of its box.
            const int box = id == Dlg::kAutoScaleId ? ::GetSystemMetrics(SM_CXMENUCHECK) + 4 : 0;
            // A device context from GetDC starts with the system's default font. The label's own
            // font has to be selected before measuring, and the old one put back before the
            // context is released.
            const HDC dc = ::GetDC(label);
            // The label's font: the dialog's, which every control is given.
            const auto font = reinterpret_cast<HFONT>(::SendMessageW(label, WM_GETFONT, 0, 0));
            EXPECT_EQ(reinterpret_cast<HFONT>(::SendMessageW(dialog, WM_GETFONT, 0, 0)), font) << id;
            const HGDIOBJ old = ::SelectObject(dc, font);
            TEXTMETRICW metrics{};
            ::GetTextMetricsW(dc, &metrics);
            // Two measurements of the same text, neither of which draws. The first is held to the
            // label's width and grows downwards as words wrap; the second has one line and grows
            // to the right, giving the full width.
            RECT broken{0, 0, r.right - box, 0}, whole{0, 0, 0, 0};
            ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &broken, DT_CALCRECT | DT_WORDBREAK);
            ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &whole, DT_CALCRECT | DT_SINGLELINE);
            ::SelectObject(dc, old);
            ::ReleaseDC(label, dc);
            ::MapWindowPoints(label, nullptr, reinterpret_cast<POINT*>(&r), 2);
            ::OffsetRect(&r, -frame.left, -frame.top);
            // By now the rectangle has gone from the label's client area to the screen and then to
            // the window's top left corner, where the picture starts. The check box's square is
            // left out, so that its ink is not taken for text.
            r.left += box;
            // The wrapped height divided by the font's line height gives the lines: with a height
            // of 16, a result of 32 is two lines. The lower bound of 1 avoids a division by zero
            // if the metrics could not be read.
            seen.push_back({id, text, static_cast<int>(broken.bottom / std::max<LONG>(metrics.tmHeight, 1)),
                            static_cast<int>(whole.right), r});
        }
        Press(dialog, IDCANCEL);
    });
    const ComRef<IPersistObject> current = NewSettings(kHeight, 1.0f, -1.0f);
    static_cast<SettingsCOM*>(current.Get())->mAutoScale = false; // the scale's labels enabled, in black
    EXPECT_EQ(S_FALSE, ShowDialog(run.RunOnHost::host.Get(), kCalcChannel, current.Get()).hr);
    ASSERT_EQ(1, driver.Shown());
    TestSupport::SaveShot(picture, L"ChannelCalcDialog-labels");
    ASSERT_EQ(6u, seen.size());
    for (const Seen& label : seen) {
        SCOPED_TRACE(testing::Message() << label.id << " " << testing::PrintToString(label.text));
        EXPECT_EQ(1, label.lines) << "the text is not broken onto a line that is not shown";
        // The rightmost ink of the label's line: its text reaches most of its one-line width
        // (the first word alone of "Scale bottom:" or "Decimal places:" is about half of it).
        int right = -1;
        // The whole label area is searched for the rightmost dark pixel. If there is none, right
        // stays at -1, the difference below is negative and the check fails.
        for (int y = label.inPicture.top; y < label.inPicture.bottom; ++y)
            for (int x = label.inPicture.left; x < label.inPicture.right; ++x) {
                const COLORREF c = picture.Pixel(x, y);
                // A sum under 300 means less than 100 per colour on average. Black text counts,
                // while a mid grey of 128 each gives 384 and does not; this is why the scale
                // labels must be enabled for the picture.
                if (GetRValue(c) + GetGValue(c) + GetBValue(c) < 300)
                    right = std::max(right, x);
            }
        // Ink must pass 80 % of the one-line width: for a text 70 pixels wide, beyond 56. The
        // margin allows for the blank edge of the last letter, yet half a text falls short.
        EXPECT_GT(right - label.inPicture.left, label.textWidth * 8 / 10) << "of " << label.textWidth;
    }
}

TEST(ChannelCalcDialog, OkStoresTheScaleInSiUnitsAndTellsTheHostTheDisplayRange)
{
    CalcOnHost run;
    std::wstring units;
    std::wstring caption;
    DialogDriver driver([&](HWND dialog) {
        // Read while the dialog is open; the check comes after it has closed.
        units = ItemText(dialog, Dlg::kTopUnitsId);
        wchar_t text[64] = {};
        ::GetWindowTextW(dialog, text, 64);
        caption = text;
        // The scale edits are disabled while automatic scaling is on, and with it on, OK would
        // measure a scale instead of keeping the typed one.
        Click(dialog, Dlg::kAutoScaleId); // off
        ::SetDlgItemTextW(dialog, Dlg::kTopEditId, L"1.2");
        ::SetDlgItemTextW(dialog, Dlg::kBottomEditId, L"-0.5");
        ::SetDlgItemTextW(dialog, Dlg::kDecimalsEditId, L"2");
        TestSupport::SaveWindowShot(dialog, L"channel-calc-dialog");
        Press(dialog, IDOK);
    });
    const ComRef<IPersistObject> current = NewSettings(kHeight, 1.0f, -1.0f);
    const DialogResult result = ShowDialog(run.RunOnHost::host.Get(), kCalcChannel, current.Get());
    ASSERT_EQ(S_OK, result.hr);
    ASSERT_TRUE(result.settings);
    EXPECT_EQ(L"mV", units); // the height of a channel in mV
    EXPECT_EQ(L"Norvex - Calc", caption);
    // The dialog works in mV and the settings in volts: 1.2 becomes 0.0012 and -0.5 becomes
    // -0.0005. The comparison is exact, so the conversion must end on the very float the literal
    // gives.
    EXPECT_EQ(0.0012f, result.Fields()->mTop);
    EXPECT_EQ(-0.0005f, result.Fields()->mBottom);
    EXPECT_EQ(2, result.Fields()->mDecimals);
    EXPECT_FALSE(result.Fields()->mAutoScale);
    EXPECT_EQ(kHeight, result.Fields()->mParam);
    EXPECT_EQ(kCalcChannel, result.Fields()->mChannel);
    // The caller's settings are not the dialog's.
    EXPECT_NE(current.Get(), result.settings.Get());
    // The old top of 1.0 is still there, so the dialog worked on a copy and OK did not write
    // through to the object passed in.
    EXPECT_EQ(1.0f, static_cast<SettingsCOM*>(current.Get())->mTop);
    // The document remembers where the dialog stood.
    EXPECT_TRUE(run.Doc().GetPersist().mChannelCalcPlacement.hasRect);
    // No automatic scaling: no update was begun.
    EXPECT_EQ(0, run.RunOnHost::host->UpdatesBegun());

    const std::vector<Host::ChannelDisplayRequest>& requests = run.RunOnHost::host->DisplayRequests();
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ(817, requests[0].kind);
    EXPECT_EQ(kCalcChannel, requests[0].channel);
    // The range told to the host is not the typed scale of 1.2 to -0.5 but a symmetrical one of
    // 32000 either way.
    EXPECT_EQ(32000.0, requests[0].top);
    EXPECT_EQ(-32000.0, requests[0].bottom);
}

TEST(ChannelCalcDialog, AutomaticScalingMeasuresTheParameterAndItsUpdateEndsWithTheInstallation)
{
    // The host's flag decides whether automatic scaling opens an update on the document. The
    // measured scale must be the same both ways; only the update's depth and the pending mark
    // differ.
    for (bool flag : {true, false}) {
        SCOPED_TRACE(flag ? "flag set" : "flag clear");
        CalcOnHost run;
        ASSERT_TRUE(run.Doc().RunAnalysis(false, true));
        const std::vector<double> values = run.RunnerValues(kHeight);
        ASSERT_GT(values.size(), 1u);
        // These are iterators into values, which must stay unchanged while they are in use.
        const auto [low, high] = std::minmax_element(values.begin(), values.end());
        run.RunOnHost::host->SetFlag(flag);
        auto* child = NX::Doc::DrevikDataChildData::GetOrCreate(run.file.Get());
        ASSERT_NE(nullptr, child);

        DialogDriver driver([](HWND dialog) { Press(dialog, IDOK); });
        const ComRef<IPersistObject> current = NewSettings(kHeight, 1.0f, -1.0f);
        const DialogResult result = ShowDialog(run.RunOnHost::host.Get(), kCalcChannel, current.Get());
        ASSERT_EQ(S_OK, result.hr);
        EXPECT_TRUE(result.Fields()->mAutoScale);
        EXPECT_FLOAT_EQ(static_cast<float>(*high), result.Fields()->mTop);
        EXPECT_FLOAT_EQ(static_cast<float>(*low), result.Fields()->mBottom);
        // With the flag set, the update is still open after the dialog has returned, and the mark
        // on the child data records that. The installation below must close it.
        EXPECT_EQ(flag ? 1 : 0, run.RunOnHost::host->UpdateDepth());
        EXPECT_EQ(flag ? 1 : 0, child->mFlags & NX::Doc::DrevikDataChildData::kAutoScalePending);
        EXPECT_EQ(1u, run.RunOnHost::host->DisplayRequests().size());

        // The host installs what the dialog gave: the update ends.
        ASSERT_EQ(S_OK, run.Install(result.settings));
        EXPECT_EQ(0, run.RunOnHost::host->UpdateDepth());
        // Still one at most: the installation ended the dialog's update and did not begin another.
        EXPECT_EQ(flag ? 1 : 0, run.RunOnHost::host->UpdatesBegun());
        EXPECT_EQ(0, child->mFlags & NX::Doc::DrevikDataChildData::kAutoScalePending);
        run.ExpectChannelShowsRunnerValues(kHeight, *high - *low);
    }
}

// The host's record selection handed to the dialog.
class RecordRange : public Host::ComObject<IHostRecordRange>
{
public:
    // Both ends belong to the selection: the test below passes the same record twice and expects
    // the events of that one record.
    RecordRange(LONG first, LONG last) : mFirst(first), mLast(last) {}
    HRESULT STDMETHODCALLTYPE GetRecordRange(LONG* first, LONG* last) override
    {
        *first = mFirst;
        *last = mLast;
        return S_OK;
    }

private:
    LONG mFirst;
    LONG mLast;
};

TEST(ChannelCalcDialog, AutomaticScalingMeasuresOnlyTheHostsRecords)
{
    CalcOnHost run;
    ASSERT_TRUE(run.Doc().RunAnalysis(false, true));
    const std::vector<double> all = run.RunnerValues(kHeight);
    const auto [allLow, allHigh] = std::minmax_element(all.begin(), all.end());
    int narrower = 0; // records whose range is not the whole analysis's
    for (int32_t record : {0, 1}) {
        SCOPED_TRACE(record);
        // The expected extremes are worked out from the analysis's own events, keeping those whose
        // record is the selected one.
        std::vector<double> values;
        for (uint64_t n = 0; n < run.Runner().GetEventCount(); ++n)
            if (run.Runner().GetEvent(n).mRecord == record)
                values.push_back(static_cast<double>(run.Runner().GetEvent(n).mEvent.GetValue(kHeight)));
        ASSERT_GT(values.size(), 1u);
        const auto [low, high] = std::minmax_element(values.begin(), values.end());
        DialogDriver driver([](HWND dialog) { Press(dialog, IDOK); });
        const ComRef<IPersistObject> current = NewSettings(kHeight, 1.0f, -1.0f);
        const auto range = ComRef<RecordRange>::Adopt(new RecordRange(record, record));
        const DialogResult result = ShowDialog(run.RunOnHost::host.Get(), kCalcChannel, current.Get(),
                                               static_cast<IHostRecordRange*>(range.Get()));
        ASSERT_EQ(S_OK, result.hr);
        EXPECT_FLOAT_EQ(static_cast<float>(*high), result.Fields()->mTop);
        EXPECT_FLOAT_EQ(static_cast<float>(*low), result.Fields()->mBottom);
        // Counts a record when either end differs from the whole analysis. If none did, the checks
        // above would hold even for a dialog that ignored the range, so the test demands at least
        // one.
        narrower += *low != *allLow || *high != *allHigh;
    }
    EXPECT_GT(narrower, 0);
}

// A record selection whose reading fails by a throw: a failure inside the scale's measurement,
// after the dialog began the host's update.
class FailingRange : public Host::ComObject<IHostRecordRange>
{
public:
    // The exception has to be caught inside ShowSettingsDialog and come back as a failure code;
    // the test expects E_FAIL for it.
    HRESULT STDMETHODCALLTYPE GetRecordRange(LONG*, LONG*) override { throw std::bad_alloc(); }
};

TEST(ChannelCalcDialog, AnUpdateBegunForAutomaticScalingEndsWhenNoSettingsAreHandedBack)
{
    // Two ways to end without settings: the measurement fails after OK, or the caller passes no
    // place to put them. The second is a success, S_OK, and still must not leave the update open,
    // because no installation will follow to end it.
    const struct
    {
        const char* label;
        bool failingMeasurement;
        bool askForSettings;
        HRESULT expected;
    } cases[] = {
        {"the measurement throws", true, true, E_FAIL},
        {"no settings asked back", false, false, S_OK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        CalcOnHost run;
        ASSERT_TRUE(run.Doc().RunAnalysis(false, true));
        // Without the flag no update is begun at all, and there would be nothing to end.
        run.RunOnHost::host->SetFlag(true);
        auto* child = NX::Doc::DrevikDataChildData::GetOrCreate(run.file.Get());
        ASSERT_NE(nullptr, child);

        DialogDriver driver([](HWND dialog) { Press(dialog, IDOK); });
        const ComRef<IPersistObject> current = NewSettings(kHeight, 1.0f, -1.0f);
        const auto failing = ComRef<FailingRange>::Adopt(new FailingRange);
        ComRef<IPersistObject> handed;
        const HRESULT hr = CalcClass()->ShowSettingsDialog(
            nullptr, 0, HostOf(run.RunOnHost::host.Get()),
            c.failingMeasurement ? static_cast<IHostRecordRange*>(failing.Get()) : nullptr, kCalcChannel,
            current.Get(), c.askForSettings ? handed.Out() : nullptr);
        EXPECT_EQ(c.expected, hr);
        EXPECT_FALSE(handed);
        ASSERT_EQ(1, driver.Shown());
        // The update was begun, and ended with the dialog.
        EXPECT_EQ(1, run.RunOnHost::host->UpdatesBegun());
        EXPECT_EQ(0, run.RunOnHost::host->UpdateDepth());
        EXPECT_EQ(0, child->mFlags & NX::Doc::DrevikDataChildData::kAutoScalePending);
    }
}

// The settings dialog's run in the tests below: what it was asked, and the type it sets.
struct SettingsRunSeen
{
    int runs = 0;
    // The -1 values mark what the run has not reported yet.
    int32_t initialPage = -1;
    int32_t page = -1;
    HWND parent = nullptr;
    int32_t newType = -1;
};
// A global, because the run is installed as a plain function pointer, which cannot carry a test's
// variables.
SettingsRunSeen gSettingsRun;

// Takes the place of the real settings dialog: it records how it was called, writes the new
// analysis type into the request's settings and answers IDOK, as if the user had chosen the type
// and confirmed.
INT_PTR RecordSettingsRun(NX::Doc::SettingsDialogRequest& request)
{
    ++gSettingsRun.runs;
    gSettingsRun.initialPage = request.initialPage;
    // Read from the settings, apart from the request's initialPage, since the two differ: the test
    // expects 2 there and 1 here.
    gSettingsRun.page = request.settings.FindAs<NX::Doc::TSettingInt>(NX::Doc::Id::kDialogPage)->mValue;
    gSettingsRun.parent = request.parent;
    request.settings.FindAs<NX::Doc::TSettingInt>(NX::Doc::Id::kAnalysisType)->mValue = gSettingsRun.newType;
    return IDOK;
}

TEST(ChannelCalcDialog, SettingsOpensTheAnalysisSettingsOnTheirSecondTabLockedAndHelpItsTopic)
{
    CalcOnHost run;
    const NX::Doc::ParamTable& table = NX::Doc::ParamTable::Shared();
    // A parameter of the action-potential type with settings of its own, and one without.
    int32_t withSettings = -1;
    // Both start at -1 and each matching row overwrites the last, so the final match is used. Rows
    // with a negative id are skipped, which keeps -1 free to mean that none was found.
    int32_t without = -1;
    for (int32_t row = 0; row < table.GetCount(NX::Doc::kActionPotential); ++row) {
        const NX::Doc::ParamDescriptor& d = table.GetDescriptor(NX::Doc::kActionPotential, row);
        if (d.mParamId < 0 || d.mParamId == NX::Doc::kParamTimeDate)
            continue;
        (d.mHasSettings ? withSettings : without) = d.mParamId;
    }
    ASSERT_GE(withSettings, 0);
    ASSERT_GE(without, 0);
    run.Doc().SetSettingsDialogRun(&RecordSettingsRun);
    // The global outlives a test, so the counts of an earlier run are cleared first.
    gSettingsRun = {};
    gSettingsRun.newType = NX::Doc::kGeneralUnstimulated;

    HWND shown = nullptr;
    // Both flags start as the opposite of what is expected, so the checks fail if the scenario
    // never sets them.
    bool enabledWithout = true;
    bool enabledWith = false;
    std::wstring typeAfter;
    DialogDriver driver([&](HWND dialog) {
        shown = dialog;
        enabledWith = ::IsWindowEnabled(::GetDlgItem(dialog, Dlg::kSettingsButtonId)) != FALSE;
        HWND combo = ::GetDlgItem(dialog, Dlg::kParamComboId);
        // The row is looked up by its text, because the combo leaves out some of the table's rows
        // and the two indexes can differ. Selecting by message does not notify the dialog, so the
        // change notification is sent by hand afterwards.
        const std::wstring name = table.GetShortName(NX::Doc::kActionPotential, without).ToWString();
        ::SendMessageW(combo, CB_SETCURSEL,
                       ::SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                      reinterpret_cast<LPARAM>(name.c_str())),
                       0);
        ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(Dlg::kParamComboId, CBN_SELCHANGE),
                       reinterpret_cast<LPARAM>(combo));
        enabledWithout = ::IsWindowEnabled(::GetDlgItem(dialog, Dlg::kSettingsButtonId)) != FALSE;
        // The button is the user's way in; its message is what the click sends.
        ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(Dlg::kSettingsButtonId, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(dialog, Dlg::kSettingsButtonId)));
        // The command was sent, not posted, so the settings run is already over here and the
        // dialog should show the new type.
        typeAfter = ItemText(dialog, Dlg::kTypeEditId);
        ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(Dlg::kHelpButtonId, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(dialog, Dlg::kHelpButtonId)));
        Press(dialog, IDCANCEL);
    });
    // The loaded host's application is shared with other tests, so only the growth by one request
    // is checked.
    const size_t helpBefore = ModuleTests::Loaded().host->GetApplication().HelpRequests().size();
    const ComRef<IPersistObject> current = NewSettings(withSettings, 1.0f, -1.0f);
    EXPECT_EQ(S_FALSE, ShowDialog(run.RunOnHost::host.Get(), kCalcChannel, current.Get()).hr);
    EXPECT_TRUE(enabledWith);
    EXPECT_FALSE(enabledWithout);
    ASSERT_EQ(1, gSettingsRun.runs);
    EXPECT_EQ(2, gSettingsRun.initialPage);
    EXPECT_EQ(1, gSettingsRun.page);
    EXPECT_EQ(shown, gSettingsRun.parent);
    // The type the settings dialog chose shows at once.
    EXPECT_EQ(NX::Doc::GetAnalysisTypeName(NX::Doc::kGeneralUnstimulated).ToWString(), typeAfter);
    // Help opens the module's help on the dialog's topic.
    const auto help = ModuleTests::Loaded().host->GetApplication().HelpRequests();
    ASSERT_EQ(helpBefore + 1, help.size());
    EXPECT_EQ(L"NX_ChannelCalc", help.back().context);
    EXPECT_EQ(L"NorvexHelp", help.back().helpKey);
}

} // namespace ChanCalcDialogChain
