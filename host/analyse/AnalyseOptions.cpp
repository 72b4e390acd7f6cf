/*
 * Turns the arguments of analyse into an Options value, or throws OptionError with a text that
 * quotes the bad argument. ParseOptions first looks for a request for help, then walks the
 * arguments once, asking the table in AnalyseHelp.cpp whether an option takes a value. Small
 * readers turn numbers, positions and types into values and return nothing or false on bad text,
 * which leaves the wording of the message to the option concerned. No file is opened here, and
 * setting values are passed on as text.
 */
#include "host/analyse/AnalyseOptions.h"

#include "host/analyse/AnalyseHelp.h"
#include "host/com/AsciiText.h"

#include <cmath>
#include <cwchar>

namespace Host::Analyse {

// The base class holds narrow characters only, so it gets the AsciiText form, while mText keeps
// the wide text as it was.
OptionError::OptionError(const std::wstring& text) : std::runtime_error(AsciiText(text)), mText(text) {}

namespace {

// Callers read an optional right after the check that calls this, without an else, so it must
// never return.
[[noreturn]] void Refuse(const std::wstring& what)
{
    throw OptionError(what);
}

// A whole decimal integer in the range, or nothing.
std::optional<int64_t> ReadInteger(const std::wstring& text, int64_t minimum, int64_t maximum)
{
    // Twelve characters, sign included, stay below 1e12, so the sum cannot overflow int64_t before
    // the range is checked. Longer text is refused even if it is only leading zeros.
    if (text.empty() || text.size() > 12)
        return std::nullopt;
    size_t i = text[0] == L'-' ? 1 : 0;
    if (i == text.size())
        return std::nullopt;
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        // ASCII digits only: a digit of another script would read as a far larger number.
        if (text[i] < L'0' || text[i] > L'9')
            return std::nullopt;
        value = value * 10 + (text[i] - L'0');
    }
    if (text[0] == L'-')
        value = -value;
    if (value < minimum || value > maximum)
        return std::nullopt;
    return value;
}

// "R:T", R from 1, T from 0.
bool ReadPosition(const std::wstring& text, int32_t& record, int32_t& tick)
{
    const size_t colon = text.find(L':');
    if (colon == std::wstring::npos)
        return false;
    const auto r = ReadInteger(text.substr(0, colon), 1, INT32_MAX);
    // The limit of INT32_MAX - 1 means that tick + 1 still fits an int32_t. A second colon, as in
    // "1:2:3", ends up in this part and is refused as no digit.
    const auto t = ReadInteger(text.substr(colon + 1), 0, INT32_MAX - 1);
    if (!r || !t)
        return false;
    record = static_cast<int32_t>(*r);
    tick = static_cast<int32_t>(*t);
    return true;
}

bool SameNoCase(const std::wstring& a, const std::wstring& b)
{
    return _wcsicmp(a.c_str(), b.c_str()) == 0;
}

} // namespace

const std::vector<std::wstring>& AnalysisTypeNames()
{
    // The position is the type's number, for --type as well as for the help, so a name put in the
    // middle would renumber those after it.
    static const std::vector<std::wstring> names = {
        L"General - Unstimulated", L"Cardiac Action Potential", L"Synaptic",
        L"Evoked Response",        L"Population Spike",         L"Action Potential"};
    return names;
}

std::optional<int32_t> ParseAnalysisType(const std::wstring& text)
{
    const std::vector<std::wstring>& names = AnalysisTypeNames();
    // Numbers go first: "5" and "action potential" both give 5. "6" is out of range, matches no
    // name either and ends as nothing.
    if (const auto number = ReadInteger(text, 0, static_cast<int64_t>(names.size()) - 1))
        return static_cast<int32_t>(*number);
    for (size_t i = 0; i < names.size(); ++i)
        if (SameNoCase(text, names[i]))
            return static_cast<int32_t>(i);
    return std::nullopt;
}

namespace {

// "0 to 5 or a name: 0 General - Unstimulated, ..., 5 Action Potential".
std::wstring AnalysisTypeChoices()
{
    const std::vector<std::wstring>& names = AnalysisTypeNames();
    std::wstring text = L"0 to " + std::to_wstring(names.size() - 1) + L" or a name:";
    for (size_t i = 0; i < names.size(); ++i)
        text += (i ? L"," : L"") + std::wstring(L" ") + std::to_wstring(i) + L" " + names[i];
    return text;
}

} // namespace

Options ParseOptions(const std::vector<std::wstring>& args)
{
    Options options;
    // Help whatever else the line holds: it is what someone who asks for it needs.
    for (const std::wstring& arg : args)
        if (arg == L"--help" || arg == L"-h" || arg == L"/?") {
            options.help = true;
            return options;
        }
    bool haveSource = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::wstring& arg = args[i];
        if (arg.size() < 2 || arg.compare(0, 2, L"--") != 0) {
            // An empty name would silently analyse the bundled example.
            if (arg.empty())
                Refuse(L"an empty recording name (\"\"): give a CSV file or a synthetic recording (ap, "
                       L"cardiac, evoked, signal, sine), or nothing for the bundled example");
            if (haveSource)
                Refuse(L"more than one recording: '" + options.source + L"' and '" + arg +
                       L"'; give one CSV file or synthetic recording");
            options.source = arg;
            haveSource = true;
            continue;
        }
        if (arg == L"--record-column") {
            options.recordColumn = true;
            continue;
        }
        if (!OptionTakesValue(arg))
            Refuse(L"unknown option '" + arg + L"': the options are " + OptionNames());
        if (i + 1 >= args.size())
            Refuse(arg + L" needs a value: " + arg + L" " + OptionValueName(arg));
        // Takes the next argument whatever it starts with, and the ++i keeps the loop from reading
        // it again as an option or a recording.
        const std::wstring& value = args[++i];
        // An empty value would silently mean the default (no settings file, the standard output).
        if (value.empty())
            Refuse(arg + L" \"\": an empty value; " + arg + L" takes " + OptionValueName(arg));
        if (arg == L"--type") {
            options.type = ParseAnalysisType(value);
            if (!options.type)
                Refuse(L"--type " + value + L": not an analysis type; the types are " +
                       AnalysisTypeChoices());
        } else if (arg == L"--channel") {
            const auto channel = ReadInteger(value, 1, 100000);
            if (!channel)
                Refuse(L"--channel " + value + L": not a channel number; channels count from 1");
            options.channel = static_cast<int32_t>(*channel);
        } else if (arg == L"--selection") {
            // Positions have no minus sign, so the first dash is the separator: "1:0-1:5000" gives
            // "1:0" and "1:5000".
            const size_t dash = value.find(L'-');
            SelectionOption s;
            if (dash == std::wstring::npos ||
                !ReadPosition(value.substr(0, dash), s.startRecord, s.startTick) ||
                !ReadPosition(value.substr(dash + 1), s.endRecord, s.endTick))
                Refuse(L"--selection " + value +
                       L": not RECORD:TICK-RECORD:TICK (records from 1, ticks from 0, as in 1:0-1:5000)");
            // Ticks are compared only within one record: "1:900-2:0" passes, "1:5-1:5" is empty
            // and refused.
            if (s.endRecord < s.startRecord || (s.endRecord == s.startRecord && s.endTick <= s.startTick))
                Refuse(L"--selection " + value + L": the end is not after the start");
            options.selection = s;
        } else if (arg == L"--set") {
            // Splits at the first '=' only: "1010=mode=sd" gives the number 1010 and the value
            // "mode=sd". Repeated --set options are all kept, in the order given.
            const size_t equals = value.find(L'=');
            const auto id =
                equals == std::wstring::npos ? std::nullopt : ReadInteger(value.substr(0, equals), 0, 9999);
            if (!id)
                Refuse(L"--set " + value +
                       L": not ID=VALUE (a setting's number, then its value: 1006=0.002)");
            options.settings.emplace_back(static_cast<int32_t>(*id), value.substr(equals + 1));
        } else if (arg == L"--format") {
            if (value != L"tsv" && value != L"csv")
                Refuse(L"--format " + value + L": not a table format; tsv or csv");
            options.csv = value == L"csv";
        } else if (arg == L"--rate") {
            wchar_t* end = nullptr;
            const double rate = std::wcstod(value.c_str(), &end);
            // wcstod stops at the first character it cannot use, so "50k" leaves end at 'k'. It
            // does read "inf" and "nan", which isfinite turns away.
            if (value.empty() || *end != L'\0' || !std::isfinite(rate) || rate <= 0.0)
                Refuse(L"--rate " + value + L": not a sampling rate; a number of Hz above 0");
            // A rate whose interval is no usable number of seconds (1e-320 Hz: 1e320 s).
            if (rate < 1e-6 || rate > 1e12)
                Refuse(L"--rate " + value +
                       L": beyond the rates that can be read; a number of Hz from 1e-6 to "
                       L"1e12");
            options.rate = rate;
        } else if (arg == L"--output") {
            options.output = value;
        } else if (arg == L"--settings") {
            options.settingsFile = value;
        } else {
            // Only --save-settings is left by now. A new option with a value needs a branch above,
            // or its value would land here.
            options.saveSettingsFile = value;
        }
    }
    return options;
}

} // namespace Host::Analyse
