#include "base/Latin1File.h"

#include <algorithm>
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
    mHandle.Reset(::CreateFileW(mPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!mHandle) {
        mError = HRESULT_FROM_WIN32(::GetLastError());
        if (SUCCEEDED(mError))
            mError = STG_E_CANTSAVE;
    }
}

Latin1File::~Latin1File()
{
    Discard();
}

void Latin1File::Append(std::wstring_view text)
{
    if (FAILED(mError))
        return;
    for (wchar_t c : text)
        PutLatin1(mBuffer, c, mAfterHighSurrogate);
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
            mError = HRESULT_FROM_WIN32(::GetLastError());
            if (SUCCEEDED(mError))
                mError = E_FAIL;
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

HRESULT Latin1File::Close()
{
    if (!mHandle)
        return FAILED(mError) ? mError : E_UNEXPECTED;
    Flush();
    if (!mHandle.CloseNow() && SUCCEEDED(mError))
        mError = HRESULT_FROM_WIN32(::GetLastError());
    if (FAILED(mError))
        ::DeleteFileW(mPath.c_str());
    return mError;
}

void Latin1File::Discard()
{
    // A file that could not be made was never this writer's to delete.
    if (!mHandle)
        return;
    mHandle.Reset();
    ::DeleteFileW(mPath.c_str());
}

} // namespace KVT
