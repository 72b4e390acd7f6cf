// The one rule by which tables reach 8-bit text files: every character of Latin-1 is the byte of
// its code, any other character one "?" (a surrogate pair is one character). The bytes go to a
// temporary file beside the target, which the system deletes when its handle closes, so a writer
// that fails or ends without Close leaves no partial file; Close puts the whole file in the
// target's place in one step (a file of that name is replaced only then, and kept as it was on
// any failure).
//
// A process that is killed outright may take the system's deletion with it (under Wine the server
// that would delete the file can die with the program). So each temporary name is random, a clash
// takes another, and the writer holds a lock on its file for as long as it lives: the next writer
// to the same target removes every temporary file beside it whose lock is free, i.e. whose writer
// is gone. Two writers to one target never meet; the last to close stands.
#pragma once

#include "platform/owl/UniqueHandle.h"

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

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

    // Removes the temporary files beside target whose writers are gone; gives the names of those
    // that stay (a writer at work, or a file that cannot be removed).
    static std::vector<std::wstring> SweepTemporaries(const std::wstring& target);

    // Why target cannot be put in place before anything is written: the system replaces no
    // read-only file (Windows refuses the rename; Wine would do it) and no folder, both
    // ERROR_ACCESS_DENIED; S_OK otherwise.
    static HRESULT CheckTarget(const std::wstring& target);

private:
    // Makes the temporary file under a fresh name and takes its writer's lock.
    void Open();
    bool Flush();
    // The temporary file's bytes under a second name that outlives its handle.
    HRESULT KeepAs(const std::wstring& kept);

    std::wstring mPath;
    std::wstring mTemporary;
    // The random part of the temporary names.
    std::wstring mUnique;
    OWL::TFileHandle mHandle;
    HRESULT mError = S_OK;
    std::string mBuffer;
    // The high half of a pair whose "?" is out already: its low half adds nothing.
    bool mAfterHighSurrogate = false;
};

} // namespace KVT
