// A storage of a compound file: its element table, the streams and child
// storages opened from it, and the commit of its table. The root storage owns
// the file's allocator, whose recursive mutex guards every storage, stream and
// enumerator of the file.
//
// Lifetime: a child storage, a stream and an enumerator each hold a reference
// to the storage they came from, so the file and the tables they point into
// outlive them. An element that a stream or child storage still has open
// cannot be destroyed or replaced (STG_E_ACCESSDENIED). Opening a child
// storage that is open already works on the same object: two tables over one
// chain would overwrite each other's commits.
//
// Committing a storage commits the open storages below it first, so that after
// a root commit the file holds the whole tree as it stands. The commit that a
// storage's last release makes has nobody to answer: its failure is logged with
// its result (an explicit Commit returns it), and the storage stays with its
// parent, its table and elements kept in memory, as an orphan: the parent's next
// commit commits it again and lets it go once that succeeds; opening it again
// takes it back as it stands; destroying its element lets it go unwritten.
//
// A storage opened without write access refuses every change to its table and
// write access to its elements (STG_E_ACCESSDENIED). Write access belongs to the
// handle: an open with it gives the shared storage itself, an open without it a
// ReadOnlyStorage over the shared storage, which stays read-only whatever later
// opens ask for.
#pragma once

#include "base/storage/ElementTable.h"
#include "base/storage/StorageAllocator.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/IKVTLockBytes.h"
#include "platform/hostapi/IKVTStorage.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class KVTStorage : public IKVTStorage
{
public:
    // The root storage of a fresh file over lockBytes (a reference is taken), with the
    // caller's reference.
    static ComRef<KVTStorage> CreateRoot(ILockBytes* lockBytes);

    // IStorage
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE CreateStream(const OLECHAR* name, DWORD grfMode, DWORD, DWORD,
                                           IStream** out) override;
    HRESULT STDMETHODCALLTYPE OpenStream(const OLECHAR* name, void*, DWORD grfMode, DWORD,
                                         IStream** out) override;
    HRESULT STDMETHODCALLTYPE CreateStorage(const OLECHAR* name, DWORD grfMode, DWORD, DWORD,
                                            IStorage** out) override;
    HRESULT STDMETHODCALLTYPE OpenStorage(const OLECHAR* name, IStorage* priority, DWORD grfMode, SNB exclude,
                                          DWORD, IStorage** out) override;
    HRESULT STDMETHODCALLTYPE CopyTo(DWORD ciidExclude, const IID* rgiidExclude, SNB snbExclude,
                                     IStorage* dest) override;
    HRESULT STDMETHODCALLTYPE MoveElementTo(const OLECHAR*, IStorage*, const OLECHAR*, DWORD) override;
    HRESULT STDMETHODCALLTYPE Commit(DWORD flags) override;
    HRESULT STDMETHODCALLTYPE Revert() override;
    HRESULT STDMETHODCALLTYPE EnumElements(DWORD, void*, DWORD, IEnumSTATSTG** out) override;
    HRESULT STDMETHODCALLTYPE DestroyElement(const OLECHAR* name) override;
    HRESULT STDMETHODCALLTYPE RenameElement(const OLECHAR* oldName, const OLECHAR* newName) override;
    HRESULT STDMETHODCALLTYPE SetElementTimes(const OLECHAR* name, const FILETIME* ctime,
                                              const FILETIME* atime, const FILETIME* mtime) override;
    HRESULT STDMETHODCALLTYPE SetClass(REFCLSID clsid) override;
    HRESULT STDMETHODCALLTYPE SetStateBits(DWORD, DWORD) override;
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD flags) override;

    // IKVTStorage
    HRESULT STDMETHODCALLTYPE GetExtendedInfo(int* info, void* reserved) override;
    HRESULT STDMETHODCALLTYPE GetLockBytes(ILockBytes** out) override;
    int STDMETHODCALLTYPE SetExtendedOption(int value) override;

    virtual ~KVTStorage();

    // For the streams and enumerators of this storage.
    StorageAllocator& Allocator() const noexcept { return *mAllocator; }
    ElementTable& Table() noexcept { return *mTable; }
    // The file's state stamp: it changes whenever clusters of a chain move or
    // are given back, so that a stream re-finds the cluster of its position.
    uint64_t LayoutStamp() const noexcept { return mRoot->mLayoutStamp; }
    void BumpLayoutStamp() noexcept { ++mRoot->mLayoutStamp; }
    // Under the mutex: the element table must be rewritten at the next commit.
    void MarkChanged() noexcept { mChanged = true; }
    void StreamOpened(const Element& element);
    void StreamClosed(const Element& element);

    // The Stat record of an element (streams, child storages, enumerators).
    static HRESULT StatElement(const Element& element, STATSTG* stat, DWORD flags);

private:
    KVTStorage(StorageAllocator* allocator, Element& element);
    KVTStorage(KVTStorage* parent, Element& element, DWORD grfMode, bool create);

    // A child storage on element, with one reference; the open one when there is.
    HRESULT OpenChild(Element& element, DWORD grfMode, bool create, KVTStorage** out);
    // What an open with grfMode gives its caller for child, taking over child's reference:
    // child itself with write access, a read-only view of it without.
    static IStorage* HandOut(KVTStorage* child, DWORD grfMode);
    // Destroys the element at index with everything in it; refused while it is open.
    // A storage whose table cannot be read goes with its own chain alone.
    HRESULT DestroyAt(size_t index);
    // Empties the child storage on element before it goes; S_FALSE when its table
    // cannot be read.
    HRESULT DestroyChildren(Element& element);
    // Commits the open storages below, letting go of orphans that are written now.
    HRESULT CommitChildren(DWORD flags);
    // Deletes the orphans below (as this storage goes).
    void DeleteOrphans() noexcept;
    // With STGM_CREATE, destroys an element of that name and type; without it, refuses.
    HRESULT ReplaceExisting(const OLECHAR* name, uint32_t type, DWORD grfMode);
    // Appends a new, changed element; throws when the table is full.
    Element& AppendElement(const OLECHAR* name, uint32_t type, DWORD grfMode);
    [[noreturn]] void ThrowTooMany();
    bool IsSelfOrDescendant(const IUnknown* object) const;
    bool IsOpen(const Element& element) const;
    HRESULT CommitLocked(DWORD flags);
    // The commit that a last release makes has nobody to answer: a failure is logged with its result.
    void LogFailedCommit(HRESULT hr) const noexcept;
    void CheckLoadedTable();
    std::recursive_mutex& Mutex() const noexcept { return mAllocator->Mutex(); }
    HRESULT CheckWritable() const noexcept { return mWritable ? S_OK : STG_E_ACCESSDENIED; }

    // The root's lock bytes as the module's own face; null for other lock bytes.
    ComRef<IKVTLockBytes> KVTLockBytes() const;

    // The parent, with the reference held while this storage has holders (an orphan
    // holds none: it must not keep the file open).
    KVTStorage* mParent = nullptr;
    ComRef<KVTStorage> mParentRef;
    KVTStorage* mRoot = nullptr;
    Element* mElement;
    std::atomic<LONG> mRefs{1}; // the maker's
    std::unique_ptr<ElementTable> mTable;
    std::unique_ptr<StorageAllocator> mOwnedAllocator; // the root's
    StorageAllocator* mAllocator;
    bool mIsRoot;
    bool mWritable;
    bool mChanged = false;
    bool mOrphaned = false;  // its last release failed to commit it; its parent keeps it
    bool mDiscarded = false; // its element is being destroyed: the last release commits nothing

    // Children with holders, and orphans.
    std::vector<KVTStorage*> mOpenChildren;
    std::unordered_map<const Element*, unsigned> mOpenStreams;
    uint64_t mLayoutStamp = 0; // the root's
};
