/*
 * Builds the texts that analyse prints about itself and answers what the option parser asks about
 * option names. The table in AnalyseOptionsHelp is shared: AnalyseHelp prints it, and ParseOptions
 * reaches it through OptionTakesValue, OptionValueName and OptionNames, so a changed row alters
 * both the help and what the parser takes for a known option. AnalyseHelp joins its sections in
 * reading order and sends the two-column parts through AppendAt, which wraps them. The tables are
 * constant statics inside their functions, built on first use, so the calls need no order.
 */
#include "host/analyse/AnalyseHelp.h"

#include "host/analyse/AnalyseOptions.h"

#include <algorithm>

namespace Host::Analyse {

namespace {

// Leaves room for the longest option head, "  --save-settings FILE" with 22 characters; a head of
// up to 25 keeps its text on the same line.
constexpr size_t kNameColumn = 26; // where an option's or setting's text starts
// Counted from the start of the line, indent included, so wrapped text has 96 - 26 = 70 characters
// a line.
constexpr size_t kWidth = 96;

// For display only: ParseOptions takes any setting number from 0 to 9999 without looking here, so
// a row left out hides a setting from the help but does not make the parser refuse it. The ids are
// free text ("1003, 1027", "0 to 58") and cannot serve as lookup keys.
const std::vector<SettingHelp>& CommonSettings()
{
    static const std::vector<SettingHelp> settings = {
        {L"1006", L"minimum peak height (V) of types 1, 3 and 5; default 0.03"},
        {L"1035", L"minimum peak width (ms) of Action Potential; default 4"},
        {L"1001", L"minimum peak width (ms) of Cardiac Action Potential; default 50"},
        {L"1036", L"width filter of types 1 and 5: 1 the minimum width is taken at half height, 0 by the "
                  L"detector itself"},
        {L"1000", L"stimulus method of types 3 and 4: 2 a stimulus at a fixed time (1005, ms) in each "
                  L"block, 3 every artefact, 4 the first artefact of each block after 1004 ms"},
        {L"1002", L"minimum stimulus height (V) of Evoked Response; default 1"},
        {L"1028", L"minimum stimulus height (V) of Population Spike; default 0.0005"},
        {L"1003, 1027", L"maximum artefact width, minimum interval between artefacts (ms)"},
        {L"1007, 1008", L"window after each stimulus (ms) in which responses and population spikes "
                        L"are searched; default 0 to 100; an end before the start is refused"},
        {L"1009", L"Evoked Response: 1 search each stimulus's response by height (1006) and window, 0 "
                  L"search none: every stimulus gets a row without a response (what the stimulus alone "
                  L"gives, Value, Slope and Area, and a stand-in Baseline; the error stream says how many)"},
        {L"1039, 1040", L"baseline: 0 searched back from the peak, 1 the fixed value 1040 (V), 2 the "
                        L"window minimum, 3 the same as 0"},
        {L"1033, 1041", L"start and end of a peak (% of its height); 1034 is the start of Action "
                        L"Potential"},
        {L"1010", L"detection of General and Synaptic (types 0 and 2), in the cycle-measuring "
                  L"extension's words: mode=sd or mode=absolute, function=channel (upward) or "
                  L"function=negative (downward), threshold= in S.D. or in V (example below)"},
        {L"2001", L"source channel from 0 (--channel counts from 1)"},
        {L"2002", L"summary rows Avg, Min, Max and Count: 1 shown, 0 hidden"},
        {L"0 to 58", L"a parameter's column in the table: 1 shown, 0 hidden"},
    };
    return settings;
}

// head, then text from the column on, wrapped at kWidth; a head that reaches the column puts
// the text on the next line.
void AppendAt(std::wstring& out, size_t column, const std::wstring& head, const std::wstring& text)
{
    out += head;
    size_t at = head.size();
    // The + 1 keeps at least one space between head and text. "  0 General - Unstimulated" has 26
    // characters, 27 > 26, so its text goes below; a head of 25 gets a single space. It also keeps
    // column - at from wrapping below zero.
    if (at + 1 > column) {
        out += L"\n";
        at = 0;
    }
    out.append(column - at, L' ');
    at = column;
    bool first = true;
    // Only spaces part words: a line feed inside text would go out as it is while at went on
    // counting, and the line after it would wrap too early. Two spaces in a row give an empty
    // word, which still adds its own space.
    for (size_t i = 0; i < text.size();) {
        const size_t space = text.find(L' ', i);
        const std::wstring word =
            text.substr(i, space == std::wstring::npos ? std::wstring::npos : space - i);
        i = space == std::wstring::npos ? text.size() : space + 1;
        // The 1 is the space before the word. With at = 90 a word of 5 characters ends at 96 and
        // stays, one of 6 starts a new line. The first word is exempt, since the cursor already
        // stands at the column; a word wider than 70 is not cut and runs past kWidth.
        if (!first && at + 1 + word.size() > kWidth) {
            out += L"\n";
            out.append(column, L' ');
            at = column;
        } else if (!first) {
            out += L' ';
            ++at;
        }
        out += word;
        at += word.size();
        first = false;
    }
    out += L"\n";
}

} // namespace

// The value text does two jobs: the help and the parser's messages quote it, and an empty one
// marks an option without a value. It must be "" and not null, because its first character is
// read. A new row also needs its own branch in ParseOptions.
const std::vector<OptionHelp>& AnalyseOptionsHelp()
{
    static const std::vector<OptionHelp> options = {
        {L"--type",
         L"N|NAME",
         {L"analysis type by number or name (see below); the stored settings' type without it"}},
        {L"--channel", L"N", {L"source channel, from 1"}},
        {L"--selection",
         L"R:T-R:T",
         {L"analyse only from record R (from 1), tick T (from 0) to the second position"}},
        {L"--set",
         L"ID=VALUE",
         {L"any setting by number (common ones below); amplitudes in SI units (V, A): 1006=0.002 is a "
          L"minimum height of 2 mV; times in ms; switches 1 or 0. Repeat it for more."}},
        {L"--format", L"tsv|csv", {L"tab-separated (the default) or comma-separated cells (RFC 4180)"}},
        {L"--rate",
         L"HZ",
         {L"sampling rate of a CSV file without a time column (with one, it overrides the times' interval)"}},
        {L"--record-column",
         L"",
         {L"first columns \"Record\" (each row's record, from 1) and \"RecordStart (s)\" (where that record "
          L"starts in the file's time; TStart counts from the start of its record)"}},
        {L"--output",
         L"FILE",
         {L"write the table to FILE (Latin-1, as the Table View's export writes it) instead of the "
          L"standard output (UTF-8); an existing FILE is replaced once the table is whole, never a "
          L"read-only one, the recording or --settings; a device (/dev/null) gets the table "
          L"directly, /dev/stdout and /dev/stderr as the standard output does"}},
        {L"--settings", L"FILE", {L"start from settings that --save-settings wrote"}},
        {L"--save-settings",
         L"FILE",
         {L"keep the settings after the options, as the data file would, once they passed their checks "
          L"(an existing FILE is replaced)"}},
        {L"--help", L"", {L"this text"}},
    };
    return options;
}

// Gives false for an unknown name too, and ParseOptions reads false as unknown. Options without a
// value, --help and --record-column, therefore have to be dealt with before it asks.
bool OptionTakesValue(const std::wstring& name)
{
    // The whole name has to match, case included, so "--Type" and "--type=5" are not found.
    for (const OptionHelp& option : AnalyseOptionsHelp())
        if (name == option.name)
            return *option.value != L'\0';
    return false;
}

std::wstring OptionValueName(const std::wstring& name)
{
    for (const OptionHelp& option : AnalyseOptionsHelp())
        if (name == option.name)
            return option.value;
    return {};
}

std::wstring OptionNames()
{
    const std::vector<OptionHelp>& options = AnalyseOptionsHelp();
    std::wstring names;
    // Three names a, b, c come out as "a, b and c": nothing before the first, " and " before the
    // last, a comma before the others.
    for (size_t i = 0; i < options.size(); ++i) {
        if (i > 0)
            names += i + 1 == options.size() ? L" and " : L", ";
        names += options[i].name;
    }
    return names;
}

// Written by hand, not made from the option table, so a new option has to be added here as well.
std::wstring AnalyseUsage()
{
    return L"usage: analyse [FILE.csv | ap | cardiac | evoked | signal | sine] [--type N|NAME] [--channel "
           L"N]\n"
           L"       [--selection R:T-R:T] [--set ID=VALUE]... [--format tsv|csv] [--rate HZ] [--output "
           L"FILE]\n"
           L"       [--settings FILE] [--save-settings FILE] [--record-column]\n"
           L"analyse --help explains each of them.\n";
}

// Two kinds of text meet here: literals with their own line ends, which must keep to the width by
// hand, and texts for AppendAt, which are wrapped and hold no line ends.
std::wstring AnalyseHelp()
{
    std::wstring out =
        L"usage: analyse [FILE] [options]\n"
        L"\n"
        L"Detects the peaks of one channel of a recording, measures them, and prints the Table\n"
        L"View's rows: a header, one row per peak and, when the summary is on (2002), Avg, Min,\n"
        L"Max and Count. Without FILE the bundled example (examples/ap.csv, action potentials)\n"
        L"is analysed with its stored settings (examples/ap.norvex).\n"
        L"\n";
    // The synthetic names at the end also stand in AnalyseUsage and in ParseOptions' message on an
    // empty recording name; the three lists have to change together.
    AppendAt(out, kNameColumn, L"FILE",
             L"a CSV file (a header row of titles with their units, \"Vm (mV)\" or \"Vm [mV]\"; an optional "
             L"first column \"Time (s)\" or \"Time (ms)\" (also Zeit, Temps, Tiempo), whose span over its "
             L"steps is the interval and where a time that goes back or jumps starts a record, told on "
             L"the error stream; commas, tabs, or semicolons with decimal commas, or Excel's first line "
             L"sep=; UTF-8 or UTF-16 with a BOM; LF, CR LF or CR line ends; empty and NaN cells are "
             L"samples that are no number; '#' lines above the header are skipped), or a synthetic "
             L"recording: ap, cardiac, evoked, signal, sine");
    out += L"\nOptions:\n";
    for (const OptionHelp& option : AnalyseOptionsHelp()) {
        std::wstring head = L"  " + std::wstring(option.name);
        if (*option.value)
            head += L" " + std::wstring(option.value);
        // Each entry of lines starts a paragraph of its own. Only the first carries the head; an
        // empty head makes AppendAt fill 26 spaces, so the later ones line up below it. An option
        // with no entries would not be printed at all.
        for (size_t i = 0; i < option.lines.size(); ++i)
            AppendAt(out, kNameColumn, i == 0 ? head : L"", option.lines[i]);
    }
    out += L"\nAnalysis types (--type, setting 2000):\n";
    const std::vector<std::wstring>& names = AnalysisTypeNames();
    // Runs parallel to AnalysisTypeNames: the text at index 3 describes type 3, so both lists need
    // the same order.
    static const wchar_t* const kWhat[] = {
        L"peaks found by the cycle-measuring extension's detection set (setting 1010)",
        L"upstrokes of cardiac action potentials, by height and width",
        L"synaptic events, found as General",
        L"responses after stimulus artefacts",
        L"population spikes after stimulus artefacts",
        L"action potentials, by height and width"};
    // The names set the number of rows. A name added without a text in kWhat gets an empty one
    // instead of a read past the array's end.
    for (size_t type = 0; type < names.size(); ++type)
        AppendAt(out, kNameColumn, L"  " + std::to_wstring(type) + L" " + names[type],
                 type < std::size(kWhat) ? kWhat[type] : L"");
    out += L"\nCommon settings (--set ID=VALUE):\n";
    for (const SettingHelp& setting : CommonSettings())
        AppendAt(out, kNameColumn, L"  " + std::wstring(setting.ids), setting.text);
    // The quotes matter in a shell where ';' ends a command. The value holds further '=' signs,
    // which is fine because ParseOptions splits --set at the first one only.
    out += L"\nSynaptic currents that point down, found at 4 S.D. of the record:\n"
           L"  analyse FILE.csv --type 2 --set \"1010=mode=sd;function=negative;threshold=4\"\n";
    // The example's numbers depend on each other: 3.5e-11 A is 35 pA from zero, the holding
    // current already covers 20 of them, and 35 - 20 = 15 pA are left for the event. Change one
    // and the others must follow.
    AppendAt(
        out, kNameColumn, L"  1010 in words",
        L"keys joined by ';' without spaces, in small letters: mode=sd|absolute, function=channel|negative, "
        L"threshold=NUMBER, negative=1|0 (negative=1 allows a threshold below 0 in mode=absolute), "
        L"channel=N, preset=N. With function=negative the channel is turned over, so an absolute "
        L"threshold is still positive. An absolute threshold is a level of that detection function "
        L"measured from 0, not from the baseline: mode=absolute;function=negative;threshold=3.5e-11 "
        L"finds currents that reach 35 pA below zero, which on a holding current of -20 pA are those "
        L"of 15 pA or more (a baseline past the level is told on the error stream). An event is a peak "
        L"of the detection function, smoothed over 0.25 ms, whose largest sample reaches the threshold "
        L"and which stands out on both sides by 8 S.D.s of the noise around it (the error stream tells "
        L"how far that is). In mode=sd the threshold is 0.05 to 9 "
        L"S.D.s above the "
        L"record's mean, the S.D. of all its samples, events included: slow or frequent events raise "
        L"both, so smaller events are missed (currents of 10 to 60 pA with decays of 20 ms in noise of "
        L"0.05 pA: 4 S.D. lie over 30 pA below the baseline); mode=absolute sets the level itself.");
    out += L"\nTable columns (--set ID=1 shows one, ID=0 hides it; names vary a little by type):\n";
    static const wchar_t* const kColumns[] = {
        L"0 TStart",        L"1 Count",        L"2 RMP/Baseline", L"3 TimeToPeak",     L"4 APeak",
        L"5 APA/Height",    L"9 Width",        L"10 Area",        L"11 MaxSlope",      L"12 MinSlope",
        L"13 TMaxSlope",    L"14 TMinSlope",   L"15 AMaxSlope",   L"16 AMinSlope",     L"17 TRise",
        L"18 TFall",        L"19 SlopeRise",   L"20 SlopeFall",   L"21 AHPAmplitude",  L"23-31 Width10-90",
        L"32 Period",       L"33 Tau",         L"34-42 APD10-90", L"43 Triangulation", L"44 PlateauV1",
        L"45 PlateauV2",    L"46 Value",       L"47 Latency",     L"48 Slope",         L"49 PopSpikeHeight",
        L"50 PopSpikeArea", L"52 MaxNegSlope", L"53 AHPWidth",    L"54 AHPArea",       L"55 APDtot",
        L"56 PeakArea",     L"57 TEnd",        L"58 TimeDate"};
    std::wstring line = L" ";
    for (const wchar_t* column : kColumns) {
        const std::wstring cell = std::wstring(L" ") + column + L";";
        // Cells are never split. The first line reaches 91 characters with "10 Area;", and " 11
        // MaxSlope;" would add 13 for 104 > 96, so it opens the second line.
        if (line.size() + cell.size() > kWidth) {
            out += line + L"\n";
            line = L" ";
        }
        line += cell;
    }
    // The loop writes a line out only when the next cell does not fit, so the last one is still
    // waiting here.
    out += line + L"\n  (6, 7, 8, 22 and 51 are no columns.)\n";
    out += L"\nA value out of a setting's range is refused with what the setting takes. When nothing\n"
           L"is detected, the error stream says which settings decided it. Time columns (TStart, ...)\n"
           L"show at least the figures that tell one sample apart, and TStart is exact to the sample\n"
           L"at any length (other time columns are measured to about 1e-7 of their value). TStart\n"
           L"counts from the start of its record; --record-column adds where each record starts in\n"
           L"the file's time (RecordStart). A file the run writes replaces an earlier one of that\n"
           L"name only once it is whole; a failed run leaves the earlier one as it was.\n"
           L"\nExit codes:\n";
    // These numbers are typed in, not taken from kExitDone, kExitFailed and kExitUsage in
    // AnalyseCommand.h, and have to agree with them.
    AppendAt(out, kNameColumn, L"  0", L"done (also when nothing was detected)");
    AppendAt(out, kNameColumn, L"  1",
             L"the recording cannot be read, the analysis failed or analysed nothing, or the table could not "
             L"be written");
    AppendAt(out, kNameColumn, L"  2", L"a bad option or setting");
    return out;
}

} // namespace Host::Analyse
