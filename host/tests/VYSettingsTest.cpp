// The sibling extension's detection settings: text form, copies, masks, validity, hostile
// texts, and the expressions and units it gives the module.
#include "base/String.h"
#include "host/vy/DetectionSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace Host::VY;

namespace {

// Goes through the interface as a client would. The string is read only after the out parameter's
// scope has ended.
std::wstring Text(IVYDetectionSettings* s)
{
    KVT::String text;
    {
        KVT::StringOutParam out(text);
        EXPECT_EQ(s->GetText(out), S_OK);
    }
    return text.ToWString();
}

HRESULT SetText(IVYDetectionSettings* s, const std::wstring& text)
{
    return s->SetText(KVT::String(text).GetInterface());
}

bool Valid(IVYDetectionSettings* s)
{
    // 7 is neither of the two allowed answers, so a flag that was never written fails the check
    // below. The interface uses COM booleans, where true is -1.
    short valid = 7;
    EXPECT_EQ(s->IsValid(&valid), S_OK);
    EXPECT_TRUE(valid == 0 || valid == -1);
    return valid != 0;
}

double Param(IVYDetectionSettings* s, LONG index)
{
    // No test here sets -99, so a value that was not written is easy to tell from a stored one.
    double value = -99;
    EXPECT_EQ(s->GetParam(index, &value), S_OK) << index;
    return value;
}

DetectionValues StoredValues(IVYDetectionSettings* s)
{
    DetectionValues v;
    EXPECT_TRUE(ReadValues(s, v));
    return v;
}

// Compares field by field, because plain equality misleads for the threshold: NaN differs from
// itself, and -0.0 equals 0.0. NaN is therefore compared as a property, and the sign on its own.
void ExpectSame(const DetectionValues& a, const DetectionValues& b)
{
    EXPECT_EQ(a.channel, b.channel);
    EXPECT_EQ(a.sdMode, b.sdMode);
    EXPECT_EQ(a.function, b.function);
    EXPECT_EQ(std::isnan(a.threshold), std::isnan(b.threshold));
    if (!std::isnan(a.threshold)) {
        EXPECT_EQ(a.threshold, b.threshold);
        EXPECT_EQ(std::signbit(a.threshold), std::signbit(b.threshold));
    }
    EXPECT_EQ(a.presetMark, b.presetMark);
    EXPECT_EQ(a.negativeAllowed, b.negativeAllowed);
}

// Takes a member pointer, so one helper serves each method that turns one text into another. The
// expected result is a parameter because S_FALSE can come with a text as well.
std::wstring Out(HRESULT (IVYDetectionSettings::*get)(IAutoKVTString*, IAutoKVTString**),
                 IVYDetectionSettings* s, const wchar_t* in, HRESULT expected = S_OK)
{
    KVT::String text;
    {
        KVT::StringOutParam out(text);
        EXPECT_EQ((s->*get)(KVT::String(in).GetInterface(), out), expected);
    }
    return text.ToWString();
}

// Sets all six fields, so no case below rests on a default it does not show.
DetectionValues Make(int32_t channel, bool sd, DetectionFunction f, double threshold, int32_t mark,
                     bool negative)
{
    DetectionValues v;
    v.channel = channel;
    v.sdMode = sd;
    v.function = f;
    v.threshold = threshold;
    v.presetMark = mark;
    v.negativeAllowed = negative;
    return v;
}

TEST(VYSettings, TextRoundTripsEveryField)
{
    using F = DetectionFunction;
    // Chosen for what a text form tends to lose: 0.1 + 0.2 needs 17 digits, 2147483647 is the
    // largest channel number, and -0.0 has only its sign. The channel -1 and the NaN are not valid
    // settings, but must survive the text all the same.
    const DetectionValues cases[] = {
        DetectionValues(),
        Make(7, false, F::Negative, 0.1 + 0.2, 1003, true),
        Make(0, true, F::Channel, 0.05, 2, false),
        Make(2147483647, false, F::Channel, -1e-300, 0, true),
        Make(3, false, F::Channel, -0.0, 0, true),
        Make(-1, false, F::Negative, 123456789.123456789, 4, false),
        Make(1, true, F::Channel, std::numeric_limits<double>::quiet_NaN(), 0, false),
    };
    for (const auto& values : cases) {
        const auto original = DetectionSettings::Make(values);
        const std::wstring text = Text(original.Get());
        SCOPED_TRACE(testing::PrintToString(text));
        // Its threshold and mark of 8 occur in none of the cases, so a key left out of the text or
        // skipped in reading would show.
        const auto read = DetectionSettings::Make(Make(9, true, F::Negative, 8, 8, true));
        EXPECT_EQ(SetText(read.Get(), text), S_OK);
        ExpectSame(StoredValues(read.Get()), values);
        // Writing again gives the same text, so equal settings can be compared by their text.
        EXPECT_EQ(Text(read.Get()), text);
    }
    EXPECT_EQ(Text(DetectionSettings::Make(Make(2, false, F::Negative, 0.02, 1001, true)).Get()),
              L"channel=2;mode=absolute;function=negative;threshold=0.02;negative=1;preset=1001");
    // Keys may be missing or in another order.
    const auto partial = DetectionSettings::Make();
    EXPECT_EQ(SetText(partial.Get(), L"threshold=5;channel=4"), S_OK);
    // The keys that are missing take the defaults: S.D. mode, the plain channel, mark 0 and no
    // negative values.
    ExpectSame(StoredValues(partial.Get()), Make(4, true, F::Channel, 5, 0, false));
}

TEST(VYSettings, HostileTextsLeaveAnInvalidObject)
{
    // Reading is strict: a key given twice, an empty part, an unknown key, hexadecimal, a blank
    // before a number, an overflow or a word in other case spoils the whole text. The text with
    // the embedded null is built with its full length of 22, 11 characters before the null and 10
    // behind it; a reader that stopped at the null would see a good "threshold=3".
    const std::wstring hostile[] = {
        L"",
        L"garbage",
        L"channel=1;channel=2",
        L"channel=1;;threshold=3",
        L"channel=1;",
        L"colour=red",
        L"threshold=3e999",
        L"threshold=0x10",
        L"threshold= 3",
        L"channel=99999999999",
        L"channel=1.5",
        L"preset=-1",
        L"mode=SD",
        L"negative=2",
        L"function=negative;function=channel",
        std::wstring(L"threshold=3\0;channel=1", 22),
        L"threshold=3;channel=\x00e9",
        std::wstring(2000, L'='),
        L"channel=1;" + std::wstring(5000, L'1'),
        L"a=1;b=2;c=3;d=4;e=5;f=6;g=7",
    };
    for (const auto& text : hostile) {
        // Cut to 60 characters, because some of these texts are thousands long.
        SCOPED_TRACE(testing::PrintToString(text.substr(0, 60)));
        const auto s = DetectionSettings::Make(Make(5, false, DetectionFunction::Negative, 0.02, 1001, true));
        // The object starts valid and with values other than the defaults, so the fallback checked
        // below comes from this failed call.
        EXPECT_EQ(SetText(s.Get(), text), E_INVALIDARG);
        EXPECT_FALSE(Valid(s.Get()));
        // The defaults, the channel kept, and no threshold: the same after a round trip.
        const DetectionValues v = StoredValues(s.Get());
        EXPECT_EQ(v.channel, 5);
        // NaN is what makes the object invalid. It is part of the values, so the state can travel
        // with the text.
        EXPECT_TRUE(std::isnan(v.threshold));
        EXPECT_TRUE(v.sdMode);
        EXPECT_EQ(v.presetMark, 0);
        const auto copy = DetectionSettings::Make();
        // Reading and validity are separate: the text of an invalid object is well formed and
        // reads with S_OK, yet the copy is as invalid as its source.
        EXPECT_EQ(SetText(copy.Get(), Text(s.Get())), S_OK);
        EXPECT_FALSE(Valid(copy.Get()));
        // Nothing to detect with.
        KVT::String expression;
        {
            KVT::StringOutParam out(expression);
            // An error rather than an expression with a NaN in it.
            EXPECT_EQ(s->GetDetectorExpression(KVT::String(L"ch1").GetInterface(), 0, 0, out), E_FAIL);
        }
    }
}

TEST(VYSettings, Validity)
{
    using F = DetectionFunction;
    // In S.D. mode both ends belong to the range: 0.05 and 9 pass, 0.0499 and 9.001 do not. In
    // absolute mode there is no upper limit but the number must be finite, and 0 or less needs the
    // permission for negative values. A channel below 0 is not valid, whatever the threshold.
    const struct
    {
        DetectionValues values;
        bool valid;
    } cases[] = {
        {Make(0, true, F::Channel, 0.05, 0, false), true},
        {Make(0, true, F::Channel, 9, 0, false), true},
        {Make(0, true, F::Channel, 0.0499, 0, false), false},
        {Make(0, true, F::Channel, 9.001, 0, false), false},
        {Make(0, true, F::Channel, 3, 0, true), true},
        {Make(-1, true, F::Channel, 3, 0, false), false},
        {Make(0, false, F::Channel, 0.001, 0, false), true},
        {Make(0, false, F::Channel, 1000, 0, false), true},
        {Make(0, false, F::Channel, 0, 0, false), false},
        {Make(0, false, F::Channel, -3, 0, false), false},
        {Make(0, false, F::Channel, 0, 0, true), true},
        {Make(0, false, F::Negative, -3, 0, true), true},
        {Make(0, false, F::Channel, std::numeric_limits<double>::infinity(), 0, true), false},
        {Make(0, false, F::Channel, std::numeric_limits<double>::quiet_NaN(), 0, true), false},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        // The table has no names, so the row's index identifies a failure.
        SCOPED_TRACE(i);
        EXPECT_EQ(Valid(DetectionSettings::Make(cases[i].values).Get()), cases[i].valid);
    }
}

TEST(VYSettings, DiagnosesEachWrongValueInTheTextsOwnWords)
{
    // Each row gives pieces of the message and not all of its wording, so the text can change
    // around them. Rows with nothing expected are valid settings, for which the diagnosis is
    // empty.
    const struct
    {
        const wchar_t* text;
        std::vector<std::wstring> said; // in this order
        // Keeps a message from blaming a value that is right.
        std::vector<std::wstring> notSaid;
    } cases[] = {
        {L"channel=0;mode=sd;function=negative;threshold=3", {}, {}},
        {L"mode=absolute;threshold=2e-11", {}, {}},
        // A channel below 0 is the channel's fault, not the threshold's.
        {L"channel=-1;mode=sd;function=negative;threshold=3",
         {L"channel=-1: channel takes a channel index from 0", L"--channel or setting 2001"},
         {L"threshold"}},
        {L"channel=-7;mode=absolute;threshold=4e-11", {L"channel=-7: "}, {L"threshold"}},
        {L"threshold=12", {L"threshold=12: in mode=sd the threshold is from 0.05 to 9"}, {L"channel"}},
        {L"mode=absolute;threshold=-3.5e-11", {L"threshold=-3.5e-11: in mode=absolute", L"negative=1"}, {}},
        {L"mode=absolute;threshold=inf;negative=1",
         {L"threshold=inf: the threshold is no finite number"},
         {}},
        // Both wrong: both named.
        {L"channel=-1;threshold=0.01", {L"channel=-1: ", L"; threshold=0.01: in mode=sd"}, {}},
        // What does not read says where.
        {L"channel=x;threshold=3", {L"channel=x: channel takes a channel index from 0"}, {L"threshold="}},
        {L"chanel=1", {L"there is no key \"chanel\""}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
        const std::wstring said = DiagnoseText(c.text);
        // Compared in both directions: valid settings must get no message, and wrong ones must get
        // some.
        EXPECT_EQ(said.empty(), c.said.empty()) << testing::PrintToString(said);
        size_t at = 0;
        for (const std::wstring& part : c.said) {
            // Each search starts behind the piece found before, which is what checks the order. A
            // hit for "channel=-1: " at position 0 moves the start to 12, so the threshold's part
            // must follow it.
            const size_t found = said.find(part, at);
            EXPECT_NE(std::wstring::npos, found)
                << testing::PrintToString(part) << " in " << testing::PrintToString(said);
            // A piece that is missing leaves the start where it was, so the pieces after it are
            // still looked for and reported on their own.
            at = found == std::wstring::npos ? at : found + part.size();
        }
        for (const std::wstring& part : c.notSaid)
            EXPECT_EQ(std::wstring::npos, said.find(part)) << testing::PrintToString(said);
    }
}

TEST(VYSettings, CloneCopyFromMasksAndReset)
{
    const DetectionValues preset = Make(4, false, DetectionFunction::Negative, 0.03, 2, true);
    const auto source = DetectionSettings::Make(preset);
    ComRef<IVYDetectionSettings> clone;
    // Clone takes everything, channel and mark included, unlike CopyFrom below.
    ASSERT_EQ(source->Clone(clone.Out()), S_OK);
    ExpectSame(StoredValues(clone.Get()), preset);
    // A copy of its own.
    EXPECT_EQ(clone->SetParam(kVYParamThreshold, 0.5), S_OK);
    // The source keeps 0.03 after the clone was changed, so the two share no values.
    EXPECT_EQ(Param(source.Get(), kVYParamThreshold), 0.03);

    // Mask 0: the detection values, neither channel nor mark; 0xFFFF adds the mark.
    const auto target = DetectionSettings::Make(Make(1, true, DetectionFunction::Channel, 3, 1001, false));
    EXPECT_EQ(target->CopyFrom(source.Get(), kVYCopyValues), S_OK);
    // Mode, function, threshold and the negative flag come from the source. The channel 1 and the
    // mark 1001 are the target's own.
    ExpectSame(StoredValues(target.Get()), Make(1, false, DetectionFunction::Negative, 0.03, 1001, true));
    EXPECT_EQ(target->CopyFrom(source.Get(), kVYCopyWithPresetMark), S_OK);
    // Only the mark has changed, to the source's 2. The source's channel 4 is not taken with this
    // mask either.
    ExpectSame(StoredValues(target.Get()), Make(1, false, DetectionFunction::Negative, 0.03, 2, true));
    EXPECT_EQ(target->CopyFrom(nullptr, 0), E_POINTER);

    // Reset: the defaults, the channel stays.
    EXPECT_EQ(target->Reset(), S_OK);
    DetectionValues defaults;
    // Apart from the channel everything is expected at its default, so Reset also drops the mark 2
    // that was copied above.
    defaults.channel = 1;
    ExpectSame(StoredValues(target.Get()), defaults);
}

TEST(VYSettings, ParametersTakeOnlyWhatTheyCanHold)
{
    // One object goes through all the rows, so the accepted values add up and the final comparison
    // also shows that the refused ones left no trace.
    const auto s = DetectionSettings::Make();
    // SetParam asks whether the field can hold the value, not whether the settings are then valid:
    // the channel -1 and the threshold -7 are stored. Refused are fractions for whole-number
    // fields, numbers too large for the channel, and indexes that name no parameter.
    const struct
    {
        LONG index;
        double value;
        HRESULT result;
    } cases[] = {
        {kVYParamChannel, 3, S_OK},
        {kVYParamChannel, -1, S_OK},
        {kVYParamChannel, -2, E_INVALIDARG},
        {kVYParamChannel, 2.5, E_INVALIDARG},
        {kVYParamChannel, 3e9, E_INVALIDARG},
        {kVYParamSDMode, 0, S_OK},
        {kVYParamSDMode, 0.5, E_INVALIDARG},
        {kVYParamFunction, 1, S_OK},
        {kVYParamFunction, 2, E_INVALIDARG},
        {kVYParamThreshold, -7, S_OK},
        {kVYParamPresetMark, 12, S_OK},
        {kVYParamPresetMark, -1, E_INVALIDARG},
        {kVYParamNegativeAllowed, 1, S_OK},
        {4, 0, E_INVALIDARG},
        {16, 0, E_INVALIDARG},
    };
    for (const auto& c : cases)
        EXPECT_EQ(s->SetParam(c.index, c.value), c.result) << c.index << " " << c.value;
    // The last accepted value of each row group: the channel went to 3 and then to -1, and the
    // refused -2, 2.5 and 3e9 did not change it.
    ExpectSame(StoredValues(s.Get()), Make(-1, false, DetectionFunction::Negative, -7, 12, true));
    double value = 1;
    // An index without a parameter is refused on reading as well as on writing.
    EXPECT_EQ(s->GetParam(5, &value), E_INVALIDARG);
    EXPECT_EQ(s->GetParam(0, nullptr), E_POINTER);
    // The host's slots 13 and 14.
    EXPECT_EQ(s->SetSourceChannel(0, 6.0), S_OK);
    // The second argument was the channel. It arrives as a double and reads back through the same
    // parameter that SetParam writes.
    EXPECT_EQ(Param(s.Get(), kVYParamChannel), 6.0);
    const BYTE zeros[kVYSourceBlockSize] = {};
    EXPECT_EQ(s->SourceChanged(0, zeros), S_OK);
    EXPECT_EQ(s->SourceChanged(0, nullptr), E_POINTER);
    // The notice that the source has changed leaves the channel alone, with a block or without
    // one.
    EXPECT_EQ(Param(s.Get(), kVYParamChannel), 6.0);
}

TEST(VYSettings, ExpressionsUnitsAndRangesOfTheDetectionFunction)
{
    using S = IVYDetectionSettings;
    // The pair covers both choices: up is the plain channel in S.D., down the negated channel in
    // absolute units.
    const auto up = DetectionSettings::Make(Make(0, true, DetectionFunction::Channel, 3, 0, false));
    const auto down = DetectionSettings::Make(Make(0, false, DetectionFunction::Negative, 0.015, 0, false));
    short flag = 0;
    EXPECT_EQ(up->UsesChannelExpression(&flag), S_OK);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(down->UsesChannelExpression(&flag), S_OK);
    // -1 is the COM true. The answer is true for the negated channel, where an expression has to
    // stand in for the channel itself.
    EXPECT_EQ(flag, -1);
    EXPECT_EQ(down->HasDetectionFunction(&flag), S_OK);
    EXPECT_EQ(flag, -1);
    EXPECT_EQ(up->IsThresholdInSD(&flag), S_OK);
    EXPECT_EQ(flag, -1);
    EXPECT_EQ(down->IsThresholdInSD(&flag), S_OK);
    EXPECT_EQ(flag, 0);

    EXPECT_EQ(Out(&S::GetChannelExpression, up.Get(), L"ch2"), L"ch2");
    // The parentheses keep the minus in front of the whole source, also when the source is an
    // expression and not a single channel.
    EXPECT_EQ(Out(&S::GetChannelExpression, down.Get(), L"ch2"), L"-(ch2)");
    // S_FALSE says that no function is applied, but the text is still filled in with the channel
    // itself.
    EXPECT_EQ(Out(&S::GetDetectionFunctionText, up.Get(), L"ch1", S_FALSE), L"ch1");
    EXPECT_EQ(Out(&S::GetDetectionFunctionText, down.Get(), L"ch1"), L"-(ch1)");

    // The detector over a channel applies the function; over an object that holds it, not.
    const auto detector = [](IVYDetectionSettings* s, const wchar_t* source, short isFunction) {
        KVT::String text;
        {
            KVT::StringOutParam out(text);
            EXPECT_EQ(s->GetDetectorExpression(KVT::String(source).GetInterface(), isFunction, 0, out), S_OK);
        }
        return text.ToWString();
    };
    // The arguments are the source, the threshold, and 1 for a threshold in S.D. or 0 for an
    // absolute one.
    EXPECT_EQ(detector(up.Get(), L"ch1", 0), L"vydetect( ch1, 3, 1 )");
    EXPECT_EQ(detector(down.Get(), L"ch3", 0), L"vydetect( -(ch3), 0.015, 0 )");
    // The source already holds the negated values here, and a second minus would undo the first.
    EXPECT_EQ(detector(down.Get(), L"NXSrc", 1), L"vydetect( NXSrc, 0.015, 0 )");

    // The negated channel keeps the channel's unit; its range is mirrored.
    KVT::String unit;
    LONG code = 0;
    {
        KVT::StringOutParam out(unit);
        // The unit text and its code both come back as they were given, since a change of sign
        // does not change the unit.
        EXPECT_EQ(down->GetDetectionUnits(KVT::String(L"V").GetInterface(), 7, out, &code), S_OK);
    }
    EXPECT_EQ(unit.ToWString(), L"V");
    EXPECT_EQ(code, 7);
    wchar_t prefix = 0;
    {
        KVT::StringOutParam out(unit);
        EXPECT_EQ(down->MapUnitsText(KVT::String(L"A").GetInterface(), L'p', out, &prefix), S_OK);
    }
    EXPECT_EQ(unit.ToWString(), L"A");
    // The prefix passes through with the unit.
    EXPECT_EQ(prefix, L'p');
    double low = -0.07, high = 0.03;
    // Negating swaps the ends as well as the signs: -0.07 to 0.03 becomes -0.03 to 0.07, so low
    // stays below high.
    EXPECT_EQ(down->MapRangeToDetection(7, &low, &high), S_OK);
    EXPECT_EQ(low, -0.03);
    EXPECT_EQ(high, 0.07);
    // The plain channel leaves the range as it is, so the values of the call before are expected
    // again.
    EXPECT_EQ(up->MapRangeToDetection(7, &low, &high), S_OK);
    EXPECT_EQ(low, -0.03);
    EXPECT_EQ(high, 0.07);
    // The empty extent stays empty.
    low = std::numeric_limits<double>::max(), high = -low;
    EXPECT_EQ(down->MapRangeToDetection(7, &low, &high), S_OK);
    // An empty extent has low at the largest double and high at its negative. Mirroring gives the
    // same pair: the new low is minus the old high, which is the largest double again.
    EXPECT_EQ(low, std::numeric_limits<double>::max());

    KVT::String label;
    {
        KVT::StringOutParam out(label);
        EXPECT_EQ(down->GetThresholdLabel(out), S_OK);
    }
    // The settings supply the same text that the dialog shows for a negative function. The
    // ampersand marks the letter that Windows underlines as the access key.
    EXPECT_EQ(label.ToWString(), L"M&inimum trough depth:");
}

} // namespace
