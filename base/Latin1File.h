// The one rule by which tables reach 8-bit text files: every character of Latin-1 is the byte of
// its code, any other character one "?" (a surrogate pair is one character). The bytes go to a
// temporary file beside the target, which the system deletes when its handle closes, so a writer
// that fails, ends without Close or whose process is killed leaves no partial file; Close puts
// the whole file in the target's place in one step (a file of that name is replaced only then,
// and kept as it was on any failure).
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
    // Bytes as they are (a file that is no table: stored settings).
    void AppendBytes(std::string_view bytes);
    // The last bytes out and the whole file put in the target's place; on any failure the
    // target is left as it was, no temporary file stays, and the failure is the answer.
    HRESULT Close();

    // Temporary files beside a target are named as it is, then ".~" and more.
    static constexpr const wchar_t* kTemporaryMark = L".~";

private:
    bool Flush();
    // The temporary file's bytes under a second name that outlives its handle.
    HRESULT KeepAs(const std::wstring& kept);

    std::wstring mPath;
    std::wstring mTemporary;
    OWL::TFileHandle mHandle;
    HRESULT mError = S_OK;
    std::string mBuffer;
    // The high half of a pair whose "?" is out already: its low half adds nothing.
    bool mAfterHighSurrogate = false;
};

} // namespace KVT
