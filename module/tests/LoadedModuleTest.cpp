// The module DLL as the stand-in host loads it: one export, the build caption at attach, and
// its classes in the host's framework.
#include "host/calc/EvalCommand.h"
#include "host/calc/FunctionTable.h"
#include "host/data/SyntheticRecording.h"
#include "module/tests/LoadedModuleEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Asking for the environment during static initialisation has it registered before the run starts.
// Its host and module are filled only in SetUp, so test bodies may use them but static
// initialisers may not.
ModuleTests::LoadedModuleEnvironment* const gLoaded = &ModuleTests::Loaded();

TEST(LoadedModule, ExportsOnlyTheRegistration)
{
    // A module handle is the address at which the image is mapped, so the headers can be read in
    // place. The offsets they hold count from this base, which is why each one below is added to
    // it.
    const auto* base = reinterpret_cast<const BYTE*>(gLoaded->module.GetHandle());
    ASSERT_NE(nullptr, base);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& entry = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    // An offset of 0 means that there is no export directory; adding it to the base would read the
    // DOS header as one.
    ASSERT_NE(0u, entry.VirtualAddress);
    const auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + entry.VirtualAddress);
    ASSERT_EQ(1u, exports->NumberOfNames);
    // The names table holds 32-bit offsets from the base, not pointers, in a 64-bit image as well.
    const auto* names = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    EXPECT_STREQ("DllRegisterClassObjects", reinterpret_cast<const char*>(base + names[0]));
}

// This depends on the order in the environment's SetUp: the host registers its application before
// it loads the module, and the module does not create one during attach. Build 1 is below 1024 and
// "Alpha" is a captioned kind, so description and version are joined by a space.
TEST(LoadedModule, PostsItsBuildCaptionAtAttach)
{
    // The module's version resource: build 1, "0.1.0.1 Alpha".
    EXPECT_EQ(L"Norvex Peak Analysis 0.1.0.1 Alpha", gLoaded->host->GetApplication().Caption());
}

// Empty fields between tabs are kept, but one after the last tab is not: "a\t\tb" gives three
// fields, "a\t" gives one, and an empty line gives none. A row whose last cells are empty can
// therefore be shorter than the header.
std::vector<std::wstring> SplitTabs(const std::wstring& line)
{
    std::vector<std::wstring> fields;
    std::wistringstream in(line);
    for (std::wstring field; std::getline(in, field, L'\t');)
        fields.push_back(field);
    return fields;
}

// The functions the loaded module registered with the host's framework.
Host::Calc::FunctionTable RegisteredFunctions()
{
    // The table also takes in the functions of the cycle extension that the environment installs
    // beside the module, which is how VYDetect can be found in it.
    Host::Calc::FunctionTable functions;
    for (const auto& classObject : gLoaded->host->GetFramework().Objects().ClassObjects())
        functions.Add(classObject.Get());
    return functions;
}

// What "eval" prints: a header row of column names, then one row per event.
struct EvalTable
{
    std::vector<std::wstring> columns;
    std::vector<std::vector<std::wstring>> rows;

    // Names must match exactly, including case and spaces. An unknown name marks the test as
    // failed and yields column 0, so the test carries on with that column's cell.
    size_t Column(const wchar_t* name) const
    {
        for (size_t i = 0; i < columns.size(); ++i)
            if (columns[i] == name)
                return i;
        ADD_FAILURE() << "no column " << testing::PrintToString(std::wstring(name));
        return 0;
    }
    // A short row or a cell that is not a number throws from at() or stoi, which GoogleTest by
    // default reports as a failure of the running test.
    int Int(size_t row, const wchar_t* name) const { return std::stoi(rows.at(row).at(Column(name))); }
    double Number(size_t row, const wchar_t* name) const { return std::stod(rows.at(row).at(Column(name))); }
};

// The source is either the name of a synthetic recipe, such as "ap", or the path of a recording
// file.
EvalTable Eval(const Host::Calc::FunctionTable& functions, const std::wstring& expression,
               const std::wstring& source)
{
    std::wostringstream out, err;
    EvalTable table;
    const int exitCode = Host::Calc::RunEval({expression, source}, functions, out, err);
    // This check does not stop the test. After an error the table may be empty, so callers assert
    // the number of rows before they read any of them.
    EXPECT_EQ(0, exitCode) << testing::PrintToString(err.str());
    std::wistringstream lines(out.str());
    std::wstring line;
    if (std::getline(lines, line))
        table.columns = SplitTabs(line);
    while (std::getline(lines, line))
        table.rows.push_back(SplitTabs(line));
    return table;
}

// Keeps the generator's order, because the tests pair the event at index i with row i of a table.
// An unknown recipe name fails the test and gives an empty list.
std::vector<Host::SyntheticEvent> KnownEvents(const wchar_t* source, Host::SyntheticEventKind kind)
{
    const std::optional<Host::SyntheticRecipe> synth = Host::Calc::SyntheticRecipeNamed(source);
    EXPECT_TRUE(synth.has_value());
    std::vector<Host::SyntheticEvent> events;
    if (synth)
        for (const auto& e : Host::GenerateSynthetic(*synth).events)
            if (e.kind == kind)
                events.push_back(e);
    return events;
}

TEST(LoadedModule, MeasuresEveryPeakThroughItsRegisteredFunctions)
{
    const Host::Calc::FunctionTable functions = RegisteredFunctions();
    ASSERT_NE(nullptr, functions.Find(L"CAPPeakDet"));
    // The expression is evaluated from the inside out: cappeakdet finds the peaks in the channel,
    // and each stage around it takes the channel again together with the events of the stage
    // before. The lower-case names must find functions registered in mixed case, such as
    // CAPPeakDet.
    const EvalTable table =
        Eval(functions, L"calcbulk(ch1, calcbase2(ch1, calcamax(ch1, calcbase(ch1, cappeakdet(ch1, 0.02)))))",
             L"ap");

    // "ap" is this recording: the spikes are known.
    const auto peaks = KnownEvents(L"ap", Host::SyntheticEventKind::Peak);
    const double amplitude = Host::Calc::SyntheticRecipeNamed(L"ap")->amplitude;
    // Without this, a recording with no peaks and a table with no rows would pass with nothing
    // compared.
    ASSERT_FALSE(peaks.empty());
    ASSERT_EQ(peaks.size(), table.rows.size());
    for (size_t row = 0; row < peaks.size(); ++row) {
        SCOPED_TRACE(testing::Message() << "row " << row);
        EXPECT_EQ(peaks[row].record, table.Int(row, L"record"));
        EXPECT_LE(std::abs(peaks[row].tick - table.Int(row, L"tick")), 1);
        EXPECT_NEAR(amplitude, table.Number(row, L"Height"), 0.0005);
    }
}

TEST(LoadedModule, FindsEveryStimulusResponseAndPopulationSpikeThroughItsRegisteredFunctions)
{
    const Host::Calc::FunctionTable functions = RegisteredFunctions();
    // "evoked" is this recording: the stimuli, the responses' extremes and the spikes are known.
    const auto stimuli = KnownEvents(L"evoked", Host::SyntheticEventKind::Stimulus);
    const auto responses = KnownEvents(L"evoked", Host::SyntheticEventKind::Response);
    const auto spikes = KnownEvents(L"evoked", Host::SyntheticEventKind::PopulationSpike);
    const Host::SyntheticRecipe synth = *Host::Calc::SyntheticRecipeNamed(L"evoked");
    ASSERT_GT(stimuli.size(), 10u);
    // Responses and spikes are looked up by the stimulus's row number below, so there must be
    // exactly one of each for every stimulus.
    ASSERT_EQ(stimuli.size(), responses.size());
    ASSERT_EQ(stimuli.size(), spikes.size());

    // Evoked Response: stimulus artefacts, the response peak after each (searched from 2.5 ms,
    // past the population spike on the response's rise), then the stages through the bulk one.
    {
        SCOPED_TRACE("evoked response");
        const EvalTable table = Eval(functions,
                                     L"calcbulk(ch1, calcbase2(ch1, calcamax(ch1, calcbase(ch1, "
                                     L"erpeakdet(ch1, erstimdet(ch1, 0.003, 1), 0.0005, 2.5, 50)))))",
                                     L"evoked");
        ASSERT_EQ(stimuli.size(), table.rows.size());
        for (size_t row = 0; row < stimuli.size(); ++row) {
            SCOPED_TRACE(testing::Message() << "row " << row);
            EXPECT_EQ(stimuli[row].record, table.Int(row, L"record"));
            // The stimulus tick must be exact, whereas the ticks of the response and the spike are
            // allowed some play.
            EXPECT_EQ(stimuli[row].tick, table.Int(row, L"stimulus tick"));
            // The spike on the rise moves the response's top on by a tick or two.
            EXPECT_LE(std::abs(responses[row].tick - table.Int(row, L"tick")), 3);
            // The recipe's amplitude may be negative for a downward response; the table's height
            // is compared with its size only.
            EXPECT_NEAR(std::abs(synth.amplitude), table.Number(row, L"Height"), 0.0001);
        }
    }

    // Population Spike: the peak-trough-peak after each stimulus, measured by pscalc.
    {
        SCOPED_TRACE("population spike");
        // Here pscalc takes the detector's events directly, without the calcbase to calcbulk
        // stages of the evoked response.
        const EvalTable table =
            Eval(functions, L"pscalc(ch1, pspeakdet(ch1, erstimdet(ch1, 0.003, 1), 0.5, 10))", L"evoked");
        ASSERT_EQ(spikes.size(), table.rows.size());
        for (size_t row = 0; row < spikes.size(); ++row) {
            SCOPED_TRACE(testing::Message() << "row " << row);
            EXPECT_EQ(spikes[row].record, table.Int(row, L"record"));
            EXPECT_EQ(stimuli[row].tick, table.Int(row, L"stimulus tick"));
            // The spike's trough is the record's first spare tick.
            EXPECT_LE(std::abs(spikes[row].tick - table.Int(row, L"spare 1")), 1);
            EXPECT_NEAR(synth.popSpikeAmplitude, table.Number(row, L"PopSpikeHeight"), 0.0005);
        }
    }
}

TEST(LoadedModule, ConvertsTheSiblingExtensionsCyclesAndMeasuresThem)
{
    const Host::Calc::FunctionTable functions = RegisteredFunctions();
    ASSERT_NE(nullptr, functions.Find(L"VYDetect"));
    // Generated afresh from the recipe that "ap" names, so that the converter's values can be
    // checked against the samples themselves.
    const Host::SyntheticRecording ap = Host::GenerateSynthetic(*Host::Calc::SyntheticRecipeNamed(L"ap"));
    const auto peaks = KnownEvents(L"ap", Host::SyntheticEventKind::Peak);
    ASSERT_GT(peaks.size(), 10u);

    // The sibling's events as the module's peak records: each spike at its tick, with the
    // channel's sample there.
    const EvalTable converted = Eval(functions, L"pvc( ch1, vydetect( ch1, 3, 1 ), 0, 0, 0, 0 )", L"ap");
    // With all four limits at 0 the converter lets the whole stream through, so the count must be
    // that of the entire recording.
    ASSERT_EQ(peaks.size(), converted.rows.size());
    for (size_t row = 0; row < peaks.size(); ++row) {
        SCOPED_TRACE(testing::Message() << "row " << row);
        EXPECT_EQ(peaks[row].record, converted.Int(row, L"record"));
        EXPECT_EQ(peaks[row].tick, converted.Int(row, L"tick"));
        EXPECT_EQ(2, converted.Int(row, L"kind"));
        const auto& samples = ap.recording.records[size_t(peaks[row].record)]->samples[0];
        // Widening a float to double is exact, so this equality also requires the printed value to
        // carry enough digits to read back as the same number.
        EXPECT_EQ(double(samples[size_t(peaks[row].tick)]), converted.Number(row, L"value"));
    }

    // The measurement chain over them, in absolute mode too.
    const double amplitude = Host::Calc::SyntheticRecipeNamed(L"ap")->amplitude;
    // Both settings must lead to the same spikes, so they share the checks below. The second one,
    // with 0 as its last argument, is the absolute mode.
    for (const wchar_t* detector : {L"vydetect( ch1, 3, 1 )", L"vydetect( ch1, -0.015, 0 )"}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(detector)));
        const EvalTable measured =
            Eval(functions,
                 std::wstring(L"calcbulk( ch1, calcbase2( ch1, calcamax( ch1, calcbase( ch1, pvc( ch1, ") +
                     detector + L", 0, 0, 0, 0 ) ) ) ) )",
                 L"ap");
        ASSERT_EQ(peaks.size(), measured.rows.size());
        for (size_t row = 0; row < peaks.size(); ++row) {
            SCOPED_TRACE(testing::Message() << "row " << row);
            EXPECT_EQ(peaks[row].record, measured.Int(row, L"record"));
            EXPECT_LE(std::abs(peaks[row].tick - measured.Int(row, L"tick")), 1);
            EXPECT_NEAR(amplitude, measured.Number(row, L"Height"), 0.0005);
        }
    }

    // The converter's limits over the sibling's stream: record 0 from tick 2000 to 6000.
    const EvalTable limited = Eval(functions, L"pvc( ch1, vydetect( ch1, 3, 1 ), 0, 2000, 0, 6000 )", L"ap");
    // The range is half open: a peak at tick 2000 belongs to it and one at tick 6000 does not. The
    // four limits are read as start record, start tick, end record and end tick.
    std::vector<int> expected;
    for (const auto& p : peaks)
        if (p.record == 0 && p.tick >= 2000 && p.tick < 6000)
            expected.push_back(p.tick);
    ASSERT_FALSE(expected.empty());
    ASSERT_EQ(expected.size(), limited.rows.size());
    for (size_t row = 0; row < expected.size(); ++row)
        EXPECT_EQ(expected[row], limited.Int(row, L"tick"));
}

// The text of a number written in mV moved three places to the left: the same number in V
// ("-65.1234" is "-0.0651234").
std::string MillivoltsAsVolts(const std::string& text)
{
    // Working on the text keeps every digit, where a division could round and make the two files
    // differ. For "-65.1234" the sign is set aside, "65" is padded to "0065", its last three
    // digits go in front of "1234", and the sign, "0" and "0651234" are joined to "-0.0651234".
    const bool negative = !text.empty() && text[0] == '-';
    std::string digits = text.substr(negative ? 1 : 0);
    size_t point = digits.find('.');
    if (point == std::string::npos) {
        // The position is taken before the point is appended, so it is the index of the new point;
        // "5" becomes "5." with an empty fraction and ends as "0.005".
        point = digits.size();
        digits += '.';
    }
    std::string whole = digits.substr(0, point), fraction = digits.substr(point + 1);
    // Four digits are the least that leave one in front of the point after three have moved behind
    // it.
    while (whole.size() < 4)
        whole.insert(0, "0");
    // This must come before the erase, which removes the very digits copied here.
    fraction = whole.substr(whole.size() - 3) + fraction;
    whole.erase(whole.size() - 3);
    return (negative ? "-" : "") + whole + "." + fraction;
}

TEST(LoadedModule, MillivoltFileAndItsSITwinGiveTheSameEvents)
{
    // The helper is checked first, since a mistake in it would look like a difference between the
    // module's results. The cases cover a sign, a value below 1 mV and one above 1 V: "12345.0"
    // keeps "12" in front and moves "345" behind the point.
    EXPECT_EQ("-0.0651234", MillivoltsAsVolts("-65.1234"));
    EXPECT_EQ("0.0000500", MillivoltsAsVolts("0.0500"));
    EXPECT_EQ("12.3450", MillivoltsAsVolts("12345.0"));

    // The "ap" recording written to two files: once in mV, once in V.
    const Host::SyntheticRecording ap = Host::GenerateSynthetic(*Host::Calc::SyntheticRecipeNamed(L"ap"));
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    // The path from GetTempPathW ends with a backslash, so the file name is appended directly.
    const std::wstring milli = std::wstring(folder) + L"norvex-twin-mv.csv";
    const std::wstring volts = std::wstring(folder) + L"norvex-twin-v.csv";
    {
        // The streams live in this block so that both files are flushed and closed before Eval
        // opens them.
        std::ofstream mv(milli.c_str()), v(volts.c_str());
        mv << "Time (s),Vm (mV)\n";
        v << "Time (s),Vm (V)\n";
        for (const Host::RecordPtr& record : ap.recording.records) {
            const std::vector<float>& samples = record->samples[0];
            for (size_t tick = 0; tick < samples.size(); ++tick) {
                char time[32], value[32];
                // Each record's times start again at 0, which starts a new record on reading.
                std::snprintf(time, sizeof time, "%.6f", double(tick) * record->secondsPerTick);
                // Samples are in volts, hence the factor of 1000. Rounding to four decimals
                // happens once, here, and the volt text is made from the rounded text, so both
                // files state the same numbers.
                std::snprintf(value, sizeof value, "%.4f", double(samples[tick]) * 1000.0);
                mv << time << ',' << value << '\n';
                v << time << ',' << MillivoltsAsVolts(value) << '\n';
            }
        }
    }
    const Host::Calc::FunctionTable functions = RegisteredFunctions();
    const std::wstring chain =
        L"calcbulk(ch1, calcbase2(ch1, calcamax(ch1, calcbase(ch1, cappeakdet(ch1, 0.02)))))";
    const EvalTable fromMilli = Eval(functions, chain, milli);
    const EvalTable fromVolts = Eval(functions, chain, volts);
    const auto peaks = KnownEvents(L"ap", Host::SyntheticEventKind::Peak);
    ASSERT_EQ(peaks.size(), fromMilli.rows.size());
    for (size_t row = 0; row < peaks.size(); ++row) {
        EXPECT_EQ(peaks[row].record, fromMilli.Int(row, L"record"));
        // The written values are rounded, so the peak may sit one tick away from the known one.
        EXPECT_LE(std::abs(peaks[row].tick - fromMilli.Int(row, L"tick")), 1);
    }
    EXPECT_EQ(fromVolts.columns, fromMilli.columns);
    // The cells are compared as text, so the two files must agree in every printed digit and not
    // just within a tolerance.
    EXPECT_EQ(fromVolts.rows, fromMilli.rows);
    DeleteFileW(milli.c_str());
    DeleteFileW(volts.c_str());
}

} // namespace
