// Settings, a look at the Detector page, Cancel: as a person does it, through the main window's
// menu and clicks on the dialog. The Detector page's preview puts its own expressions on the
// analysis's formula objects: while it is open the host's markers and computed channels show
// what the page's settings find; Cancel leaves the analysis as it was: the events its formula
// objects deliver, the markers the host's trace view shows, and the Analysis View's events.
#include "module/tests/chain/ChannelCalcOnHost.h"
#include "module/tests/chain/MainWindowOnHost.h"

#include "dialog/NXPreview_Stimulated.h"
#include "dialog/NXPreview_VY.h"
#include "dialog/SettingsDlg.h"
#include "dialog/Sub_DetectorBase.h"
#include "dialog/Sub_DetectorUnStim.h"
#include "document/FormulaCalcTypeId.h"
#include "hostclient/DocumentHelpers.h"
#include "module/tests/chain/InputDriver.h"
#include "platform/owl/SavedDC.h"
#include "platform/owl/UniqueHandle.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace {

using ChainTests::MainWindowOnHost;
using ChainTests::OpenViews;
using ChainTests::TracePicture;
namespace Id = NX::Doc::Id;

// What a person can see of an analysis: the objects linked as markers with the events they
// deliver, the trace view's markers, and the events the Analysis View steps through.
struct AnalysisSeen
{
    std::vector<std::tuple<LONG, std::wstring, std::wstring>> objects;    // id, expression, unit
    std::vector<std::tuple<LONG, int32_t, int32_t, double>> objectEvents; // id, record, tick, value
    std::vector<std::tuple<int, int32_t, std::wstring>> markers;          // channel, tick, text
    std::vector<std::pair<int32_t, int32_t>> analysisEvents;              // record, peak tick
    std::wstring analysisStatus;

    bool operator==(const AnalysisSeen&) const = default;
};

AnalysisSeen Seen(MainWindowOnHost& on, OpenViews& views)
{
    AnalysisSeen seen;
    for (LONG id : on.LinkedObjects()) {
        const ComRef<Host::Calc::HostObject> object = on.file->GetObjects().Find(id);
        if (!object)
            continue;
        seen.objects.emplace_back(id, object->Expression(), object->Units());
        ChainTests::ForEachObjectEvent(
            *on.file.Get(), KVT::String(object->Key().c_str()),
            [&](int32_t record, const uint8_t* bytes, long) {
                KVTEventBase event{};
                std::memcpy(&event, bytes, sizeof event);
                seen.objectEvents.push_back({id, record, event.mTick, event.mValue});
            });
    }
    for (const Host::TraceMarker& marker : on.main->Trace().Markers())
        seen.markers.emplace_back(marker.channel, marker.tick, marker.Text());
    for (uint64_t n = 0; n < on.Runner().GetEventCount(); ++n)
        seen.analysisEvents.emplace_back(on.Runner().GetEvent(n).mRecord,
                                         on.Runner().GetEvent(n).mEvent.mMaxTick);
    seen.analysisStatus = views.analysis ? views.analysis->GetStatusText() : std::wstring();
    return seen;
}

// The preview of the settings dialog's Detector page, once the page is up.
NX::NXPreviewBase* DetectorPreview(HWND dialog)
{
    auto* settings = dynamic_cast<NX::Dlg::SettingsDlg*>(OWL::GetWindowPtr(dialog));
    if (!settings || !settings->GetPage())
        return nullptr;
    if (auto* stimulated = dynamic_cast<NX::Dlg::Sub_DetectorBase*>(settings->GetPage()))
        return stimulated->GetPreview();
    if (auto* unstimulated = dynamic_cast<NX::Dlg::Sub_DetectorUnStim*>(settings->GetPage()))
        return unstimulated->GetPreview();
    return nullptr;
}

struct CancelCase
{
    const char* label;
    const wchar_t* recording;
    int32_t type;
    std::function<void(NX::Doc::SettingsCollection&)> edit;
    bool escape = false; // the dialog ended with the Escape key, not the Cancel button
};

using ChainTests::Steps;
using ChainTests::operator+;

// The settings dialog's Cancel clicked, or Escape pressed, and the dialog gone.
Steps CancelSteps(bool escape)
{
    return {
        {"Cancel is clicked, or Escape pressed",
         [escape] {
             HWND dialog = ChainTests::FindDialogWith(L"Norvex Settings");
             HWND cancel = dialog ? GetDlgItem(dialog, IDCANCEL) : nullptr;
             if (!cancel)
                 return false;
             if (escape)
                 ChainTests::PressKey(VK_ESCAPE);
             else
                 ChainTests::ClickAt(cancel, ChainTests::ClientCentre(cancel));
             return true;
         }},
        {"the dialog has closed", [] { return ChainTests::FindDialogWith(L"Norvex Settings") == nullptr; }}};
}

void StimulusArtefacts(NX::Doc::SettingsCollection& s)
{
    s.FindAs<NX::Doc::TSettingInt>(Id::kStimulusMethod)->mValue = 3;
    s.SetDouble(Id::kStimulusHeightEvoked, 0.003);
    s.SetDouble(Id::kStimulusHeightPopSpike, 0.003);
}

TEST(SettingsCancel, LookingAtTheDetectorPageAndCancellingLeavesTheAnalysisAsItWas)
{
    const CancelCase cases[] = {
        {"action potential", L"ap", NX::Doc::kActionPotential,
         [](NX::Doc::SettingsCollection& s) { s.SetDouble(Id::kMinPeakWidthAP, 0.5); }},
        {"cardiac action potential", L"cardiac", NX::Doc::kCardiacActionPotential,
         [](NX::Doc::SettingsCollection&) {}},
        {"evoked response", L"evoked", NX::Doc::kEvokedResponse,
         [](NX::Doc::SettingsCollection& s) {
             StimulusArtefacts(s);
             s.SetDouble(Id::kMinPeakHeight, 0.0005);
             s.SetDouble(Id::kDetectionStart, 2.5);
             s.SetDouble(Id::kDetectionEnd, 50.0);
         }},
        {"population spike", L"evoked", NX::Doc::kPopulationSpike,
         [](NX::Doc::SettingsCollection& s) {
             StimulusArtefacts(s);
             s.SetDouble(Id::kDetectionStart, 0.5);
             s.SetDouble(Id::kDetectionEnd, 10.0);
         }},
        // The General page's preview puts the sibling's detection on the same objects.
        {"general, Escape", L"ap", NX::Doc::kGeneralUnstimulated, [](NX::Doc::SettingsCollection&) {}, true},
    };
    for (const CancelCase& c : cases) {
        SCOPED_TRACE(c.label);
        MainWindowOnHost on(ChainTests::SyntheticNamed(c.recording));
        on.SetType(c.type);
        c.edit(on.Settings());
        on.Menu(L"Norvex|Analyze");
        ASSERT_GT(on.Runner().GetEventCount(), 1u);
        OpenViews views(on);
        ASSERT_NE(nullptr, views.analysis);
        // The main window in front, the views beside it, a few events in the trace's view.
        SetWindowPos(on.main->Window(), HWND_TOP, 0, 0, 900, 560, SWP_SHOWWINDOW);
        SetWindowPos(views.analysisSite, HWND_TOP, 900, 0, 500, 300, SWP_SHOWWINDOW | SWP_NOACTIVATE);
        SetWindowPos(views.tableSite, HWND_TOP, 900, 300, 500, 300, SWP_SHOWWINDOW | SWP_NOACTIVATE);
        SetForegroundWindow(on.main->Window());
        SetFocus(on.main->Trace().Window());
        Host::PumpMessages();
        const AnalysisSeen before = Seen(on, views);
        ASSERT_FALSE(before.markers.empty());
        ASSERT_FALSE(before.objectEvents.empty());
        const TracePicture traceBefore(on.main->Trace().Window());
        const std::wstring detectorBefore =
            on.file->GetObjects().Find(on.ObjectId(Id::kDetectorObject))->Expression();

        // The dialog opens on another tab, so that the Detector tab is a change of page.
        on.Settings().FindAs<NX::Doc::TSettingInt>(Id::kDialogPage)->mValue = 1;
        int previewRebuilds = 0;
        std::wstring whileOpen;
        ChainTests::StepDriver driver(
            ChainTests::OpenSettingsSteps(on) +
            Steps{
                {"its Detector tab is clicked",
                 [] {
                     HWND dialog = ChainTests::FindDialogWith(L"Norvex Settings");
                     HWND tabs = dialog ? FindWindowExW(dialog, nullptr, WC_TABCONTROLW, nullptr) : nullptr;
                     RECT first{};
                     if (!tabs || !TabCtrl_GetItemRect(tabs, 0, &first) || TabCtrl_GetCurSel(tabs) != 1)
                         return false;
                     ChainTests::ClickAt(
                         tabs, POINT{(first.left + first.right) / 2, (first.top + first.bottom) / 2});
                     return true;
                 }},
                {"the Detector page's preview has drawn its detection",
                 [&] {
                     HWND dialog = ChainTests::FindDialogWith(L"Norvex Settings");
                     NX::NXPreviewBase* preview = dialog ? DetectorPreview(dialog) : nullptr;
                     if (!preview || preview->GetRebuildCount() == 0)
                         return false;
                     previewRebuilds = preview->GetRebuildCount();
                     const ComRef<Host::Calc::HostObject> detector =
                         on.file->GetObjects().Find(on.ObjectId(Id::kDetectorObject));
                     whileOpen = detector ? detector->Expression() : L"?";
                     return true;
                 }},
            } +
            CancelSteps(c.escape));
        driver.SetSeen([&on] { return ChainTests::MainWindowSeen(*on.main); });
        driver.RunUntilDone();
        Host::PumpMessages();
        ASSERT_TRUE(driver.Done()) << "stuck at: " << driver.Stuck();
        EXPECT_GT(previewRebuilds, 0);
        // What the preview put on the detector object is its own.
        EXPECT_NE(detectorBefore, whileOpen);

        const AnalysisSeen after = Seen(on, views);
        EXPECT_EQ(before.objects, after.objects);
        EXPECT_EQ(before.objectEvents.size(), after.objectEvents.size());
        EXPECT_EQ(before.objectEvents, after.objectEvents);
        EXPECT_EQ(before.markers.size(), after.markers.size());
        EXPECT_EQ(before.markers, after.markers);
        EXPECT_EQ(before.analysisEvents, after.analysisEvents);
        EXPECT_EQ(before.analysisStatus, after.analysisStatus);
        // And the trace view shows it as before, pixel for pixel.
        const TracePicture traceAfter(on.main->Trace().Window());
        const std::wstring shot = L"SettingsCancel-" + std::to_wstring(c.type);
        TestSupport::SaveShot(traceAfter.whole, shot);
        ASSERT_EQ(traceBefore.whole.Width(), traceAfter.whole.Width());
        ASSERT_EQ(traceBefore.whole.Height(), traceAfter.whole.Height());
        EXPECT_EQ(0, ChainTests::CountDifferentPixels(traceBefore.whole, traceAfter.whole))
            << "pixels of the trace view changed";
    }
}

// A settings dialog that fails once its preview has put its own texts on the analysis's
// objects: the source object's as the General page's preview puts it, the detector's empty as
// the Action Potential page's does.
Host::DataFile* gFailingDialogFile = nullptr;
NX::Doc::SettingsCollection* gFailingDialogAnalysis = nullptr;

INT_PTR FailingDialog(NX::Doc::SettingsDialogRequest&)
{
    IUnknown* file = static_cast<IHostDataFile*>(gFailingDialogFile);
    const auto object = [](int32_t setting) {
        return MakeChannelReference(gFailingDialogAnalysis->GetLongValue(setting), kRefKindObject);
    };
    EXPECT_TRUE(InstallChannelCalc(file, GetFormulaCalcTypeId(), KVT::String(L"ch1"), KVT::String(L"mV"),
                                   object(Id::kTickSourceObject)));
    EXPECT_TRUE(InstallChannelCalc(file, GetFormulaCalcTypeId(), KVT::String(), KVT::String(L"mV"),
                                   object(Id::kDetectorObject)));
    throw std::runtime_error("the dialog failed");
}

TEST(SettingsCancel, ADialogThatFailsPutsTheAnalysisTextsBackToo)
{
    ChainTests::RunOnHost on(ChainTests::SyntheticNamed(L"ap"));
    on.SetActionPotentials();
    ASSERT_TRUE(on.Doc().RunAnalysis(false, true));
    ASSERT_EQ(std::vector<LONG>{on.ObjectId(Id::kDetectorObject)}, on.LinkedObjects());
    auto texts = [&on] {
        std::vector<std::wstring> expressions;
        for (int32_t setting : {Id::kTickSourceObject, Id::kDetectorObject, Id::kCalculationObject}) {
            const ComRef<Host::Calc::HostObject> object = on.file->GetObjects().Find(on.ObjectId(setting));
            expressions.push_back(object ? object->Expression() + L" [" + object->Units() + L"]" : L"-");
        }
        return expressions;
    };
    const std::vector<std::wstring> before = texts();
    const std::vector<ChainTests::ObjectEvent> eventsBefore = on.HostEvaluation();
    ASSERT_GT(eventsBefore.size(), 3u);

    gFailingDialogFile = on.file.Get();
    gFailingDialogAnalysis = &on.Settings();
    on.Doc().SetSettingsDialogRun(&FailingDialog);
    EXPECT_THROW(on.Doc().ShowSettingsDialog(0, nullptr), std::runtime_error);
    EXPECT_EQ(before, texts());
    EXPECT_EQ(eventsBefore.size(), on.HostEvaluation().size());
    EXPECT_EQ(std::vector<LONG>{on.ObjectId(Id::kDetectorObject)}, on.LinkedObjects());
}

// The value a computed channel reads at a tick, as the host reads the channel.
float ChannelValue(Host::DataFile& file, LONG channel, LONG record, LONG tick)
{
    ComRef<IEnumFloatEx> reader;
    float value = std::numeric_limits<float>::quiet_NaN();
    LONG read = 0;
    if (SUCCEEDED(file.OpenSampleReader(kReadChannel, channel, MakeHostPosition(record, tick), 1, 0,
                                        reader.Out())) &&
        reader)
        reader->Read(1, &value, &read);
    return read == 1 ? value : std::numeric_limits<float>::quiet_NaN();
}

// What the trace shows of an analysis: its markers (channel, tick, colour, text) and the
// computed channels' values at each event.
struct TraceSeen
{
    std::vector<std::tuple<int, int32_t, COLORREF, std::wstring>> markers;
    std::vector<float> values;
};

TraceSeen SeenOnTrace(MainWindowOnHost& on, const std::vector<LONG>& computed)
{
    TraceSeen seen;
    for (const Host::TraceMarker& m : on.main->Trace().Markers())
        seen.markers.emplace_back(m.channel, m.tick, m.colour, m.Text());
    std::sort(seen.markers.begin(), seen.markers.end());
    for (uint64_t n = 0; n < on.Runner().GetEventCount(); ++n) {
        const NX::Doc::StoredEvent& e = on.Runner().GetEvent(n);
        const int32_t tick =
            NX::Enum::RoundHalfUp(static_cast<double>(e.mEvent.mTickFraction) + e.mEvent.mTick);
        for (LONG channel : computed)
            seen.values.push_back(ChannelValue(*on.file.Get(), channel, e.mRecord, tick));
    }
    return seen;
}

// A window's client area as it paints itself into a picture (the dialog over it left out).
TestSupport::WindowPicture ClientPainted(HWND window)
{
    RECT client{};
    GetClientRect(window, &client);
    TestSupport::WindowPicture picture(client.right, client.bottom);
    const OWL::TWindowDCHandle screen(GetDC(window));
    const OWL::TCreatedDCHandle memory(CreateCompatibleDC(screen.Get()));
    const OWL::TSavedDC saved(memory.Get());
    SelectObject(memory.Get(), picture.Bitmap());
    SendMessageW(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory.Get()), PRF_CLIENT);
    return picture;
}

// What a person sees of it in the trace's picture: each marker's head, in its colour, where it
// stands (a column either side), and each computed channel's line drawn in its band from the
// first event on (a value lost leaves its band blank, or off the scale in another colour).
void ExpectDrawn(const TestSupport::WindowPicture& picture, const Host::TraceLayout& layout,
                 const TraceSeen& seen, const std::vector<LONG>& computed, int32_t firstTick)
{
    for (const auto& [channel, tick, colour, text] : seen.markers) {
        const int x = Host::TickToX(layout, tick);
        if (x < layout.left || x >= layout.left + layout.width)
            continue;
        // Markers a column or two apart lie one over the other: any of their colours is seen.
        std::vector<COLORREF> alongside;
        for (const auto& other : seen.markers)
            if (std::get<0>(other) == channel && std::abs(Host::TickToX(layout, std::get<1>(other)) - x) <= 2)
                alongside.push_back(std::get<2>(other));
        const int y = Host::ChannelBand(layout, channel).top + 2;
        bool shown = false;
        for (int dx = -1; dx <= 1; ++dx)
            shown = shown || std::find(alongside.begin(), alongside.end(), picture.Pixel(x + dx, y)) !=
                                 alongside.end();
        EXPECT_TRUE(shown) << "the head of the marker at " << tick << " on channel " << channel;
    }
    const int from = std::max(layout.left, Host::TickToX(layout, firstTick) + 2);
    for (LONG channel : computed) {
        const RECT band = Host::ChannelBand(layout, static_cast<int>(channel));
        int drawn = 0;
        for (int x = from; x < layout.left + layout.width; ++x)
            for (int y = band.top; y < band.bottom; ++y)
                if (picture.Pixel(x, y) == Host::kTraceLineColour) {
                    ++drawn;
                    break;
                }
        EXPECT_GT(drawn, (layout.left + layout.width - from) * 9 / 10)
            << "columns with channel " << channel << "'s line after the first event";
    }
}

// The same values, a relative step apart at most (a current's are about 1e-11); no value where
// there was none.
void ExpectSameValues(const std::vector<float>& expected, const std::vector<float>& seen, const char* when)
{
    SCOPED_TRACE(when);
    ASSERT_EQ(expected.size(), seen.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        if (std::isnan(expected[i]))
            EXPECT_TRUE(std::isnan(seen[i])) << "value " << i;
        else
            EXPECT_NEAR(expected[i], seen[i], std::abs(expected[i]) * 1e-4) << "value " << i;
    }
}

TEST(SettingsCancel, WhileTheDetectorPageIsOpenMarkersAndComputedChannelsShowWhatItsSettingsFind)
{
    // With the settings as they were, the page's settings find what the analysis found: the
    // trace keeps every marker, with its colour and text, and each computed channel its values.
    const struct
    {
        CancelCase c;
        std::vector<int32_t> params; // shown as computed channels
    } cases[] = {
        {{"action potential", L"ap", NX::Doc::kActionPotential,
          [](NX::Doc::SettingsCollection& s) { s.SetDouble(Id::kMinPeakWidthAP, 0.5); }},
         {5, 2}},
        {{"cardiac action potential", L"cardiac", NX::Doc::kCardiacActionPotential,
          [](NX::Doc::SettingsCollection&) {}},
         {5, 2}},
        {{"evoked response", L"evoked", NX::Doc::kEvokedResponse,
          [](NX::Doc::SettingsCollection& s) {
              StimulusArtefacts(s);
              s.SetDouble(Id::kStimulusHeightEvoked, 0.01);
              s.SetDouble(Id::kMinPeakHeight, 0.001);
          }},
         {5, 2}},
        {{"population spike", L"evoked", NX::Doc::kPopulationSpike,
          [](NX::Doc::SettingsCollection& s) {
              StimulusArtefacts(s);
              s.SetDouble(Id::kDetectionStart, 0.5);
              s.SetDouble(Id::kDetectionEnd, 10.0);
          }},
         {49, 46}},
        {{"general", L"ap", NX::Doc::kGeneralUnstimulated, [](NX::Doc::SettingsCollection&) {}}, {5, 2}},
    };
    ChanCalcChain::InstallHostCalculationsOnce();
    for (const auto& [c, params] : cases) {
        SCOPED_TRACE(c.label);
        // The recording with a channel of its own for each computed parameter.
        Host::Recording recording = ChainTests::SyntheticNamed(c.recording);
        std::vector<LONG> computed;
        for (int32_t param : params) {
            computed.push_back(static_cast<LONG>(recording.channels.size()));
            recording.channels.push_back({L"P" + std::to_wstring(param), Host::SplitUnit(L"V")});
            for (Host::RecordPtr& record : recording.records)
                record->samples.emplace_back(static_cast<size_t>(record->LengthTicks()), 0.0f);
        }
        MainWindowOnHost on(std::move(recording));
        on.SetType(c.type);
        c.edit(on.Settings());
        on.Menu(L"Norvex|Analyze");
        ASSERT_GT(on.Runner().GetEventCount(), 1u);
        for (size_t i = 0; i < params.size(); ++i) {
            // Scaled about the run's values, so that a value lost shows on the picture.
            double low = 1e300, high = -1e300;
            for (uint64_t n = 0; n < on.Runner().GetEventCount(); ++n) {
                const double v = on.Runner().GetEvent(n).mEvent.GetValue(params[i]);
                low = std::isfinite(v) ? std::min(low, v) : low;
                high = std::isfinite(v) ? std::max(high, v) : high;
            }
            ASSERT_LE(low, high);
            const double margin = (high - low) * 0.5 + std::abs(high) * 0.1;
            const ComRef<IPersistObject> settings = ChanCalcChain::NewSettings(
                params[i], static_cast<float>(high + margin), static_cast<float>(low - margin));
            static_cast<NX::ChanCalc::SettingsCOM*>(settings.Get())->mAutoScale = false;
            ASSERT_EQ(S_OK, Host::InstallModuleCalculation(
                                ChanCalcChain::TheFramework(), *on.host.Get(), computed[i],
                                NX::ChanCalc::SettingsCOM::GetTypeId(), settings.Get()));
        }
        on.main->Trace().Refresh();
        SetWindowPos(on.main->Window(), HWND_TOP, 0, 0, 900, 560, SWP_SHOWWINDOW);
        SetForegroundWindow(on.main->Window());
        SetFocus(on.main->Trace().Window());
        Host::PumpMessages();
        const TraceSeen before = SeenOnTrace(on, computed);
        ASSERT_FALSE(before.markers.empty());
        size_t valued = 0;
        for (float v : before.values)
            valued += std::isfinite(v) ? 1 : 0;
        ASSERT_GT(valued, before.values.size() / 2) << "the computed channels have values at the events";

        int32_t firstTick = std::numeric_limits<int32_t>::max();
        for (uint64_t n = 0; n < on.Runner().GetEventCount(); ++n)
            if (on.Runner().GetEvent(n).mRecord == on.main->Trace().Record())
                firstTick = std::min(firstTick, on.Runner().GetEvent(n).mEvent.mTick);
        TraceSeen whileOpen, after;
        ChainTests::StepDriver driver(
            ChainTests::OpenSettingsSteps(on) +
            Steps{
                {"the Detector page's preview is up; what the trace shows meanwhile",
                 [&] {
                     HWND dialog = ChainTests::FindDialogWith(L"Norvex Settings");
                     NX::NXPreviewBase* preview = dialog ? DetectorPreview(dialog) : nullptr;
                     if (!preview || preview->GetRebuildCount() == 0)
                         return false;
                     whileOpen = SeenOnTrace(on, computed);
                     const TestSupport::WindowPicture painted = ClientPainted(on.main->Trace().Window());
                     TestSupport::SaveShot(painted, L"SettingsOpen-" + std::to_wstring(c.type));
                     ExpectDrawn(painted, on.main->Trace().Layout(), whileOpen, computed, firstTick);
                     return true;
                 }},
            } +
            CancelSteps(false));
        driver.SetSeen([&on] { return ChainTests::MainWindowSeen(*on.main); });
        driver.RunUntilDone();
        Host::PumpMessages();
        ASSERT_TRUE(driver.Done()) << "stuck at: " << driver.Stuck();
        after = SeenOnTrace(on, computed);

        for (const auto& marker : before.markers)
            EXPECT_TRUE(std::binary_search(whileOpen.markers.begin(), whileOpen.markers.end(), marker))
                << "shown while the dialog is open: the marker at " << std::get<1>(marker) << " ("
                << testing::PrintToString(std::get<3>(marker)) << ")";
        // Evoked responses: the detector object holds the responses too while it is open.
        if (c.type != NX::Doc::kEvokedResponse) {
            EXPECT_EQ(before.markers.size(), whileOpen.markers.size());
        }
        ExpectSameValues(before.values, whileOpen.values, "while the dialog is open");
        EXPECT_EQ(before.markers, after.markers) << "Cancel puts them back";
        ExpectSameValues(before.values, after.values, "after Cancel");
    }
}

} // namespace
