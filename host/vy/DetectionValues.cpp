/*
 * Turns detection settings into one line of KEY=VALUE pairs and back, and judges whether they are
 * valid. ReadText does the parsing for both FromText and DiagnoseText: it returns an empty string
 * on success and otherwise the reason, which FromText drops and DiagnoseText passes on. Reading
 * and validity are separate steps, so channel=-1 reads well and is refused only by IsValid. The
 * keys are known to ReadField, KeyTakes, ToText, kMaxPairs and the list in ReadText, which have to
 * be changed together.
 */
#include "host/vy/DetectionValues.h"

#include "host/calc/Expression.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

namespace Host::VY {

namespace {

constexpr size_t kMaxPairs = 6;

// Printable ASCII only: the form never holds anything else.
bool ToAscii(const std::wstring& text, std::string& out)
{
    out.clear();
    out.reserve(text.size());
    for (wchar_t c : text) {
        if (c < 0x20 || c > 0x7E)
            return false;
        out.push_back(static_cast<char>(c));
    }
    return true;
}

// The whole text has to be the number: "3x" is refused, and so is "2.5" for an integer, where
// reading stops at the point. from_chars ignores the locale and takes no leading space or plus
// sign. For a double it does accept "nan" and "inf", which IsValid refuses later.
template <class T> bool ReadWhole(const std::string& text, T& value)
{
    if (text.empty())
        return false;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

bool ReadFlag(const std::string& text, bool& flag)
{
    if (text != "0" && text != "1")
        return false;
    flag = text == "1";
    return true;
}

// Writes straight into v, even for a value it then refuses, such as preset=-1, so v must not be
// used after false.
bool ReadField(const std::string& key, const std::string& value, DetectionValues& v)
{
    if (key == "channel")
        return ReadWhole(value, v.channel);
    if (key == "mode") {
        if (value != "sd" && value != "absolute")
            return false;
        v.sdMode = value == "sd";
        return true;
    }
    if (key == "function") {
        if (value != "channel" && value != "negative")
            return false;
        v.function = value == "negative" ? DetectionFunction::Negative : DetectionFunction::Channel;
        return true;
    }
    if (key == "threshold")
        return ReadWhole(value, v.threshold);
    if (key == "negative")
        return ReadFlag(value, v.negativeAllowed);
    if (key == "preset")
        return ReadWhole(value, v.presetMark) && v.presetMark >= 0;
    return false;
}

std::wstring Wide(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

// What a key takes.
std::wstring KeyTakes(const std::string& key)
{
    if (key == "channel")
        return L"a channel index from 0";
    if (key == "mode")
        return L"sd (the threshold in S.D.s of the record) or absolute (in SI units, V or A), in small "
               L"letters";
    if (key == "function")
        return L"channel (upward cycles) or negative (downward cycles: the channel turned over, so the "
               L"threshold is still above 0)";
    if (key == "threshold")
        return L"a number: in mode=sd from 0.05 to 9 S.D.s, in mode=absolute above 0 in SI units (V or A; "
               L"a level measured from 0, with function=negative of the channel turned over, so still above "
               L"0), "
               L"or below 0 with negative=1";
    if (key == "negative")
        return L"1 (a threshold below 0 allowed in mode=absolute) or 0";
    if (key == "preset")
        return L"a preset's mark from 0 (0: the user's own)";
    // ReadText takes this empty text to mean that there is no such key.
    return {};
}

// Reads a text of ToText's form into values: "" when it reads, else what is wrong, in words.
std::wstring ReadText(const std::wstring& text, DetectionValues& values)
{
    const std::wstring keys = L"the keys are channel, mode, function, threshold, negative and preset, each "
                              L"KEY=VALUE, joined by ';' without spaces";
    if (text.empty())
        return L"the text is empty; " + keys;
    if (text.size() > kMaxTextLength)
        return L"the text is longer than " + std::to_wstring(kMaxTextLength) + L" characters";
    // Done before the split so that the position named is the one in the whole text, counted from
    // 1. It also means that ToAscii cannot fail below.
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c == L' ' || c == L'\t')
            return L"there is a space at character " + std::to_wstring(i + 1) + L"; " + keys;
        if (c < 0x20 || c > 0x7E)
            return L"character " + std::to_wstring(i + 1) + L" is not printable ASCII; " + keys;
    }
    std::string ascii;
    ToAscii(text, ascii);
    std::vector<std::string> seen;
    size_t at = 0;
    for (;;) {
        // After the last ';' find gives npos, which min turns into the end of the text. In
        // "channel=1;mode=sd" the first pair ends at 9 and the second runs from 10 to 17.
        const size_t end = std::min(ascii.find(';', at), ascii.size());
        const std::string pair = ascii.substr(at, end - at);
        const size_t equals = pair.find('=');
        if (equals == std::string::npos)
            return L"\"" + Wide(pair) + L"\" is no KEY=VALUE; " + keys;
        if (seen.size() >= kMaxPairs)
            return L"there are more than " + std::to_wstring(kMaxPairs) + L" keys; " + keys;
        const std::string key = pair.substr(0, equals);
        const std::string value = pair.substr(equals + 1);
        if (KeyTakes(key).empty())
            return L"there is no key \"" + Wide(key) + L"\"; " + keys;
        for (const auto& k : seen)
            if (k == key)
                return L"the key " + Wide(key) + L" is given twice";
        if (!ReadField(key, value, values))
            return Wide(key) + L"=" + Wide(value) + L": " + Wide(key) + L" takes " + KeyTakes(key);
        seen.push_back(key);
        if (end == ascii.size())
            return {};
        // After a trailing ';' the next pair is empty, and it is refused for want of a '='.
        at = end + 1;
    }
}

} // namespace

bool DetectionValues::IsValid() const
{
    if (channel < 0)
        return false;
    // NaN fails these comparisons too. negativeAllowed plays no part in this mode.
    if (sdMode)
        return threshold >= kLowestSD && threshold <= kHighestSD;
    // With negativeAllowed, 0 itself is valid as well.
    return std::isfinite(threshold) && (threshold > 0.0 || negativeAllowed);
}

bool DetectionValues::SameDetection(const DetectionValues& other) const
{
    // A NaN threshold makes this false even against an identical set, since NaN equals nothing.
    return sdMode == other.sdMode && function == other.function && threshold == other.threshold &&
           negativeAllowed == other.negativeAllowed;
}

void DetectionValues::CopyDetection(const DetectionValues& other, bool withMark)
{
    sdMode = other.sdMode;
    function = other.function;
    threshold = other.threshold;
    negativeAllowed = other.negativeAllowed;
    if (withMark)
        presetMark = other.presetMark;
}

void DetectionValues::Reset()
{
    const int32_t kept = channel;
    *this = DetectionValues();
    channel = kept;
}

std::wstring ToText(const DetectionValues& v)
{
    // All six keys are written, defaults included, so the text keeps its meaning without relying
    // on the defaults in force when it is read.
    std::wstring text = L"channel=" + std::to_wstring(v.channel);
    text += v.sdMode ? L";mode=sd" : L";mode=absolute";
    text += v.function == DetectionFunction::Negative ? L";function=negative" : L";function=channel";
    text += L";threshold=" + Calc::FormatNumber(v.threshold);
    text += v.negativeAllowed ? L";negative=1" : L";negative=0";
    text += L";preset=" + std::to_wstring(v.presetMark);
    return text;
}

std::optional<DetectionValues> FromText(const std::wstring& text)
{
    DetectionValues values;
    if (!ReadText(text, values).empty())
        return std::nullopt;
    // Only the form has been checked here, so the caller still has to ask IsValid.
    return values;
}

std::wstring DiagnoseText(const std::wstring& text)
{
    DetectionValues values;
    const std::wstring why = ReadText(text, values);
    if (!why.empty())
        return why;
    // Every value that is wrong, each in the words of the text.
    std::wstring wrong;
    const auto add = [&](const std::wstring& reason) { wrong += (wrong.empty() ? L"" : L"; ") + reason; };
    if (values.channel < 0)
        add(L"channel=" + std::to_wstring(values.channel) + L": channel takes " + KeyTakes("channel") +
            L" (the analysis sets it to its source channel, --channel or setting 2001, so it may be left "
            L"out)");
    const std::wstring threshold = L"threshold=" + Calc::FormatNumber(values.threshold);
    // Channel 0 is valid, so IsValid now answers for the threshold alone.
    // "channel=-1;threshold=12" thus gets two reasons, one for the channel and one for 12 being
    // above 9 S.D.s.
    DetectionValues thresholdOnly = values;
    thresholdOnly.channel = 0;
    if (thresholdOnly.IsValid())
        return wrong;
    if (values.sdMode)
        add(threshold + L": in mode=sd the threshold is from 0.05 to 9 S.D.s of the record");
    else if (!std::isfinite(values.threshold))
        add(threshold + L": the threshold is no finite number");
    else
        add(threshold +
            L": in mode=absolute the threshold is a level of the detection function measured from 0, not "
            L"from the baseline, and above 0 (function=negative turns the channel over, so a level below 0 "
            L"is still above 0: threshold=2e-11 finds currents that reach 20 pA below zero), or below 0 "
            L"with negative=1");
    return wrong;
}

} // namespace Host::VY
