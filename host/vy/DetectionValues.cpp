#include "host/vy/DetectionValues.h"

#include "host/calc/Expression.h"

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

} // namespace

bool DetectionValues::IsValid() const
{
    if (channel < 0)
        return false;
    if (sdMode)
        return threshold >= kLowestSD && threshold <= kHighestSD;
    return std::isfinite(threshold) && (threshold > 0.0 || negativeAllowed);
}

bool DetectionValues::SameDetection(const DetectionValues& other) const
{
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
    std::string ascii;
    if (text.empty() || text.size() > kMaxTextLength || !ToAscii(text, ascii))
        return std::nullopt;
    DetectionValues values;
    std::vector<std::string> seen;
    size_t at = 0;
    for (;;) {
        const size_t end = std::min(ascii.find(';', at), ascii.size());
        const std::string pair = ascii.substr(at, end - at);
        const size_t equals = pair.find('=');
        if (equals == std::string::npos || seen.size() >= kMaxPairs)
            return std::nullopt;
        const std::string key = pair.substr(0, equals);
        for (const auto& k : seen)
            if (k == key)
                return std::nullopt;
        if (!ReadField(key, pair.substr(equals + 1), values))
            return std::nullopt;
        seen.push_back(key);
        if (end == ascii.size())
            break;
        at = end + 1;
    }
    return values;
}

} // namespace Host::VY
