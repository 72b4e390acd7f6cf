// Running norvex-host.exe as a user does, for the tests of its commands: a process of its
// own, its standard output and error stream kept apart. Defined in HostRun.cpp.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace AnalyseTests {

struct HostRun
{
    DWORD exitCode = 0xFFFFFFFF;
    std::string out;
    std::string err;
};

// The folder of the test program, which holds norvex-host.exe and examples\.
std::wstring Folder();
// A file name in the temporary folder.
std::wstring ScratchPath(const std::wstring& name);
std::string ReadBytes(const std::wstring& path);
void WriteBytes(const std::wstring& path, const std::string& bytes);

// Runs norvex-host.exe from the test's folder; progress is echoed after progressAfterMs. With
// outWritable false the standard output refuses every write.
HostRun RunHost(const std::vector<std::wstring>& args, const wchar_t* progressAfterMs = L"100000000",
                bool outWritable = true);
// The same, and while it runs, until is asked with the error stream so far: true ends the run
// as a kill would (TerminateProcess; its exit code is then STILL_ACTIVE).
HostRun RunHostUntil(const std::vector<std::wstring>& args,
                     const std::function<bool(const std::string&)>& until,
                     const wchar_t* progressAfterMs = L"100000000", bool outWritable = true);

// The runs of norvex-host.exe with these arguments, several at a time, their results in the
// same order.
std::vector<HostRun> RunHosts(const std::vector<std::vector<std::wstring>>& argsOfRuns);

// Rows of cells: split at the separator, CSV cells unquoted (RFC 4180), lines ending CR LF.
std::vector<std::vector<std::string>> Cells(const std::string& text, char separator);
// The main grid's rows: those before the empty line of the summary.
std::vector<std::vector<std::string>> MainRows(const std::string& text, char separator = '\t');
// Temporary files that writers left beside path.
size_t Leftovers(const std::wstring& path);

// The first column whose header starts with prefix; -1 for none.
int Column(const std::vector<std::string>& header, const std::string& prefix);

// Records as a CSV file: a "Time (s)" column (five decimals) that starts again at each record,
// then one column of this title (four decimals), empty where a sample is no number.
std::string RecordsCsv(const std::string& title, double rate,
                       const std::vector<const std::vector<float>*>& records);

// Where a row of the main grid stands: its record (from 0; 0 without a Record column) and its
// start plus its time to peak (the detector's event), in seconds from the record's start.
struct RowPlace
{
    size_t record = 0;
    double seconds = 0.0;
};
// The places of the main grid's rows after its header; empty when a column is missing.
std::vector<RowPlace> RowPlaces(const std::vector<std::vector<std::string>>& rows);

} // namespace AnalyseTests
