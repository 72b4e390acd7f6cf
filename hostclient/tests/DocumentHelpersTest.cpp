/*
 * Checks the document helpers mostly through tables of inputs and expected results: parsing
 * channel references out of formula text, formatting numbers, naming channels and choosing a
 * preview span. Channel indices are zero-based in the code and one-based in text, so "ch1" is
 * index 0. The last test passes no document at all and pins the fallback each helper gives.
 */
#include "hostclient/DocumentHelpers.h"
#include "platform/hostapi/IHostDocumentInfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using Refs = std::vector<ParsedChannelReference>;

struct ParseCase
{
    const wchar_t* text;
    // Each entry is the zero-based index, then whether an "r" and whether a "v" stood before the
    // word. In the first case rch2 and ch2 stay separate entries, while the second rch2 is dropped
    // as a duplicate.
    Refs expected;
};

TEST(DocumentHelpers, ParseChannelReferencesTable)
{
    const ParseCase cases[] = {
        {L"rch2+vchannel3+ch2+rch2", {{1, true, false}, {2, false, true}, {1, false, false}}},
        {L"ch1", {{0, false, false}}},
        {L"ch12*2", {{11, false, false}}},
        {L"channel7", {{6, false, false}}},
        // "channel" needs one more character; "chan5" is no channel word.
        {L"channel", {}},
        {L"chan5", {}},
        // Not followed by a digit, or at the very end.
        {L"chx1", {}},
        {L"1+ch", {}},
        {L"ch", {}},
        {L"c", {}},
        {L"", {}},
        // Earlier "c" characters do not hide a later reference.
        {L"calc(cch3)", {{2, false, false}}},
        {L"abs(ch3-ch4)+ch3", {{2, false, false}, {3, false, false}}},
        // The letter in front counts only right before the "c".
        {L"r ch2", {{1, false, false}}},
        {L"xvch9", {{8, false, true}}},
        // Numbers beyond 32 bits name no channel.
        {L"ch99999999999+ch2", {{1, false, false}}},
        {L"ch2147483648", {}},
        {L"ch2147483647", {{2147483646, false, false}}},
    };
    for (const auto& c : cases) {
        // Starts with a stale entry, so the cases that expect nothing also prove that the parser
        // clears its output.
        Refs found{{99, true, true}};
        ParseChannelReferences(KVT::String(c.text), found);
        EXPECT_EQ(found, c.expected) << "text: " << std::wstring(c.text).c_str();
    }
}

struct FormatCase
{
    double value;
    int precision;
    const wchar_t* text;
};

// The precision counts significant digits, not decimals: 1234567 at 3 becomes 1.23e+06. Trailing
// zeros are dropped, and NaN and the infinities give fixed words whatever the precision.
TEST(DocumentHelpers, FormatDoubleTable)
{
    const double inf = std::numeric_limits<double>::infinity();
    const FormatCase cases[] = {
        {1.5, 6, L"1.5"},
        {1.0 / 3.0, 3, L"0.333"},
        {1234567.0, 3, L"1.23e+06"},
        {-0.000012345, 2, L"-1.2e-05"},
        {100.0, 6, L"100"},
        {0.0, 4, L"0"},
        {inf, 5, L"infinity"},
        {-inf, 5, L"-infinity"},
        {std::nan(""), 0, L"NaN"},
        {std::nan(""), 17, L"NaN"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDouble(c.value, c.precision), c.text) << c.value << " / " << c.precision;
}

TEST(DocumentHelpers, ChannelLabelsAndReferenceTexts)
{
    const struct
    {
        // The largest index needs the label 2147483648, which no longer fits a signed 32-bit
        // integer, so the one must be added in a wider type.
        int32_t channel;
        const wchar_t* label;
    } cases[] = {{0, L"ch1"}, {2, L"ch3"}, {31, L"ch32"}, {2147483647, L"ch2147483648"}};
    for (const auto& c : cases)
        EXPECT_EQ(ChannelLabel(c.channel), c.label);

    // Without an object answering the document information, every kind names a channel.
    EXPECT_EQ(ChannelReferenceText(nullptr, MakeChannelReference(4, kRefKindChannel)), L"ch5");
    EXPECT_EQ(ChannelReferenceText(nullptr, MakeChannelReference(4, kRefKindObject)), L"ch5");
}

// The span is the first step of the 1, 2, 5, 10 ladder that is at least length / 400: 2000 gives
// exactly 5, while 2001 gives 5.0025 and so moves up to 10. The ladder ends at 2000, which is why
// a length of 1000000 does not get 2500, and a negative length gets the lowest step.
TEST(DocumentHelpers, PreviewSpanLadder)
{
    const struct
    {
        double length;
        double span;
    } cases[] = {
        {0.0, 1},        {400.0, 1},       {400.5, 2},       {1000.0, 5},       {2000.0, 5},
        {2001.0, 10},    {8000.0, 20},     {20000.0, 50},    {40000.0, 100},    {80000.0, 200},
        {200000.0, 500}, {400000.0, 1000}, {400001.0, 2000}, {1000000.0, 2000}, {-50.0, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PreviewSpanFor(c.length), c.span) << c.length;
}

TEST(DocumentHelpers, MissingDocumentGivesFallbacks)
{
    EXPECT_EQ(GetMaxChannelCount(nullptr), 16);
    EXPECT_EQ(GetChannelText(nullptr, MakeChannelReference(0, kRefKindChannel), 0), L"?");
    EXPECT_FALSE(FindChannelCalc(nullptr, MakeChannelReference(0, kRefKindChannel), 1));
    EXPECT_FALSE(IsHostFlagSet(nullptr));
    EXPECT_EQ(GetDocumentAttachedService(nullptr), nullptr);
    // The outputs start with values that differ from the fallbacks, to show that they are written
    // even without a document. The span falls back to 1, not 0.
    int32_t record = -1;
    LONGLONG start = -1, end = -1;
    double span = 0;
    GetPreviewRange(nullptr, record, start, end, span);
    EXPECT_EQ(record, 0);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 0);
    EXPECT_EQ(span, 1.0);
    // Begins as millivolts, so the comparison below shows that a failed read resets the unit to
    // its default.
    KVT::PrefixedUnit unit = KVT::PrefixedUnit::FromLetter(L"V", L'm');
    EXPECT_FALSE(ReadChannelTitle(nullptr, kHostTextTitle, unit));
    EXPECT_EQ(unit, KVT::PrefixedUnit());
}

} // namespace
