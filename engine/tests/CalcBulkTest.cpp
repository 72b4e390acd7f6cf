// The bulk stage: its parameter rules, the slope window from the host's timing, every
// parameter of a cardiac action potential with known answers, stimulus-only events, and the
// whole analysis chain read every way.
#include "engine/CalcBulk.h"
#include "engine/CalcEnumDescriptor.h"
#include "engine/tests/EnumeratorTestSources.h"
#include "engine/tests/ScriptedSources.h"
#include "host/com/ComObject.h"
#include "host/data/DataFile.h"
#include "hostclient/SettingsChildData.h"
#include "platform/hostapi/ComRef.h"
#include "host/data/SyntheticRecording.h"

#include "base/String.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <vector>

namespace {

using NX::Enum::EventBCalcBase2;
using NX::Enum::EventFCalc;
using NX::Enum::CalcBulk::Params;

TEST(CalcBulkParams, AccessRules)
{
    struct Case
    {
        int index;
        double given, stored;
    };
    const Case cases[] = {
        {0, -1.0, 0.0},   {0, 5.5, 6.0},   {0, 6.0, 0.0},   {0, 2.4, 2.0},     {0, -0.3, 0.0},
        {3, -1.0, 0.0},   {3, 1.5, 2.0},   {3, 2.2, 2.0},   {5, -1.0, 30.0},   {6, -1.0, 70.0},
        {7, -1.0, 30.0},  {8, -1.0, 70.0}, {5, 12.5, 13.0}, {14, -1.0, 50.0},  {14, 20.4, 20.0},
        {15, -1.0, 4.0},  {15, 2.5, 2.5},  {1, -1.0, -1.0}, {4, -3.25, -3.25}, {9, 12.5, 12.5},
        {13, -1.0, -1.0},
    };
    Params params;
    EXPECT_EQ(16, params.GetCount());
    for (const Case& c : cases) {
        double v = c.given;
        params.AccessParam(c.index, &v, true);
        double got = 12345.0;
        params.AccessParam(c.index, &got, false);
        EXPECT_EQ(c.stored, got) << "index " << c.index << " given " << c.given;
    }
}

// The table gives each argument the name the host shows for it: a field out of place would
// take another argument's value.
TEST(CalcBulkParams, TableFollowsTheHostsArgumentList)
{
    const auto& descriptor = CalcEnums::GetCalcEnumDescriptor(CalcEnums::CalcEnumFunction::CalcBulk);
    ASSERT_EQ(2 + Params::kCount + 4, descriptor.mParamCount); // the two sources first, the limits last
    for (int i = 0; i < Params::kCount; ++i)
        EXPECT_STREQ(descriptor.mParamNames[2 + i], Params::kParams[i].mName) << "argument " << i;
}

TEST(CalcBulkParams, SlopeWindowFromHostTiming)
{
    struct Case
    {
        HostSampleTiming timing;
        int32_t window;
    };
    const Case cases[] = {
        {{1, 1, 0.0}, 5},
        {{1, 2, 0.0}, 10},
        {{2, 1, 0.0}, 2},
        {{1, 1, 1.0}, 4},
        // What would divide by zero, or give no window at all, keeps the smallest one.
        {{1, 1, 5.0}, 2},
        {{1, 1, 9.0}, 2},
        {{3, 1, 0.0}, 2},
        {{0, 1, 0.0}, 1000},
        {{1, 0, 0.0}, 2},
        {{0, 0, 0.0}, 2},
        {{1, 1000000, 0.0}, 1000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.window, Params::SlopeWindowFromTiming(c.timing))
            << c.timing.p << "/" << c.timing.q << " " << c.timing.o;
}

// A cardiac action potential at 1 ms per tick, from a base tick b: baseline -80 mV, a linear
// upstroke over ticks b+101 to b+112 up to 20 mV, a falling plateau to 8 mV at b+152, flat to
// b+252, repolarisation at 5/3 mV a tick down to -92 mV at b+312, then a recovery
// -80 - 12 exp(-t / 20 ticks). No sample lies on a 10 % level of the height.
double ActionPotential(int32_t t)
{
    if (t < 101)
        return -80.0;
    if (t <= 112)
        return -80.0 + 100.0 * (t - 101) / 11.0;
    if (t <= 152)
        return 20.0 - 0.3 * (t - 112);
    if (t <= 252)
        return 8.0;
    if (t <= 312)
        return 8.0 - 5.0 / 3.0 * (t - 252);
    return -80.0 - 12.0 * std::exp(-(t - 312) / 20.0);
}

constexpr int32_t kSecond = 500; // base tick of the second potential
constexpr double kT = 0.001;

std::vector<float> CardiacSamples()
{
    std::vector<float> v(1100);
    uint32_t x = 5;
    for (int32_t t = 0; t < 1100; ++t) {
        double s = ActionPotential(t) + (ActionPotential(t - kSecond) + 80.0);
        // A little noise on the recoveries only, where nothing but the Tau fit looks.
        const int32_t r = t >= kSecond ? t - kSecond : t;
        if (r >= 312) {
            x = x * 1664525u + 1013904223u;
            s += (static_cast<double>(x >> 8) / 16777216.0 - 0.5) * 0.02;
        }
        v[static_cast<size_t>(t)] = static_cast<float>(s);
    }
    return v;
}

// The record the plateau and Tau window stage gives for the potential at base b; sign -1 gives
// that of its mirror image (every sample negated), a peak that points down.
EventBCalcBase2 CardiacEvent(int32_t b, int32_t nextBound, float sign = 1.0f)
{
    EventBCalcBase2 e;
    e.mTick = b + 112;
    e.mValue = 20.0 * sign;
    e.mKind = NX::Enum::EventPkStm::kPeak;
    e.mStimulusTick = b + 95;
    e.mBaselineStartTick = b + 60;
    e.mBaselineEndTick = b + 95;
    e.mBaseline = -80.0f * sign;
    e.mPolarity = sign;
    e.mMaxValue = 20.0f * sign;
    e.mMaxTick = b + 112;
    e.mStartPercentTick = b + 101;
    e.mEndPercentTick = b + 305;
    e.mNextEventBound = nextBound;
    e.mTauStartTick = b + 312;
    e.mTauEndTick = b + 400;
    e.mAHPAmplitude = -12.0f * sign;
    e.mReturnToBaselineTick = b + 400;
    e.mMidPltTick = b + 130;
    e.mPlateauCenterTick = b + 200;
    return e;
}

// Area, Tau, plateau windows, slopes, value at 20 ms after the stimulus.
constexpr const wchar_t* kArguments = L"calcbulk 0 0 0 50 0 0 30 70 30 70 20 10 0 5 20 50 4";

std::vector<EventFCalc> RunStage(const std::vector<float>& samples, const std::vector<EventBCalcBase2>& input,
                                 const wchar_t* arguments = kArguments)
{
    EngineTest::ScriptedFloatEnum channel(samples);
    auto events = EngineTest::ScriptedEventStream::Of(input);
    auto* stage = new NX::Enum::CalcBulk::Enumerator(nullptr, nullptr);
    long flags = 0;
    EXPECT_EQ(S_OK, stage->SetArgumentText(KVT::String(arguments).GetInterface(), &flags));
    IUnknown* sources[] = {static_cast<IEnumFloatEx*>(&channel), static_cast<IEnumEventEx*>(&events)};
    EXPECT_EQ(S_OK, stage->Initialise(0, 2, sources, nullptr, kT, 0));
    std::vector<EventFCalc> out;
    std::vector<EventFCalc> buffer(8);
    for (int guard = 0; guard < 100; ++guard) {
        ULONG n = 0;
        long next = 0;
        const HRESULT hr = stage->Next(8 * sizeof(EventFCalc), kRecordEndOffset, buffer.data(), &n, &next);
        out.insert(out.end(), buffer.begin(), buffer.begin() + n);
        if (hr != S_OK)
            break;
    }
    static_cast<ICalcEnum*>(stage)->Release();
    return out;
}

bool IsNaNNotUnset(float f)
{
    return std::isnan(f) && !NX::Enum::IsUnsetFloat(f);
}

TEST(CalcBulkStage, MeasuresEveryParameterOfCardiacActionPotential)
{
    // Polarity +1, and -1 for the mirror image: times and widths are the same, values and
    // areas change their sign, and the largest slope of one is the smallest of the other.
    for (const float sign : {1.0f, -1.0f}) {
        SCOPED_TRACE(testing::Message() << "polarity " << sign);
        std::vector<float> samples = CardiacSamples();
        for (float& v : samples)
            v *= sign;
        const std::vector<EventFCalc> out = RunStage(
            samples, {CardiacEvent(0, kSecond + 94, sign), CardiacEvent(kSecond, kRecordEndOffset, sign)});
        ASSERT_EQ(2u, out.size());
        const bool up = sign > 0;

        // T x the sum of (sample - baseline) over [from, to), relative to base b.
        auto area = [&](int32_t b, int32_t from, int32_t to) {
            double sum = 0.0;
            for (int32_t t = b + from; t < b + to; ++t)
                sum += static_cast<float>(samples[static_cast<size_t>(t)] + 80.0f * sign);
            return kT * sum;
        };
        auto mean = [&](int32_t b, int32_t from, int32_t to) {
            double sum = 0.0;
            for (int32_t t = b + from; t < b + to; ++t)
                sum += samples[static_cast<size_t>(t)];
            return sum / (to - from);
        };
        // Level 10k % is passed on the rise at 101 + ceil(1.1k) and on the fall at 305 - 6k
        // (146 for 90 %).
        auto rise = [](int k) { return 101 + (11 * k + 9) / 10; };
        auto fall = [](int k) { return k == 9 ? 146 : 305 - 6 * k; };
        const double upstroke = 100.0 / 11.0 / kT, repolarisation = -5.0 / 3.0 / kT;

        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(i);
            const int32_t b = i * kSecond;
            const EventFCalc& e = out[static_cast<size_t>(i)];
            EXPECT_EQ(b + 112, e.mTick);
            const double tol = 1e-6;
            EXPECT_NEAR((b + 101) * kT, e.GetValue(0), tol); // TStart
            EXPECT_EQ(i + 1, e.GetValue(1));                 // Count
            EXPECT_EQ(-80.0f * sign, e.GetValue(2));         // Baseline
            EXPECT_NEAR(11 * kT, e.GetValue(3), tol);        // TimeToPeak
            EXPECT_EQ(20.0f * sign, e.GetValue(4));          // APeak
            EXPECT_EQ(100.0f * sign, e.GetValue(5));         // Height
            for (int id : {6, 7, 8, 22})
                EXPECT_EQ(-1.0f, e.GetValue(id)) << id;
            EXPECT_NEAR(204 * kT, e.GetValue(9), tol);            // Width
            EXPECT_NEAR(area(b, 101, 151), e.GetValue(10), 1e-5); // Area over 50 ms from the start
            // Five-point slopes: the upstroke and the repolarisation, which change places.
            EXPECT_NEAR(up ? upstroke : -repolarisation, e.GetValue(11), 0.05);
            EXPECT_NEAR(up ? repolarisation : -upstroke, e.GetValue(12), 0.05);
            const double tUpstroke = e.GetValue(up ? 13 : 14) / kT,
                         tRepolarisation = e.GetValue(up ? 14 : 13) / kT;
            EXPECT_GE(tUpstroke, 2 - 1e-3);
            EXPECT_LE(tUpstroke, 9 + 1e-3);
            EXPECT_GE(tRepolarisation, 153 - 1e-3);
            EXPECT_LE(tRepolarisation, 201 + 1e-3);
            EXPECT_EQ(samples[static_cast<size_t>(b + 101 + std::lround(e.GetValue(13) / kT))],
                      e.GetValue(15));
            EXPECT_EQ(samples[static_cast<size_t>(b + 101 + std::lround(e.GetValue(14) / kT))],
                      e.GetValue(16));
            // Rise crossings of 30 % and 70 % at 105 and 109, fall crossings at 263 and 287.
            EXPECT_NEAR(4 * kT, e.GetValue(17), tol);
            EXPECT_NEAR(24 * kT, e.GetValue(18), tol);
            EXPECT_NEAR(sign * (ActionPotential(109) - ActionPotential(105)) / (4 * kT), e.GetValue(19),
                        0.01);
            EXPECT_NEAR(sign * (ActionPotential(287) - ActionPotential(263)) / (24 * kT), e.GetValue(20),
                        0.01);
            EXPECT_EQ(-12.0f * sign, e.GetValue(21));
            for (int k = 1; k <= 9; ++k)
                EXPECT_NEAR((fall(k) - rise(k)) * kT, e.GetValue(22 + k), tol) << "Width" << k * 10;
            if (i == 0)
                EXPECT_TRUE(IsNaNNotUnset(e.GetValue(32))); // no period before the first
            else
                EXPECT_NEAR(kSecond * kT, e.GetValue(32), tol); // Period
            EXPECT_NEAR(0.020, e.GetValue(33), 2e-4);           // Tau of the recovery
            EXPECT_NEAR(-12.0 * sign, e.mTauA, 0.05);
            EXPECT_NEAR(-80.0 * sign, e.mTauB, 0.05);
            for (int j = 1; j <= 9; ++j)
                EXPECT_NEAR((fall(10 - j) - 101) * kT, e.GetValue(33 + j), tol) << "APD" << j * 10;
            EXPECT_NEAR(e.GetValue(40) - e.GetValue(36), e.GetValue(43), tol); // APD70 - APD30
            EXPECT_NEAR(mean(b, 125, 135), e.GetValue(44), 1e-5);              // PLT window around tick 130
            EXPECT_NEAR(8.0 * sign, e.GetValue(45), 1e-6);                  // plateau window around tick 200
            EXPECT_NEAR(sign * ActionPotential(115), e.GetValue(46), 1e-5); // 20 ms after the stimulus
            EXPECT_NEAR(6 * kT, e.GetValue(47), tol);                       // Latency
            EXPECT_NEAR(sign * upstroke, e.GetValue(48), 0.01);             // Slope over the first 5 ms
            EXPECT_NEAR(sign * (-80.0 - 100.0 / 11.0), e.mSlopeIntercept, 1e-3);
            EXPECT_TRUE(NX::Enum::IsUnsetFloat(e.GetValue(49)));
            EXPECT_TRUE(NX::Enum::IsUnsetFloat(e.GetValue(50)));
            EXPECT_NEAR(17 * kT, e.GetValue(51), tol);
            // MaxNegSlope takes the steepest fall from 50 ms after the peak: the repolarisation
            // up, the flat plateau (the mirrored repolarisation rises) down.
            EXPECT_NEAR(up ? -repolarisation : 0.0, e.GetValue(52), 0.01);
            EXPECT_NEAR(95 * kT, e.GetValue(53), tol);            // AHPWidth
            EXPECT_NEAR(area(b, 305, 400), e.GetValue(54), 1e-5); // AHPArea
            EXPECT_NEAR(299 * kT, e.GetValue(55), tol);           // APDtot
            EXPECT_NEAR(area(b, 101, 306), e.GetValue(56), 1e-4); // PeakArea
            EXPECT_NEAR((b + 305) * kT, e.GetValue(57), tol);     // TEnd
            EXPECT_EQ(0.0f, e.GetValue(58));
            EXPECT_EQ(b + 101 + 6, e.mHalfLevelFirstTick);
            EXPECT_EQ(b + 275, e.mHalfLevelLastTick);
        }
    }
}

TEST(CalcBulkStage, StimulusWithoutPeak)
{
    const std::vector<float> samples = CardiacSamples();
    EventBCalcBase2 stimulus;
    stimulus.mTick = 50;
    stimulus.mValue = NX::Enum::StimulusOnlyValue();
    stimulus.mStimulusTick = 50;
    stimulus.mBaseline = -80.0f;
    stimulus.mNextEventBound = 94;
    // Analysis type 3: the area and the slope are measured from the stimulus.
    const auto out = RunStage(
        samples, {stimulus, CardiacEvent(0, kRecordEndOffset), CardiacEvent(kSecond, kRecordEndOffset)},
        L"calcbulk 0 3 0 10 0 0 30 70 30 70 20 10 0 5 20 50 4");
    ASSERT_EQ(3u, out.size());
    const EventFCalc& s = out[0];
    EXPECT_EQ(1, s.GetValue(1));
    for (int id : {3, 4, 5, 17, 18, 19, 20, 32, 44, 45, 47, 51})
        EXPECT_TRUE(IsNaNNotUnset(s.GetValue(id))) << id;
    EXPECT_EQ(0.0f, s.GetValue(10)); // ticks 50 to 59 lie on the baseline
    EXPECT_NEAR(0.0, s.GetValue(48), 1e-3);
    EXPECT_EQ(-80.0f, s.GetValue(46));
    // The next event counts on and has no period.
    EXPECT_EQ(2, out[1].GetValue(1));
    EXPECT_TRUE(IsNaNNotUnset(out[1].GetValue(32)));
    EXPECT_NEAR(kSecond * kT, out[2].GetValue(32), 1e-6);
}

} // namespace

namespace {

// The analysis child data as the stage sees it: whatever hangs under its type id and answers
// the settings face (or, like another module's object, does not).
class SettingsChild : public Host::ComObject<IDrevikDataChildData, NX::INXSettingsChildData>
{
public:
    SettingsChild(bool answersSettings, HRESULT result, LONGLONG reference)
        : mAnswersSettings(answersSettings), mResult(result), mReference(reference)
    {
    }
    HRESULT STDMETHODCALLTYPE GetTypeId(ULONG* id) override
    {
        return *id = NX::GetSettingsChildTypeId(), S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(LONG, LONG, LONG, IUnknown*, IDrevikDataChildData**) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE OnRecordsChanged(LONG, LONG, LONG, LONG, LONG) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnRecordsMoved(LONG, LONG, LONG) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnChannelChanged(LONG, LONG, LONGLONG, LONG, LONG, LONG, LONG, LONG) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetSourceRef(LONGLONG* reference) override
    {
        *reference = mReference;
        return mResult;
    }
    HRESULT STDMETHODCALLTYPE SetSourceRef(LONGLONG reference) override
    {
        mReference = reference;
        return S_OK;
    }

protected:
    void* FindInterface(REFIID iid) override
    {
        if (iid == NX::IID_INXSettingsChildData && !mAnswersSettings)
            return nullptr;
        return ComObject::FindInterface(iid);
    }

private:
    bool mAnswersSettings;
    HRESULT mResult;
    LONGLONG mReference;
};

// The stage reads its source channel from the file's settings child data without knowing the
// document that made it; a file without one reads as the reference a new one starts with.
TEST(CalcBulkParams, ReadsSourceChannelFromTheSettingsChildData)
{
    EnumeratorTest::InstallFakeTypeRegistry();
    const int64_t kept = 0x123456789;
    const LONGLONG named = NX::SourceRef{2, NX::kSourceRefFlags}.ToBits();
    struct Case
    {
        const char* label;
        bool hasFile, hasChild, answersSettings;
        HRESULT result;
        int64_t expected;
    };
    const Case cases[] = {
        {"no data file", false, false, false, S_OK, kept},
        {"no child data yet", true, false, false, S_OK, NX::kNoSourceRef.ToBits()},
        {"the settings child names a channel", true, true, true, S_OK, named},
        {"another module's child under the type id", true, true, false, S_OK, kept},
        {"a settings child that fails to answer", true, true, true, E_FAIL, kept},
    };
    for (const Case& c : cases) {
        Host::SyntheticRecipe synth;
        synth.recordSeconds = 0.1;
        const auto file =
            ComRef<Host::DataFile>::Adopt(new Host::DataFile(Host::GenerateSynthetic(synth).recording));
        if (c.hasChild) {
            const auto child =
                ComRef<SettingsChild>::Adopt(new SettingsChild(c.answersSettings, c.result, named));
            ASSERT_EQ(S_OK, file->GetChildData().AddChild(0, static_cast<IDrevikDataChildData*>(child.Get())))
                << c.label;
        }
        Params params(c.hasFile ? file.Get() : nullptr);
        params.mChannelReference = kept;
        params.SetSources(0, nullptr, nullptr);
        EXPECT_EQ(c.expected, params.mChannelReference) << c.label;
        LONG children = -1;
        file->GetChildData().GetCount(&children);
        EXPECT_EQ(c.hasChild ? 1 : 0, children) << c.label << ": the stage attaches nothing";
    }
}

} // namespace
