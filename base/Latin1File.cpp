#include "base/Latin1File.h"

#include <algorithm>
#include <atomic>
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

// A name beside the target that no other writer, in this process or another, uses.
std::wstring TemporaryName(const std::wstring& target, const wchar_t* kind)
{
    static std::atomic<unsigned long> made{0};
    return target + Latin1File::kTemporaryMark + std::to_wstring(::GetCurrentProcessId()) + L"." +
           std::to_wstring(++made) + L"." + kind;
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
    // Deleted by the system when the handle closes, however the process ends; Close gives its
    // bytes a second name first.
    mTemporary = TemporaryName(mPath, L"part");
    mHandle.Reset(::CreateFileW(mTemporary.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    if (!mHandle)
        mError = LastError(STG_E_CANTSAVE);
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
        const std::wstring kept = TemporaryName(mPath, L"done");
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
