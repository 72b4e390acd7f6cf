// A channel that the "Norvex" channel calculation computes, chosen as the analysis's source in
// the settings dialog, with keys and clicks as a person does it: the calculation on a recorded
// channel ("2: Im") and on a new one. The dialog offers the channel, marks it as invalid and says
// why on its glyph, refuses OK with its warning, and Cancel leaves the analysis, its markers, its
// table and the computed channel as they were. The channel's values would come from an analysis
// of the channel itself: the host fails that read instead of recursing without end.
#include "module/tests/chain/ChannelCalcOnHost.h"
#include "module/tests/chain/MainWindowOnHost.h"

#include "controls/ErrorProvider.h"
#include "dialog/SettingsDlg.h"
#include "document/ChanCalc.h"
#include "document/ChanCalcDlg.h"
#include "document/ParamTable.h"
#include "host/mainwindow/ChannelCalcChooser.h"
#include "hostclient/DocumentHelpers.h"
#include "views/TableViewData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace ComputedSourceTests {

using ChainTests::Join;
using ChainTests::MainWindowOnHost;
using ChainTests::RunSteps;
using ChainTests::StepDriver;
using Steps = std::vector<std::pair<std::string, StepDriver::Step>>;

constexpr int kSourceCombo = NX::Dlg::SettingsDlg::kSourceComboId;
constexpr int kSourceGlyph = NX::Dlg::SettingsDlg::kSourceGlyphId;

// The "ap" recording with a current channel "Im (pA)" beside it.
Host::Recording ApWithCurrent()
{
    Host::Recording r = ChainTests::SyntheticNamed(L"ap");
    r.channels.push_back({L"Im", Host::SplitUnit(L"pA")});
    for (Host::RecordPtr& record : r.records) {
        std::vector<float> current(static_cast<size_t>(record->LengthTicks()));
        for (size_t i = 0; i < current.size(); ++i)
            current[i] = static_cast<float>(40e-12 * std::sin(static_cast<double>(i) * 0.01));
        record->samples.push_back(std::move(current));
    }
    return r;
}

HWND DialogCaptioned(const std::wstring& caption)
{
    for (HWND dialog : ChainTests::ThreadWindowsOfClass(L"#32770"))
        if (ChainTests::WindowTextOf(dialog) == caption)
            return dialog;
    return nullptr;
}

HWND CalcSettingsDialog()
{
    for (HWND dialog : ChainTests::ThreadWindowsOfClass(L"#32770"))
        if (GetDlgItem(dialog, NX::ChanCalc::Dlg::kParamComboId) &&
            GetDlgItem(dialog, NX::ChanCalc::Dlg::kAutoScaleId))
            return dialog;
    return nullptr;
}

// The pointer moved from beside a window onto its middle, without a click.
void PointAt(HWND window)
{
    POINT at = ChainTests::ClientCentre(window);
    ClientToScreen(window, &at);
    SetCursorPos(at.x - 20, at.y);
    INPUT move{};
    move.type = INPUT_MOUSE;
    move.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    move.mi.dx = MulDiv(at.x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
    move.mi.dy = MulDiv(at.y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
    SendInput(1, &move, sizeof move);
}

// The balloon shown on the screen, or null.
HWND ShownBalloon()
{
    const std::vector<HWND> shown = ChainTests::ThreadWindowsOfClass(L"XPBalloonHelp");
    return shown.empty() ? nullptr : shown.front();
}

// Channel > Channel Calculation..., the channel chosen from "New channel" with Up pressed as
// often as asked, Enter for "Norvex"; in the module's dialog the first parameter (the list is
// dropped with Alt+Down, Home, Enter), then OK.
Steps CalculationSteps(int up)
{
    return Join(
        ChainTests::MenuCommandSteps("Channel", 'C', "Channel Calculation...", 'C', "the host's dialog opens",
                                     [] { return DialogCaptioned(Host::kChooserCaption) != nullptr; }),
        {{"the channel is chosen; Enter takes it with Norvex",
          [up] {
              HWND chooser = DialogCaptioned(Host::kChooserCaption);
              if (!chooser || GetFocus() != GetDlgItem(chooser, Host::kChooserChannelCombo))
                  return false;
              for (int i = 0; i < up; ++i)
                  ChainTests::PressKey(VK_UP);
              ChainTests::PressKey(VK_RETURN);
              return true;
          }},
         {"the module's dialog: its parameter list is clicked open",
          [] {
              HWND dialog = CalcSettingsDialog();
              if (!dialog || !IsWindowEnabled(dialog))
                  return false;
              HWND combo = GetDlgItem(dialog, NX::ChanCalc::Dlg::kParamComboId);
              ChainTests::ClickAt(combo, ChainTests::ClientCentre(combo));
              return true;
          }},
         {"the first parameter is picked",
          [] {
              HWND combo = GetDlgItem(CalcSettingsDialog(), NX::ChanCalc::Dlg::kParamComboId);
              if (!SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0))
                  return false;
              ChainTests::PressKey(VK_HOME);
              ChainTests::PressKey(VK_RETURN);
              return true;
          }},
         {"OK is clicked",
          [] {
              HWND dialog = CalcSettingsDialog();
              HWND combo = GetDlgItem(dialog, NX::ChanCalc::Dlg::kParamComboId);
              if (SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0) ||
                  SendMessageW(combo, CB_GETCURSEL, 0, 0) != 0)
                  return false;
              HWND ok = GetDlgItem(dialog, IDOK);
              ChainTests::ClickAt(ok, ChainTests::ClientCentre(ok));
              return true;
          }},
         {"the dialog has closed",
          [] { return !CalcSettingsDialog() && !DialogCaptioned(Host::kChooserCaption); }}});
}

// What the settings dialog showed and said once the computed channel was chosen.
struct SourceChoiceSeen
{
    bool glyphShown = false;
    std::wstring balloonTitle;
    std::wstring balloonText;
    std::wstring warning;
    TestSupport::WindowPicture dialog;
    TestSupport::WindowPicture balloon;
    RECT glyph{}; // in the dialog's picture
};

// Norvex > Settings..., and the source list clicked open.
Steps OpenSourceListSteps(MainWindowOnHost& on)
{
    return Join(ChainTests::OpenSettingsSteps(on),
                {{"the source list is clicked open", [] {
                      HWND dialog = ChainTests::FindDialogWith(L"Norvex Settings");
                      HWND combo = dialog ? GetDlgItem(dialog, kSourceCombo) : nullptr;
                      if (!combo || !IsWindowEnabled(dialog))
                          return false;
                      ChainTests::ClickAt(combo, ChainTests::ClientCentre(combo));
                      return true;
                  }}});
}

// Norvex > Settings..., the source list clicked open and the channel picked with the keys, the
// pointer on the glyph that appears, OK clicked, the warning answered, Cancel clicked.
Steps ChooseSourceSteps(MainWindowOnHost& on, LONG channel, SourceChoiceSeen& seen)
{
    const auto settings = [] { return ChainTests::FindDialogWith(L"Norvex Settings"); };
    return Join(OpenSourceListSteps(on),
                {{"the computed channel is picked",
                  [settings, channel] {
                      HWND combo = GetDlgItem(settings(), kSourceCombo);
                      if (!SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0))
                          return false;
                      ChainTests::PressKey(VK_HOME);
                      for (LONG i = 0; i < channel; ++i)
                          ChainTests::PressKey(VK_DOWN);
                      ChainTests::PressKey(VK_RETURN);
                      return true;
                  }},
                 {"the glyph beside the list shows; the pointer is put on it",
                  [settings, channel, &seen] {
                      HWND dialog = settings();
                      HWND combo = GetDlgItem(dialog, kSourceCombo);
                      HWND glyph = GetDlgItem(dialog, kSourceGlyph);
                      if (SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0) ||
                          SendMessageW(combo, CB_GETCURSEL, 0, 0) != channel || !IsWindowVisible(glyph))
                          return false;
                      seen.glyphShown = true;
                      PointAt(glyph);
                      return true;
                  }},
                 {"its balloon says why; OK is clicked",
                  [settings, &seen] {
                      HWND balloon = ShownBalloon();
                      if (!balloon)
                          return false;
                      HWND dialog = settings();
                      seen.balloonTitle = ChainTests::WindowTextOf(balloon);
                      // The glyph's message is the balloon's text, which the picture shows.
                      if (auto* shown = dynamic_cast<NX::Dlg::SettingsDlg*>(OWL::GetWindowPtr(dialog)))
                          seen.balloonText = shown->GetSourceGlyph()->GetMessage().ToWString();
                      seen.dialog = TestSupport::CaptureWindow(dialog);
                      seen.balloon = TestSupport::CaptureWindow(balloon);
                      RECT frame{};
                      GetWindowRect(dialog, &frame);
                      GetWindowRect(GetDlgItem(dialog, kSourceGlyph), &seen.glyph);
                      OffsetRect(&seen.glyph, -frame.left, -frame.top);
                      HWND ok = GetDlgItem(dialog, IDOK);
                      ChainTests::ClickAt(ok, ChainTests::ClientCentre(ok));
                      return true;
                  }},
                 {"the dialog stays and warns; Enter answers the warning",
                  [&seen] {
                      HWND warning = ChainTests::FindDialogWith(L"One or more settings are invalid");
                      if (!warning)
                          return false;
                      for (HWND child = GetWindow(warning, GW_CHILD); child;
                           child = GetWindow(child, GW_HWNDNEXT))
                          seen.warning += ChainTests::WindowTextOf(child) + L"\n";
                      ChainTests::PressKey(VK_RETURN);
                      return true;
                  }},
                 {"back in the settings dialog; Cancel is clicked",
                  [settings] {
                      HWND dialog = settings();
                      if (!dialog || ChainTests::FindDialogWith(L"One or more settings are invalid") ||
                          !IsWindowEnabled(dialog))
                          return false;
                      HWND cancel = GetDlgItem(dialog, IDCANCEL);
                      ChainTests::ClickAt(cancel, ChainTests::ClientCentre(cancel));
                      return true;
                  }},
                 {"the dialog has closed", [settings] { return settings() == nullptr; }}});
}

// What a user sees of the analysis: its events, the Table View's texts and the trace markers,
// and what the computed channel reads over its first record.
struct AnalysisSeen
{
    uint64_t events = 0;
    int32_t source = -1;
    std::vector<std::wstring> table;
    std::vector<std::wstring> markers;
    std::vector<float> computed;

    bool operator==(const AnalysisSeen&) const = default;
};

// Sample for sample, a tick with no value (NaN, before a record's first event) matching only a
// tick with no value.
bool SameSamples(const std::vector<float>& a, const std::vector<float>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](float x, float y) { return x == y || (std::isnan(x) && std::isnan(y)); });
}

size_t ValuesIn(const std::vector<float>& samples)
{
    return static_cast<size_t>(
        std::count_if(samples.begin(), samples.end(), [](float v) { return std::isfinite(v); }));
}

AnalysisSeen SeeAnalysis(MainWindowOnHost& on, LONG computedChannel)
{
    AnalysisSeen seen;
    seen.events = on.Runner().GetEventCount();
    seen.source = on.Settings().GetCurrentChannel();
    NX::TableViewData* data = NX::TableViewData::Of(on.Doc().EnsureTableViewData());
    EXPECT_NE(nullptr, data);
    LONG columns = 0;
    if (data && SUCCEEDED(data->GetColumnCount(kTableMainGrid, &columns)))
        for (LONG row = 0; row < data->RowCount(kTableMainGrid); ++row) {
            std::wstring line;
            for (LONG column = 0; column < columns; ++column) {
                KVT::String text;
                data->CellText(kTableMainGrid,
                               MakeTableCell(static_cast<uint32_t>(column), static_cast<uint32_t>(row)),
                               text);
                line += text.ToWString() + L"\t";
            }
            seen.table.push_back(line);
        }
    for (const Host::TraceMarker& marker : on.main->Trace().Markers())
        seen.markers.push_back(std::to_wstring(marker.channel) + L":" + std::to_wstring(marker.tick) + L":" +
                               marker.Text());
    ComRef<IEnumFloatEx> reader;
    if (on.file->OpenSampleReader(kReadChannel, computedChannel, MakeHostPosition(0, 0), INT32_MAX, 0,
                                  reader.Out()) == S_OK &&
        reader) {
        float buffer[4096];
        for (;;) {
            LONG read = 0;
            const HRESULT hr = reader->Read(4096, buffer, &read);
            if (read > 0)
                seen.computed.insert(seen.computed.end(), buffer, buffer + std::min<LONG>(read, 4096));
            if (hr != S_OK || read <= 0)
                break;
        }
    }
    return seen;
}

TEST(ComputedSource, ChoosingAComputedChannelAsTheSourceIsRefusedWithWhyAndChangesNothing)
{
    // The calculation on "2: Im" (Up once from "New channel") or on a new channel 3. The
    // unstimulated type's Detector page previews its detection through the document's own
    // formula objects, so that the channel's values would read the channel itself.
    const struct
    {
        const char* what;
        int32_t type;
        int up;
        LONG channel;
        const wchar_t* shot;
    } cases[] = {
        {"Action Potential, on a new channel", NX::Doc::kActionPotential, 0, 2, L"ComputedSource-ap"},
        {"General - Unstimulated, on 2: Im", NX::Doc::kGeneralUnstimulated, 1, 1, L"ComputedSource-Im"},
        {"General - Unstimulated, on a new channel", NX::Doc::kGeneralUnstimulated, 0, 2,
         L"ComputedSource-new"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MainWindowOnHost on(ApWithCurrent());
        on.SetType(c.type);
        SetWindowPos(on.main->Window(), HWND_TOP, 0, 0, 900, 560, SWP_SHOWWINDOW);
        const auto focus = [&on] {
            SetForegroundWindow(on.main->Window());
            SetFocus(on.main->Trace().Window());
            Host::PumpMessages();
        };
        focus();
        RunSteps(on, ChainTests::AnalyzeThenTableViewSteps(on, 1));
        focus();
        RunSteps(on, CalculationSteps(c.up));
        Host::HostCalculation* site = on.file->FindChannelCalculation(c.channel);
        ASSERT_NE(nullptr, site);
        ASSERT_TRUE(site->IsAttached());
        const AnalysisSeen before = SeeAnalysis(on, c.channel);
        ASSERT_GT(before.events, 1u);
        ASSERT_FALSE(before.markers.empty());
        ASSERT_GT(before.computed.size(), 1000u);
        ASSERT_GT(ValuesIn(before.computed), 100u) << "the channel holds the events' values";

        focus();
        SourceChoiceSeen seen;
        RunSteps(on, ChooseSourceSteps(on, c.channel, seen));

        // The list offered the channel; choosing it showed the glyph, whose balloon says why,
        // and OK was refused with the dialog's warning.
        EXPECT_TRUE(seen.glyphShown);
        EXPECT_EQ(L"Invalid Source Channel", seen.balloonTitle);
        EXPECT_EQ(L"The source channel can not be set to a Norvex channel calculation", seen.balloonText);
        EXPECT_NE(std::wstring::npos,
                  seen.warning.find(L"One or more settings are invalid and need correcting."))
            << testing::PrintToString(seen.warning);
        TestSupport::SaveShot(seen.dialog, c.shot);
        TestSupport::SaveShot(seen.balloon, (std::wstring(c.shot) + L"-balloon").c_str());
        // On the screen: the glyph is drawn (its red error mark) and the balloon holds text.
        int red = 0;
        for (int y = std::max<int>(seen.glyph.top, 0);
             y < std::min<int>(seen.glyph.bottom, seen.dialog.Height()); ++y)
            for (int x = std::max<int>(seen.glyph.left, 0);
                 x < std::min<int>(seen.glyph.right, seen.dialog.Width()); ++x) {
                const COLORREF p = seen.dialog.Pixel(x, y);
                red += GetRValue(p) > 150 && GetGValue(p) < 110 && GetBValue(p) < 110;
            }
        EXPECT_GT(red, 10) << "the glyph's red mark is drawn";
        EXPECT_GT(ChainTests::CountDarkPixels(seen.balloon), 100) << "the balloon's title and text";

        // Nothing changed: the analysis, its table, its markers and the computed channel.
        const AnalysisSeen after = SeeAnalysis(on, c.channel);
        EXPECT_EQ(before.events, after.events);
        EXPECT_EQ(0, after.source);
        EXPECT_EQ(before.table, after.table);
        EXPECT_EQ(before.markers, after.markers);
        EXPECT_TRUE(SameSamples(before.computed, after.computed));
        EXPECT_EQ(site, on.file->FindChannelCalculation(c.channel));
    }
}

// The host knows which channel the calculation reads, from when it is put on a channel until it
// is taken away, and the module's checks see a source computed from a channel: no calculation
// of the module goes on that channel (it would read itself through the analysis).
TEST(ComputedSource, TheHostReportsWhatTheCalculationReadsAndIsChannelFreeSeesIt)
{
    ChanCalcChain::CalcOnHost run;
    IUnknown* document = static_cast<IHostDocument*>(run.RunOnHost::host.Get());
    ASSERT_TRUE(run.Doc().RunAnalysis(false, true));
    EXPECT_FALSE(IsComputedFrom(document, ChanCalcChain::kCalcChannel, 0));
    const auto [top, bottom] = run.ScaleAround(ChanCalcChain::kHeight);
    ASSERT_EQ(S_OK, run.Install(ChanCalcChain::NewSettings(ChanCalcChain::kHeight, top, bottom)));
    EXPECT_TRUE(IsComputedFrom(document, ChanCalcChain::kCalcChannel, 0))
        << "its values follow from the source";
    EXPECT_FALSE(IsComputedFrom(document, 0, ChanCalcChain::kCalcChannel));
    EXPECT_TRUE(run.file->TurnOffChannelCalculation(ChanCalcChain::kCalcChannel));
    EXPECT_FALSE(IsComputedFrom(document, ChanCalcChain::kCalcChannel, 0));

    // Another host calculation computes the source (index 0) from the channel of index 1: a
    // calculation of the module there would read itself.
    EXPECT_TRUE(NX::ChanCalc::IsChannelFree(document, ChanCalcChain::kCalcChannel));
    run.file->SetChannelDependents(ChanCalcChain::kCalcChannel, {0});
    EXPECT_FALSE(NX::ChanCalc::IsChannelFree(document, ChanCalcChain::kCalcChannel));
    EXPECT_FALSE(NX::ChanCalc::IsChannelFree(document, 0));
}

} // namespace ComputedSourceTests

namespace ComputedSourceTests {

// The settings dialog's source list as the keys reach it: the recording's channels and nothing
// after them, so that the last entry (End) is a channel, and a channel that is added (for a
// calculation) is offered too.
TEST(ComputedSource, TheSourceListOffersTheRecordingsChannelsAndNothingAfterThem)
{
    MainWindowOnHost on(ApWithCurrent());
    SetWindowPos(on.main->Window(), HWND_TOP, 0, 0, 900, 560, SWP_SHOWWINDOW);
    const auto focus = [&on] {
        SetForegroundWindow(on.main->Window());
        SetFocus(on.main->Trace().Window());
        Host::PumpMessages();
    };
    const auto settings = [] { return ChainTests::FindDialogWith(L"Norvex Settings"); };
    const auto listItems = [](HWND combo) {
        std::vector<std::wstring> items;
        const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            std::wstring text(static_cast<size_t>(SendMessageW(combo, CB_GETLBTEXTLEN, i, 0)) + 1, L'\0');
            text.resize(static_cast<size_t>(
                SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text.data()))));
            items.push_back(text);
        }
        return items;
    };
    // Norvex > Settings..., the list clicked open, End and Enter: what it offers and what the
    // last entry is; then Cancel.
    const auto lastEntry = [&](std::vector<std::wstring>& items, LRESULT& chosen, bool& glyph) {
        return Join(OpenSourceListSteps(on),
                    {{"End, Enter: the last entry",
                      [settings] {
                          if (!SendMessageW(GetDlgItem(settings(), kSourceCombo), CB_GETDROPPEDSTATE, 0, 0))
                              return false;
                          ChainTests::PressKey(VK_END);
                          ChainTests::PressKey(VK_RETURN);
                          return true;
                      }},
                     {"the list has closed on it; Cancel is clicked",
                      [&, settings] {
                          HWND dialog = settings();
                          HWND combo = GetDlgItem(dialog, kSourceCombo);
                          if (SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0))
                              return false;
                          items = listItems(combo);
                          chosen = SendMessageW(combo, CB_GETCURSEL, 0, 0);
                          glyph = IsWindowVisible(GetDlgItem(dialog, kSourceGlyph)) != FALSE;
                          HWND cancel = GetDlgItem(dialog, IDCANCEL);
                          ChainTests::ClickAt(cancel, ChainTests::ClientCentre(cancel));
                          return true;
                      }},
                     {"the dialog has closed", [settings] { return settings() == nullptr; }}});
    };

    focus();
    std::vector<std::wstring> items;
    LRESULT chosen = -1;
    bool glyph = true;
    RunSteps(on, lastEntry(items, chosen, glyph));
    EXPECT_EQ((std::vector<std::wstring>{L"Vm", L"Im"}), items);
    EXPECT_EQ(1, chosen) << "End reaches the last channel";
    EXPECT_FALSE(glyph) << "a recorded channel is a valid source";

    // A channel added for a calculation is a channel of the recording: offered, the last.
    focus();
    RunSteps(on, CalculationSteps(0));
    ASSERT_EQ(3u, on.file->GetRecording().channels.size());
    focus();
    RunSteps(on, lastEntry(items, chosen, glyph));
    ASSERT_EQ(3u, items.size()) << testing::PrintToString(items);
    EXPECT_EQ(L"Vm", items[0]);
    EXPECT_EQ(L"Im", items[1]);
    EXPECT_FALSE(items[2].empty());
    EXPECT_EQ(2, chosen);
    EXPECT_TRUE(glyph) << "the computed channel is offered and marked invalid";
    EXPECT_EQ(0, on.Settings().GetCurrentChannel()) << "Cancel kept the source";
}

} // namespace ComputedSourceTests
