// The one rule by which tables reach 8-bit text files: every character of Latin-1 is the byte of
// its code, any other character one "?" (a surrogate pair is one character). The file is made or
// replaced when the writer is made, and a failed or short write, or a writer that ends without
// Close, deletes it: no partial file stays behind to pass for an export.
#pragma once

#include "platform/owl/UniqueHandle.h"

#include <windows.h>

#include <string>
#include <string_view>

namespace KVT {

std::string NarrowToLatin1(std::wstring_view text);

class Latin1File
{
public:
    // WriteFile's shape: tests put a failing or short writer in its place.
    using WriteFn = BOOL(WINAPI*)(HANDLE file, LPCVOID data, DWORD size, LPDWORD written, LPOVERLAPPED);
    // Gives the function it replaces; null puts WriteFile back.
    static WriteFn SetWriteFunction(WriteFn write);

    explicit Latin1File(const wchar_t* path);
    ~Latin1File();
    Latin1File(const Latin1File&) = delete;
    Latin1File& operator=(const Latin1File&) = delete;

    // The first failure: the file could not be made, or a write failed or came up short.
    HRESULT Error() const { return mError; }
    void Append(std::wstring_view text);
    // The last bytes out and the file closed; on any failure the file is deleted and the
    // failure is the answer.
    HRESULT Close();

private:
    bool Flush();
    void Discard();

    std::wstring mPath;
    OWL::TFileHandle mHandle;
    HRESULT mError = S_OK;
    std::string mBuffer;
    // The high half of a pair whose "?" is out already: its low half adds nothing.
    bool mAfterHighSurrogate = false;
};

} // namespace KVT
