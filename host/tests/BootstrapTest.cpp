// The module's framework bootstrap, run for real in a probe process beside the framework
// library (and beside one without the export), from a current directory elsewhere.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Holds what one probe process left behind: its exit code and its standard output split into
// lines. The probe reports calls as lines in the order they happen, so the tests check call order
// by comparing line indexes.
struct ProbeRun
{
    DWORD exitCode = 0;
    std::vector<std::string> lines;

    // Index of the first line that starts with prefix; -1 when there is none.
    int Find(const std::string& prefix) const
    {
        // rfind with position 0 can match only at the very start, which makes it a prefix test
        // that doesn't search the rest of the line.
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].rfind(prefix, 0) == 0)
                return static_cast<int>(i);
        return -1;
    }
    // Matches by prefix like Find, so "FreeLibrary" needs no exact line, and "OleInitialize"
    // doesn't count "OleUninitialize" lines.
    int Count(const std::string& prefix) const
    {
        return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                              [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
    }
};

// Takes the path of the running test executable and cuts it after the last backslash. The
// backslash stays, so callers append a file or folder name directly.
std::wstring TestFolder()
{
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, n);
    return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end()); // build paths are ASCII
}

// Starts the probe with its standard output on a pipe, reads until the pipe closes, then waits for
// the exit code. If the start fails, the expectation is recorded and an empty run comes back, so
// callers still get a value.
ProbeRun RunProbe(const std::wstring& exe, const std::wstring& arguments)
{
    // TRUE makes the pipe handles inheritable, which the child needs to write to its end.
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    EXPECT_TRUE(CreatePipe(&readEnd, &writeEnd, &inherit, 0));
    // The child must not inherit the read end; only this process reads from the pipe.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    // With this flag all three standard handles are taken from the structure, so error and input
    // are passed on from the test process as well.
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION process{};
    // The program path is quoted because it may contain spaces. CreateProcessW may write into the
    // command line, hence a modifiable string.
    std::wstring commandLine = L"\"" + exe + L"\" " + arguments;
    // The framework must be found beside the host executable, not in the current folder.
    wchar_t elsewhere[MAX_PATH];
    GetTempPathW(MAX_PATH, elsewhere);
    ProbeRun run;
    const BOOL started = CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        elsewhere, &startup, &process);
    // Must happen before the read loop: while this process holds a write end, ReadFile would never
    // see the end of the pipe, even after the probe exits.
    CloseHandle(writeEnd);
    EXPECT_TRUE(started) << "cannot start " << Narrow(exe);
    std::string output;
    char buffer[4096];
    DWORD got = 0;
    // Reading comes before waiting, since a probe that fills the pipe blocks until someone drains
    // it and would then never exit.
    while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0)
        output.append(buffer, got);
    CloseHandle(readEnd);
    if (started) {
        WaitForSingleObject(process.hProcess, INFINITE);
        GetExitCodeProcess(process.hProcess, &run.exitCode);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
    }
    std::istringstream stream(output);
    for (std::string line; std::getline(stream, line);) {
        // Text-mode output on Windows ends lines with "\r\n"; getline removes only the "\n".
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        run.lines.push_back(line);
    }
    return run;
}

// Joins the lines again so that SCOPED_TRACE can show the whole probe output next to a failed
// expectation.
std::string Dump(const ProbeRun& run)
{
    std::string all;
    for (const auto& line : run.lines)
        all += line + "\n";
    return all;
}

TEST(FrameworkBootstrap, LoadsFrameworkBesideTheExecutableAndUndoesItInOrder)
{
    const ProbeRun run = RunProbe(TestFolder() + L"framework-probe.exe", L"bootstrap");
    SCOPED_TRACE(Dump(run));
    EXPECT_EQ(0u, run.exitCode);

    const int load = run.Find("LoadLibrary ");
    // An assertion, because load is used as an index below and -1 would be out of range.
    ASSERT_GE(load, 0);
    EXPECT_EQ("LoadLibrary " + Narrow(TestFolder()) + "Hux.dll ok", run.lines[load]);
    EXPECT_EQ(1, run.Count("LoadLibrary "));
    EXPECT_LT(run.Find("OleInitialize 0x00000000"), load);
    // The fixed offsets from load also prove that no other line is printed in between.
    EXPECT_EQ(load + 1, run.Find("CoRegisterClassObject framework inproc-multipleuse 0x00000000"));
    // The accessor's retry succeeds; a later accessor finds the class object at once.
    EXPECT_EQ(load + 2, run.Find("CoGetClassObject framework 0x00000000"));
    EXPECT_EQ(load + 3, run.Find("factory ok"));
    // Find gives only the first match, so the second, identical lookup line is checked by its
    // index.
    EXPECT_EQ("CoGetClassObject framework 0x00000000", run.lines[load + 4]);
    EXPECT_EQ("registry ok", run.lines[load + 5]);
    EXPECT_EQ("type-index 0x00000000 1", run.lines[load + 6]);
    EXPECT_EQ("message-service ok", run.lines[load + 7]);

    // At unload: revoke, then free the library, then undo OLE.
    const int end = run.Find("end of main");
    ASSERT_GE(end, 0);
    // The output must end exactly three lines after "end of main", which also keeps the indexes
    // below in range.
    ASSERT_EQ(end + 4, static_cast<int>(run.lines.size()));
    EXPECT_EQ("CoRevokeClassObject", run.lines[end + 1]);
    EXPECT_EQ("FreeLibrary", run.lines[end + 2]);
    EXPECT_EQ("OleUninitialize", run.lines[end + 3]);
}

TEST(FrameworkBootstrap, OleAlreadyInitialisedByTheHostCountsAsSuccessAndIsBalanced)
{
    const ProbeRun run = RunProbe(TestFolder() + L"framework-probe.exe", L"bootstrap ole-first");
    SCOPED_TRACE(Dump(run));
    EXPECT_EQ(0u, run.exitCode);
    // 0x00000001 is S_FALSE: OLE was already initialised on this thread. Such a call still has to
    // be paired with an OleUninitialize.
    EXPECT_GE(run.Find("OleInitialize 0x00000001"), 0);
    EXPECT_GE(run.Find("factory ok"), 0);
    EXPECT_EQ(1, run.Count("OleUninitialize"));
    EXPECT_GT(run.Find("OleUninitialize"), run.Find("FreeLibrary"));
}

TEST(FrameworkBootstrap, FrameworkRegisteredByTheHostNeedsNoBootstrap)
{
    const ProbeRun run = RunProbe(TestFolder() + L"framework-probe.exe", L"registered");
    SCOPED_TRACE(Dump(run));
    EXPECT_EQ(0u, run.exitCode);
    EXPECT_GE(run.Find("factory ok"), 0);
    EXPECT_GE(run.Find("message-service ok"), 0);
    for (const char* call : {"OleInitialize", "OleUninitialize", "LoadLibrary", "FreeLibrary",
                             "CoRegisterClassObject", "CoRevokeClassObject"})
        EXPECT_EQ(0, run.Count(call)) << call;
    // Two accessors, two lookups, both successful at the first try because the class object is
    // already there.
    EXPECT_EQ(2, run.Count("CoGetClassObject framework 0x00000000"));
}

TEST(FrameworkBootstrap, LibraryWithoutExportShowsMessageAndFailsWithoutEndingTheProcess)
{
    const std::wstring folder = TestFolder() + L"noexport\\";
    const ProbeRun run = RunProbe(folder + L"framework-probe.exe", L"noexport");
    SCOPED_TRACE(Dump(run));
    // Exit code 0 together with "end of main" shows that the probe ran to its normal end. The code
    // expected below, 0x8007007F, is the HRESULT form of the Win32 error "procedure not found".
    EXPECT_EQ(0u, run.exitCode);
    EXPECT_GE(run.Find("end of main"), 0);
    // Each attempt: load, free again, the message, an error for the caller.
    EXPECT_EQ(2, run.Count("XKVT 0x8007007F"));
    EXPECT_EQ(2, run.Count("Message Drevik load failed|Drevik failed to load " + Narrow(folder) + "Hux.dll"));
    EXPECT_EQ(2, run.Count("LoadLibrary "));
    EXPECT_EQ(2, run.Count("FreeLibrary"));
    EXPECT_EQ(0, run.Count("CoRegisterClassObject"));
    // The library is already freed when the message appears.
    EXPECT_LT(run.Find("FreeLibrary"), run.Find("Message "));
    // OLE was initialised once and is undone at unload.
    EXPECT_EQ(1, run.Count("OleInitialize"));
    EXPECT_EQ(1, run.Count("OleUninitialize"));
}

} // namespace
