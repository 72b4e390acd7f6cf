// The note a program leaves for tools/wine-run of the exit code it ends with, as its last work.
// Once a program has told Wine's server that it ends, the server gives its process about half a
// second to be gone and then kills it: the system libraries' clean-up after that (on a loaded
// machine, or after a long session) may take longer, and the run would see a program killed
// where it ended as it meant to. The run reads the code from the note then.
#pragma once

#include "platform/owl/UniqueHandle.h"

#include <windows.h>

#include <string>

namespace Platform {

class ExitNote
{
public:
    // Takes the note's file from NORVEX_EXIT_NOTE (tools/wine-run sets it) and takes the variable
    // away: a program this one starts notes nothing there.
    ExitNote() noexcept
    {
        const DWORD length = ::GetEnvironmentVariableW(kVariable, mPath, kPathSize);
        if (length == 0 || length >= kPathSize)
            mPath[0] = L'\0';
        ::SetEnvironmentVariableW(kVariable, nullptr);
    }

    // Writes the code to the file, when there is one; the code.
    int Write(int code) const noexcept
    {
        if (!mPath[0])
            return code;
        const OWL::TFileHandle file(
            ::CreateFileW(mPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file)
            return code;
        const std::string text = std::to_string(code) + "\n";
        DWORD written = 0;
        ::WriteFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        return code;
    }

private:
    static constexpr const wchar_t* kVariable = L"NORVEX_EXIT_NOTE";
    static constexpr DWORD kPathSize = 2 * MAX_PATH;
    wchar_t mPath[kPathSize] = {};
};

} // namespace Platform
