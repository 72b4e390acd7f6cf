// A program for the checks of tools/wine-run (tools/tests/wine-run-checks):
//   wine-probe wait TOKEN   says "ready" on the standard output, then waits until it is ended
//   wine-probe crash        says "before the crash" on the standard output, then crashes
#include <windows.h>

#include <cstring>

namespace {

void Say(const char* text)
{
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, static_cast<DWORD>(std::strlen(text)), &written,
              nullptr);
    FlushFileBuffers(GetStdHandle(STD_OUTPUT_HANDLE));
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
    if (argc >= 2 && std::strcmp(argv[1], "crash") == 0) {
        Say("before the crash\n");
        volatile int* nowhere = nullptr;
        *nowhere = 1;
        return 0;
    }
    Say("usage: wine-probe wait TOKEN | crash\n");
    return 2;
}
