// The clipboard belongs to the display, which every test program running at the same time
// shares: a test that puts something there and reads it back holds this turn for its length,
// so another program's copy cannot land or hold the clipboard in between.
#pragma once

#include <windows.h>

namespace TestSupport {

class ClipboardTurn
{
public:
    ClipboardTurn() : mMutex(::CreateMutexW(nullptr, FALSE, L"norvex-tests-clipboard"))
    {
        if (!mMutex)
            return;
        // Bounded, so a program that died holding it cannot hang the others (the wait ends as
        // abandoned then); two minutes is far beyond any clipboard test.
        const DWORD waited = ::WaitForSingleObject(mMutex, 120000);
        mHeld = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
    }
    ~ClipboardTurn()
    {
        if (mHeld)
            ::ReleaseMutex(mMutex);
        if (mMutex)
            ::CloseHandle(mMutex);
    }
    ClipboardTurn(const ClipboardTurn&) = delete;
    ClipboardTurn& operator=(const ClipboardTurn&) = delete;

private:
    HANDLE mMutex;
    bool mHeld = false;
};

} // namespace TestSupport
