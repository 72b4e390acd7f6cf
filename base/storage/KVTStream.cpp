/*
 * Moves bytes between callers and one element's cluster chain, using the storage's allocator under
 * the file's recursive mutex. Each stream caches the cluster of its position together with the
 * root's layout stamp; Locate reuses that cluster while the stamp is unchanged and otherwise walks
 * the chain again. Write, Seek and SetSize take a Shape of the element before the allocator works
 * on it, and NoteChanges compares it afterwards to mark the table for the next commit and to bump
 * the stamp when clusters moved. Clones and repeated opens share the element and the stamp but not
 * the position.
 */
#include "base/storage/KVTStream.h"

#include "base/ReleaseGuard.h"
#include "base/XKVT.h"
#include "base/storage/KVTStorage.h"
#include "base/storage/ReadOnlyLockBytes.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <new>

using namespace StorageFormat;
using Lock = std::lock_guard<std::recursive_mutex>;

KVTStream::KVTStream(KVTStorage* parent, Element& element, const ClusterPosition& position, uint64_t stamp,
                     bool writable)
    : mParent(parent), mElement(&element), mAllocator(&parent->Allocator()), mPosition(position),
      mStamp(stamp), mWritable(writable)
{
    // Registers the stream with its storage, which refuses to destroy or replace an element while
    // a stream has it open. The destructor gives this up again, so the two calls must stay paired.
    parent->StreamOpened(element);
}

KVTStream::~KVTStream()
{
    {
        // The lock ends before the members are destroyed. Releasing mParent may be the last
        // release of the storage, and with a root that frees the allocator and the mutex in it, so
        // mParent must not go while the lock is held.
        Lock lock(mAllocator->Mutex());
        mParent->StreamClosed(*mElement);
    }
}

HRESULT KVTStream::QueryInterface(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IStream || iid == IID_IKVTStream) {
        *out = static_cast<IKVTStream*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG KVTStream::AddRef()
{
    return static_cast<ULONG>(++mRefs);
}

ULONG KVTStream::Release()
{
    return KVT::ReleaseReference(this, mRefs);
}

KVTStream::Shape KVTStream::TakeShape() const noexcept
{
    return Shape{mElement->start, mElement->end, mElement->copiedClusters.Count()};
}

// Also called after a failed operation, since part of the work may be done. Growth within the same
// chain, say an end moving from 5000 to 6000, marks the table but leaves the stamp alone, so other
// streams keep their cached clusters. A write that leaves start, end and copied count alike marks
// nothing.
void KVTStream::NoteChanges(const Shape& before)
{
    const Shape after = TakeShape();
    if (after.start == before.start && after.end == before.end && after.copied == before.copied)
        return;
    mElement->changed = true;
    mParent->MarkChanged();
    // A moved cluster leaves other streams of the file naming the old one.
    if (after.copied != before.copied || after.start.cluster != before.start.cluster)
        mParent->BumpLayoutStamp();
}

HRESULT KVTStream::Locate(bool grow)
{
    // A matching stamp is not enough: cluster 0 at an offset above 0 means the place was never
    // found.
    if (mStamp == mParent->LayoutStamp() && Resolved())
        return S_OK;
    Element& element = *mElement;
    const int64_t offset = mPosition.offset;
    if (offset == 0)
        mPosition = element.start;
    else if (offset <= element.end.offset || grow) {
        // Without grow, this branch has 0 < offset <= end, so the element holds bytes and already
        // has its first cluster; only a growing call can need a new one.
        HRESULT hr = mAllocator->EnsureFirstCluster(element);
        if (FAILED(hr))
            return hr;
        // The walk runs on a copy, so a failure leaves the old position and stamp in place and the
        // next call tries again.
        ClusterPosition position = element.start;
        hr = mAllocator->Advance(position, element.start, element.end, offset);
        if (FAILED(hr))
            return hr;
        mPosition = position;
    } else {
        mPosition = ClusterPosition{offset, 0, 0}; // beyond the end: nothing to read there
        // The stamp is left as it was. With an end of 100, offset 300 becomes {300, 0, 0}, which
        // Resolved() rejects, so the next Locate searches again and finds the place once another
        // stream has grown the element past it.
        return S_OK;
    }
    mStamp = mParent->LayoutStamp();
    return S_OK;
}

HRESULT KVTStream::Read(void* pv, ULONG cb, ULONG* pcbRead)
{
    ULONG ignored = 0;
    ULONG& read = pcbRead ? *pcbRead : ignored;
    read = 0;
    if (!pv && cb)
        return STG_E_INVALIDPOINTER;
    Lock lock(mAllocator->Mutex());
    return KVT::CallAtBoundary([&]() -> HRESULT {
        HRESULT hr = Locate(false);
        if (FAILED(hr))
            return hr;
        // Reading past the end is no error: the caller gets S_OK and a count of 0.
        if (!Resolved())
            return S_OK;
        uint32_t done = 0;
        hr = mAllocator->ReadElement(*mElement, mPosition, pv, cb, &done);
        // Set before the result is returned, so a failed read still tells how many bytes arrived.
        read = done;
        return hr;
    });
}

HRESULT KVTStream::Write(const void* pv, ULONG cb, ULONG* pcbWritten)
{
    ULONG ignored = 0;
    ULONG& written = pcbWritten ? *pcbWritten : ignored;
    written = 0;
    // Comes before the pointer and access checks, so an empty write succeeds even with a null pv
    // or on a read-only stream.
    if (cb == 0)
        return S_OK;
    if (!pv)
        return STG_E_INVALIDPOINTER;
    if (!mWritable)
        return STG_E_ACCESSDENIED;
    Lock lock(mAllocator->Mutex());
    // Both limits are tested before anything is touched, so a refused write leaves element and
    // position as they were. The first test subtracts: 10 bytes below the maximum with cb = 20,
    // the offset exceeds maximum - 20 and is refused.
    if (mPosition.offset > kMaxStreamSize - static_cast<int64_t>(cb) ||
        FAILED(mAllocator->CheckRoomToGrow(*mElement, mPosition.offset + static_cast<int64_t>(cb))))
        return STG_E_MEDIUMFULL;
    return KVT::CallAtBoundary([&]() -> HRESULT {
        // Taken before Locate, because growing to a position past the end already changes the
        // element.
        const Shape before = TakeShape();
        HRESULT hr = Locate(true);
        if (SUCCEEDED(hr)) {
            uint32_t done = 0;
            hr = mAllocator->WriteElement(*mElement, mPosition, pv, cb, &done);
            written = done;
        }
        NoteChanges(before);
        // This stream's own position followed any cluster it moved.
        if (Resolved())
            mStamp = mParent->LayoutStamp();
        return hr;
    });
}

HRESULT KVTStream::Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPos)
{
    Lock lock(mAllocator->Mutex());
    return KVT::CallAtBoundary([&]() -> HRESULT {
        Element& element = *mElement;
        int64_t base = 0;
        switch (origin) {
        case STREAM_SEEK_SET:
            base = 0;
            break;
        case STREAM_SEEK_CUR:
            base = mPosition.offset;
            break;
        case STREAM_SEEK_END:
            base = element.end.offset;
            break;
        default:
            return STG_E_INVALIDFUNCTION;
        }
        int64_t target = 0;
        // Catches both a sum outside int64_t and a place before the start: base 10 with a move of
        // -20 gives -10 and is refused, with the position unchanged.
        if (__builtin_add_overflow(base, move.QuadPart, &target) || target < 0)
            return STG_E_INVALIDPOINTER;
        // Beyond the end a seek extends the stream, a change like a write; a
        // move by 0 from the current position only tells where it is.
        const bool asks = origin == STREAM_SEEK_CUR && move.QuadPart == 0;
        // A reader's position can lie past the end after another stream cut the element; asks
        // still lets it learn where it is.
        if (target > element.end.offset && !mWritable && !asks)
            return STG_E_ACCESSDENIED;
        if (target > kMaxStreamSize || FAILED(mAllocator->CheckRoomToGrow(element, target)))
            return STG_E_MEDIUMFULL;
        HRESULT hr = S_OK;
        // A reader never takes a cluster: an element without one is empty, so its target is 0.
        if ((origin == STREAM_SEEK_SET && target == 0) ||
            (!mWritable && !asks && element.start.cluster == 0)) {
            mPosition = element.start;
            mStamp = mParent->LayoutStamp();
        } else if (!asks) {
            const Shape before = TakeShape();
            hr = mAllocator->EnsureFirstCluster(element);
            if (SUCCEEDED(hr)) {
                // Sequential moves go on from the current cluster; after chains
                // moved, the walk starts again from the first one.
                int64_t delta = target - mPosition.offset;
                // From offset 5000 to 8000 the walk normally covers delta 3000, and back to 2000
                // it is -3000. With a stale stamp or no cluster the position restarts at
                // element.start, so delta must become the whole target, 8000.
                if (mStamp != mParent->LayoutStamp() || mPosition.cluster == 0) {
                    mPosition = element.start;
                    delta = target;
                }
                hr = mAllocator->Advance(mPosition, element.start, element.end, delta);
                // Taken before NoteChanges: if that bumps the stamp, this stream too looks its
                // cluster up again at its next use.
                mStamp = mParent->LayoutStamp();
            }
            NoteChanges(before);
        }
        if (newPos)
            newPos->QuadPart = static_cast<uint64_t>(mPosition.offset);
        return hr;
    });
}

HRESULT KVTStream::SetSize(ULARGE_INTEGER cb)
{
    if (!mWritable)
        return STG_E_ACCESSDENIED;
    // Compared unsigned, ahead of the casts to int64_t below, where a size of 2^63 or more would
    // turn negative.
    if (cb.QuadPart > static_cast<uint64_t>(kMaxStreamSize))
        return STG_E_MEDIUMFULL;
    Lock lock(mAllocator->Mutex());
    if (FAILED(mAllocator->CheckRoomToGrow(*mElement, static_cast<int64_t>(cb.QuadPart))))
        return STG_E_MEDIUMFULL;
    return KVT::CallAtBoundary([&]() -> HRESULT {
        const Shape before = TakeShape();
        const HRESULT hr = mAllocator->ResizeElement(*mElement, static_cast<int64_t>(cb.QuadPart));
        // A cut pulls this stream's position back, from 9000 to 4000 when the size becomes 4000;
        // growing leaves it. Other streams keep their offsets and find out through Locate.
        if (mPosition.offset > mElement->end.offset)
            mPosition.offset = mElement->end.offset;
        NoteChanges(before);
        // Clusters given back may be named by any stream's position, this one's too.
        mParent->BumpLayoutStamp();
        // The stamp just bumped is not taken over either, so the next Read or Write locates the
        // position afresh, even at offset 0.
        mPosition.cluster = 0;
        return hr;
    });
}

HRESULT KVTStream::CopyTo(IStream* pstm, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead,
                          ULARGE_INTEGER* pcbWritten)
{
    if (pcbRead)
        pcbRead->QuadPart = 0;
    if (pcbWritten)
        pcbWritten->QuadPart = 0;
    if (!pstm)
        return STG_E_INVALIDPOINTER;
    // Held for the whole copy so that the source cannot change between pieces. Read below locks
    // the same mutex again, which works only because it is recursive.
    Lock lock(mAllocator->Mutex());
    return KVT::CallAtBoundary([&]() -> HRESULT {
        std::unique_ptr<char[]> buffer(new (std::nothrow) char[kClusterSize]);
        if (!buffer)
            return STG_E_INSUFFICIENTMEMORY;
        uint64_t left = cb.QuadPart;
        uint64_t totalRead = 0;
        uint64_t totalWritten = 0;
        HRESULT hr = S_OK;
        while (left != 0) {
            ULONG read = 0;
            hr = Read(buffer.get(), static_cast<ULONG>(std::min<uint64_t>(left, kClusterSize)), &read);
            // Nothing read means either the end, where Read left S_OK in hr, or a failure, whose
            // result hr keeps. A cb larger than the rest of the stream therefore copies up to the
            // end and succeeds.
            if (read == 0)
                break;
            totalRead += read;
            left -= read;
            ULONG written = 0;
            hr = pstm->Write(buffer.get(), read, &written);
            totalWritten += written;
            // After a short write the two totals differ, and this stream's position has already
            // moved past all that was read.
            if (written < read || FAILED(hr))
                break;
        }
        if (pcbRead)
            pcbRead->QuadPart = totalRead;
        if (pcbWritten)
            pcbWritten->QuadPart = totalWritten;
        return hr;
    });
}

HRESULT KVTStream::Commit(DWORD)
{
    // Write has already handed the bytes to the allocator; the element's record goes out when the
    // storage commits its table.
    return S_OK;
}

HRESULT KVTStream::Revert()
{
    return E_NOTIMPL;
}

HRESULT KVTStream::LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD)
{
    return E_NOTIMPL;
}

HRESULT KVTStream::UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD)
{
    return E_NOTIMPL;
}

HRESULT KVTStream::Stat(STATSTG* stat, DWORD flags)
{
    if (!stat)
        return STG_E_INVALIDPOINTER;
    Lock lock(mAllocator->Mutex());
    return KVTStorage::StatElement(*mElement, stat, flags);
}

HRESULT KVTStream::Clone(IStream** out)
{
    if (!out)
        return STG_E_INVALIDPOINTER;
    *out = nullptr;
    Lock lock(mAllocator->Mutex());
    // The clone starts with this stream's stamp as well as its position, so a stale cluster is
    // looked up again by the clone too. Adopt takes over the reference the constructor starts
    // with, and Detach passes it to the caller.
    return KVT::CallAtBoundary([&]() -> HRESULT {
        *out = ComRef<KVTStream>::Adopt(new KVTStream(mParent.Get(), *mElement, mPosition, mStamp, mWritable))
                   .Detach();
        return S_OK;
    });
}

HRESULT KVTStream::GetDirectPointer(ULARGE_INTEGER, ULONG, void** out)
{
    if (out)
        *out = nullptr;
    // No lock bytes of the module maps its file, so there is never a pointer to give.
    ComRef<IKVTLockBytes> extended;
    if (ILockBytes* lockBytes = mAllocator->LockBytes();
        lockBytes && SUCCEEDED(lockBytes->QueryInterface(IID_IKVTLockBytes, extended.OutVoid())))
        extended->GetMappedAddress();
    return S_FALSE;
}

HRESULT KVTStream::GetExtendedInfo(int* info, void* reserved)
{
    return mParent->GetExtendedInfo(info, reserved);
}

HRESULT KVTStream::GetLockBytes(ILockBytes** out)
{
    const HRESULT hr = mParent->GetLockBytes(out);
    // A stream without write access hands out nothing that writes.
    if (!mWritable && out && *out) {
        // When wrapping fails, *out is null and that failure replaces hr, so the writable lock
        // bytes never reach the caller.
        const HRESULT wrapped = ReadOnlyLockBytes::Wrap(out);
        if (FAILED(wrapped))
            return wrapped;
    }
    return hr;
}
