#include "platform/ExitNote.h"

#include <gtest/gtest.h>

#include <windows.h>

int main(int argc, char** argv)
{
    // tools/wine-run takes the code from this note should Wine kill the process as it ends; the
    // programs the tests start do not write it.
    const Platform::ExitNote note;
    // A crash must end the test run with an error code, never wait on a dialog.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    testing::InitGoogleTest(&argc, argv);
    return note.Write(RUN_ALL_TESTS());
}
