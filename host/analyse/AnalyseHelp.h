// What "analyse --help" prints, kept as tables (options, common settings, exit codes) so that
// a new option or setting is one more row.
#pragma once

#include <string>
#include <vector>

namespace Host::Analyse {

struct OptionHelp
{
    const wchar_t* name;  // "--type"
    const wchar_t* value; // "N|NAME"; empty for an option without a value
    std::vector<const wchar_t*> lines;
};

struct SettingHelp
{
    const wchar_t* ids; // "1006" or "1007, 1008"
    const wchar_t* text;
};

// Every option in the order the help lists them.
const std::vector<OptionHelp>& AnalyseOptionsHelp();
// True when the option takes a value.
bool OptionTakesValue(const std::wstring& name);
// What the help calls the option's value ("N|NAME"); empty for none.
std::wstring OptionValueName(const std::wstring& name);
// "--type, --channel, ... and --help".
std::wstring OptionNames();

// The short usage printed after a bad option.
std::wstring AnalyseUsage();
// The whole help, ASCII, lines ending in LF.
std::wstring AnalyseHelp();

} // namespace Host::Analyse
