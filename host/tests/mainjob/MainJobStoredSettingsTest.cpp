// Stored settings as a user meets them damaged: the bundled example's saved settings with a
// setting number, a text, a formula-object number, a mark or a check word changed, or cut short,
// are refused by the main job with exit code 2 and one reason that names what is damaged and
// where; values in messages are cut to a readable length and show what they hold. Each is run by
// norvex-host as a user runs it.
#include "host/tests/HostRun.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace AnalyseTests;

std::string Word(int32_t value)
{
    return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

std::string Example()
{
    return ReadBytes(Folder() + L"examples\\ap.norvex");
}

// The offset of setting id's entry (its leading word) in saved settings.
size_t EntryAt(const std::string& bytes, int32_t id)
{
    const size_t at = bytes.find(Word(0) + Word(id) + Word(static_cast<int32_t>(0x80000001u)));
    EXPECT_NE(std::string::npos, at) << id;
    return at == std::string::npos ? 0 : at;
}

void PutWord(std::string& bytes, size_t at, int32_t value)
{
    std::memcpy(&bytes[at], &value, sizeof value);
}

// The saved bytes with setting id's text record written anew for text.
std::string WithText(std::string bytes, int32_t id, const std::wstring& text)
{
    const size_t record = EntryAt(bytes, id) + 8;
    int32_t units = 0;
    std::memcpy(&units, &bytes[record + 4], sizeof units);
    const auto n = static_cast<int32_t>(text.size() + 1);
    std::string replaced = Word(static_cast<int32_t>(0x80000001u)) + Word(n) + Word(-n);
    replaced.append(reinterpret_cast<const char*>(text.c_str()), 2 * static_cast<size_t>(n));
    bytes.replace(record, 12 + 2 * static_cast<size_t>(units), replaced);
    return bytes;
}

// The saved bytes up to setting id's text record, whose head announces n units.
std::string TextHead(std::string bytes, int32_t id, int32_t n)
{
    const size_t record = EntryAt(bytes, id) + 8;
    PutWord(bytes, record + 4, n);
    PutWord(bytes, record + 8, -n);
    return bytes.substr(0, record + 12);
}

// The bytes as a file of size bytes (at least their own): the rest a hole of zeros, which costs
// no disk.
void WriteSparse(const std::wstring& path, const std::string& bytes, uint64_t size)
{
    WriteBytes(path, bytes);
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    LARGE_INTEGER end;
    end.QuadPart = static_cast<LONGLONG>(std::max<uint64_t>(size, bytes.size()));
    EXPECT_TRUE(SetFilePointerEx(file, end, nullptr, FILE_BEGIN));
    EXPECT_TRUE(SetEndOfFile(file));
    CloseHandle(file);
}

struct StoredCase
{
    std::string name;
    std::string bytes;
    uint64_t size; // with a hole after the bytes, when larger
    std::vector<std::string> said;
    std::vector<std::string> unsaid = {};
};

// The saved settings damaged in each way a user may meet, each refused by itself.
std::vector<StoredCase> DamagedCases()
{
    const std::string saved = Example();
    const size_t type = EntryAt(saved, 2000);
    constexpr int32_t kUnits = 1 << 24;
    constexpr uint64_t kHole = 2ull * kUnits + 4096;
    std::vector<StoredCase> cases;
    for (const int32_t id : {0, 1, 32768, 0x7FFFFFFF, -1}) {
        std::string bytes = saved;
        PutWord(bytes, type + 4, id);
        cases.push_back({"the type's number " + std::to_string(id),
                         bytes,
                         0,
                         {"at byte " + std::to_string(type) + ": the global settings hold a setting " +
                          std::to_string(id) + ", which is none of theirs"}});
    }
    cases.push_back(
        {"1006 of 2^24 units",
         TextHead(saved, 1006, kUnits),
         kHole,
         {"is 16777215 characters long", "setting 1006 (minimum peak height) needs more than 24"}});
    // 127 texts of 2^24 units for an unknown number, all but the first entry's head in the hole:
    // refused at the first.
    cases.push_back({"127 unknown texts of 2^24 units",
                     saved.substr(0, type - 4) + Word(127) + Word(0) + Word(5000) +
                         Word(static_cast<int32_t>(0x80000001u)) + Word(kUnits) + Word(-kUnits),
                     127 * (2ull * kUnits + 24),
                     {"the global settings count 127 settings; there are 31"}});
    {
        // A 1,000,000-character detection set: refused by its length, never printed.
        std::string bytes = WithText(saved, 1010, std::wstring(1000000, L'x'));
        cases.push_back({"1010 of 1,000,000 characters",
                         bytes,
                         0,
                         {"is 1000000 characters long", "needs more than 1024"},
                         {"xxxxxxxxxx"}});
    }
    cases.push_back({"2025 = 2023",
                     WithText(saved, 2025, L"1"),
                     0,
                     {"settings 2023 and 2025 both name host formula object 1", "makes itself"}});
    cases.push_back({"2024 = 2023",
                     WithText(saved, 2024, L"1"),
                     0,
                     {"settings 2023 and 2024 both name host formula object 1"}});
    cases.push_back({"2023 = 2024",
                     WithText(saved, 2023, L"2"),
                     0,
                     {"settings 2023 and 2024 both name host formula object 2"}});
    cases.push_back({"2023 = 2025",
                     WithText(saved, 2023, L"3"),
                     0,
                     {"settings 2023 and 2025 both name host formula object 3"}});
    {
        std::string bytes = saved;
        const size_t at = EntryAt(bytes, 2026);
        bytes.erase(at, EntryAt(bytes, 2027) - at);
        PutWord(bytes, type - 4, 30);
        cases.push_back(
            {"2026 missing", bytes, 0, {"the global settings lack setting 2026, which a saved file holds"}});
    }
    // The source channel out of its range, in the words of --set 2001=-1 (below).
    cases.push_back({"2001 = -1",
                     WithText(saved, 2001, L"-1"),
                     0,
                     {"2001=-1: setting 2001 (source channel, from 0) takes 0: the recording has 1 channel"},
                     {"has no group of its own"}});
    cases.push_back({"2001 = 33",
                     WithText(saved, 2001, L"33"),
                     0,
                     {"2001=33: setting 2001 (source channel, from 0) takes 0"},
                     {"has no group of its own"}});
    cases.push_back({"1006 holding a NUL",
                     WithText(saved, 1006, std::wstring(L"0.5\0x", 5)),
                     0,
                     {"1006=0.5\\0x: \"0.5\\0x\" holds a control character (code 0), no number",
                      "setting 1006 (minimum peak height) takes a number of 0 or more"}});
    cases.push_back({"cut at byte 300",
                     saved.substr(0, 300),
                     0,
                     {"the file ends at byte 300, within the last word of entry 9 of the global settings"}});
    {
        std::string mark = saved;
        PutWord(mark, mark.size() - 4, 786);
        cases.push_back({"last end mark 786",
                         mark,
                         0,
                         {"at byte " + std::to_string(saved.size() - 4) +
                          ": the last end mark 787 was expected; 786 was found"}});
        std::string check = saved;
        const size_t record = EntryAt(check, 2005) + 8;
        PutWord(check, record + 8, -5);
        cases.push_back({"check word",
                         check,
                         0,
                         {"at byte " + std::to_string(record) +
                          ": the value of setting 2005 in the global "
                          "settings is no text record"}});
        // The Table View's column count, with 4 GiB of hole behind it: its one reason.
        std::string columns = saved;
        const size_t state = columns.rfind(Word(347) + Word(787) + Word(2));
        PutWord(columns, state + 12, 0x7FFFFFFF);
        cases.push_back({"Table View columns 2^31-1, 4 GiB",
                         columns,
                         4ull << 30,
                         {"The stored Table View state counts 2147483647 columns"},
                         {"older layout", "cannot be read"}});
    }
    return cases;
}

TEST(MainJobStoredSettings, DamagedSavedSettingsAreRefusedWithOneReasonNamingWhatAndWhere)
{
    const std::vector<StoredCase> cases = DamagedCases();
    std::vector<std::vector<std::wstring>> runs;
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::wstring path = ScratchPath(L"damaged-" + std::to_wstring(i) + L".norvex");
        WriteSparse(path, cases[i].bytes, cases[i].size);
        runs.push_back({L"analyse", Folder() + L"examples\\ap.csv", L"--settings", path});
    }
    const std::vector<HostRun> results = RunHosts(runs);
    for (size_t i = 0; i < cases.size(); ++i) {
        const StoredCase& c = cases[i];
        const HostRun& run = results[i];
        SCOPED_TRACE(c.name);
        DeleteFileW(runs[i][3].c_str());
        EXPECT_EQ(2u, run.exitCode);
        EXPECT_EQ("", run.out);
        // One line: "analyse: --settings FILE: not settings that --save-settings wrote (why)".
        EXPECT_EQ(1, std::count(run.err.begin(), run.err.end(), '\n')) << run.err;
        EXPECT_NE(std::string::npos, run.err.find("not settings that --save-settings wrote (")) << run.err;
        EXPECT_LT(run.err.size(), 600u) << run.err.substr(0, 600);
        for (const std::string& text : c.said)
            EXPECT_NE(std::string::npos, run.err.find(text)) << run.err;
        for (const std::string& text : c.unsaid)
            EXPECT_EQ(std::string::npos, run.err.find(text)) << run.err;
        // Never the reason of another run: one refused reason each.
        EXPECT_EQ(std::string::npos, run.err.find("; the stream")) << run.err;
    }
    // The same value given by number says the same of it.
    const HostRun given = RunHost({L"analyse", L"ap", L"--set", L"2001=-1"});
    EXPECT_NE(std::string::npos,
              given.err.find("setting 2001 (source channel, from 0) takes 0: the recording has 1 "
                             "channel"))
        << given.err;
}

TEST(MainJobStoredSettings, MessagesShowValuesReadablyAndNameWhatTheyMean)
{
    struct Case
    {
        std::vector<std::wstring> args;
        DWORD code;
        std::vector<std::string> said;
        std::vector<std::string> unsaid;
    };
    const std::wstring longDetection = L"1010=" + std::wstring(30000, L'y');
    const Case cases[] = {
        // A long value is cut, with its length.
        {{L"--set", longDetection},
         2,
         {"--set 1010=yyyyyyyyyy", "... (30000 characters)", "longer than 1024 characters"},
         {std::string(61, 'y')}},
        {{L"--set", L"1006=" + std::wstring(2000, L'7') + L"x"},
         2,
         {"(2001 characters)"},
         {std::string(61, '7')}},
        // A column that Action Potential does not show is named as the type that does.
        {{L"--set", L"20=2"}, 2, {"column SlopeFall (of General - Unstimulated)"}, {"column ?"}},
        {{L"--set", L"26=2"}, 2, {"column Width40 (of "}, {"column ?"}},
        {{L"--set", L"46=2"}, 2, {"column Value (of Evoked Response)"}, {"column ?"}},
        {{L"--set", L"49=2"}, 2, {"column PopSpikeHeight (of Population Spike)"}, {"column ?"}},
        // A height beyond what a double holds in the channel's unit, as it was given.
        {{L"--set", L"1006=1e308"}, 0, {"minimum peak height 1e+308 V (1e+311 mV"}, {"inf"}},
    };
    std::vector<std::vector<std::wstring>> runs;
    for (const Case& c : cases) {
        // The bundled example with its settings: Action Potential, in mV.
        std::vector<std::wstring> args = {L"analyse"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        runs.push_back(args);
    }
    const std::vector<HostRun> results = RunHosts(runs);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const HostRun& run = results[i];
        SCOPED_TRACE(testing::PrintToString(c.args).substr(0, 80));
        EXPECT_EQ(c.code, run.exitCode);
        EXPECT_LT(run.err.size(), 1000u) << run.err.substr(0, 1000);
        for (const std::string& text : c.said)
            EXPECT_NE(std::string::npos, run.err.find(text)) << run.err.substr(0, 1000);
        for (const std::string& text : c.unsaid)
            EXPECT_EQ(std::string::npos, run.err.find(text)) << run.err.substr(0, 1000);
    }
}

} // namespace
