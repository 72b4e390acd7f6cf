// The streams that extensions keep in a data file: each is added once by its document and
// saved with the file; the stand-in's "save and reopen" stores every stream that changed and
// hands each stream its stored bytes back (Load), or a fresh start when it has none (InitNew),
// as the host does when the file is opened again. A stream object lives as long as the
// document that added it: the store holds no reference and forgets the object when that
// document's site goes, keeping its bytes.
#pragma once

#include <windows.h>
#include <ocidl.h>

#include <string>
#include <vector>

namespace Host {

class StreamStore
{
public:
    struct Entry
    {
        std::wstring key;
        IPersistStreamInit* stream = nullptr; // no reference; null once its document went
        const void* owner = nullptr;
        bool stored = false;
        std::vector<BYTE> bytes;
        int saves = 0;
    };

    // The key the stream is kept under; S_FALSE (same key) when it was added before.
    HRESULT Add(IPersistStreamInit* stream, const void* owner, std::wstring& key);
    // The owner's streams are gone; their bytes stay.
    void DropOwner(const void* owner);

    // Every stream whose IsDirty says S_OK is saved (clearing its dirty state); the first
    // failure is returned, the others are still saved.
    HRESULT Save();
    // Every stream that is still there: Load of its stored bytes, or InitNew without any.
    HRESULT Reopen();

    const std::vector<Entry>& Entries() const { return mEntries; }

private:
    std::vector<Entry> mEntries;
};

} // namespace Host
