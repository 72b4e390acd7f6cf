/*
 * Splits channel titles and unit texts, scales values to SI, and stores and reads the samples of
 * records in memory. SplitTitle passes the text in parentheses to SplitUnit, whose UnitText then
 * serves the prefix codes and ToSI. Channels should be in place before AddRecord, which sizes a
 * record's sample arrays by them. ChannelUnit prefers a unit set by SetUnit on the record to the
 * channel's own.
 */
#include "host/data/Recording.h"

#include <cstring>

#include <algorithm>
#include <cwctype>
#include <iterator>

namespace Host {

// Both u and the micro sign give 6. UnitOfPrefixCode must stay the inverse of this switch; code 8
// is not given out.
int UnitText::GetPrefixCode() const
{
    switch (prefix) {
    case 0:
        return 1;
    case L'a':
        return 2;
    case L'f':
        return 3;
    case L'p':
        return 4;
    case L'n':
        return 5;
    case L'u':
    case 0x00B5:
        return 6;
    case L'm':
        return 7;
    case L'k':
        return 9;
    case L'M':
        return 10;
    case L'G':
        return 11;
    default:
        return 0;
    }
}

UnitText UnitOfPrefixCode(int code, std::wstring unit)
{
    // Indexed by prefix code; 0, 1 and 8 hold no letter. Code 7 gives m, and code 6 gives the
    // micro sign even where the text had u.
    static const wchar_t kPrefixes[] = {0, 0, L'a', L'f', L'p', L'n', 0x00B5, L'm', 0, L'k', L'M', L'G'};
    UnitText shown;
    shown.unit = std::move(unit);
    if (code >= 0 && static_cast<size_t>(code) < std::size(kPrefixes))
        shown.prefix = kPrefixes[code];
    return shown;
}

// Needs the same letters as GetPrefixCode: for a letter not listed here, ToSI would return the
// value unscaled.
int UnitText::GetExponent() const
{
    switch (prefix) {
    case L'a':
        return -18;
    case L'f':
        return -15;
    case L'p':
        return -12;
    case L'n':
        return -9;
    case L'u':
    case 0x00B5:
        return -6;
    case L'm':
        return -3;
    case L'k':
        return 3;
    case L'M':
        return 6;
    case L'G':
        return 9;
    default:
        return 0;
    }
}

double UnitText::ToSI(double value) const
{
    // Powers of ten up to 10^22 are exact doubles; dividing by one (rather than multiplying by
    // its inexact inverse) gives "-65" mV the very double that "-0.065" V reads as.
    const int exponent = GetExponent();
    double power = 1.0;
    for (int i = 0; i < (exponent < 0 ? -exponent : exponent); ++i)
        power *= 10.0;
    return exponent < 0 ? value / power : value * power;
}

UnitText SplitUnit(const std::wstring& text)
{
    static const wchar_t* const kBaseUnits[] = {L"V",  L"A", L"S",   L"Ohm", L"\u03A9", L"s",
                                                L"Hz", L"g", L"m",   L"l",   L"L",      L"W",
                                                L"F",  L"C", L"mol", L"M",   L"Pa",     L"N"};
    static const std::wstring kPrefixes = L"afpnu\u00B5mkMG";
    UnitText result;
    // At least two characters are needed, so a lone "m" stays a unit. "mV" splits because "V" is
    // in the table; "mol" does not, as "ol" is not.
    if (text.size() >= 2 && kPrefixes.find(text[0]) != std::wstring::npos) {
        const std::wstring rest = text.substr(1);
        if (std::find(std::begin(kBaseUnits), std::end(kBaseUnits), rest) != std::end(kBaseUnits)) {
            // The letter u is stored as the micro sign, so both spellings yield equal prefixes.
            result.prefix = text[0] == L'u' ? wchar_t(0x00B5) : text[0];
            result.unit = rest;
            return result;
        }
    }
    result.unit = text;
    return result;
}

namespace {
std::wstring TrimSpaces(const std::wstring& s)
{
    size_t b = 0, e = s.size();
    while (b < e && std::iswspace(s[b]))
        ++b;
    while (e > b && std::iswspace(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}
} // namespace

void SplitTitle(const std::wstring& text, std::wstring& title, UnitText& unit)
{
    // Working on a copy lets title be the same string as text.
    const std::wstring t = TrimSpaces(text);
    unit = UnitText{};
    // The last opening parenthesis counts: "Vm (x) (mV)" gives the title "Vm (x)" and the unit mV.
    const size_t open = t.rfind(L'(');
    if (!t.empty() && t.back() == L')' && open != std::wstring::npos) {
        title = TrimSpaces(t.substr(0, open));
        // The length leaves out both parentheses: "Vm (mV)" has size 7 and open 3, so 7 - 3 - 2 =
        // 2 characters are taken.
        unit = SplitUnit(TrimSpaces(t.substr(open + 1, t.size() - open - 2)));
        return;
    }
    title = t;
}

Record& Recording::AddRecord(double secondsPerTick, double startTime)
{
    auto record = std::make_shared<Record>();
    record->secondsPerTick = secondsPerTick;
    record->startTime = startTime;
    record->samples.resize(channels.size());
    records.push_back(record);
    // The record lives behind a shared pointer, so this reference survives later growth of
    // records.
    return *record;
}

const UnitText& Recording::ChannelUnit(size_t channel, const Record* record) const
{
    if (record && channel < record->units.size() && record->units[channel])
        return *record->units[channel];
    // A channel index out of range throws std::out_of_range here.
    return channels.at(channel).unit;
}

// The range is not checked; the caller keeps tick and count within SampleCount. A count of 0 or
// less returns before the channel is touched.
void Record::ReadSamples(size_t channel, int32_t tick, int32_t count, float* out) const
{
    if (count <= 0)
        return;
    if (generator)
        generator->Fill(channel, tick, count, out);
    else
        std::memcpy(out, samples[channel].data() + tick, static_cast<size_t>(count) * sizeof(float));
}

void Record::SetUnit(size_t channel, UnitText unit)
{
    if (units.size() <= channel)
        units.resize(channel + 1);
    units[channel] = std::move(unit);
}

} // namespace Host
