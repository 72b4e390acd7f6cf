// The "Norvex" channel calculation as a person puts it on a channel of the stand-in host's main
// window, with keys and clicks: Channel > Channel Calculation..., a channel and the calculation
// chosen in the host's dialog, a parameter in the module's. The channel then shows each event's
// value of the parameter, the number the Table View prints for it, drawn on an axis of its own;
// it follows a new analysis; Cancel leaves a channel as it was; an analysis type without the
// parameter turns it off.
#include "module/tests/chain/ChannelCalcOnHost.h"
#include "module/tests/chain/ChannelCalcSteps.h"
#include "module/tests/chain/MainWindowOnHost.h"
#include "module/tests/chain/PicoampCurrents.h"

#include "document/ChanCalcDlg.h"
#include "document/ParamTable.h"
#include "engine/MsTicks.h"
#include "host/mainwindow/ChannelCalcChooser.h"
#include "views/TableViewData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace ChannelCalcMenuTests {

using ChainTests::CalcDialog;
using ChainTests::CalcDialogSteps;
using ChainTests::Chooser;
using ChainTests::ChooserSeen;
using ChainTests::ComboSelection;
using ChainTests::Join;
using ChainTests::MainWindowOnHost;
using ChainTests::MenuCommandSteps;
using ChainTests::NoRun;
using ChainTests::OpenChooserSteps;
using ChainTests::ParamName;
using ChainTests::RunSteps;
using ChainTests::StepDriver;
using ChainTests::TracePicture;
using Dlg = NX::ChanCalc::Dlg;
using Steps = std::vector<std::pair<std::string, StepDriver::Step>>;

constexpr int32_t kHeight = ChanCalcChain::kHeight;
constexpr LONG kNewChannel = 1; // the "ap" recording has one channel

// Pixels dark enough to be text or lines in a rectangle of a picture.
int InkIn(const TestSupport::WindowPicture& picture, const RECT& area)
{
    int ink = 0;
    for (int y = std::max<int>(area.top, 0); y < std::min<int>(area.bottom, picture.Height()); ++y)
        for (int x = std::max<int>(area.left, 0); x < std::min<int>(area.right, picture.Width()); ++x) {
            const COLORREF c = picture.Pixel(x, y);
            ink += GetRValue(c) + GetGValue(c) + GetBValue(c) < 150;
        }
    return ink;
}

// Norvex > Clear Analysis with the keys, until the runner holds no event.
Steps ClearAnalysisSteps(MainWindowOnHost& on)
{
    return MenuCommandSteps(
        "Norvex", 'N', "Clear Analysis", 'C', "the analysis is cleared",
        [&on] { return on.Runner().GetEventCount() == 0; }, NoRun(*on.main));
}

// The main window in front with the keys in its trace view, as after a click on it.
void FocusMainWindow(MainWindowOnHost& on)
{
    SetWindowPos(on.main->Window(), HWND_TOP, 0, 0, 900, 560, SWP_SHOWWINDOW);
    SetForegroundWindow(on.main->Window());
    SetFocus(on.main->Trace().Window());
    Host::PumpMessages();
}

// The last digit a printed number shows is worth this much ("12.30" 0.01, "1.5e-03" 0.0001).
double LastDigitOf(const std::wstring& printed)
{
    const size_t e = printed.find_first_of(L"eE");
    const std::wstring mantissa = printed.substr(0, e);
    const size_t point = mantissa.find(L'.');
    const int decimals = point == std::wstring::npos ? 0 : static_cast<int>(mantissa.size() - point - 1);
    const int exponent = e == std::wstring::npos ? 0 : std::wcstol(printed.c_str() + e + 1, nullptr, 10);
    return std::pow(10.0, exponent - decimals);
}

struct ColumnValue
{
    int32_t record;
    int32_t tick;
    double printed; // in the column's unit
    double lastDigit;
};

// The Table View's column of a parameter, event by event, with the unit its heading names.
std::vector<ColumnValue> TableColumn(MainWindowOnHost& on, int32_t param, Host::UnitText& unit)
{
    std::vector<ColumnValue> column;
    NX::TableViewData* data = NX::TableViewData::Of(on.Doc().EnsureTableViewData());
    const std::vector<int32_t>& params = on.Runner().GetDisplayedParams();
    const auto at = std::find(params.begin(), params.end(), param);
    EXPECT_NE(params.end(), at) << "the Table View shows the parameter";
    if (!data || at == params.end())
        return column;
    const uint32_t c = static_cast<uint32_t>(at - params.begin()) + 1;
    KVT::String text;
    data->CellText(kTableMainGrid, MakeTableCell(c, 0), text);
    const std::wstring heading = text.ToWString();
    const size_t open = heading.rfind(L'('), close = heading.rfind(L')');
    EXPECT_TRUE(open != std::wstring::npos && close > open) << testing::PrintToString(heading);
    unit = Host::SplitUnit(open != std::wstring::npos && close > open
                               ? heading.substr(open + 1, close - open - 1)
                               : std::wstring());
    for (uint64_t n = 0; n < on.Runner().GetEventCount(); ++n) {
        data->CellText(kTableMainGrid, MakeTableCell(c, static_cast<uint32_t>(n + 1)), text);
        const NX::Doc::StoredEvent& event = on.Runner().GetEvent(n);
        const int32_t tick =
            NX::Enum::RoundHalfUp(static_cast<double>(event.mEvent.mTickFraction) + event.mEvent.mTick);
        column.push_back({event.mRecord, tick, std::wcstod(text.ToWString().c_str(), nullptr),
                          LastDigitOf(text.ToWString())});
    }
    return column;
}

// Every event's value on the calculated channel, read as the host reads the channel at the
// event's tick, is the Table View's number to the digits it prints (and to one step of the
// channel's 64000 over its scale).
void ExpectChannelShowsTheTableColumn(MainWindowOnHost& on, int32_t param)
{
    ChanCalcChain::CalcChannel channel{on.host.Get()};
    ASSERT_NE(nullptr, channel.Site());
    ASSERT_TRUE(channel.Site()->IsAttached());
    Host::UnitText unit;
    const std::vector<ColumnValue> column = TableColumn(on, param, unit);
    ASSERT_GT(column.size(), 1u);
    const double shown = std::pow(10.0, -unit.GetExponent());
    const double step = channel.Description().scale * shown;
    for (size_t n = 0; n < column.size(); ++n) {
        SCOPED_TRACE(testing::Message() << "event " << n);
        const double value = channel.Read(column[n].record, column[n].tick) * shown;
        EXPECT_NEAR(column[n].printed, value, column[n].lastDigit / 2 + step);
    }
}

// The calculated channel on the screen: its band has an axis of its own (its unit, labels over
// the calculation's scale, not the recorded channel's), its trace is drawn, and at every event
// in view the trace passes the row of the event's value.
void ExpectCalculatedChannelDrawn(MainWindowOnHost& on, const std::wstring& unit, const wchar_t* shot)
{
    Host::TraceView& trace = on.main->Trace();
    trace.Refresh();
    Host::PumpMessages();
    const TracePicture picture(trace.Window());
    TestSupport::SaveShot(picture.whole, shot);
    const Host::TraceLayout layout = trace.Layout();
    ASSERT_EQ(2, layout.channels);
    const RECT band = Host::ChannelBand(layout, kNewChannel);

    EXPECT_EQ(unit, trace.ValueUnit(kNewChannel));
    const std::vector<Host::ValueTick> own = trace.ValueTicks(kNewChannel), recorded = trace.ValueTicks(0);
    ASSERT_GE(own.size(), 2u);
    EXPECT_NE(own.front().text + own.back().text, recorded.front().text + recorded.back().text);
    // The scale the calculation was set to lies inside the axis.
    ChanCalcChain::CalcChannel channel{on.host.Get()};
    const HostCalcOutputDescription& d = channel.Description();
    Host::BandScale scale;
    ASSERT_TRUE(trace.BandScaleOf(kNewChannel, scale));
    EXPECT_LE(scale.low, (-32000.0 + d.offset) * d.scale * (1 + 1e-9));
    EXPECT_GE(scale.high, (32000.0 + d.offset) * d.scale * (1 - 1e-9));
    EXPECT_GE(scale.top, band.top);
    EXPECT_LE(scale.bottom, band.bottom);
    // The labels left of the band, and the trace across it.
    const RECT labels{picture.dx, picture.dy + band.top, picture.dx + layout.left - 1,
                      picture.dy + band.bottom};
    EXPECT_GT(InkIn(picture.whole, labels), 60) << "the axis's labels and title";
    const RECT traceArea{picture.dx + layout.left, picture.dy + band.top,
                         picture.dx + layout.left + layout.width, picture.dy + band.bottom};
    EXPECT_GT(ChainTests::CountColour(picture.whole, traceArea, Host::kTraceLineColour), layout.width / 2)
        << "the channel's trace is drawn";

    int events = 0;
    for (uint64_t n = 0; n < on.Runner().GetEventCount(); ++n) {
        const NX::Doc::StoredEvent& event = on.Runner().GetEvent(n);
        const int32_t tick =
            NX::Enum::RoundHalfUp(static_cast<double>(event.mEvent.mTickFraction) + event.mEvent.mTick);
        if (event.mRecord != trace.Record() || tick < layout.start || tick >= layout.start + layout.span)
            continue;
        SCOPED_TRACE(testing::Message() << "event " << n << " at tick " << tick);
        const int x = Host::TickToX(layout, tick);
        const int row = trace.ValueRow(kNewChannel, channel.Read(event.mRecord, tick));
        ASSERT_GE(row, band.top);
        ASSERT_LT(row, band.bottom);
        bool drawn = false;
        for (int dx = -1; dx <= 1 && !drawn; ++dx)
            for (int dy = -1; dy <= 1 && !drawn; ++dy)
                drawn = picture.ClientPixel(x + dx, row + dy) == Host::kTraceLineColour;
        EXPECT_TRUE(drawn) << "the trace at the event's value, row " << row;
        ++events;
    }
    EXPECT_GT(events, 1) << "events in view";
}

TEST(ChannelCalcMenu, NorvexOnANewChannelShowsTheTableViewsColumnOnItsOwnAxisAndFollowsANewAnalysis)
{
    MainWindowOnHost on;
    const int32_t type = NX::Doc::kActionPotential;
    ASSERT_EQ(1u, on.file->GetRecording().channels.size());
    FocusMainWindow(on);
    RunSteps(on, AnalyzeThenTableViewSteps(on, 1));
    FocusMainWindow(on);

    ChooserSeen seen;
    std::wstring caption;
    RunSteps(on, Join(OpenChooserSteps(0, seen), CalcDialogSteps(ParamName(type, kHeight), IDOK, caption)));
    // The host offered what the module registered, on a new channel.
    EXPECT_EQ(std::wstring(Host::kNewChannelText), seen.channel);
    EXPECT_EQ((std::vector<std::wstring>{Host::kNoCalculationText, L"Norvex"}), seen.calculations);
    EXPECT_EQ(L"Norvex", seen.chosen);
    // On the screen: the list shows both entries, the chosen one highlighted.
    TestSupport::SaveShot(seen.picture, L"ChannelCalcMenu-chooser");
    EXPECT_GT(ChainTests::CountColour(seen.picture, seen.list, GetSysColor(COLOR_HIGHLIGHT)), 100);
    EXPECT_GT(InkIn(seen.picture, seen.list), 60) << "the list's texts";
    EXPECT_EQ(L"Norvex - Channel 2", caption);
    ASSERT_EQ(2u, on.file->GetRecording().channels.size());
    ChanCalcChain::CalcChannel channel{on.host.Get()};
    ASSERT_NE(nullptr, channel.Site());
    EXPECT_EQ(L"Norvex, " + ParamName(type, kHeight) + L" of Vm", channel.Title());
    EXPECT_NE(std::wstring::npos, on.main->StatusText(0).find(L"shows Norvex"));
    ExpectChannelShowsTheTableColumn(on, kHeight);
    ExpectCalculatedChannelDrawn(on, L"mV", L"ChannelCalcMenu-height");

    // A new analysis after the settings dialog took a minimum peak height that two of the
    // spikes do not reach (theirs are 100.0 mV, the others' 100.4 to 100.6): the channel
    // follows. Those two were the first of their records: where the channel showed their
    // heights it has no value now, as before any event.
    Host::UnitText unit;
    const std::vector<ColumnValue> before = TableColumn(on, kHeight, unit);
    std::vector<float> readBefore;
    for (const ColumnValue& old : before)
        readBefore.push_back(channel.Read(old.record, old.tick));
    FocusMainWindow(on);
    RunSteps(on, Join(ChainTests::OpenSettingsSteps(on), ChainTests::SettingsHeightSteps(L"100.2")));
    const std::vector<ColumnValue> after = TableColumn(on, kHeight, unit);
    EXPECT_LT(after.size(), before.size());
    EXPECT_GT(after.size(), 1u);
    ExpectChannelShowsTheTableColumn(on, kHeight);
    int gone = 0;
    for (size_t n = 0; n < before.size(); ++n) {
        const ColumnValue& old = before[n];
        const bool kept = std::any_of(after.begin(), after.end(), [&](const ColumnValue& v) {
            return v.record == old.record && v.tick == old.tick;
        });
        if (kept)
            continue;
        ++gone;
        SCOPED_TRACE(testing::Message() << "the event that went at tick " << old.tick);
        EXPECT_TRUE(std::isfinite(readBefore[n]));
        EXPECT_TRUE(std::isnan(channel.Read(old.record, old.tick)));
        EXPECT_TRUE(std::isnan(channel.Read(old.record, 0)));
    }
    EXPECT_GT(gone, 0);
    ExpectCalculatedChannelDrawn(on, L"mV", L"ChannelCalcMenu-after-new-analysis");

    // An analysis type without the parameter: the module turns the channel's calculation off and
    // says so; the channel shows its own samples again.
    ChainTests::RunOnHost::Boxes().Clear();
    on.SetType(NX::Doc::kPopulationSpike);
    ASSERT_EQ(-1, NX::Doc::ParamTable::Shared().FindRow(NX::Doc::kPopulationSpike, kHeight));
    FocusMainWindow(on);
    RunSteps(on, MenuCommandSteps(
                     "Norvex", 'N', "Analyze", 'N', "the calculation is off",
                     [&on] { return !on.file->FindChannelCalculation(kNewChannel); }, NoRun(*on.main)));
    const auto& boxes = ChainTests::RunOnHost::Boxes().Boxes();
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(L"One or more channel calculations are not available in the new analysis type and have been "
              L"turned off.",
              boxes[0].text);
    EXPECT_EQ(nullptr, on.main->Trace().CalculationOf(kNewChannel));
    EXPECT_EQ(L"", on.main->Trace().ValueUnit(kNewChannel));
}

TEST(ChannelCalcMenu, CancelLeavesTheChannelAsItWas)
{
    MainWindowOnHost on;
    const int32_t type = NX::Doc::kActionPotential;
    on.Menu(L"Norvex|Analyze");
    ASSERT_GT(on.Runner().GetEventCount(), 1u);
    on.Menu(L"Norvex|Table View");
    FocusMainWindow(on);

    // Cancel on a new channel: no channel is added.
    ChooserSeen seen;
    std::wstring caption;
    RunSteps(on,
             Join(OpenChooserSteps(0, seen), CalcDialogSteps(ParamName(type, kHeight), IDCANCEL, caption)));
    EXPECT_EQ(1u, on.file->GetRecording().channels.size());
    EXPECT_EQ(1, on.main->Trace().Layout().channels);

    // The calculation on a new channel, then its settings opened again from the host's dialog on
    // that channel (Up from "New channel"), another parameter chosen and Cancel clicked.
    RunSteps(on, Join(OpenChooserSteps(0, seen), CalcDialogSteps(ParamName(type, kHeight), IDOK, caption)));
    ChanCalcChain::CalcChannel channel{on.host.Get()};
    ASSERT_NE(nullptr, channel.Site());
    ComRef<IPersistObject> settings;
    ASSERT_EQ(S_OK, channel.Calc()->GetSettings(settings.Out()));
    const std::wstring lineBefore =
        static_cast<NX::ChanCalc::SettingsCOM*>(settings.Get())->FormatLine().ToWString();
    const Host::HostCalculation* siteBefore = channel.Site();
    const int outputsBefore = siteBefore->OutputsMade();
    on.main->Trace().Refresh();
    Host::PumpMessages();
    const TracePicture before(on.main->Trace().Window());

    const std::wstring other = ParamName(type, 2); // the resting potential
    ASSERT_NE(ParamName(type, kHeight), other);
    RunSteps(on, Join(OpenChooserSteps(1, seen), CalcDialogSteps(other, IDCANCEL, caption)));
    EXPECT_EQ(L"2: Channel 2 = Norvex, " + ParamName(type, kHeight) + L" of Vm", seen.channel);
    EXPECT_EQ(L"Norvex", seen.chosen) << "the channel's own calculation is chosen";
    EXPECT_EQ(2u, on.file->GetRecording().channels.size());
    ASSERT_EQ(siteBefore, channel.Site()) << "the same calculation, not a new one";
    EXPECT_EQ(outputsBefore, siteBefore->OutputsMade()) << "not given settings again";
    ASSERT_EQ(S_OK, channel.Calc()->GetSettings(settings.Out()));
    EXPECT_EQ(lineBefore, static_cast<NX::ChanCalc::SettingsCOM*>(settings.Get())->FormatLine().ToWString());
    ExpectChannelShowsTheTableColumn(on, kHeight);
    on.main->Trace().Refresh();
    Host::PumpMessages();
    const TracePicture after(on.main->Trace().Window());
    TestSupport::SaveShot(after.whole, L"ChannelCalcMenu-after-cancel");
    ASSERT_EQ(before.whole.Width(), after.whole.Width());
    ASSERT_EQ(before.whole.Height(), after.whole.Height());
    EXPECT_EQ(0, ChainTests::CountDifferentPixels(before.whole, after.whole))
        << "pixels of the trace view changed";

    // Remove Channel Calculation...: the channel that was added for it goes with it.
    RunSteps(on, ChainTests::RemoveCalculationSteps(kNewChannel));
    EXPECT_EQ(nullptr, on.file->FindChannelCalculation(kNewChannel));
    EXPECT_EQ(1u, on.file->GetRecording().channels.size());
    EXPECT_EQ(1, on.main->Trace().Layout().channels);
}

// The events of the record in view whose ticks lie in view: {tick, runner's event number}.
std::vector<std::pair<int32_t, uint64_t>> EventsInView(MainWindowOnHost& on)
{
    std::vector<std::pair<int32_t, uint64_t>> found;
    const Host::TraceLayout layout = on.main->Trace().Layout();
    for (uint64_t n = 0; n < on.Runner().GetEventCount(); ++n) {
        const NX::Doc::StoredEvent& event = on.Runner().GetEvent(n);
        const int32_t tick =
            NX::Enum::RoundHalfUp(static_cast<double>(event.mEvent.mTickFraction) + event.mEvent.mTick);
        if (event.mRecord == on.main->Trace().Record() && tick >= layout.start &&
            tick < layout.start + layout.span)
            found.push_back({tick, n});
    }
    return found;
}

// Pixels of a colour in the calculated channel's band from column fromX up to toX of the view.
int BandPixels(const TracePicture& picture, const RECT& band, int fromX, int toX, COLORREF colour)
{
    const RECT area{picture.dx + fromX, picture.dy + band.top, picture.dx + toX, picture.dy + band.bottom};
    return ChainTests::CountColour(picture.whole, area, colour);
}

// A pixel of a colour within one pixel of a point of the view.
bool ColourNear(const TracePicture& picture, int x, int y, COLORREF colour)
{
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            if (picture.ClientPixel(x + dx, y + dy) == colour)
                return true;
    return false;
}

// The module's dialog on a channel's calculation: Auto scale clicked off, the scale's top and
// bottom typed (in the channel's unit), OK clicked.
Steps ManualScaleSteps(const std::wstring& top, const std::wstring& bottom)
{
    const auto typeInto = [](int id, const std::wstring& text) {
        HWND edit = GetDlgItem(CalcDialog(), id);
        ChainTests::ClickAt(edit, ChainTests::ClientCentre(edit));
        ChainTests::PressKey(VK_HOME);
        ChainTests::PressKey(VK_END, {VK_SHIFT});
        ChainTests::TypeText(text);
    };
    const auto textOf = [](int id) { return ChainTests::WindowTextOf(GetDlgItem(CalcDialog(), id)); };
    return {
        {"the module's dialog opens; Auto scale is clicked off",
         [] {
             HWND dialog = CalcDialog();
             if (!dialog || !IsWindowEnabled(dialog))
                 return false;
             HWND box = GetDlgItem(dialog, Dlg::kAutoScaleId);
             EXPECT_EQ(BST_CHECKED, SendMessageW(box, BM_GETCHECK, 0, 0));
             ChainTests::ClickAt(box, ChainTests::ClientCentre(box));
             return true;
         }},
        {"the top is typed",
         [=] {
             if (SendDlgItemMessageW(CalcDialog(), Dlg::kAutoScaleId, BM_GETCHECK, 0, 0) != BST_UNCHECKED ||
                 !IsWindowEnabled(GetDlgItem(CalcDialog(), Dlg::kTopEditId)))
                 return false;
             typeInto(Dlg::kTopEditId, top);
             return true;
         }},
        {"the bottom is typed",
         [=] { return textOf(Dlg::kTopEditId) == top && (typeInto(Dlg::kBottomEditId, bottom), true); }},
        {"OK is clicked",
         [=] {
             if (textOf(Dlg::kBottomEditId) != bottom)
                 return false;
             HWND ok = GetDlgItem(CalcDialog(), IDOK);
             ChainTests::ClickAt(ok, ChainTests::ClientCentre(ok));
             return true;
         }},
        {"the dialog has closed", [] { return !CalcDialog() && !Chooser(); }},
    };
}

TEST(ChannelCalcMenu, CurrentsInPicoampsSpanTheAutoScaleAndLieOnTheirRowsOfAManualOne)
{
    // Heights of synaptic currents, -16 to -80 pA (values of about 1e-11 in SI): the Auto scale
    // spans them, and a scale of -100 to 0 pA typed in the dialog draws each on its row.
    MainWindowOnHost on(ChainTests::PicoampCurrents());
    ChainTests::SetPicoampSynaptic(on.Settings());
    const int32_t type = NX::Doc::kSynaptic;
    FocusMainWindow(on);
    RunSteps(on, AnalyzeThenTableViewSteps(on, 4));
    FocusMainWindow(on);
    ChooserSeen seen;
    std::wstring caption;
    RunSteps(on, Join(OpenChooserSteps(0, seen), CalcDialogSteps(ParamName(type, kHeight), IDOK, caption)));
    ChanCalcChain::CalcChannel channel{on.host.Get()};
    ASSERT_NE(nullptr, channel.Site());
    ExpectChannelShowsTheTableColumn(on, kHeight);
    ExpectCalculatedChannelDrawn(on, L"pA", L"ChannelCalcMenu-picoamps-auto");

    double lowest = 0.0, highest = -1.0;
    for (uint64_t n = 0; n < on.Runner().GetEventCount(); ++n) {
        const double v = on.Runner().GetEvent(n).mEvent.GetValue(kHeight);
        lowest = n == 0 ? v : std::min(lowest, v);
        highest = n == 0 ? v : std::max(highest, v);
    }
    ASSERT_LT(lowest, -20e-12);
    ASSERT_LT(highest - lowest, 70e-12);
    ASSERT_GT(highest - lowest, 10e-12);
    Host::TraceView& trace = on.main->Trace();
    Host::BandScale scale;
    ASSERT_TRUE(trace.BandScaleOf(kNewChannel, scale));
    EXPECT_LE(scale.low, lowest);
    EXPECT_GE(scale.high, highest);
    EXPECT_LT(scale.high - scale.low, 3.0 * (highest - lowest)) << "the axis spans the values";

    // A manual scale of -100 to 0 pA, typed in the dialog opened again on the channel.
    FocusMainWindow(on);
    RunSteps(on, Join(OpenChooserSteps(1, seen), ManualScaleSteps(L"0", L"-100")));
    ComRef<IPersistObject> settings;
    ASSERT_EQ(S_OK, channel.Calc()->GetSettings(settings.Out()));
    const auto* stored = static_cast<NX::ChanCalc::SettingsCOM*>(settings.Get());
    EXPECT_FALSE(stored->mAutoScale);
    EXPECT_FLOAT_EQ(0.0f, stored->mTop);
    EXPECT_FLOAT_EQ(-100e-12f, stored->mBottom);
    ExpectChannelShowsTheTableColumn(on, kHeight);
    ExpectCalculatedChannelDrawn(on, L"pA", L"ChannelCalcMenu-picoamps-manual");
    ASSERT_TRUE(trace.BandScaleOf(kNewChannel, scale));
    EXPECT_NEAR(-100e-12, scale.low, 1e-15);
    EXPECT_NEAR(0.0, scale.high, 1e-15);
    trace.Refresh();
    Host::PumpMessages();
    const TracePicture picture(trace.Window());
    const Host::TraceLayout layout = trace.Layout();
    const RECT band = Host::ChannelBand(layout, kNewChannel);
    int drawn = 0;
    std::vector<int> rows;
    for (const auto& [tick, n] : EventsInView(on)) {
        SCOPED_TRACE(testing::Message() << "event " << n << " at tick " << tick);
        const double value = on.Runner().GetEvent(n).mEvent.GetValue(kHeight);
        // Its row on the axis: as far down from 0 pA as its value is of 100 pA.
        const int row = scale.Y(value);
        EXPECT_NEAR(scale.top + (scale.bottom - scale.top) * (value / -100e-12), row, 1.0);
        ASSERT_GT(row, band.top);
        ASSERT_LT(row, band.bottom);
        EXPECT_TRUE(ColourNear(picture, Host::TickToX(layout, tick), row, Host::kTraceLineColour))
            << "the trace at the value's row " << row;
        rows.push_back(row);
        ++drawn;
    }
    EXPECT_GT(drawn, 2);
    std::sort(rows.begin(), rows.end());
    EXPECT_GT(rows.back() - rows.front(), 10) << "the values are apart on the screen";
}

TEST(ChannelCalcMenu, AnAbsoluteLevelThatTheBaselineLiesPastIsToldInTheStatusBar)
{
    // Inward currents on a holding current of -20 pA, found downward: a level of 10 pA lies
    // inside the baseline itself, 30 pA beyond it. Analyze by the keys; the status bar tells
    // the result and how far an event must stand out, and for the first level also that the
    // baseline is past it.
    const struct
    {
        const char* name;
        double threshold;
        bool told;
    } cases[] = {{"a level inside the baseline", 10e-12, true}, {"a level beyond it", 30e-12, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MainWindowOnHost on(ChainTests::PicoampCurrents());
        ChainTests::SetPicoampSynaptic(on.Settings());
        ASSERT_EQ(S_OK, on.Settings().GetDetectionSet()->SetParam(kVYParamThreshold, c.threshold));
        FocusMainWindow(on);
        RunSteps(on, AnalyzeUntilToldSteps(on, "the analysis is told"));
        const std::wstring status = on.main->StatusText(0);
        // What the rule used, in the channel's unit, whatever the level.
        const size_t bound = status.find(L"An event stands out by ");
        EXPECT_NE(std::wstring::npos, bound) << testing::PrintToString(status);
        EXPECT_NE(std::wstring::npos, status.find(L" pA or more: 8 x the smoothed noise, ", bound))
            << testing::PrintToString(status);
        const size_t note =
            status.find(L"The detection function lies at or past the absolute threshold 1e-11");
        EXPECT_EQ(c.told, note != std::wstring::npos) << testing::PrintToString(status);
        if (c.told) {
            EXPECT_NE(std::wstring::npos, status.find(L"its baseline itself is past that level", note));
            EXPECT_NE(std::wstring::npos, status.find(L"measured from 0, not from the baseline", note));
        }
        // Cleared and analysed again: each run tells its own notes, once.
        FocusMainWindow(on);
        RunSteps(on, Join(ClearAnalysisSteps(on), AnalyzeUntilToldSteps(on, "the analysis is told again")));
        const std::wstring again = on.main->StatusText(0);
        const size_t first = again.find(L"The detection function lies");
        EXPECT_EQ(c.told, first != std::wstring::npos) << testing::PrintToString(again);
        if (first != std::wstring::npos) {
            EXPECT_EQ(std::wstring::npos, again.find(L"The detection function lies", first + 1));
        }
    }
}

TEST(ChannelCalcMenu, AValueBeyondTheScaleShowsAtItsEdgeMarkedAndNothingIsDrawnBeforeTheFirstEvent)
{
    // The heights (100.0 to 100.6 mV) on a scale that ends at 100.25 mV: the axis ends at 100.3,
    // and the spikes above it are drawn at its top edge in the mark's colour, while the channel
    // reads their own values. The resting potential (about -65 mV) on a scale of -75 to -55 mV:
    // a negative parameter, every value on the axis. In both, the ticks before the record's
    // first event have no value and nothing is drawn there.
    const struct
    {
        const char* name;
        int32_t param;
        float top;
        float bottom;
        bool beyond; // some of its values lie beyond the axis
        const wchar_t* shot;
    } cases[] = {
        {"heights above the scale", kHeight, 0.10025f, 0.09975f, true, L"ChannelCalcMenu-beyond-scale"},
        {"resting potentials on a negative scale", 2, -0.055f, -0.075f, false,
         L"ChannelCalcMenu-negative-scale"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MainWindowOnHost on(ChanCalcChain::ApWithCalcChannel(L"Vm"));
        on.Menu(L"Norvex|Analyze");
        ASSERT_GT(on.Runner().GetEventCount(), 1u);
        ChanCalcChain::CalcChannel channel{on.host.Get()};
        const ComRef<IPersistObject> settings = ChanCalcChain::NewSettings(c.param, c.top, c.bottom);
        static_cast<NX::ChanCalc::SettingsCOM*>(settings.Get())->mAutoScale = false;
        ASSERT_EQ(S_OK, channel.Install(settings));
        Host::TraceView& trace = on.main->Trace();
        trace.Refresh();
        Host::PumpMessages();
        const TracePicture picture(trace.Window());
        TestSupport::SaveShot(picture.whole, c.shot);
        const Host::TraceLayout layout = trace.Layout();
        const RECT band = Host::ChannelBand(layout, kNewChannel);
        Host::BandScale scale;
        ASSERT_TRUE(trace.BandScaleOf(kNewChannel, scale));
        const double step = channel.Description().scale;

        const auto events = EventsInView(on);
        ASSERT_GT(events.size(), 1u);
        // Before the first event: no value, and not a pixel of the channel's trace or marks.
        const int32_t first = events.front().first;
        ASSERT_GT(first, layout.start + 8);
        EXPECT_TRUE(std::isnan(channel.Read(trace.Record(), layout.start)));
        EXPECT_TRUE(std::isnan(channel.Read(trace.Record(), first - 1)));
        const int firstX = Host::TickToX(layout, first);
        EXPECT_EQ(0, BandPixels(picture, band, layout.left, firstX - 1, Host::kTraceLineColour));
        EXPECT_EQ(0, BandPixels(picture, band, layout.left, firstX - 1, Host::kTraceOutOfScaleColour));

        int beyond = 0, onAxis = 0;
        for (const auto& [tick, n] : events) {
            SCOPED_TRACE(testing::Message() << "event " << n << " at tick " << tick);
            const double value = on.Runner().GetEvent(n).mEvent.GetValue(c.param);
            // The channel reads the value itself, beyond the scale or not.
            EXPECT_NEAR(value, channel.Read(trace.Record(), tick), step);
            const int x = Host::TickToX(layout, tick);
            if (const int side = scale.Beyond(value)) {
                ++beyond;
                const int edge = side > 0 ? scale.top : scale.bottom;
                EXPECT_TRUE(ColourNear(picture, x, edge, Host::kTraceOutOfScaleColour))
                    << "marked at the edge";
                // Nothing of the channel beyond the edge, where a value would read as another.
                const int from = side > 0 ? band.top : edge + 1, to = side > 0 ? edge : band.bottom;
                for (int y = from; y < to; ++y)
                    for (int dx = -1; dx <= 1; ++dx)
                        EXPECT_NE(Host::kTraceLineColour, picture.ClientPixel(x + dx, y)) << "row " << y;
            } else {
                ++onAxis;
                EXPECT_TRUE(ColourNear(picture, x, scale.Y(value), Host::kTraceLineColour))
                    << "the trace at the value's row " << scale.Y(value);
            }
        }
        EXPECT_EQ(c.beyond, beyond > 0) << beyond << " beyond the axis";
        EXPECT_GT(onAxis, 0);
    }
}

TEST(ChannelCalcMenu, AutoScaleFollowsTheValuesOnceTheyAppearAndClearAnalysisEmptiesTheChannel)
{
    MainWindowOnHost on;
    const int32_t type = NX::Doc::kActionPotential;
    const int32_t restingPotential = 2;
    Host::TraceView& trace = on.main->Trace();
    const auto settingsSteps = [&on](const wchar_t* height) {
        return Join(ChainTests::OpenSettingsSteps(on), ChainTests::SettingsHeightSteps(height));
    };
    // A minimum height no spike reaches: nothing is found.
    FocusMainWindow(on);
    RunSteps(on, settingsSteps(L"500"));
    ASSERT_EQ(0u, on.Runner().GetEventCount());

    // The resting potential on a new channel, with Auto scale (as the dialog offers it): with no
    // value to measure, the channel keeps its default scale and draws nothing.
    ChooserSeen seen;
    std::wstring caption;
    RunSteps(on, Join(OpenChooserSteps(0, seen),
                      CalcDialogSteps(ParamName(type, restingPotential), IDOK, caption)));
    ChanCalcChain::CalcChannel channel{on.host.Get()};
    ASSERT_NE(nullptr, trace.CalculationOf(kNewChannel));
    {
        ComRef<IPersistObject> settings;
        ASSERT_EQ(S_OK, channel.Calc()->GetSettings(settings.Out()));
        EXPECT_TRUE(static_cast<NX::ChanCalc::SettingsCOM*>(settings.Get())->mAutoScale);
    }
    trace.Refresh();
    Host::PumpMessages();
    const Host::TraceLayout layout = trace.Layout();
    const RECT band = Host::ChannelBand(layout, kNewChannel);
    const auto axisWidth = [&] {
        const std::vector<Host::ValueTick> ticks = trace.ValueTicks(kNewChannel);
        return ticks.empty() ? 0.0 : ticks.back().value - ticks.front().value;
    };
    EXPECT_GE(axisWidth(), 1000.0) << "the default scale, in mV";
    {
        const TracePicture empty(trace.Window());
        TestSupport::SaveShot(empty.whole, L"ChannelCalcMenu-auto-scale-nothing-found");
        EXPECT_EQ(0,
                  BandPixels(empty, band, layout.left, layout.left + layout.width, Host::kTraceLineColour));
    }

    // A height the spikes reach: the events appear, and the axis follows their values.
    FocusMainWindow(on);
    RunSteps(on, settingsSteps(L"20"));
    ASSERT_GT(on.Runner().GetEventCount(), 1u);
    EXPECT_EQ(Host::AnalysisResultText(on.Runner().GetEventCount()), on.main->StatusText(0));
    EXPECT_LT(axisWidth(), 10.0) << "an axis about the values, in mV";
    ExpectCalculatedChannelDrawn(on, L"mV", L"ChannelCalcMenu-auto-scale-after-events");
    {
        // Rows of the axis's span for the values: they are told apart on it.
        Host::BandScale scale;
        ASSERT_TRUE(trace.BandScaleOf(kNewChannel, scale));
        double low = 0.0, high = 0.0;
        for (uint64_t n = 0; n < on.Runner().GetEventCount(); ++n) {
            const double v = on.Runner().GetEvent(n).mEvent.GetValue(restingPotential);
            low = n == 0 ? v : std::min(low, v);
            high = n == 0 ? v : std::max(high, v);
            EXPECT_EQ(0, scale.Beyond(v)) << "event " << n;
        }
        EXPECT_GT(scale.Y(low) - scale.Y(high), (scale.bottom - scale.top) / 4);
    }

    // Norvex > Clear Analysis: the channel has no value left and draws nothing; the status bar
    // no longer counts the events.
    FocusMainWindow(on);
    RunSteps(on, ClearAnalysisSteps(on));
    Host::PumpMessages();
    trace.Refresh();
    Host::PumpMessages();
    const TracePicture cleared(trace.Window());
    TestSupport::SaveShot(cleared.whole, L"ChannelCalcMenu-after-clear");
    EXPECT_EQ(0, BandPixels(cleared, band, layout.left, layout.left + layout.width, Host::kTraceLineColour));
    EXPECT_EQ(
        0, BandPixels(cleared, band, layout.left, layout.left + layout.width, Host::kTraceOutOfScaleColour));
    EXPECT_EQ(L"Analysis cleared: no events to show.", on.main->StatusText(0));
    // The analysis's measurement object holds nothing until the next run: the channel, still
    // computed with its axis, gives no values.
    EXPECT_NE(nullptr, trace.CalculationOf(kNewChannel));
    EXPECT_EQ(nullptr, trace.ValuesOf(kNewChannel));
    // The recorded channel is still drawn.
    const RECT recorded = Host::ChannelBand(layout, 0);
    EXPECT_GT(BandPixels(cleared, recorded, layout.left, layout.left + layout.width, Host::kTraceLineColour),
              layout.width / 2);

    // Analyze again: the channel shows the events once more.
    FocusMainWindow(on);
    RunSteps(on, MenuCommandSteps(
                     "Norvex", 'N', "Analyze", 'N', "the analysis is through",
                     [&on] { return !on.main->Busy() && on.Runner().GetEventCount() > 1; }, NoRun(*on.main)));
    ExpectCalculatedChannelDrawn(on, L"mV", L"ChannelCalcMenu-analysed-again");

    // Settings > OK to analyse the selection, with nothing selected: the run is refused after
    // the results are cleared; the channel and the status bar say so, as after Clear Analysis.
    on.Settings().SetBool(NX::Doc::Id::kAnalyseSelection, true);
    FocusMainWindow(on);
    RunSteps(on, settingsSteps(L"20"));
    EXPECT_EQ(0u, on.Runner().GetEventCount());
    Host::PumpMessages();
    trace.Refresh();
    Host::PumpMessages();
    const TracePicture refused(trace.Window());
    TestSupport::SaveShot(refused.whole, L"ChannelCalcMenu-after-empty-run");
    EXPECT_EQ(0, BandPixels(refused, band, layout.left, layout.left + layout.width, Host::kTraceLineColour));
    EXPECT_EQ(Host::AnalysisRunText(NX::Doc::kBatchRunNotStarted, 0), on.main->StatusText(0));
}

TEST(ChannelCalcMenu, RemovingTheCalculationOfOneOfTwoAddedChannelsRemovesItsChannel)
{
    MainWindowOnHost on;
    const int32_t type = NX::Doc::kActionPotential;
    on.Menu(L"Norvex|Analyze");
    ASSERT_GT(on.Runner().GetEventCount(), 1u);
    on.Menu(L"Norvex|Table View");
    FocusMainWindow(on);
    ChooserSeen seen;
    std::wstring caption;
    RunSteps(on, Join(OpenChooserSteps(0, seen), CalcDialogSteps(ParamName(type, kHeight), IDOK, caption)));
    ASSERT_EQ(2u, on.file->GetRecording().channels.size());
    // The status bar names the channel once.
    EXPECT_EQ(L"Channel 2 shows Norvex, " + ParamName(type, kHeight) + L" of Vm.", on.main->StatusText(0));
    RunSteps(on, Join(OpenChooserSteps(0, seen), CalcDialogSteps(ParamName(type, 2), IDOK, caption)));
    ASSERT_EQ(3u, on.file->GetRecording().channels.size());
    EXPECT_EQ(L"Channel 3 shows Norvex, " + ParamName(type, 2) + L" of Vm.", on.main->StatusText(0));

    // Remove Channel Calculation... opens on channel 2, the first that computes; None and Enter.
    RunSteps(on, ChainTests::RemoveCalculationSteps(kNewChannel));
    // Its channel went; the other added one took its number, its title and its place, with its
    // calculation.
    EXPECT_EQ(L"Channel 2 computes no more and is removed.", on.main->StatusText(0));
    ASSERT_EQ(2u, on.file->GetRecording().channels.size());
    EXPECT_EQ(L"Channel 2", on.file->GetRecording().channels[kNewChannel].title);
    EXPECT_EQ(nullptr, on.file->FindChannelCalculation(2));
    ChanCalcChain::CalcChannel channel{on.host.Get()};
    ASSERT_NE(nullptr, channel.Site());
    EXPECT_EQ(L"Norvex, " + ParamName(type, 2) + L" of Vm", channel.Title());
    ExpectChannelShowsTheTableColumn(on, 2);
    ExpectCalculatedChannelDrawn(on, L"mV", L"ChannelCalcMenu-after-removing-one-of-two");

    // Its calculation taken away too: no added channel is left.
    RunSteps(on, ChainTests::RemoveCalculationSteps(kNewChannel));
    EXPECT_EQ(1u, on.file->GetRecording().channels.size());
    EXPECT_EQ(1, on.main->Trace().Layout().channels);
}

} // namespace ChannelCalcMenuTests
