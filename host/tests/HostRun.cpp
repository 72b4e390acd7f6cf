// Running norvex-host.exe as a user does, for the tests of its commands (HostRun.h).
#include "host/tests/HostRun.h"

#include "base/Latin1File.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace AnalyseTests {

std::wstring Folder()
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder = path;
    return folder.substr(0, folder.find_last_of(L"\\/") + 1);
}

std::wstring ScratchPath(const std::wstring& name)
{
    wchar_t folder[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    return std::wstring(folder) + L"norvex-analyse-" + name;
}

std::string ReadBytes(const std::wstring& path)
{
    std::ifstream in(path.c_str(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteBytes(const std::wstring& path, const std::string& bytes)
{
    std::ofstream out(path.c_str(), std::ios::binary);
    out << bytes;
}

namespace {

// A run under way: its process and the files that take its streams.
struct StartedRun
{
    PROCESS_INFORMATION process = {};
    bool started = false;
    DWORD startError = 0;
    std::wstring outPath;
    std::wstring errPath;
};

// Starts norvex-host.exe; tag keeps the files of runs side by side apart.
StartedRun StartHost(const std::vector<std::wstring>& args, const wchar_t* progressAfterMs, bool outWritable,
                     const std::wstring& tag)
{
    const std::wstring exe = Folder() + L"norvex-host.exe";
    std::wstring commandLine = L"\"" + exe + L"\"";
    for (const std::wstring& arg : args)
        commandLine += L" \"" + arg + L"\"";
    StartedRun run;
    run.outPath = ScratchPath(L"stdout" + tag + L".bin");
    run.errPath = ScratchPath(L"stderr" + tag + L".bin");
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE out =
        CreateFileW(run.outPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
    if (!outWritable) {
        CloseHandle(out);
        out = CreateFileW(run.outPath.c_str(), GENERIC_READ, FILE_SHARE_READ, &inherit, OPEN_EXISTING, 0,
                          nullptr);
    }
    HANDLE err = CreateFileW(run.errPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                             CREATE_ALWAYS, 0, nullptr);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out;
    startup.hStdError = err;
    SetEnvironmentVariableW(L"NORVEX_PROGRESS_AFTER_MS", progressAfterMs);
    // On a machine loaded to the full a process start under Wine now and then fails at once
    // (seen with two test programs starting many at once); that is the machine's, not the run's, so it is
    // tried again a few times before the run counts as not started.
    for (int attempt = 0; attempt < 4 && !run.started; ++attempt) {
        run.started = CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                     nullptr, &startup, &run.process) != FALSE;
        if (!run.started)
            run.startError = GetLastError();
    }
    SetEnvironmentVariableW(L"NORVEX_PROGRESS_AFTER_MS", nullptr);
    CloseHandle(out);
    CloseHandle(err);
    return run;
}

// Waits for the run's end (with a condition on the error stream, it is read as it grows until
// the run ends or the condition holds; then the run is ended as a kill would end it) and takes
// what it wrote.
HostRun FinishHost(StartedRun& started, const std::function<bool(const std::string&)>& until)
{
    HostRun run;
    EXPECT_TRUE(started.started) << "norvex-host.exe did not start: error " << started.startError;
    if (started.started) {
        while (until && WaitForSingleObject(started.process.hProcess, 2) == WAIT_TIMEOUT)
            if (until(ReadBytes(started.errPath))) {
                TerminateProcess(started.process.hProcess, STILL_ACTIVE);
                break;
            }
        WaitForSingleObject(started.process.hProcess, INFINITE);
        GetExitCodeProcess(started.process.hProcess, &run.exitCode);
        CloseHandle(started.process.hProcess);
        CloseHandle(started.process.hThread);
    }
    run.out = ReadBytes(started.outPath);
    // The error stream is text: its line ends are the system's.
    for (char c : ReadBytes(started.errPath))
        if (c != '\r')
            run.err += c;
    DeleteFileW(started.outPath.c_str());
    DeleteFileW(started.errPath.c_str());
    return run;
}

} // namespace

HostRun RunHost(const std::vector<std::wstring>& args, const wchar_t* progressAfterMs, bool outWritable)
{
    return RunHostUntil(args, nullptr, progressAfterMs, outWritable);
}

HostRun RunHostUntil(const std::vector<std::wstring>& args,
                     const std::function<bool(const std::string&)>& until, const wchar_t* progressAfterMs,
                     bool outWritable)
{
    StartedRun started = StartHost(args, progressAfterMs, outWritable, L"");
    return FinishHost(started, until);
}

std::vector<HostRun> RunHosts(const std::vector<std::vector<std::wstring>>& argsOfRuns)
{
    // A few at a time: each is a Wine process start, most of a run's time on a busy machine, and
    // many starts at once slow every other program on the machine.
    constexpr size_t kAtOnce = 3;
    std::vector<HostRun> runs;
    for (size_t first = 0; first < argsOfRuns.size(); first += kAtOnce) {
        std::vector<StartedRun> started;
        for (size_t i = first; i < argsOfRuns.size() && i < first + kAtOnce; ++i)
            started.push_back(StartHost(argsOfRuns[i], L"100000000", true, L"-" + std::to_wstring(i)));
        for (StartedRun& run : started)
            runs.push_back(FinishHost(run, nullptr));
    }
    return runs;
}

std::vector<std::vector<std::string>> Cells(const std::string& text, char separator)
{
    std::vector<std::vector<std::string>> rows(1);
    std::string cell;
    bool quoted = false;
    bool any = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                cell += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                cell += c;
            }
        } else if (c == '"' && separator == ',') {
            quoted = true;
        } else if (c == separator) {
            rows.back().push_back(cell);
            cell.clear();
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            rows.back().push_back(cell);
            cell.clear();
            rows.emplace_back();
            ++i;
        } else {
            cell += c;
        }
        any = true;
    }
    if (!any)
        return {};
    rows.pop_back(); // after the last CR LF
    return rows;
}

std::vector<std::vector<std::string>> MainRows(const std::string& text, char separator)
{
    std::vector<std::vector<std::string>> rows = Cells(text, separator);
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].size() == 1 && rows[i][0].empty()) {
            rows.resize(i);
            break;
        }
    return rows;
}

size_t Leftovers(const std::wstring& path)
{
    size_t count = 0;
    WIN32_FIND_DATAW found = {};
    const HANDLE search = FindFirstFileW((path + KVT::Latin1File::kTemporaryMark + L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return 0;
    do
        ++count;
    while (FindNextFileW(search, &found));
    FindClose(search);
    return count;
}

int Column(const std::vector<std::string>& header, const std::string& prefix)
{
    for (size_t i = 0; i < header.size(); ++i)
        if (header[i].compare(0, prefix.size(), prefix) == 0)
            return static_cast<int>(i);
    return -1;
}

std::string RecordsCsv(const std::string& title, double rate,
                       const std::vector<const std::vector<float>*>& records)
{
    std::string text = "Time (s)," + title + "\n";
    char line[64];
    for (const std::vector<float>* samples : records)
        for (size_t t = 0; t < samples->size(); ++t) {
            const float v = (*samples)[t];
            if (std::isnan(v))
                std::snprintf(line, sizeof line, "%.5f,\n", static_cast<double>(t) / rate);
            else
                std::snprintf(line, sizeof line, "%.5f,%.4f\n", static_cast<double>(t) / rate,
                              static_cast<double>(v));
            text += line;
        }
    return text;
}

std::vector<RowPlace> RowPlaces(const std::vector<std::vector<std::string>>& rows)
{
    std::vector<RowPlace> places;
    if (rows.empty())
        return places;
    const int record = Column(rows[0], "Record");
    const int start = Column(rows[0], "TStart (s)");
    const int toPeak = Column(rows[0], "TimeToPeak (ms)");
    if (start < 0 || toPeak < 0)
        return places;
    for (size_t r = 1; r < rows.size(); ++r)
        places.push_back(
            {record < 0 ? 0 : static_cast<size_t>(std::stoi(rows[r].at(static_cast<size_t>(record)))) - 1,
             std::stod(rows[r].at(static_cast<size_t>(start))) +
                 1e-3 * std::stod(rows[r].at(static_cast<size_t>(toPeak)))});
    return places;
}

} // namespace AnalyseTests
