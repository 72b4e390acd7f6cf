// A stream of a compound file: a position in the chain of one element. Several
// streams (clones, repeated opens) may share an element, each with its own
// position. Every operation runs under the file's mutex. A stream opened
// without write access refuses every change with STG_E_ACCESSDENIED, takes no
// cluster, and hands out lock bytes that refuse writes. A stream
// holds at most StorageFormat::kMaxStreamSize (64 GiB), and all streams of a file
// at most its budget (StorageFormat::kMaxFileClusters): sizes, seeks and writes
// beyond either are refused with STG_E_MEDIUMFULL and change nothing.
#pragma once

#include "base/storage/Element.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/IKVTStream.h"

#include <atomic>
#include <cstdint>

class KVTStorage;
class StorageAllocator;

class KVTStream : public IKVTStream
{
public:
    // Call under the file's mutex. Holds a reference to parent; starts with no reference.
    KVTStream(KVTStorage* parent, Element& element, const ClusterPosition& position, uint64_t stamp,
              bool writable);
    virtual ~KVTStream();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE Read(void* pv, ULONG cb, ULONG* pcbRead) override;
    HRESULT STDMETHODCALLTYPE Write(const void* pv, ULONG cb, ULONG* pcbWritten) override;
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPos) override;
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER cb) override;
    HRESULT STDMETHODCALLTYPE CopyTo(IStream* pstm, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead,
                                     ULARGE_INTEGER* pcbWritten) override;
    HRESULT STDMETHODCALLTYPE Commit(DWORD flags) override;
    HRESULT STDMETHODCALLTYPE Revert() override;
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override;
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override;
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD flags) override;
    HRESULT STDMETHODCALLTYPE Clone(IStream** out) override;

    HRESULT STDMETHODCALLTYPE GetDirectPointer(ULARGE_INTEGER offset, ULONG count, void** out) override;
    HRESULT STDMETHODCALLTYPE GetExtendedInfo(int* info, void* reserved) override;
    HRESULT STDMETHODCALLTYPE GetLockBytes(ILockBytes** out) override;

private:
    // What of the element a write, seek or resize may change.
    struct Shape
    {
        ClusterPosition start;
        ClusterPosition end;
        size_t copied;
    };
    Shape TakeShape() const noexcept;
    // Marks the element and the storage changed when the record or chain moved.
    void NoteChanges(const Shape& before);

    // Re-finds the cluster of the position after chains moved (the file's
    // stamp changed). With grow, a position beyond the end extends the stream
    // as writing there does; without, it stays unresolved and reads nothing.
    HRESULT Locate(bool grow);
    bool Resolved() const noexcept { return mPosition.cluster != 0 || mPosition.offset == 0; }

    ComRef<KVTStorage> mParent;
    Element* mElement;
    StorageAllocator* mAllocator;
    ClusterPosition mPosition;
    uint64_t mStamp;
    bool mWritable;
    std::atomic<LONG> mRefs{1}; // the maker's
};
