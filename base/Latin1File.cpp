#include "base/Latin1File.h"

#include <algorithm>
#include <random>
#include <utility>

namespace KVT {

namespace {

// Bytes are handed to the file in pieces of this size.
constexpr size_t kLatin1Chunk = 64 * 1024;

Latin1File::WriteFn gLatin1Write = &::WriteFile;

// Appends the byte of c, "?" for a character beyond Latin-1; after is the state of the pair
// rule, carried from one call to the next.
void PutLatin1(std::string& bytes, wchar_t c, bool& after)
{
    const bool low = IS_LOW_SURROGATE(c);
    if (low && after) {
        after = false;
        return;
    }
    after = IS_HIGH_SURROGATE(c);
    bytes.push_back(c <= 0xFF ? static_cast<char>(c) : '?');
}

HRESULT LastError(HRESULT otherwise)
{
    const HRESULT hr = HRESULT_FROM_WIN32(::GetLastError());
    return FAILED(hr) ? hr : otherwise;
}

// A temporary file's writer holds this one byte locked for as long as it lives: far beyond any
// table, so that it bars no reader of the file's bytes. The lock is the system's, so it goes
// with the writer however the writer ends, also where the file itself stays behind.
constexpr DWORD kWriterLockLow = 0xFFFFFFF0u;
constexpr DWORD kWriterLockHigh = 0x3FFFFFFFu;
// Fresh names tried before a writer gives up (a clash is one chance in 2^64).
constexpr int kNameTries = 8;

bool TakeWriterLock(HANDLE file)
{
    OVERLAPPED at = {};
    at.Offset = kWriterLockLow;
    at.OffsetHigh = kWriterLockHigh;
    return ::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) != FALSE;
}

// Sixteen hex digits that no other writer, in this process, another one or another run, draws.
std::wstring RandomPart()
{
    std::random_device source;
    const uint64_t bits = (static_cast<uint64_t>(source()) << 32) ^ source();
    wchar_t text[17] = {};
    for (int i = 15; i >= 0; --i)
        text[15 - i] = L"0123456789abcdef"[(bits >> (i * 4)) & 0xF];
    return text;
}

std::wstring TemporaryName(const std::wstring& target, const std::wstring& unique, const wchar_t* kind)
{
    return target + Latin1File::kTemporaryMark + unique + L"." + kind;
}

bool AllOf(std::wstring_view text, bool (*test)(wchar_t))
{
    return !text.empty() && std::all_of(text.begin(), text.end(), test);
}

// Whether rest (what follows the target's name and the mark) is a writer's own: sixteen hex
// digits, or the process and counter of earlier versions, then ".part" or ".done".
bool IsTemporaryRest(std::wstring_view rest)
{
    const size_t dot = rest.rfind(L'.');
    if (dot == std::wstring_view::npos)
        return false;
    const std::wstring_view kind = rest.substr(dot + 1);
    if (kind != L"part" && kind != L"done")
        return false;
    const std::wstring_view unique = rest.substr(0, dot);
    const auto hex = [](wchar_t c) { return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f'); };
    const auto digit = [](wchar_t c) { return c >= L'0' && c <= L'9'; };
    if (unique.size() == 16 && AllOf(unique, hex))
        return true;
    const size_t between = unique.find(L'.');
    return between != std::wstring_view::npos && AllOf(unique.substr(0, between), digit) &&
           AllOf(unique.substr(between + 1), digit);
}

} // namespace

std::string NarrowToLatin1(std::wstring_view text)
{
    std::string bytes;
    bytes.reserve(text.size());
    bool after = false;
    for (wchar_t c : text)
        PutLatin1(bytes, c, after);
    return bytes;
}

Latin1File::WriteFn Latin1File::SetWriteFunction(WriteFn write)
{
    return std::exchange(gLatin1Write, write ? write : &::WriteFile);
}

Latin1File::Latin1File(const wchar_t* path) : mPath(path ? path : L"")
{
    if (mPath.empty()) {
        mError = HRESULT_FROM_WIN32(ERROR_INVALID_NAME);
        return;
    }
    Open();
}

HRESULT Latin1File::CheckTarget(const std::wstring& target)
{
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0)
        return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
    return S_OK;
}

void Latin1File::Open()
{
    mError = CheckTarget(mPath);
    if (FAILED(mError))
        return;
    // What killed writers left beside the target goes first.
    SweepTemporaries(mPath);
    for (int attempt = 0; attempt < kNameTries; ++attempt) {
        const std::wstring unique = RandomPart();
        const std::wstring name = TemporaryName(mPath, unique, L"part");
        // Deleted by the system when the handle closes; Close gives its bytes a second name first.
        OWL::TFileHandle made(::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                            CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE,
                                            nullptr));
        if (!made) {
            const DWORD why = ::GetLastError();
            if (why == ERROR_FILE_EXISTS || why == ERROR_ALREADY_EXISTS)
                continue;
            mError = LastError(STG_E_CANTSAVE);
            return;
        }
        // The lock held by someone else: a sweeper that took the file for a dead writer's and is
        // removing it. Gone by name: a sweeper removed it before the lock was ours. Both times
        // another name. A file system without locks gives another error: the file is used as it
        // is (no sweeper can take it for a dead writer's either).
        if (!TakeWriterLock(made.Get()) && ::GetLastError() == ERROR_LOCK_VIOLATION)
            continue;
        if (::GetFileAttributesW(name.c_str()) == INVALID_FILE_ATTRIBUTES)
            continue;
        mHandle = std::move(made);
        mTemporary = name;
        mUnique = unique;
        return;
    }
    mError = HRESULT_FROM_WIN32(ERROR_FILE_EXISTS);
}

std::vector<std::wstring> Latin1File::SweepTemporaries(const std::wstring& target)
{
    std::vector<std::wstring> staying;
    const size_t slash = target.find_last_of(L"\\/");
    const std::wstring folder = slash == std::wstring::npos ? std::wstring() : target.substr(0, slash + 1);
    const std::wstring prefix = target.substr(folder.size()) + kTemporaryMark;
    WIN32_FIND_DATAW found = {};
    const OWL::TFindHandle search(::FindFirstFileW((target + kTemporaryMark + L"*").c_str(), &found));
    if (!search)
        return staying;
    do {
        const std::wstring_view name(found.cFileName);
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || name.size() <= prefix.size() ||
            ::CompareStringOrdinal(name.data(), static_cast<int>(prefix.size()), prefix.c_str(),
                                   static_cast<int>(prefix.size()), TRUE) != CSTR_EQUAL ||
            !IsTemporaryRest(name.substr(prefix.size())))
            continue;
        const std::wstring path = folder + found.cFileName;
        // A lock that is free has no writer: the file is removed while it is held, so that no
        // writer can take it meanwhile.
        const OWL::TFileHandle file(::CreateFileW(path.c_str(), GENERIC_READ | DELETE,
                                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        FILE_DISPOSITION_INFO remove = {};
        remove.DeleteFile = TRUE;
        if (!file || !TakeWriterLock(file.Get()) ||
            !::SetFileInformationByHandle(file.Get(), FileDispositionInfo, &remove, sizeof remove))
            staying.push_back(path);
    } while (::FindNextFileW(search.Get(), &found));
    return staying;
}

Latin1File::~Latin1File() = default;

void Latin1File::Append(std::wstring_view text)
{
    if (FAILED(mError))
        return;
    for (wchar_t c : text)
        PutLatin1(mBuffer, c, mAfterHighSurrogate);
    if (mBuffer.size() >= kLatin1Chunk)
        Flush();
}

void Latin1File::AppendBytes(std::string_view bytes)
{
    if (FAILED(mError))
        return;
    mBuffer.append(bytes);
    if (mBuffer.size() >= kLatin1Chunk)
        Flush();
}

bool Latin1File::Flush()
{
    if (FAILED(mError))
        return false;
    const char* data = mBuffer.data();
    size_t left = mBuffer.size();
    while (left > 0) {
        DWORD written = 0;
        const DWORD piece = static_cast<DWORD>(std::min<size_t>(left, 1u << 30));
        if (!gLatin1Write(mHandle.Get(), data, piece, &written, nullptr)) {
            mError = LastError(E_FAIL);
            return false;
        }
        // A write that takes fewer bytes than it was given has met the end of the room.
        if (written != piece) {
            mError = STG_E_MEDIUMFULL;
            return false;
        }
        data += written;
        left -= written;
    }
    mBuffer.clear();
    return true;
}

HRESULT Latin1File::KeepAs(const std::wstring& kept)
{
    if (::CreateHardLinkW(kept.c_str(), mTemporary.c_str(), nullptr))
        return S_OK;
    // A file system without links: the bytes copied to a file of their own.
    OWL::TFileHandle copy(
        ::CreateFileW(kept.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!copy)
        return LastError(STG_E_CANTSAVE);
    HRESULT result = S_OK;
    LARGE_INTEGER start = {};
    if (!::SetFilePointerEx(mHandle.Get(), start, nullptr, FILE_BEGIN))
        result = LastError(E_FAIL);
    std::string piece(kLatin1Chunk, '\0');
    while (SUCCEEDED(result)) {
        DWORD read = 0;
        if (!::ReadFile(mHandle.Get(), piece.data(), static_cast<DWORD>(piece.size()), &read, nullptr)) {
            result = LastError(E_FAIL);
            break;
        }
        if (read == 0)
            break;
        DWORD written = 0;
        if (!gLatin1Write(copy.Get(), piece.data(), read, &written, nullptr))
            result = LastError(E_FAIL);
        else if (written != read)
            result = STG_E_MEDIUMFULL;
    }
    if (!copy.CloseNow() && SUCCEEDED(result))
        result = LastError(E_FAIL);
    if (FAILED(result))
        ::DeleteFileW(kept.c_str());
    return result;
}

HRESULT Latin1File::Close()
{
    if (!mHandle)
        return FAILED(mError) ? mError : E_UNEXPECTED;
    Flush();
    if (SUCCEEDED(mError) && !::FlushFileBuffers(mHandle.Get()))
        mError = LastError(E_FAIL);
    if (SUCCEEDED(mError)) {
        const std::wstring kept = TemporaryName(mPath, mUnique, L"done");
        mError = KeepAs(kept);
        if (SUCCEEDED(mError) &&
            !::MoveFileExW(kept.c_str(), mPath.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            mError = LastError(STG_E_CANTSAVE);
            ::DeleteFileW(kept.c_str());
        }
    }
    // The temporary name goes with its handle.
    mHandle.Reset();
    return mError;
}

} // namespace KVT
