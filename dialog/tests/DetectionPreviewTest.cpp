// The Detector pages' detection previews over a stand-in document with the module's functions:
// the texts they install on the analysis document's formula objects, when they rebuild, the
// live sampling around an installation, and what they draw.
#include "ModulePagesFixture.h"

#include "dialog/NXPreview_Stimulated.h"
#include "dialog/NXPreview_VY.h"
#include "dialog/SubSub_MPH.h"
#include "dialog/StimulusSubPages.h"
#include "dialog/Sub_DetectorBase.h"
#include "dialog/Sub_DetectorUnStim.h"
#include "document/FormulaCalcTypeId.h"
#include "host/data/PreviewSampler.h"
#include "host/dragscale/DragScaleControl.h"
#include "hostclient/DocumentHelpers.h"
#include "platform/hostapi/IEnumEventEx.h"
#include "platform/hostapi/IVYDetectionSettings.h"
#include "selfcheck/tests/SelfCheckTestHost.h"
#include "platform/owl/TabControl.h"
#include "traceplot/EventDrawer.h"
#include "traceplot/TraceControlWin.h"
#include "traceplot/tests/ControlWindowTestSupport.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

namespace {

namespace Id = NX::Doc::Id;
using NX::Dlg::Sub_DetectorBase;
using NX::Dlg::Sub_DetectorStimulus;
using NX::Dlg::Sub_DetectorUnStim;

constexpr COLORREF kChannelColour = RGB(0, 150, 0);

// Channel 1 in volts with an action potential every 50 ms after a stimulus artefact; channel 2
// in nanoamperes.
void SpikeRecording(Host::Recording& r)
{
    r.channels[1].unit = Host::SplitUnit(L"nA");
    Host::Record& record = *r.records[0];
    record.secondsPerTick = 0.0001;
    for (size_t channel = 0; channel < record.samples.size(); ++channel) {
        std::vector<float>& samples = record.samples[channel];
        samples.assign(4000, -0.065f);
        for (size_t tick = 0; tick < samples.size(); ++tick) {
            const size_t phase = tick % 500;
            if (phase == 100)
                samples[tick] = 0.03f; // the artefact
            else if (phase >= 150 && phase < 190)
                samples[tick] =
                    -0.065f + 0.085f * static_cast<float>(std::sin((phase - 150) * 3.14159 / 40.0));
        }
        if (channel == 1)
            for (float& v : samples)
                v *= 1e-6f;
    }
}

class DetectionPreview : public DialogTests::ModulePages
{
protected:
    DetectionPreview()
    {
        SelfCheckTests::HostWithFunctions();
        shapeRecording = SpikeRecording;
    }

    NX::NXPreviewBase& Preview()
    {
        NX::NXPreviewBase* preview = nullptr;
        if (auto* stimulated = dynamic_cast<Sub_DetectorBase*>(&Page()))
            preview = stimulated->GetPreview();
        else if (auto* vy = dynamic_cast<Sub_DetectorUnStim*>(&Page()))
            preview = vy->GetPreview();
        EXPECT_NE(nullptr, preview);
        return *preview;
    }
    DrevikDraw::PreviewDataWinWButtons& Window() { return *Preview().GetPreviewWindow(); }
    Host::DataFile& File()
    {
        return *static_cast<Host::DataFile*>(static_cast<IHostDataFile*>(host->GetDataFile()));
    }
    // The expression and unit on the formula object that a setting names; "-" without one.
    std::wstring Formula(int settingId)
    {
        const auto object = File().GetObjects().Find(Copy().GetLongValue(settingId));
        if (!object || !object->HasExpression())
            return L"-";
        return object->Expression() + L" [" + object->Units() + L"]";
    }
    int Rebuilds() { return Preview().GetRebuildCount(); }
    int Refreshes() { return dynamic_cast<Sub_DetectorBase&>(Page()).GetRefreshCount(); }
    void FireApplyTimer() { Page().SendMessage(WM_TIMER, Sub_DetectorBase::kApplyTimerId, 0); }
    void ChooseMethod(int index)
    {
        HWND combo = Control(Sub_DetectorStimulus::kMethodComboId);
        ::SendMessageW(combo, CB_SETCURSEL, index, 0);
        Page().SendMessage(WM_COMMAND, MAKEWPARAM(Sub_DetectorStimulus::kMethodComboId, CBN_SELCHANGE),
                           reinterpret_cast<LPARAM>(combo));
    }
    // Types into an edit of a page's sub-page as the keyboard does.
    static void TypeIntoChild(HWND parent, int id, const std::wstring& text)
    {
        HWND edit = ::GetDlgItem(parent, id);
        ASSERT_NE(nullptr, edit);
        ::SendMessageW(edit, EM_SETSEL, 0, -1);
        ::SendMessageW(edit, WM_CLEAR, 0, 0);
        for (wchar_t c : text)
            ::SendMessageW(edit, WM_CHAR, c, 0);
    }
    void TypeIntoSubPage(int id, const std::wstring& text)
    {
        TypeIntoChild(dynamic_cast<Sub_DetectorStimulus&>(Page()).GetSubPage()->GetHandle(), id, text);
    }
    // A stand-in sampler attached to the preview and sampling into it.
    ComRef<Host::PreviewSampler> SampleLive()
    {
        auto sampler = ComRef<Host::PreviewSampler>::Adopt(new Host::PreviewSampler);
        EXPECT_EQ(S_OK, Window().AttachSource(0, static_cast<IHostPreviewSampler*>(sampler.Get())));
        Window().SetPreviewMode(DrevikDraw::PreviewDataPane::kSampling, 0, 0);
        EXPECT_TRUE(sampler->IsSamplingNow());
        return sampler;
    }
    // Pixels of a colour over the preview's lane, as the window shows it now.
    int LanePixels(COLORREF colour)
    {
        dialog->ShowWindow(SW_SHOWNOACTIVATE);
        ::RedrawWindow(dialog->GetHandle(), nullptr, nullptr,
                       RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        const TestSupport::WindowPicture picture = TestSupport::CaptureWindow(Window().GetHandle());
        const OWL::TRect lane = Window().GetLane(0)->GetRect();
        int count = 0;
        for (int y = lane.top; y < lane.bottom; ++y)
            for (int x = lane.left; x < lane.right; ++x)
                count += picture.Pixel(x, y) == colour;
        return count;
    }
    // The rows over the preview's lane where a colour shows, top and bottom; (-1, -1) without.
    std::pair<int, int> LaneRows(COLORREF colour)
    {
        dialog->ShowWindow(SW_SHOWNOACTIVATE);
        ::RedrawWindow(dialog->GetHandle(), nullptr, nullptr,
                       RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        const TestSupport::WindowPicture picture = TestSupport::CaptureWindow(Window().GetHandle());
        const OWL::TRect lane = Window().GetLane(0)->GetRect();
        std::pair<int, int> rows{-1, -1};
        for (int y = lane.top; y < lane.bottom; ++y)
            for (int x = lane.left; x < lane.right; ++x)
                if (picture.Pixel(x, y) == colour) {
                    rows.first = rows.first < 0 ? y : rows.first;
                    rows.second = y;
                }
        return rows;
    }
    // The units text and the shown range (upper, lower) of one of the lane's axes.
    std::wstring AxisUnits(int axis)
    {
        ComRef<IAutoKVTString> text;
        Window().GetLane(0)->GetControl(axis)->GetUnits(nullptr, text.Out());
        return text ? KVT::String(text.Get()).ToWString() : std::wstring();
    }
    std::pair<double, double> AxisRange(int axis)
    {
        double range[2] = {};
        Window().GetLane(0)->GetControl(axis)->GetRange(range);
        return {range[0], range[1]};
    }
    // The events that the event object gives over the first record of data, counted.
    int Events(Host::DataFile& data)
    {
        const HostPosition start{0, 0};
        ComRef<IUnknown> source;
        if (data.CreateEventEnumerator(static_cast<LONG>(kRefKindObject),
                                       Copy().GetLongValue(Id::kDetectorObject), 0, &start, 0x7FFFFFFF, 0,
                                       source.Out()) != S_OK)
            return -1;
        ComRef<IEnumEventEx> events;
        source->QueryInterface(IID_IEnumEventEx, events.OutVoid());
        long size = 0;
        if (!events || FAILED(events->GetEventSize(&size)) || size <= 0)
            return -1;
        std::vector<uint8_t> buffer(static_cast<size_t>(size) * 64);
        int total = 0;
        for (int block = 0; block < 1000; ++block) {
            ULONG count = 0;
            long next = 0;
            const HRESULT hr =
                events->Next(static_cast<ULONG>(buffer.size()), 0x7FFFFFFF, buffer.data(), &count, &next);
            total += static_cast<int>(count);
            if (hr != S_OK || count == 0)
                break;
        }
        return total;
    }
    DrevikDraw::TraceControlWin& TraceBar()
    {
        auto* bar = dynamic_cast<DrevikDraw::TraceControlWin*>(Window().GetTraceControl());
        EXPECT_NE(nullptr, bar);
        return *bar;
    }
    // The highest and lowest samples of a channel in the preview's view, in its unit (mV),
    // read from the recording at the ticks of the view's first and last pixels.
    std::pair<double, double> SamplesInView(int channel)
    {
        DrevikDraw::PreviewDataWinWButtons& window = Window();
        IRecordDataPixMap* map = window.GetPixMap();
        const LONGLONG right = window.GetRightEdge();
        const LONGLONG left =
            std::max<LONGLONG>(right - (window.GetWidth() - 2 * window.GetBorderWidth()), 0);
        LONG firstRecord = -1, firstTick = -1, lastRecord = -1, lastTick = -1;
        EXPECT_EQ(S_OK, map->PixelToTick(kPixMapTickFloor, left, &firstRecord, &firstTick));
        EXPECT_EQ(S_OK, map->PixelToTick(kPixMapTickLast, right - 1, &lastRecord, &lastTick));
        EXPECT_EQ(firstRecord, lastRecord) << "one record in view";
        const std::vector<float>& samples = File()
                                                .GetRecording()
                                                .records[static_cast<size_t>(firstRecord)]
                                                ->samples[static_cast<size_t>(channel - 1)];
        const auto [low, high] =
            std::minmax_element(samples.begin() + firstTick, samples.begin() + lastTick + 1);
        return {*high * 1000.0, *low * 1000.0};
    }
    static bool StartsWith(const std::wstring& text, const std::wstring& start)
    {
        return text.compare(0, start.size(), start) == 0;
    }
};

TEST_F(DetectionPreview, EachTypeInstallsItsFunctionAndDetectorTextsOnTheFormulaObjects)
{
    const struct
    {
        int type;
        const wchar_t* function;
        const wchar_t* detectorStart; // null: the preview draws no events
        const wchar_t* objectStart;   // what the event object holds then: the type's detector
    } cases[] = {
        {0, L"ch1 [mV]", L"pvc( ch1, ", nullptr},  {1, L"Ch1 [mV]", nullptr, L"cappwf( ch1, "},
        {2, L"ch1 [mV]", L"pvc( ch1, ", nullptr},  {3, L"Ch1 [mV]", L"erpeakdet( ", nullptr},
        {4, L"Ch1 [mV]", nullptr, L"pspeakdet( "}, {5, L"Ch1 [mV]", nullptr, L"cappwf( ch1, "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        Open(c.type, 0, [](NX::Doc::SettingsCollection& s) { SetWhole(s, Id::kStimulusMethod, 2); });
        const bool vy = c.type == 0 || c.type == 2;
        EXPECT_EQ(vy, dynamic_cast<NX::NXPreview_VY*>(&Preview()) != nullptr);
        EXPECT_TRUE(Preview().IsSourceValid());
        EXPECT_EQ(c.function, Formula(Id::kTickSourceObject));
        const std::wstring detector = Preview().GetDescription().detectorText.ToWString();
        if (!c.detectorStart) {
            EXPECT_EQ(L"", detector);
            // The analysis's markers and computed channels show what the page's settings find.
            EXPECT_TRUE(StartsWith(Formula(Id::kDetectorObject), c.objectStart))
                << Formula(Id::kDetectorObject);
            continue;
        }
        EXPECT_TRUE(StartsWith(detector, c.detectorStart)) << detector;
        EXPECT_EQ(detector + L" [mV]", Formula(Id::kDetectorObject));
        if (c.type == 3) {
            EXPECT_NE(std::wstring::npos, detector.find(L"erstimsob( ")) << "the stimuli of method 2";
        }
    }
}

TEST_F(DetectionPreview, EvokedResponseStimulusEditsRebuildWhilePopulationSpikeAndCardiacEditsDoNot)
{
    Open(3, 0, [](NX::Doc::SettingsCollection& s) { SetWhole(s, Id::kStimulusMethod, 2); });
    int rebuilds = Rebuilds();
    const std::wstring before = Formula(Id::kDetectorObject);
    TypeIntoSubPage(NX::Dlg::SubSub_FixedPosition::kPositionEditId, L"25");
    EXPECT_EQ(rebuilds, Rebuilds()) << "typing alone waits";
    FireApplyTimer();
    EXPECT_EQ(++rebuilds, Rebuilds());
    EXPECT_NE(before, Formula(Id::kDetectorObject));
    EXPECT_NE(std::wstring::npos, Formula(Id::kDetectorObject).find(L"erstimsob( 25"))
        << Formula(Id::kDetectorObject);
    ChooseMethod(1);
    EXPECT_EQ(++rebuilds, Rebuilds());
    EXPECT_NE(std::wstring::npos, Formula(Id::kDetectorObject).find(L"erstimdet( ch1"))
        << Formula(Id::kDetectorObject);
    // Settings that leave the texts as they are refresh without a rebuild.
    Page().SchedulePreview(true);
    EXPECT_EQ(rebuilds, Rebuilds());

    Open(4, 0, [](NX::Doc::SettingsCollection& s) { SetWhole(s, Id::kStimulusMethod, 2); });
    rebuilds = Rebuilds();
    int refreshes = Refreshes();
    TypeIntoSubPage(NX::Dlg::SubSub_FixedPosition::kPositionEditId, L"25");
    FireApplyTimer();
    TypeInto(1013, L"3");
    FireApplyTimer();
    ChooseMethod(1);
    EXPECT_EQ(refreshes + 3, Refreshes());
    EXPECT_EQ(rebuilds, Rebuilds()) << "the population spike preview shows the trace alone";
    // While the analysis's detector object follows the page's settings.
    EXPECT_NE(std::wstring::npos, Formula(Id::kDetectorObject).find(L"pspeakdet( Formula1, erstimdet( ch1"))
        << Formula(Id::kDetectorObject);

    Open(1, 0);
    rebuilds = Rebuilds();
    refreshes = Refreshes();
    TypeInto(NX::Dlg::Sub_DetectorCAP::kHeightEditId, L"12");
    FireApplyTimer();
    Click(NX::Dlg::Sub_DetectorCAP::kMinHeightId);
    EXPECT_EQ(refreshes + 2, Refreshes());
    EXPECT_EQ(rebuilds, Rebuilds());
    EXPECT_NE(std::wstring::npos, Formula(Id::kDetectorObject).find(L"cappeakdet( Formula1, 0.012,"))
        << Formula(Id::kDetectorObject);
}

TEST_F(DetectionPreview, ASourceChangeRebuildsWithTheNewChannelTextAndUnit)
{
    for (int type : {1, 0}) {
        SCOPED_TRACE(type);
        Open(type, 0);
        const int rebuilds = Rebuilds();
        ChooseSource(1);
        EXPECT_EQ(rebuilds + 1, Rebuilds());
        EXPECT_EQ(1, Preview().GetDescription().channel);
        EXPECT_EQ(L"A", Preview().GetDescription().unitText.ToWString());
        EXPECT_EQ(L'n', Preview().GetDescription().unitPrefix);
        EXPECT_EQ(type == 1 ? L"Ch2 [nA]" : L"ch2 [nA]", Formula(Id::kTickSourceObject));
    }
}

TEST_F(DetectionPreview, OnlyADetectionFunctionIsDrawnOnTheSecondAxis)
{
    const auto withFunction = [](double function) {
        return [function](NX::Doc::SettingsCollection& s) {
            s.GetDetectionSet()->SetParam(kVYParamFunction, function);
        };
    };
    Open(0, 0, withFunction(0.0));
    EXPECT_EQ(L"ch1 [mV]", Formula(Id::kTickSourceObject)) << "the channel itself";
    EXPECT_EQ(4u, Window().GetItemCount()) << "grid, source, events and their extent";
    const int blackWithout = LanePixels(NX::NXPreview_VY::kFunctionColour);

    Open(0, 0, withFunction(1.0));
    EXPECT_EQ(L"-(ch1) [mV]", Formula(Id::kTickSourceObject));
    EXPECT_EQ(5u, Window().GetItemCount());
    const std::wstring detector = Formula(Id::kDetectorObject);
    EXPECT_TRUE(StartsWith(detector, L"pvc( ch1, ")) << detector;
    EXPECT_GT(LanePixels(NX::NXPreview_VY::kFunctionColour), blackWithout + 100) << "the function in black";
    Shot(L"settings-detector-preview-unstim");
}

TEST_F(DetectionPreview, TheAxesShowTheSourcesPrefixedUnitWithTheTraceAcrossTheLane)
{
    // Channel 1 is in mV: its samples, -65 mV to +30 mV, in volts.
    struct Case
    {
        int type;
        double function; // the unstimulated page's detection function, -1 for none
    } const cases[] = {{3, -1}, {1, -1}, {0, 1.0}, {0, 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Open(c.type, 0, [&](NX::Doc::SettingsCollection& s) {
            if (c.function >= 0)
                s.GetDetectionSet()->SetParam(kVYParamFunction, c.function);
        });
        EXPECT_EQ(L"mV", AxisUnits(1));
        const std::pair<double, double> shown = AxisRange(1);
        EXPECT_GE(shown.first, 29.0) << "millivolts, not volts";
        EXPECT_LE(shown.second, -64.0);
        EXPECT_LT(shown.first - shown.second, 1000.0);
        const OWL::TRect lane = Window().GetLane(0)->GetRect();
        const std::pair<int, int> rows = LaneRows(Preview().GetSourceColour());
        ASSERT_GE(rows.first, 0) << "the source trace is drawn";
        EXPECT_GT(rows.second - rows.first, lane.Height() / 2) << "and is no flat line";
        // Its highest and lowest samples clear of the lane's edges.
        EXPECT_GE(rows.first, lane.top + 3);
        EXPECT_LE(rows.second, lane.bottom - 4);

        // The second axis shows only with a trace drawn against it.
        Host::DragScaleControl* second = Host::AsStandInDragScale(Window().GetLane(0)->GetControl(2));
        ASSERT_NE(nullptr, second);
        const bool function = c.function > 0;
        EXPECT_EQ(!function, second->IsOff());
        const TestSupport::WindowPicture axis = TestSupport::CaptureWindow(second->Window());
        int dark = 0;
        for (int y = 0; y < axis.Height(); ++y)
            for (int x = 0; x < axis.Width(); ++x)
                dark += axis.Pixel(x, y) == RGB(0, 0, 0);
        if (!function) {
            EXPECT_EQ(dark, 0) << "no scale without a trace against it";
            continue;
        }
        EXPECT_GT(dark, 50) << "ticks, labels and unit";
        // The negated channel keeps the channel's unit and prefix, its trace across the lane
        // and clear of its edges.
        EXPECT_EQ(L"mV", AxisUnits(2));
        const std::pair<int, int> drawn = LaneRows(NX::NXPreview_VY::kFunctionColour);
        ASSERT_GE(drawn.first, 0);
        EXPECT_GT(drawn.second - drawn.first, lane.Height() / 2);
        EXPECT_GE(drawn.first, lane.top + 3);
        EXPECT_LE(drawn.second, lane.bottom - 4);
    }
}

TEST_F(DetectionPreview, AFailedFunctionInstallationSkipsTheDetectorText)
{
    // What the event object holds before: the preview must leave it when its function fails.
    const LONGLONG events =
        MakeChannelReference(Doc().GetSettings().GetLongValue(Id::kDetectorObject), kRefKindObject);
    ASSERT_TRUE(InstallChannelCalc(host->GetDataFile(), GetFormulaCalcTypeId(), KVT::String(L"ch1*0"),
                                   KVT::String(L"mV"), events));
    const int32_t function = Doc().GetSettings().GetLongValue(Id::kTickSourceObject);
    Open(0, 0, [](NX::Doc::SettingsCollection& s) { s.SetLong(Id::kTickSourceObject, 999); });
    EXPECT_FALSE(Preview().GetDescription().detectorText.IsEmpty()) << "a detector was written";
    EXPECT_EQ(L"ch1*0 [mV]", Formula(Id::kDetectorObject));

    Open(0, 0, [&](NX::Doc::SettingsCollection& s) { s.SetLong(Id::kTickSourceObject, function); });
    EXPECT_EQ(Preview().GetDescription().detectorText.ToWString() + L" [mV]", Formula(Id::kDetectorObject));
}

TEST_F(DetectionPreview, LiveSamplingStopsForAnInstallationAndGoesOnAfterIt)
{
    Open(3, 0, [](NX::Doc::SettingsCollection& s) { SetWhole(s, Id::kStimulusMethod, 2); });
    const ComRef<Host::PreviewSampler> sampler = SampleLive();
    ASSERT_EQ(1, sampler->Starts());
    ASSERT_EQ(0, sampler->Steps());
    ChooseMethod(1);
    EXPECT_NE(std::wstring::npos, Formula(Id::kDetectorObject).find(L"erstimdet(")) << "installed";
    EXPECT_EQ(1, sampler->Steps()) << "stopped";
    EXPECT_EQ(2, sampler->Starts()) << "and started again";
    EXPECT_TRUE(sampler->IsSamplingNow());

    // No installation, no pause.
    Page().SchedulePreview(true);
    EXPECT_EQ(1, sampler->Steps());
    // Sampling that was stopped stays stopped.
    Window().UpdateWhileSampling();
    ChooseMethod(0);
    EXPECT_EQ(2, sampler->Starts());
    EXPECT_FALSE(sampler->IsSamplingNow());
}

TEST_F(DetectionPreview, CustomizeStartsSamplingAgainAfterTheWarning)
{
    Open(0, 0, [](NX::Doc::SettingsCollection& s) {
        s.GetDetectionSet()->SetParam(kVYParamSDMode, 1.0);
        s.GetDetectionSet()->SetParam(kVYParamThreshold, 2.5);
    });
    const ComRef<Host::PreviewSampler> sampler = SampleLive();
    auto& page = dynamic_cast<Sub_DetectorUnStim&>(Page());
    TypeIntoChild(page.GetThreshold()->GetHandle(), NX::Dlg::SubSub_MPH::kEditId, L"20");
    ASSERT_FALSE(page.IsValid());
    Click(Sub_DetectorUnStim::kCustomizeId);
    EXPECT_EQ(1, warnings);
    EXPECT_EQ(1, sampler->Steps()) << "stopped for the warning";
    EXPECT_EQ(2, sampler->Starts()) << "and started again after it";
    EXPECT_TRUE(sampler->IsSamplingNow());
}

TEST_F(DetectionPreview, TheSourceTraceHasTheHostsChannelColour)
{
    host->SetChannelColour(0, kChannelColour);
    // Artefacts of 95 mV in one tick: with a 50 mV threshold every one is a stimulus.
    Open(3, 0, [](NX::Doc::SettingsCollection& s) {
        SetWhole(s, Id::kStimulusMethod, 3);
        s.SetDouble(Id::kStimulusHeightEvoked, 0.05);
    });
    EXPECT_EQ(kChannelColour, Preview().GetSourceColour());
    EXPECT_GT(LanePixels(DrevikDraw::EventDrawer::kLineColour), 20) << "the stimuli and responses found";
    EXPECT_GT(LanePixels(kChannelColour), 200) << "a trace across the lane";
    Shot(L"settings-detector-preview-er");
}

TEST_F(DetectionPreview, WhileSamplingTheDetectionIsInstalledOnTheLiveDataAndDrawnThere)
{
    // Peaks above -20 mV: every action potential, in the file and in the sampled signal.
    Open(0, 0, [](NX::Doc::SettingsCollection& s) {
        s.GetDetectionSet()->SetParam(kVYParamSDMode, 0.0);
        s.GetDetectionSet()->SetParam(kVYParamNegativeAllowed, 1.0);
        s.GetDetectionSet()->SetParam(kVYParamThreshold, -0.02);
    });
    const ComRef<Host::PreviewSampler> sampler = SampleLive();
    Host::DataFile* live = sampler->GetTarget();
    ASSERT_NE(nullptr, live);
    ASSERT_NE(&File(), live);
    const auto liveFormula = [&](int settingId) {
        const auto object = live->GetObjects().Find(Copy().GetLongValue(settingId));
        if (!object || !object->HasExpression())
            return std::wstring(L"-");
        return object->Expression() + L" [" + object->Units() + L"]";
    };
    for (int id : {Id::kTickSourceObject, Id::kDetectorObject}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(Formula(id), liveFormula(id)) << "the live data has the file's formula objects";
    }

    // A peak of a record being sampled is decided once the noise of the stretches around it is
    // measured: 8 s of the sampled signal hold the widest stretch after the first blocks (7 s at
    // 10 kHz).
    const LONG fed = 80000;
    ASSERT_EQ(S_OK, sampler->Feed(fed));
    const int fileEvents = Events(File());
    const int liveEvents = Events(*live);
    EXPECT_GT(liveEvents, 0) << "the live event object detects in the sampled signal";
    EXPECT_LE(liveEvents, 8 * fed / 10000 + 1) << "the sampled signal's 8 per second, not more";
    EXPECT_NE(liveEvents, fileEvents) << "not the file's events";
    // The live end's peaks wait for their stretch; those of the first are drawn where they are,
    // found as a person pages on from the record's start to the first action potential.
    Window().Scroll(SB_LEFT);
    int drawn = LanePixels(DrevikDraw::EventDrawer::kLineColour);
    for (int page = 0; page < 20 && drawn <= 20; ++page) {
        Window().Scroll(SB_PAGERIGHT);
        drawn = LanePixels(DrevikDraw::EventDrawer::kLineColour);
    }
    EXPECT_GT(drawn, 20) << "the live events drawn";
    Shot(L"settings-detector-preview-live");

    // A rebuild while sampling installs the new texts on the live data as well.
    ChooseSource(1);
    EXPECT_EQ(L"ch2 [nA]", liveFormula(Id::kTickSourceObject));
    EXPECT_TRUE(StartsWith(liveFormula(Id::kDetectorObject), L"pvc( ch2, "))
        << liveFormula(Id::kDetectorObject);
    EXPECT_EQ(Formula(Id::kDetectorObject), liveFormula(Id::kDetectorObject));
    EXPECT_TRUE(sampler->IsSamplingNow());
}

} // namespace

// The three buttons of the trace bar beside the preview's scroll bar, over the view that the
// dialog opens on (the end of the record): stacking puts the source's real range into the
// upper half of the lane and a detection function's into the lower (offered only with that
// second trace), overlaying and the source-only toggle scale each axis to the data in view,
// and letting the toggle go brings the last layout back. A new page shows the view the dialog
// was opened on again.
TEST_F(DetectionPreview, TheTraceBarScalesEachAxisToTheSamplesInView)
{
    for (const double function : {-1.0, 1.0}) {
        SCOPED_TRACE(function);
        const int type = function > 0 ? 0 : 5;
        Open(type, 0, [&](NX::Doc::SettingsCollection& s) {
            if (function >= 0)
                s.GetDetectionSet()->SetParam(kVYParamFunction, function);
        });
        Window().Scroll(SB_RIGHT);
        const std::pair<double, double> samples = SamplesInView(1);
        ASSERT_GT(samples.first, samples.second);
        const double span = samples.first - samples.second;
        const OWL::TRect lane = Window().GetLane(0)->GetRect();
        const int middle = (lane.top + lane.bottom) / 2;

        auto expectStacked = [&] {
            const std::pair<double, double> shown = AxisRange(1);
            EXPECT_NEAR(samples.first, shown.first, 1e-6);
            EXPECT_NEAR(samples.second - span, shown.second, 1e-6);
            const std::pair<int, int> rows = LaneRows(Preview().GetSourceColour());
            EXPECT_LE(rows.first, lane.top + 1) << "the source's highest sample at the top";
            EXPECT_NEAR(rows.second, middle, 2) << "and its lowest in the middle";
            if (function > 0) {
                // The negated source on the second axis: its real range in the lower half.
                const std::pair<double, double> second = AxisRange(2);
                EXPECT_NEAR(-samples.second + span, second.first, 1e-6);
                EXPECT_NEAR(-samples.first, second.second, 1e-6);
                const std::pair<int, int> drawn = LaneRows(NX::NXPreview_VY::kFunctionColour);
                EXPECT_NEAR(drawn.first, middle, 2);
                EXPECT_GE(drawn.second, lane.bottom - 2);
            }
        };
        auto expectOverlaid = [&](bool second) {
            const std::pair<double, double> shown = AxisRange(1);
            EXPECT_GE(shown.first, samples.first);
            EXPECT_LE(shown.second, samples.second);
            EXPECT_LE(shown.first - shown.second, span * 1.25) << "the data's own range, not the channel's";
            const std::pair<int, int> rows = LaneRows(Preview().GetSourceColour());
            EXPECT_GE(rows.first, lane.top + 2);
            EXPECT_LE(rows.second, lane.bottom - 3);
            EXPECT_GT(rows.second - rows.first, lane.Height() * 3 / 4) << "across the lane";
            if (second) {
                const std::pair<double, double> other = AxisRange(2);
                EXPECT_GE(other.first, -samples.second);
                EXPECT_LE(other.second, -samples.first);
                EXPECT_LE(other.first - other.second, span * 1.25);
            }
        };

        DrevikDraw::TraceControlWin& bar = TraceBar();
        using Bar = DrevikDraw::TraceControlWin;
        EXPECT_TRUE(bar.GetButton(Bar::kOverlayId).GetEnabled());
        if (function < 0) {
            // One trace: nothing to stack or to hide. Stacking is not offered, and a stacking
            // command from elsewhere leaves the trace over the whole lane, as scaling does.
            EXPECT_FALSE(bar.GetButton(Bar::kStackId).GetEnabled()) << "no second trace to stack";
            EXPECT_FALSE(bar.GetButton(Bar::kSourceOnlyId).GetEnabled());
            Window().OnPreviewCommand(Bar::kStackId, 0, 0);
            expectOverlaid(false);
            ControlWindowTest::Click(bar, bar.GetButton(Bar::kOverlayId));
            expectOverlaid(false);
            Shot(L"settings-preview-one-trace");
            continue;
        }
        EXPECT_TRUE(bar.GetButton(Bar::kStackId).GetEnabled());
        EXPECT_TRUE(bar.GetButton(Bar::kSourceOnlyId).GetEnabled());
        ControlWindowTest::Click(bar, bar.GetButton(DrevikDraw::TraceControlWin::kStackId));
        expectStacked();
        // (Stacked, the source's lowest samples lie on the lane's middle, not clear of an edge.)
        dialog->ShowWindow(SW_SHOWNOACTIVATE);
        ::UpdateWindow(dialog->GetHandle());
        TestSupport::SaveWindowShot(dialog->GetHandle(), L"settings-preview-stacked-function");
        ControlWindowTest::Click(bar, bar.GetButton(DrevikDraw::TraceControlWin::kOverlayId));
        expectOverlaid(function > 0);
        ControlWindowTest::Click(bar, bar.GetButton(DrevikDraw::TraceControlWin::kStackId));
        ControlWindowTest::Click(bar, bar.GetButton(DrevikDraw::TraceControlWin::kSourceOnlyId));
        ASSERT_EQ(OWL::TButtonGadget::Down,
                  bar.GetButton(DrevikDraw::TraceControlWin::kSourceOnlyId).GetButtonState());
        expectOverlaid(false);
        Shot(L"settings-preview-source-only-function");
        ControlWindowTest::Click(bar, bar.GetButton(DrevikDraw::TraceControlWin::kSourceOnlyId));
        ASSERT_EQ(OWL::TButtonGadget::Up,
                  bar.GetButton(DrevikDraw::TraceControlWin::kSourceOnlyId).GetButtonState());
        expectStacked();
    }
}

namespace {

// The settings dialog that the document runs modally, checked once from inside its loop.
std::function<void(NX::Dlg::SettingsDlg&)>* gOnRunningDialog = nullptr;

void CALLBACK CheckRunningDialog(HWND, UINT, UINT_PTR, DWORD)
{
    HWND found = ::FindWindowW(L"#32770", nullptr);
    auto* running = found ? dynamic_cast<NX::Dlg::SettingsDlg*>(OWL::GetWindowPtr(found)) : nullptr;
    if (!running || !gOnRunningDialog || !running->GetPage())
        return;
    std::function<void(NX::Dlg::SettingsDlg&)>* check = std::exchange(gOnRunningDialog, nullptr);
    (*check)(*running);
    running->PostMessage(WM_COMMAND, IDCANCEL);
}

// Runs the document's Settings command with the check once from inside the dialog's loop.
void RunSettingsCommand(NX::Doc::NXDoc& document, std::function<void(NX::Dlg::SettingsDlg&)> check)
{
    NX::Dlg::InstallSettingsDialogRun();
    document.SetSettingsDialogRun(NX::Doc::GetDefaultSettingsDialogRun());
    gOnRunningDialog = &check;
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 10, &CheckRunningDialog);
    document.ShowSettingsDialog(0, nullptr);
    ::KillTimer(nullptr, timer);
    gOnRunningDialog = nullptr;
}

} // namespace

// The document's Settings command opens the preview on the host's view: the view's first tick
// at the preview's left edge, at the view's ticks per pixel. A new page (here the same tab after
// another) starts from that view again, with the source axis over the record's range, whatever
// the user made of the page's preview before.
TEST_F(DetectionPreview, TheSettingsCommandOpensEachPagesPreviewOnTheHostsView)
{
    // The host's view: ticks 1000 to 1920 of the record at 2 ticks a pixel.
    host->Views().SetViewSource([](Host::RecordInfo::View& view) {
        view = {HostPosition{1000, 0}, HostPosition{1920, 0}, 2.0};
        return true;
    });
    SetWhole(Doc().GetSettings(), Id::kAnalysisType, 5);
    SetWhole(Doc().GetSettings(), Id::kDialogPage, 0);

    struct Shown
    {
        LONG firstTick;
        KVTRationalImp::rational scale;
        std::pair<double, double> range;
    };
    auto preview = [](NX::Dlg::SettingsDlg& running) -> DrevikDraw::PreviewDataWinWButtons& {
        auto* page = dynamic_cast<Sub_DetectorBase*>(running.GetPage());
        EXPECT_NE(nullptr, page);
        return *page->GetPreview()->GetPreviewWindow();
    };
    auto shown = [&](NX::Dlg::SettingsDlg& running) {
        DrevikDraw::PreviewDataWinWButtons& window = preview(running);
        const LONGLONG left = window.GetRightEdge() - (window.GetWidth() - 2 * window.GetBorderWidth());
        LONG record = -1, tick = -1;
        EXPECT_EQ(S_OK, window.GetPixMap()->PixelToTick(kPixMapTickFloor, left, &record, &tick));
        EXPECT_EQ(0, record);
        double range[2] = {};
        window.GetLane(0)->GetControl(1)->GetRange(range);
        return Shown{tick, window.GetScale(), {range[0], range[1]}};
    };
    int checked = 0;
    std::function<void(NX::Dlg::SettingsDlg&)> check = [&](NX::Dlg::SettingsDlg& running) {
        const Shown first = shown(running);
        EXPECT_NEAR(1000, first.firstTick, 2) << "the view's first tick at the left edge";
        EXPECT_EQ(KVTRationalImp::rational(2, 1), first.scale) << "the view's ticks per pixel";
        // The user zooms, scrolls and scales the preview, then comes back to the page.
        preview(running).ZoomStep(false);
        preview(running).Scroll(SB_RIGHT);
        preview(running).OnPreviewCommand(DrevikDraw::TraceControlWin::kStackId, 0, 0);
        running.GetTabs()->SendMessage(TCM_SETCURFOCUS, 1);
        running.GetTabs()->SendMessage(TCM_SETCURFOCUS, 0);
        const Shown again = shown(running);
        EXPECT_EQ(first.firstTick, again.firstTick);
        EXPECT_EQ(first.scale, again.scale);
        EXPECT_EQ(first.range, again.range);
        ++checked;
    };
    RunSettingsCommand(Doc(), check);
    EXPECT_EQ(1, checked);
    host->Views().SetViewSource(nullptr);
}

namespace {

// Half a minute at 20 kHz of -65 mV with one-sample spikes to +35 mV, 300 to 700 ticks apart,
// in every channel: at any scale each spike has a pixel column of its own or shares one with
// its neighbours, and every such column must reach the spikes' row.
constexpr double kSpikeRate = 20000.0;
constexpr float kSpikeBaseline = -0.065f;
constexpr float kSpikeTop = 0.035f;

std::vector<LONG> SpikeTicks(LONG length)
{
    std::vector<LONG> ticks;
    for (LONG tick = 250, k = 0; tick < length - 1; tick += 300 + (k * 151) % 400, ++k)
        ticks.push_back(tick);
    return ticks;
}

void SpikeTrainRecording(Host::Recording& r)
{
    r.records.resize(1);
    r.records[0]->secondsPerTick = 1.0 / kSpikeRate;
    r.AddRecord(1.0 / kSpikeRate, 30.0);
    r.AddRecord(1.0 / kSpikeRate, 60.0);
    const LONG length = static_cast<LONG>(30 * kSpikeRate);
    for (auto& record : r.records)
        for (std::vector<float>& samples : record->samples) {
            samples.assign(static_cast<size_t>(length), kSpikeBaseline);
            for (LONG tick : SpikeTicks(length))
                samples[static_cast<size_t>(tick)] = kSpikeTop;
        }
}

class SpikePreview : public DetectionPreview
{
protected:
    SpikePreview() { shapeRecording = SpikeTrainRecording; }

    // The row of a value on the lane's source axis as the axis draws it (its value map).
    static int AxisRow(DrevikDraw::PreviewDataWinWButtons& window, double value)
    {
        double map[2] = {};
        EXPECT_EQ(S_OK, window.GetLane(0)->GetControl(1)->GetMap(nullptr, map));
        return window.GetLane(0)->GetRect().top + static_cast<int>(std::floor((value + map[1]) * map[0]));
    }
    // The window column of a pixel of the preview's pixel map as it stands.
    static int ColumnOfPixel(DrevikDraw::PreviewDataWinWButtons& window, LONGLONG pixel)
    {
        return static_cast<int>(pixel -
                                (window.GetRightEdge() + window.GetBorderWidth() - window.GetWidth()));
    }
    // The top row of a colour in window columns [from, to]; the lane's bottom when none.
    static int TopRow(const TestSupport::WindowPicture& picture, const OWL::TRect& lane, int from, int to,
                      COLORREF colour)
    {
        for (int y = lane.top; y < lane.bottom; ++y)
            for (int x = std::max<int>(from, lane.left); x <= std::min<int>(to, lane.right - 1); ++x)
                if (picture.Pixel(x, y) == colour)
                    return y;
        return lane.bottom;
    }
    // Every spike of the record in view (clear of the lane's ends) reaches the spikes' row, and
    // the baseline lies on its row in every column of the record without one; the spikes checked.
    static int ExpectEverySpikeOnItsRow(NX::NXPreviewBase& preview, HWND dialogWindow, LONG record,
                                        const std::wstring& shot)
    {
        DrevikDraw::PreviewDataWinWButtons& window = *preview.GetPreviewWindow();
        ::ShowWindow(dialogWindow, SW_SHOWNOACTIVATE);
        ::RedrawWindow(dialogWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        const TestSupport::WindowPicture picture = TestSupport::CaptureWindow(window.GetHandle());
        TestSupport::SaveWindowShot(dialogWindow, shot);
        const OWL::TRect lane = window.GetLane(0)->GetRect();
        const COLORREF colour = preview.GetSourceColour();
        const int top = AxisRow(window, kSpikeTop), base = AxisRow(window, kSpikeBaseline);
        EXPECT_GT(base - top, lane.Height() / 3) << "the spikes stand well above the baseline";
        LONGLONG start = 0, end = 0;
        EXPECT_EQ(S_OK, window.GetPixMap()->GetRecordRange(record, &start, &end));
        // Each spike's column, as the pixel map places its tick.
        std::vector<int> spikes;
        for (LONG tick : SpikeTicks(static_cast<LONG>(30 * kSpikeRate))) {
            double pixel = 0;
            EXPECT_EQ(S_OK, window.GetPixMap()->TickToPixel(0, record, tick, &pixel));
            const int x = ColumnOfPixel(window, static_cast<LONGLONG>(std::floor(pixel)));
            if (x > lane.left && x < lane.right - 1)
                spikes.push_back(x);
        }
        int lost = 0;
        for (const int x : spikes) {
            const int drawn = TopRow(picture, lane, x - 1, x + 1, colour);
            if (std::abs(drawn - top) > 1 && lost++ < 5)
                ADD_FAILURE() << "the spike in column " << x << " reaches row " << drawn
                              << ", its value's row is " << top;
        }
        EXPECT_EQ(0, lost) << "spikes drawn short of their row, of " << spikes.size();
        const int first = std::max<int>(ColumnOfPixel(window, start), lane.left + 1);
        const int last = std::min<int>(ColumnOfPixel(window, end) - 1, lane.right - 1);
        int flat = 0, off = 0;
        for (int x = first; x < last; ++x)
            if (std::none_of(spikes.begin(), spikes.end(), [x](int s) { return std::abs(s - x) <= 1; })) {
                ++flat;
                const int drawn = TopRow(picture, lane, x, x, colour);
                if (std::abs(drawn - base) > 1 && off++ < 3)
                    ADD_FAILURE() << "the baseline in column " << x << " at row " << drawn << ", its row is "
                                  << base;
            }
        EXPECT_EQ(0, off) << "baseline columns off their row, of " << flat;
        return static_cast<int>(spikes.size());
    }
};

} // namespace

// The preview draws one-sample spikes to their full height at the host's own non-integer
// scales (24.3 and 1,460 ticks per pixel), as at whole ones: the top pixel of every spike in
// view on the row that the drawn axis gives its value, in the first record and in a later one.
TEST_F(SpikePreview, EverySpikeReachesItsValuesRowAtNonIntegerScales)
{
    Open(5, 0);
    const struct
    {
        double scale;
        LONG start;
        int spikes; // at least this many in view
    } cases[] = {{24.3, 123457, 12}, {1460.0, 8000, 300}, {10.0, 5000, 5}};
    for (const auto& c : cases)
        for (LONG record : {0, 2}) {
            SCOPED_TRACE(c.scale);
            SCOPED_TRACE(record);
            Preview().ShowRecord(record);
            Preview().ZoomTo(MakeHostPosition(record, c.start), c.scale);
            wchar_t name[64] = {};
            swprintf(name, 64, L"settings-preview-spikes-%g-record-%ld", c.scale, record + 1);
            EXPECT_GE(ExpectEverySpikeOnItsRow(Preview(), dialog->GetHandle(), record, name), c.spikes);
        }
}

// The Settings command opens the preview at the host's view, here 24.3 and 1,460 ticks per
// pixel in the third record: every spike at its full height there too.
TEST_F(SpikePreview, AtTheHostsScaleTheSettingsPreviewDrawsEverySpike)
{
    SetWhole(Doc().GetSettings(), Id::kAnalysisType, 5);
    SetWhole(Doc().GetSettings(), Id::kDialogPage, 0);
    for (const double scale : {24.3, 1460.0}) {
        SCOPED_TRACE(scale);
        host->Views().SetViewSource([scale](Host::RecordInfo::View& view) {
            view = {HostPosition{4000, 2}, HostPosition{4000 + static_cast<LONG>(400 * scale), 2}, scale};
            return true;
        });
        int checked = 0;
        std::function<void(NX::Dlg::SettingsDlg&)> check = [&](NX::Dlg::SettingsDlg& running) {
            auto* page = dynamic_cast<Sub_DetectorBase*>(running.GetPage());
            ASSERT_NE(nullptr, page);
            int numerator = 0, denominator = 0;
            KVT::DoubleToRational(scale, &numerator, &denominator);
            EXPECT_EQ(KVTRationalImp::rational(numerator, denominator),
                      page->GetPreview()->GetPreviewWindow()->GetScale());
            wchar_t name[64] = {};
            swprintf(name, 64, L"settings-preview-host-scale-%g", scale);
            EXPECT_GT(ExpectEverySpikeOnItsRow(*page->GetPreview(), running.GetHandle(), 2, name), 10);
            ++checked;
        };
        RunSettingsCommand(Doc(), check);
        EXPECT_EQ(1, checked);
    }
    host->Views().SetViewSource(nullptr);
}

// Markers over spikes: the General page's events and the Evoked page's stimulus artefacts are
// the spikes themselves, so the markers' dotted lines fall in the spikes' columns. The trace
// shows through the line's gaps: every spike's column holds its trace from the baseline's row
// to its peak's row, each row of it the trace's colour or the line's, the trace in every gap.
TEST_F(SpikePreview, TheTraceShowsThroughTheMarkersOverItsSpikes)
{
    const struct
    {
        int type;
        const wchar_t* shot;
    } cases[] = {{0, L"settings-preview-general-markers"}, {3, L"settings-preview-evoked-markers"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        Open(c.type, 0, [](NX::Doc::SettingsCollection& s) {
            // Artefacts of at least 50 mV, at most 1 ms wide: every spike.
            SetWhole(s, Id::kStimulusMethod, 3);
            s.SetDouble(Id::kStimulusHeightEvoked, 0.05);
            s.SetDouble(Id::kStimulusMaxWidth, 1.0);
        });
        Preview().ZoomTo(MakeHostPosition(0, 123457), 24.3);
        DrevikDraw::PreviewDataWinWButtons& window = Window();
        // The spikes' tops clear of the markers' circles at the lane's top.
        const double range[2] = {0.06, -0.08};
        window.SetAxisRange(1, range);
        window.RefreshPanes();
        ::ShowWindow(dialog->GetHandle(), SW_SHOWNOACTIVATE);
        ::RedrawWindow(dialog->GetHandle(), nullptr, nullptr,
                       RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        const TestSupport::WindowPicture picture = TestSupport::CaptureWindow(window.GetHandle());
        TestSupport::SaveWindowShot(dialog->GetHandle(), c.shot);
        const OWL::TRect lane = window.GetLane(0)->GetRect();
        const COLORREF trace = Preview().GetSourceColour();
        const COLORREF line = DrevikDraw::EventDrawer::kLineColour;
        const int top = AxisRow(window, kSpikeTop), base = AxisRow(window, kSpikeBaseline);
        ASSERT_GT(base - top, lane.Height() / 3);
        ASSERT_GT(top, lane.top + 8) << "below the circles";

        int spikes = 0, marked = 0, broken = 0;
        for (LONG tick : SpikeTicks(static_cast<LONG>(30 * kSpikeRate))) {
            double pixel = 0;
            ASSERT_EQ(S_OK, window.GetPixMap()->TickToPixel(0, 0, tick, &pixel));
            const int x = ColumnOfPixel(window, static_cast<LONGLONG>(std::floor(pixel)));
            if (x <= lane.left + 1 || x >= lane.right - 2)
                continue;
            ++spikes;
            // The spike's column: the one of its three with the most of the trace.
            auto traceRows = [&](int column) {
                int rows = 0;
                for (int y = top; y <= base; ++y)
                    rows += picture.Pixel(column, y) == trace;
                return rows;
            };
            int column = x - 1;
            for (int candidate : {x, x + 1})
                if (traceRows(candidate) > traceRows(column))
                    column = candidate;
            int lineRows = 0, other = -1;
            for (int y = top; y <= base; ++y) {
                const COLORREF p = picture.Pixel(column, y);
                lineRows += p == line;
                if (p != trace && p != line && other < 0)
                    other = y;
            }
            marked += lineRows > 0;
            const int rows = base - top + 1;
            if ((other >= 0 || traceRows(column) < rows / 2 - 1) && broken++ < 5)
                ADD_FAILURE() << "the spike in column " << column << ": " << traceRows(column) << " of "
                              << rows << " rows from its peak to the baseline hold the trace, " << lineRows
                              << " the marker's line; the first row of neither: " << other;
        }
        EXPECT_GE(spikes, 10);
        EXPECT_GE(marked, spikes / 3) << "markers in the spikes' columns, of " << spikes;
        EXPECT_EQ(0, broken) << "spikes not shown whole, of " << spikes;
    }
}

namespace {

// Channel 2 a sine of 60 pA (a clamp current) beside channel 1's action potentials.
void VmImRecording(Host::Recording& r)
{
    SpikeRecording(r);
    r.channels[1].unit = Host::SplitUnit(L"pA");
    std::vector<float>& current = r.records[0]->samples[1];
    for (size_t tick = 0; tick < current.size(); ++tick)
        current[tick] =
            static_cast<float>(60e-12 * std::sin(static_cast<double>(tick) * 2 * 3.14159265 / 400));
}

// Two seconds of channel 1's action potentials at 10 kHz.
void LongRecording(Host::Recording& r)
{
    SpikeRecording(r);
    for (std::vector<float>& samples : r.records[0]->samples) {
        const std::vector<float> period(samples);
        samples.resize(20000);
        for (size_t tick = period.size(); tick < samples.size(); ++tick)
            samples[tick] = period[tick % period.size()];
    }
}

template <void (*Shape)(Host::Recording&)> class ShapedPreview : public DetectionPreview
{
protected:
    ShapedPreview() { shapeRecording = Shape; }
};
using VmImPreview = ShapedPreview<VmImRecording>;
using LongPreview = ShapedPreview<LongRecording>;

} // namespace

// Choosing another source channel: the source axis takes the new channel's unit and range, its
// trace across the lane, and the buttons offered scale it to the data in view.
TEST_F(VmImPreview, ASourceChangeScalesTheAxisToTheNewChannelAndItsButtonsWork)
{
    for (int type : {5, 0}) {
        SCOPED_TRACE(type);
        Open(type, 0);
        ChooseSource(1);
        EXPECT_EQ(L"pA", AxisUnits(1));
        const OWL::TRect lane = Window().GetLane(0)->GetRect();
        const auto expectAcross = [&](const char* what) {
            const std::pair<double, double> range = AxisRange(1);
            EXPECT_GE(range.first, 60.0) << what;
            EXPECT_LE(range.first, 75.0) << what;
            EXPECT_LE(range.second, -60.0) << what;
            EXPECT_GE(range.second, -75.0) << what;
            const std::pair<int, int> rows = LaneRows(Preview().GetSourceColour());
            EXPECT_GE(rows.first, lane.top + 2) << what;
            EXPECT_LE(rows.second, lane.bottom - 3) << what;
            EXPECT_GT(rows.second - rows.first, lane.Height() * 3 / 4) << what << ": the sine not flattened";
        };
        expectAcross("after the source change");
        Shot(type == 5 ? L"settings-preview-source-im" : L"settings-preview-source-im-unstim");

        // Zoomed out by hand, the overlay button brings the trace back across the lane.
        DrevikDraw::TraceControlWin& bar = TraceBar();
        ASSERT_TRUE(bar.GetButton(DrevikDraw::TraceControlWin::kOverlayId).GetEnabled());
        const double wide[2] = {600.0, -600.0};
        Window().SetAxisRange(1, wide);
        Window().RefreshPanes();
        EXPECT_LT(LaneRows(Preview().GetSourceColour()).second - LaneRows(Preview().GetSourceColour()).first,
                  lane.Height() / 4);
        ControlWindowTest::Click(bar, bar.GetButton(DrevikDraw::TraceControlWin::kOverlayId));
        expectAcross("after scaling to the data");

        // And back to the first channel: its own axis again.
        ChooseSource(0);
        EXPECT_EQ(L"mV", AxisUnits(1));
        const std::pair<double, double> range = AxisRange(1);
        EXPECT_GE(range.first, 30.0);
        EXPECT_LE(range.first, 40.0);
        EXPECT_LE(range.second, -65.0);
        EXPECT_GE(range.second, -75.0);
    }
}

// A selection opens the preview on it: 0.42 to 1.03 s at 10 kHz (6,100 ticks) at 20 ticks per
// pixel, the first of the ladder at which the preview's width holds it, from its start.
TEST_F(LongPreview, TheSettingsCommandOpensThePreviewOverTheSelection)
{
    const HostPosition from{4200, 0}, to{10300, 0};
    ASSERT_EQ(S_OK, host->GetSelectionObjectImpl().SetSelection(0, &from, &to));
    SetWhole(Doc().GetSettings(), Id::kAnalysisType, 5);
    SetWhole(Doc().GetSettings(), Id::kDialogPage, 0);
    int checked = 0;
    std::function<void(NX::Dlg::SettingsDlg&)> check = [&](NX::Dlg::SettingsDlg& running) {
        auto* page = dynamic_cast<Sub_DetectorBase*>(running.GetPage());
        ASSERT_NE(nullptr, page);
        DrevikDraw::PreviewDataWinWButtons& window = *page->GetPreview()->GetPreviewWindow();
        EXPECT_EQ(KVTRationalImp::rational(20, 1), window.GetScale());
        const LONGLONG right = window.GetRightEdge();
        const LONGLONG left = right - (window.GetWidth() - 2 * window.GetBorderWidth());
        LONG record = -1, first = -1, last = -1;
        ASSERT_EQ(S_OK, window.GetPixMap()->PixelToTick(kPixMapTickFloor, left, &record, &first));
        ASSERT_EQ(S_OK, window.GetPixMap()->PixelToTick(kPixMapTickLast, right - 1, &record, &last));
        EXPECT_NEAR(from.tick, first, 20) << "the selection's start at the left edge";
        EXPECT_GE(last, to.tick) << "its end in view";
        running.ShowWindow(SW_SHOWNOACTIVATE);
        ::UpdateWindow(running.GetHandle());
        TestSupport::SaveWindowShot(running.GetHandle(), L"settings-preview-selection");
        ++checked;
    };
    RunSettingsCommand(Doc(), check);
    EXPECT_EQ(1, checked);
}

namespace {

// The margin around a flat line is a twentieth of its value in any unit: -20 pA (-2e-11) gets
// 1 pA, as -20 mV gets 1 mV; a range that is one gets a twentieth of its span.
TEST(PreviewAxisMargin, IsAPartOfTheValuesInEveryUnit)
{
    for (const double unit : {1e-3, 1e-9, 1e-12}) {
        SCOPED_TRACE(unit);
        double flat[2] = {-20 * unit, -20 * unit};
        NX::NXPreviewBase::AddAxisMargin(flat);
        EXPECT_NEAR(-19 * unit, flat[0], 1e-9 * unit);
        EXPECT_NEAR(-21 * unit, flat[1], 1e-9 * unit);
        double span[2] = {-20 * unit, -80 * unit};
        NX::NXPreviewBase::AddAxisMargin(span);
        EXPECT_NEAR(-17 * unit, span[0], 1e-9 * unit);
        EXPECT_NEAR(-83 * unit, span[1], 1e-9 * unit);
    }
}

} // namespace
