/*
 * Keeps the bytes of extension streams in memory and drives their saving and loading. Save passes
 * each changed object through a temporary memory stream into its entry's byte array, and Reopen
 * feeds that array back through another one. Entries are never removed: DropOwner only nulls the
 * pointer, which Save and Reopen test before they call the object. As no reference is held,
 * DropOwner must run before a later call could touch a destroyed stream.
 */
#include "host/data/StreamStore.h"

#include "platform/hostapi/ComRef.h"

#include <objbase.h>

#include <algorithm>
#include <cstring>

namespace Host {

namespace {

// A memory stream over a copy of the bytes.
ComRef<IStream> StreamOver(const std::vector<BYTE>& bytes)
{
    ComRef<IStream> stream;
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, stream.Out())))
        return ComRef<IStream>();
    ULONG written = 0;
    if (!bytes.empty() && FAILED(stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written)))
        return ComRef<IStream>();
    // Write leaves the position at the end; without this seek a Load would find nothing to read.
    const LARGE_INTEGER start{};
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    return stream;
}

bool ReadAll(IStream* stream, std::vector<BYTE>& bytes)
{
    // The size comes from the stream itself and a short read counts as failure, so true means that
    // bytes holds the whole content.
    STATSTG stat{};
    if (FAILED(stream->Stat(&stat, STATFLAG_NONAME)))
        return false;
    bytes.assign(static_cast<size_t>(stat.cbSize.QuadPart), 0);
    const LARGE_INTEGER start{};
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    ULONG read = 0;
    return bytes.empty() || (SUCCEEDED(stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read)) &&
                             read == bytes.size());
}

} // namespace

HRESULT StreamStore::Add(IPersistStreamInit* stream, const void* owner, std::wstring& key)
{
    if (!stream)
        return E_POINTER;
    for (const Entry& e : mEntries) {
        if (e.stream == stream) {
            key = e.key;
            return S_FALSE;
        }
    }
    CLSID id{};
    wchar_t text[40] = L"";
    if (SUCCEEDED(stream->GetClassID(&id)))
        StringFromGUID2(id, text, 40);
    Entry entry;
    // The number keeps keys apart when several streams share a class: with two entries present the
    // next key ends in #3. This holds because entries are never erased. Without a class id the key
    // is just the number part.
    entry.key = std::wstring(text) + L"#" + std::to_wstring(mEntries.size() + 1);
    entry.stream = stream;
    entry.owner = owner;
    key = entry.key;
    mEntries.push_back(std::move(entry));
    return S_OK;
}

void StreamStore::DropOwner(const void* owner)
{
    for (Entry& e : mEntries) {
        if (e.owner == owner) {
            e.stream = nullptr;
            e.owner = nullptr;
        }
    }
}

HRESULT StreamStore::Save()
{
    HRESULT result = S_OK;
    for (Entry& e : mEntries) {
        if (!e.stream || e.stream->IsDirty() != S_OK)
            continue;
        ComRef<IStream> stream;
        HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, stream.Out());
        if (SUCCEEDED(hr))
            hr = e.stream->Save(stream.Get(), TRUE);
        std::vector<BYTE> bytes;
        if (SUCCEEDED(hr) && !ReadAll(stream.Get(), bytes))
            hr = E_FAIL;
        // The stored bytes are replaced only when both the save and the reading back worked, so a
        // failure keeps the previous ones.
        if (SUCCEEDED(hr)) {
            e.bytes = std::move(bytes);
            e.stored = true;
            ++e.saves;
        } else if (SUCCEEDED(result)) {
            result = hr;
        }
    }
    return result;
}

HRESULT StreamStore::Reopen()
{
    HRESULT result = S_OK;
    for (Entry& e : mEntries) {
        if (!e.stream)
            continue;
        HRESULT hr;
        // The flag decides, not the length of bytes: a stream that saved nothing at all is still
        // given a Load, of an empty stream.
        if (e.stored) {
            const ComRef<IStream> stream = StreamOver(e.bytes);
            hr = stream ? e.stream->Load(stream.Get()) : E_OUTOFMEMORY;
        } else {
            hr = e.stream->InitNew();
        }
        if (FAILED(hr) && SUCCEEDED(result))
            result = hr;
    }
    return result;
}

} // namespace Host
