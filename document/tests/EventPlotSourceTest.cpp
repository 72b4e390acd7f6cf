// The Analysis View's data over scripted event records and a recording of known samples: the
// trace series, the markers of each pass, the Tau curve, the status texts, and the sample
// buffer's zero filling.
#include "document/DrevikBuffer.h"
#include "document/EventPlotSource.h"
#include "document/SettingIds.h"
#include "document/SettingsCollection.h"
#include "host/data/DataFile.h"
#include "host/data/Recording.h"
#include "base/PrefixedUnit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

namespace Doc = NX::Doc;
namespace Id = NX::Doc::Id;
constexpr float kNaNf = std::numeric_limits<float>::quiet_NaN();

// Channel 0 of block 1 holds sample i = i / 1000 V (1 ms per tick); block 0 is short.
ComRef<Host::DataFile> MakeRecording()
{
    Host::Recording r;
    r.channels.push_back({L"Vm", Host::SplitUnit(L"mV")});
    r.AddRecord(0.002, 0.0).samples[0].assign(5, 7.0f);
    auto& samples = r.AddRecord(0.001, 1.0).samples[0];
    for (int i = 0; i < 200; ++i)
        samples.push_back(static_cast<float>(i) / 1000.0f);
    return ComRef<Host::DataFile>::Adopt(new Host::DataFile(std::move(r)));
}

void SetAnalysisType(Doc::SettingsCollection& settings, int type)
{
    settings.FindAs<Doc::TSettingInt>(Id::kAnalysisType)->mValue = type;
}

class ScriptedPlotDocument final : public Doc::EventPlotDocument
{
public:
    ScriptedPlotDocument() : file(MakeRecording())
    {
        settings.AddChannel(0, -1, nullptr);
        for (int32_t id = Id::kFirstMarker; id <= Id::kFirstMarker + 9; ++id)
            settings.SetBool(id, true);
        stored.mRecord = 1;
    }
    const Doc::StoredEvent* CurrentEvent() override { return withRunner ? &stored : nullptr; }
    Doc::SettingsCollection& Settings() override { return settings; }
    double SecondsPerTick(int32_t block) override { return block == 1 ? 0.001 : 0.002; }
    IUnknown* HostData() override { return static_cast<IHostRecordData*>(file.Get()); }
    bool GetEventValue(KVT::String& text, int32_t id, double* value) override
    {
        text = id == 58 ? KVT::String(L"12:00:01") : KVT::String();
        *value = stored.mEvent.GetValue(id);
        return withRunner;
    }
    void GetSourceUnits(KVT::String& unit, int32_t& prefix) override
    {
        unit = L"V";
        prefix = KVT::PrefixedUnit::FromLetter(L"V", L'm').GetPrefixCode();
    }

    ComRef<Host::DataFile> file;
    Doc::SettingsCollection settings;
    Doc::StoredEvent stored;
    bool withRunner = true;
};

class EventPlot : public testing::Test
{
protected:
    NX::Enum::EventFCalc& Event() { return doc.stored.mEvent; }
    // A general event: baseline 40..45, TStart 48, peak 50, TEnd 60, no stimulus.
    void SetUp() override
    {
        auto& e = Event();
        e.mStimulusTick = -1;
        e.mBaselineStartTick = 40;
        e.mBaselineEndTick = 45;
        e.mBaseline = 0.04f;
        e.mTick = 50;
        e.mTickFraction = 0.5f;
        e.mValue = 0.2;
        e.mStartPercentTick = 48;
        e.mEndPercentTick = 60;
        e.mTStart = 0.048f;
        e.mTEnd = 0.06f;
        e.mTimeToPeak = 0.002f;
        e.mAPeak = 0.2f;
        e.mWidthAt[4] = 0.004f; // Width50
        e.mHalfLevelFirstTick = 49;
        e.mHalfLevelLastTick = 53;
        e.mPeakArea = 1.0f;
    }
    std::vector<Doc::MarkerRecord> Markers(int pass)
    {
        int count = -1;
        std::vector<Doc::MarkerRecord> markers(3);
        source.GetMarkers(pass, count, markers);
        EXPECT_EQ(static_cast<size_t>(count), markers.size());
        return markers;
    }
    std::vector<std::wstring> Labels(int pass)
    {
        std::vector<std::wstring> labels;
        for (const auto& m : Markers(pass))
            labels.push_back(m.label.ToWString());
        return labels;
    }

    ScriptedPlotDocument doc;
    Doc::EventPlotSource source{doc};
};

TEST_F(EventPlot, TraceSeriesRunFromStimulusOrBaselineToTheEnd)
{
    // No stimulus, baseline from tick 40: the event's series starts there, x = 0 at the peak.
    Doc::TraceSeries s;
    source.GetTraceSeries(0, s);
    ASSERT_EQ(21, s.count);
    EXPECT_DOUBLE_EQ(-0.010, s.firstX);
    EXPECT_DOUBLE_EQ(0.001, s.dt);
    EXPECT_FLOAT_EQ(0.040f, s.values[0]);
    EXPECT_FLOAT_EQ(0.060f, s.values[20]);
    EXPECT_EQ(0x21AC7Au, s.colour);
    source.GetTraceSeries(1, s);
    ASSERT_EQ(6, s.count);
    EXPECT_DOUBLE_EQ(-0.010, s.firstX);
    EXPECT_EQ(0xD8988Bu, s.colour);

    // A stimulus at 30 is the origin and the start.
    Event().mStimulusTick = 30;
    source.GetTraceSeries(0, s);
    ASSERT_EQ(31, s.count);
    EXPECT_DOUBLE_EQ(0.0, s.firstX);
    EXPECT_FLOAT_EQ(0.030f, s.values[0]);

    // A start before the block: zeros in front, still end - start + 1 values.
    Event().mStimulusTick = -1;
    Event().mBaselineStartTick = -5;
    source.GetTraceSeries(0, s);
    ASSERT_EQ(66, s.count);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(0.0f, s.values[i]) << i;
    EXPECT_FLOAT_EQ(0.0f, s.values[5]);
    EXPECT_FLOAT_EQ(0.001f, s.values[6]);
    EXPECT_DOUBLE_EQ(-0.055, s.firstX);

    // An end before the block leaves nothing, not the last series read.
    Event().mEndPercentTick = -2;
    source.GetTraceSeries(0, s);
    EXPECT_EQ(0, s.count);
    EXPECT_EQ(nullptr, s.values);

    // Population spikes have no baseline series.
    Event().mEndPercentTick = 60;
    SetAnalysisType(doc.settings, 4);
    source.GetTraceSeries(1, s);
    EXPECT_EQ(0, s.count);

    // No current event, or no runner: empty.
    SetAnalysisType(doc.settings, 0);
    doc.stored.mRecord = Doc::CycleDetector::kNoRecord;
    source.GetTraceSeries(0, s);
    EXPECT_EQ(0, s.count);
    doc.stored.mRecord = 1;
    doc.withRunner = false;
    source.GetTraceSeries(0, s);
    EXPECT_EQ(0, s.count);
    EXPECT_TRUE(Markers(3).empty());
}

TEST_F(EventPlot, LinePassPlacesEachShownMarker)
{
    const auto markers = Markers(3);
    ASSERT_EQ(6u, markers.size());
    struct Expected
    {
        int32_t kind;
        double x1, y1, x2;
        const wchar_t* label;
    } const expected[] = {
        {0, 0.0, 0.04, 0.0, L"Baseline"}, {1, -0.002, 0.0, 0.0, L"Start"},
        {1, 0.010, 0.0, 0.0, L"End"},     {1, 0.0005, 0.0, 0.0, L"Peak"},
        {0, 0.0, 0.2, 0.0, L"APeak"},     {3, -0.001, 0.12, 0.003, L"Width50"},
    };
    for (size_t i = 0; i < markers.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(expected[i].kind, markers[i].kind);
        EXPECT_NEAR(expected[i].x1, markers[i].x1, 1e-9);
        EXPECT_NEAR(expected[i].y1, markers[i].y1, 1e-7);
        EXPECT_NEAR(expected[i].x2, markers[i].x2, 1e-9);
        EXPECT_EQ(expected[i].label, markers[i].label.ToWString());
        EXPECT_EQ(0u, markers[i].colour);
    }

    // An amplitude that is not a number has no line, switched on or not; a marker switched off
    // none either; the others stay.
    Event().mAPeak = kNaNf;
    doc.settings.SetBool(Id::kFirstMarker + 8, false); // End
    EXPECT_EQ((std::vector<std::wstring>{L"Baseline", L"Start", L"Peak", L"Width50"}), Labels(3));

    // Cardiac action potentials report no peak time: no Peak marker; their baseline is "RMP".
    SetAnalysisType(doc.settings, 1);
    EXPECT_EQ((std::vector<std::wstring>{L"RMP", L"Start"}), Labels(3));
}

TEST_F(EventPlot, AreaPassGivesThePeakOrThePopulationSpikeBand)
{
    auto bands = Markers(4);
    ASSERT_EQ(1u, bands.size());
    EXPECT_EQ(2, bands[0].kind);
    EXPECT_NEAR(-0.002, bands[0].x1, 1e-9);
    EXPECT_NEAR(0.010, bands[0].x2, 1e-9);
    EXPECT_FLOAT_EQ(0.04f, static_cast<float>(bands[0].y1));
    EXPECT_FLOAT_EQ(0.04f, static_cast<float>(bands[0].y2));
    EXPECT_EQ(RGB(255, 255, 0), bands[0].colour);
    EXPECT_TRUE(bands[0].label.ToWString().empty());

    // Population spike: the band needs both spike ticks and runs to the second.
    SetAnalysisType(doc.settings, 4);
    Event().mStimulusTick = 30;
    Event().mPopSpikeArea = 0.5f;
    Event().mSpareTick1 = 52;
    EXPECT_TRUE(Markers(4).empty()); // one spike tick: the peak-area band, which type 4 lacks
    Event().mSpareTick2 = 56;
    bands = Markers(4);
    ASSERT_EQ(1u, bands.size());
    EXPECT_NEAR(0.018, bands[0].x1, 1e-9);
    EXPECT_NEAR(0.026, bands[0].x2, 1e-9);
    EXPECT_TRUE(std::isnan(bands[0].y1) && std::isnan(bands[0].y2));
    doc.settings.SetBool(Id::kFirstMarker + 9, false);
    EXPECT_TRUE(Markers(4).empty());
}

TEST_F(EventPlot, SlopeLineRunsOverTheWindowFromItsBaseTick)
{
    Event().mSlope = 2.0f;
    Event().mSlopeIntercept = 0.5f;
    doc.settings.SetDouble(Id::kSlopeStart, 1.0);
    doc.settings.SetDouble(Id::kSlopeEnd, 3.0);
    // General: from TStart (48); origin the peak (50).
    auto slope = Markers(5);
    ASSERT_EQ(1u, slope.size());
    EXPECT_EQ(4, slope[0].kind);
    EXPECT_EQ(L"Slope", slope[0].label.ToWString());
    EXPECT_NEAR(-0.001, slope[0].x1, 1e-12);
    EXPECT_NEAR(0.001, slope[0].x2, 1e-12);
    EXPECT_NEAR(2.0 * 0.001 + 0.5, slope[0].y1, 1e-7);
    EXPECT_NEAR(2.0 * 0.003 + 0.5, slope[0].y2, 1e-7);

    // Evoked responses count from the stimulus, which is also the origin.
    SetAnalysisType(doc.settings, 3);
    Event().mStimulusTick = 20;
    slope = Markers(5);
    ASSERT_EQ(1u, slope.size());
    EXPECT_NEAR(0.001, slope[0].x1, 1e-12);
    EXPECT_NEAR(0.003, slope[0].x2, 1e-12);

    Event().mSlope = kNaNf;
    EXPECT_TRUE(Markers(5).empty());
}

TEST_F(EventPlot, TauCurveHasTenPointsPerSample)
{
    auto& e = Event();
    e.mTauStartTick = 50;
    e.mTauEndTick = 70;
    e.mTau = 0.005f;
    e.mTauA = 0.1f;
    e.mTauB = 0.02f;
    Doc::TauCurve curve;
    source.GetTauCurve(curve);
    ASSERT_EQ(201, curve.count);
    EXPECT_EQ(0xFF0000u, curve.colour);
    EXPECT_FLOAT_EQ(0.0f, curve.x[0]);
    EXPECT_FLOAT_EQ(0.12f, curve.y[0]);
    EXPECT_NEAR(0.0001, curve.x[1], 1e-9);
    EXPECT_NEAR(0.020, curve.x[200], 1e-7);
    EXPECT_NEAR(0.1 * std::exp(-4.0) + 0.02, curve.y[200], 1e-7);

    for (auto change : {+[](ScriptedPlotDocument& d) { d.settings.SetBool(Id::kFirstMarker + 6, false); },
                        +[](ScriptedPlotDocument& d) { d.stored.mEvent.mTau = kNaNf; },
                        +[](ScriptedPlotDocument& d) { SetAnalysisType(d.settings, 1); }}) {
        ScriptedPlotDocument other;
        other.stored = doc.stored;
        change(other);
        Doc::EventPlotSource otherSource(other);
        otherSource.GetTauCurve(curve);
        EXPECT_EQ(0, curve.count);
        EXPECT_EQ(nullptr, curve.x);
    }
}

TEST_F(EventPlot, ParamNamesAndValueTexts)
{
    int count = 0;
    std::vector<KVT::String> names;
    SetAnalysisType(doc.settings, 4);
    source.ListParamNames(count, names);
    ASSERT_EQ(6, count);
    ASSERT_EQ(6u, names.size());
    const auto& table = doc.settings.GetParamTable();
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(table.GetDescriptor(4, i).mShortName.ToWString(), names[i].ToWString());

    SetAnalysisType(doc.settings, 0);
    const auto describe = [&](int32_t id) {
        KVT::String text;
        source.DescribeValue(table.FindRow(0, id), text);
        return text.ToWString();
    };
    EXPECT_EQ(L"Baseline: 0.04 mV", describe(2)); // the scripted runner gives values as stored
    EXPECT_EQ(L"TStart: 0.048 s", describe(0));
    Event().mCount = 7;
    Event().mTau = kNaNf;
    EXPECT_EQ(L"Tau: No value", describe(33));
    KVT::String text;
    source.DescribeValue(99, text);
    EXPECT_EQ(L"?: No value", text.ToWString());
}

TEST(DrevikBufferRead, ZeroFillsBeforeTheBlockAndAfterAShortRead)
{
    ComRef<Host::DataFile> file = MakeRecording();
    IUnknown* data = static_cast<IHostRecordData*>(file.Get());
    Doc::DrevikBuffer buffer(data, 0);

    std::vector<float> values(8, -1.0f);
    buffer.Read({-3, 0}, values); // block 0 holds five 7s
    EXPECT_EQ((std::vector<float>{0, 0, 0, 7, 7, 7, 7, 7}), values);
    values.assign(8, -1.0f);
    buffer.Read({2, 0}, values);
    EXPECT_EQ((std::vector<float>{7, 7, 7, 0, 0, 0, 0, 0}), values);

    // Wholly before the block: left as it is.
    values.assign(3, -1.0f);
    buffer.Read({-3, 0}, values);
    EXPECT_EQ((std::vector<float>{-1, -1, -1}), values);

    // Nothing the host can read: emptied.
    values.assign(4, -1.0f);
    buffer.Read({0, 9}, values);
    EXPECT_TRUE(values.empty());
    Doc::DrevikBuffer none(nullptr, 0);
    values.assign(4, -1.0f);
    none.Read({0, 1}, values);
    EXPECT_TRUE(values.empty());
}

} // namespace
