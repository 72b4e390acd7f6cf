// The channel calculation's settings line: its exact text, its round trip through the
// settings class, lines that are damaged or hostile, and the scale the settings give.
#include "base/BinIStream.h"
#include "base/BinOStream.h"
#include "document/ChanCalc.h"
#include "document/ChanCalcClass.h"
#include "document/ChanCalcSettings.h"
#include "platform/hostapi/ComRef.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

namespace {

using NX::ChanCalc::SettingsCOM;

// The bytes of a stream with the module's header and what write puts after it.
template <class Write> std::string StreamWith(Write write)
{
    std::stringbuf buffer;
    KVT::BinOStream out(&buffer);
    out.WriteHeader();
    write(out);
    return buffer.str();
}

std::string SavedBytes(SettingsCOM& settings)
{
    return StreamWith([&](KVT::BinOStream& out) { EXPECT_EQ(S_OK, settings.Save(&out)); });
}

std::string LineBytes(const std::wstring& line)
{
    return StreamWith([&](KVT::BinOStream& out) { out.WriteString(KVT::String(line.c_str())); });
}

// Loads the stream's line through the settings class, as the host recreates stored settings.
HRESULT LoadThroughClass(const std::string& bytes, ComRef<IPersistObject>& loaded)
{
    std::stringbuf buffer(bytes);
    KVT::BinIStream in(&buffer);
    in.ReadHeader();
    return NX::ChanCalc::GetSettingsClass().CreateFromStream(nullptr, &in, loaded.Out());
}

TEST(ChannelCalcSettings, DefaultsOnChannelThreeWriteTheLineAndRoundTrip)
{
    auto defaults = ComRef<SettingsCOM>::Adopt(new SettingsCOM(nullptr, 3));
    defaults->AddRef();
    EXPECT_EQ(L"1\t2\t1\t-1\t4\t1\t3\t777\n", defaults->FormatLine().ToWString());

    const std::string saved = SavedBytes(*defaults.Get());
    EXPECT_EQ(LineBytes(L"1\t2\t1\t-1\t4\t1\t3\t777\n"), saved);
    ComRef<IPersistObject> loaded;
    ASSERT_EQ(S_OK, LoadThroughClass(saved, loaded));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(saved, SavedBytes(*static_cast<SettingsCOM*>(loaded.Get())));

    // Other values, an id outside the parameter table among them, come back byte for byte.
    SettingsCOM other(nullptr, 12);
    other.mParam = 99;
    other.mTop = 0.25f;
    other.mBottom = -1e6f;
    other.mDecimals = 0;
    other.mAutoScale = false;
    EXPECT_EQ(L"1\t99\t0.25\t-1e+06\t0\t0\t12\t777\n", other.FormatLine().ToWString());
    const std::string otherSaved = SavedBytes(other);
    ComRef<IPersistObject> again;
    ASSERT_EQ(S_OK, LoadThroughClass(otherSaved, again));
    EXPECT_EQ(99, static_cast<SettingsCOM*>(again.Get())->mParam);
    EXPECT_EQ(otherSaved, SavedBytes(*static_cast<SettingsCOM*>(again.Get())));
}

TEST(ChannelCalcSettings, LineWithoutTheEndMarkFailsAndKeepsWhatItRead)
{
    ComRef<IPersistObject> loaded;
    EXPECT_EQ(E_FAIL, LoadThroughClass(LineBytes(L"1\t7\t0.5\t-0.5\t3\t0\t9\t778\n"), loaded));
    ASSERT_TRUE(loaded); // handed out whatever the load gave
    const auto* read = static_cast<SettingsCOM*>(loaded.Get());
    EXPECT_EQ(7, read->mParam);
    EXPECT_EQ(0.5f, read->mTop);
    EXPECT_EQ(-0.5f, read->mBottom);
    EXPECT_EQ(3, read->mDecimals);
    EXPECT_FALSE(read->mAutoScale);
    EXPECT_EQ(9, read->mChannel);
}

TEST(ChannelCalcSettings, HostileLinesFailWithoutHarm)
{
    const std::wstring veryLong(200000, L'7');
    const struct
    {
        const char* label;
        std::wstring line;
    } cases[] = {
        {"empty", L""},
        {"letters", L"a\tb\tc\td\te\tf\tg\th\n"},
        {"huge id", L"1\t99999999999999999999\t1\t-1\t4\t1\t3\t777\n"},
        {"huge top", L"1\t2\t1e999\t-1\t4\t1\t3\t777\n"},
        {"no line end", L"1\t2\t1\t-1\t4\t1\t3\t777"},
        {"cut short", L"1\t2\t1\t-1\n"},
        {"very long", veryLong},
        {"long after the fields", L"1\t2\t1\t-1\t4\t1\t3\t" + veryLong + L"\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ComRef<IPersistObject> loaded;
        EXPECT_EQ(E_FAIL, LoadThroughClass(LineBytes(c.line), loaded));
        EXPECT_TRUE(loaded);
    }
    // A stream that holds no string at all fails as well.
    ComRef<IPersistObject> none;
    EXPECT_TRUE(FAILED(LoadThroughClass(StreamWith([](KVT::BinOStream&) {}), none)));
}

} // namespace

namespace {

// The channel's scale maps each value onto the same sample count in every unit: APA of
// currents of -35.6 to -88.4 pA spans the samples as the same numbers in mV or V do.
TEST(ChannelCalcScaleTest, ScaleSpansTheValuesInEveryUnit)
{
    for (const double unit : {1.0, 1e-3, 1e-6, 1e-9, 1e-12}) {
        SCOPED_TRACE(unit);
        const float top = static_cast<float>(-35.6 * unit), bottom = static_cast<float>(-88.4 * unit);
        const NX::ChanCalc::OutputScale s = NX::ChanCalc::ComputeOutputScale(top, bottom);
        auto count = [&](double value) { return value * unit / s.scale - s.offset; };
        EXPECT_NEAR(NX::ChanCalc::kSampleHalfSpan, count(-35.6), 1.0);
        EXPECT_NEAR(-NX::ChanCalc::kSampleHalfSpan, count(-88.4), 1.0);
        EXPECT_NEAR(0.0, count(-62.0), 1.0);

        // One value: spread apart by a part of it, so that it lies in the middle (to the float
        // the ends are kept in).
        const NX::ChanCalc::OutputScale one = NX::ChanCalc::ComputeOutputScale(top, top);
        EXPECT_NEAR(0.0, -35.6 * unit / one.scale - one.offset, 1000.0);
        EXPECT_LT(one.scale, std::fabs(top) * 1e-6);
        // Only zeros: one unit of the channel's each way.
        const NX::ChanCalc::OutputScale zero = NX::ChanCalc::ComputeOutputScale(0.0f, 0.0f, unit);
        EXPECT_NEAR(NX::ChanCalc::kSampleHalfSpan, unit / zero.scale - zero.offset, 1.0);
    }
}

} // namespace
