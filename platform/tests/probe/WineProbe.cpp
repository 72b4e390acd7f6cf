// A program for the checks of tools/wine-run (tools/tests/wine-run-checks):
//   wine-probe wait TOKEN   says "ready" on the standard output, then waits until it is ended
//   wine-probe crash        says "before the crash" on the standard output, then crashes
//   wine-probe noted CODE [TOKEN]  notes CODE as its exit code for the run, says "noted", then
//                           waits until it is ended (as a program Wine's server kills while it ends)
//   wine-probe stack-overflow  says "before the overflow" on the standard output; a thread then
//                           recurses until its stack is gone, and the program returns 0 once that
//                           thread has ended (Wine ends such a thread alone, and quietly)
#include "platform/ExitNote.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>

namespace {

void Say(const char* text)
{
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, static_cast<DWORD>(std::strlen(text)), &written,
              nullptr);
    FlushFileBuffers(GetStdHandle(STD_OUTPUT_HANDLE));
}

// Each frame holds an array the optimiser must keep, and the next call goes through a pointer it
// cannot see through: the recursion is neither removed nor turned into a loop.
int Recurse(int depth);
int (*volatile recurse)(int) = Recurse;

int Recurse(int depth)
{
    volatile char frame[256];
    frame[depth % sizeof frame] = static_cast<char>(depth);
    return recurse(depth + 1) + frame[0];
}

DWORD WINAPI Overflow(void*)
{
    return static_cast<DWORD>(recurse(0));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "wait") == 0) {
        Say("ready\n");
        // Ended from outside: that is what the check is about.
        for (;;)
            WaitForSingleObject(GetCurrentProcess(), INFINITE);
    }
    if (argc >= 3 && std::strcmp(argv[1], "noted") == 0) {
        Platform::ExitNote().Write(std::atoi(argv[2]));
        Say("noted\n");
        for (;;)
            WaitForSingleObject(GetCurrentProcess(), INFINITE);
    }
    if (argc >= 2 && std::strcmp(argv[1], "crash") == 0) {
        Say("before the crash\n");
        volatile int* nowhere = nullptr;
        *nowhere = 1;
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "stack-overflow") == 0) {
        Say("before the overflow\n");
        HANDLE thread = CreateThread(nullptr, 0, Overflow, nullptr, 0, nullptr);
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
        return 0;
    }
    Say("usage: wine-probe wait TOKEN | noted CODE [TOKEN] | crash | stack-overflow\n");
    return 2;
}
