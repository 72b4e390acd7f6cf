/*
 * Keeps a tree of storages inside one file, where each storage owns a table of elements and shares
 * the root's allocator and its mutex. Children, streams and enumerators hold references upward, so
 * the root, which owns the allocator, goes last; a parent lists its open children by plain
 * pointers. Changes stay in memory until a commit, which writes the children first, marks each
 * parent whose table must follow, and ends with the root's header. The last release of a storage
 * commits it, and a child whose commit fails stays on its parent's list as an orphan, to be
 * committed again or reopened.
 */
#include "base/storage/KVTStorage.h"

#include "platform/owl/UniqueHandle.h"

#include "base/ReleaseGuard.h"
#include "base/XKVT.h"
#include "base/storage/IEnumImp.h"
#include "base/storage/KVTStream.h"
#include "base/storage/ReadOnlyStorage.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <mutex>
#include <string>

using namespace StorageFormat;
using Lock = std::lock_guard<std::recursive_mutex>;

namespace {
// STGM_READ is zero, so this mode asks for reading only.
constexpr DWORD kShareExclusive = STGM_SHARE_EXCLUSIVE;
// STGM_CREATE makes a copied stream replace one of the same name. The storage mode below leaves it
// out, so CopyTo gets STG_E_FILEALREADYEXISTS and merges into the storage that is there.
constexpr DWORD kCopyStreamMode = STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_WRITE;
constexpr DWORD kCopyStorageMode = STGM_SHARE_EXCLUSIVE | STGM_WRITE;

// Null or too long for the record's name field.
HRESULT CheckName(const OLECHAR* name)
{
    if (!name)
        return STG_E_INVALIDPOINTER;
    // Looking one unit past the limit is enough to tell a name that just fits from one that is too
    // long, and a long string is not read any further.
    if (wcsnlen(name, kMaxNameUnits + 1) > kMaxNameUnits)
        return STG_E_INVALIDNAME;
    return S_OK;
}

bool Excluded(SNB exclude, const wchar_t* name)
{
    // The list ends with a null pointer, and a null list excludes nothing.
    for (; exclude && *exclude; ++exclude)
        if (ElementTable::NamesMatch(name, *exclude))
            return true;
    return false;
}

// The clusters of a chain read from the file must match its record: the first
// one starts a chain, the chain holds exactly the size, and the end names its
// last cluster. Returns the chain.
std::vector<uint32_t> CheckedChain(const ClusterMap& map, const Element& element)
{
    if (element.start.offset != 0 || element.start.reserved != 0)
        ThrowCorrupt(L"Element record with a bad start position");
    const uint32_t first = element.start.cluster;
    // Cluster 0 means that nothing was ever written. The end must then be zero too, and the empty
    // chain takes no part in the search for shared clusters.
    if (first == 0) {
        if (element.end != ClusterPosition{})
            ThrowCorrupt(L"Element with data but no cluster");
        return {};
    }
    // The range is tested first, so that a wild number from the file never reaches the map. A
    // cluster with a predecessor lies in the middle of some chain and cannot start one.
    if (first >= kMaxClusters || first < kFirstCluster || map.ChainPrev(first) != 0)
        ThrowCorrupt(L"Element record names no chain");
    auto chain = map.Chain(first);
    const int64_t size = element.end.offset;
    // A written element of size 0 still owns one cluster, and a size of kClusterSize + 1 needs
    // two.
    const uint64_t needed = size == 0 ? 1 : static_cast<uint64_t>(RoundUpToCluster(size) / kClusterSize);
    // The length is compared first. Since needed is at least 1, an empty chain fails there and
    // back() is not called on it.
    if (chain.size() != needed || element.end != ClusterPosition::EndAt(size, chain.back()))
        ThrowCorrupt(L"Element size does not match its chain");
    return chain;
}

// Turns the exception of CheckedChain into an answer, for DestroyAt, which must go on when the
// record is bad. Only XKVT counts as a mismatch; running out of memory still propagates.
bool ChainMatchesRecord(const ClusterMap& map, const Element& element)
{
    try {
        CheckedChain(map, element);
        return true;
    } catch (const XKVT&) {
        return false;
    }
}
} // namespace

ComRef<KVTStorage> KVTStorage::CreateRoot(ILockBytes* lockBytes)
{
    auto allocator = std::make_unique<StorageAllocator>(lockBytes);
    // The local pointer owns the allocator until the root exists, so a throwing constructor leaks
    // nothing. The root works through its plain mAllocator pointer and takes over ownership on the
    // next line.
    auto root = ComRef<KVTStorage>::Adopt(new KVTStorage(allocator.get(), allocator->RootElement()));
    root->mOwnedAllocator = std::move(allocator);
    return root;
}

KVTStorage::KVTStorage(StorageAllocator* allocator, Element& element)
    : mRoot(this), mElement(&element), mAllocator(allocator), mIsRoot(true), mWritable(true)
{
    Lock lock(Mutex());
    element.openMode = kRootOpenMode;
    element.changed = true;
    mTable = std::make_unique<ElementTable>(element);
}

// Opens or creates a child whose record is an entry of the parent's table; the caller holds the
// mutex already, which is recursive. Joining the parent's list comes last, so that an exception
// from the table check leaves no pointer to a half-made child behind.
KVTStorage::KVTStorage(KVTStorage* parent, Element& element, DWORD grfMode, bool create)
    : mParent(parent), mParentRef(parent), mRoot(parent->mRoot), mElement(&element),
      mAllocator(parent->mAllocator), mIsRoot(false), mWritable(HasWriteAccess(grfMode))
{
    Lock lock(Mutex());
    mTable = std::make_unique<ElementTable>(element);
    if (!create)
        CheckLoadedTable();
    element.openMode = grfMode;
    element.changed = true;
    // A new storage writes its empty table, so that it can be opened again.
    mChanged = create;
    parent->mOpenChildren.push_back(this);
}

// Loads the table from the file and checks it against the cluster map before anything can be
// written through it. Each XKVT raised on the way leaves as kConsistencyError, the one code by
// which DestroyChildren recognises a table that cannot be read.
void KVTStorage::CheckLoadedTable()
{
    Element& own = *mElement;
    // A storage whose table was never written is empty.
    if (own.start.cluster == 0 && own.end.offset == 0)
        return;
    try {
        ClusterMap& map = mAllocator->Map();
        auto clusters = CheckedChain(map, own);
        STATSTG file{};
        HRESULT hr = mAllocator->LockBytes()->Stat(&file, STATFLAG_NONAME);
        if (FAILED(hr))
            throw XKVT(hr);
        // Tested before Load, so that no table is read whose stated size the file cannot hold.
        if (static_cast<uint64_t>(own.end.offset) > file.cbSize.QuadPart)
            ThrowCorrupt(L"Element table beyond the end of the file");
        if (FAILED(hr = mTable->Load(*mAllocator)))
            throw XKVT(hr);
        // The table is an 8-byte head followed by one record for each element: three elements must
        // give exactly 8 + 3 * sizeof(ElementRecord) bytes, and an empty table 8.
        if (own.end.offset !=
            8 + static_cast<int64_t>(mTable->Count()) * static_cast<int64_t>(sizeof(ElementRecord)))
            ThrowCorrupt(L"Element table size does not match its count");
        // No two elements may share a cluster: writing one would overwrite the other.
        for (size_t i = 0; i < mTable->Count(); ++i) {
            const auto chain = CheckedChain(map, (*mTable)[i]);
            clusters.insert(clusters.end(), chain.begin(), chain.end());
        }
        // Sorting brings a cluster owned twice side by side: chains {5, 6} and {7, 6} become 5, 6,
        // 6, 7. The table's own chain is in the list as well, so an element that claims a cluster
        // of the table is found too.
        std::sort(clusters.begin(), clusters.end());
        if (std::adjacent_find(clusters.begin(), clusters.end()) != clusters.end())
            ThrowCorrupt(L"Elements share clusters");
    } catch (const XKVT&) {
        throw XKVT(KVT::String(L"Error reading Storage Entry Table"), kConsistencyError);
    }
}

// The order matters: orphans and the table go while the allocator still exists. Dropping the
// parent's reference may delete the parent, and through it the root with the allocator and its
// mutex, so nothing shared is touched after that.
KVTStorage::~KVTStorage()
{
    DeleteOrphans();
    mTable.reset();
    mParentRef.Reset();
    mOwnedAllocator.reset(); // the root's: releases the lock bytes, which closes the file
}

void KVTStorage::DeleteOrphans() noexcept
{
    // Children with holders hold a reference to this storage: only orphans are left as it goes.
    for (KVTStorage* child : mOpenChildren)
        if (child->mOrphaned)
            delete child;
    mOpenChildren.clear();
}

HRESULT KVTStorage::QueryInterface(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IStorage || iid == IID_IKVTStorage) {
        *out = static_cast<IKVTStorage*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG KVTStorage::AddRef()
{
    return static_cast<ULONG>(++mRefs);
}

ULONG KVTStorage::Release()
{
    // The root and its children part ways here. The root commits, which takes the mutex by itself,
    // and deletes itself with no lock held, because the mutex dies with the allocator it owns.
    if (mIsRoot) {
        // The root is found by nobody else: children, streams and enumerators hold references.
        const LONG refs = --mRefs;
        if (refs == 0) {
            // The guard of ReleaseReference, set before the commit that the release makes.
            mRefs = KVT::kDestroyedRefCount;
            LogFailedCommit(Commit(STGC_OVERWRITE));
            delete this;
        }
        // The count is returned from the local copy, since the object may be gone by now.
        return static_cast<ULONG>(refs);
    }
    KVTStorage* parentHeld = nullptr;
    {
        // A child can be found by its parent's OpenStorage until it is taken
        // off the parent's list, so the last release happens under the mutex.
        Lock lock(Mutex());
        const LONG refs = --mRefs;
        if (refs != 0)
            return static_cast<ULONG>(refs);
        // The marker replaces the zero, so that references taken and dropped during the commit
        // cannot bring the count to zero a second time. An orphan keeps this value until OpenChild
        // resets it.
        mRefs = KVT::kDestroyedRefCount;
        // A storage emptied by DestroyChildren skips the commit, since its chain is about to be
        // given back and must not be written anew.
        const HRESULT hr =
            mDiscarded ? S_OK : KVT::CallAtBoundary([&] { return CommitLocked(STGC_OVERWRITE); });
        if (FAILED(hr)) {
            LogFailedCommit(hr);
            // Its changes are in memory alone: the parent keeps it to commit it again. The
            // parent's reference goes, so that an orphan never keeps the file open.
            mOrphaned = true;
            // Detach hands the reference to a local variable. Once the lock ends, a commit on
            // another thread may delete this orphan, so the code after the block reads only
            // parentHeld in that case.
            parentHeld = mParentRef.Detach();
        } else {
            auto& list = mParent->mOpenChildren;
            list.erase(std::remove(list.begin(), list.end(), this), list.end());
        }
    }
    // Outside the mutex: the last reference to the root deletes it, and with it its orphans.
    if (parentHeld)
        parentHeld->Release();
    else
        delete this;
    return 0;
}

void KVTStorage::LogFailedCommit(HRESULT hr) const noexcept
{
    if (SUCCEEDED(hr))
        return;
    // Building the text can run out of memory, and nothing may escape from a release. The handler
    // therefore logs a fixed literal that needs no allocation here.
    try {
        wchar_t code[16];
        // The text takes 10 characters and a terminator, which fits the 16: E_FAIL gives
        // 0x80004005.
        swprintf(code, std::size(code), L"0x%08lX", static_cast<unsigned long>(hr));
        // Not every code has a text on every system: the code alone then says it.
        const std::wstring said = KVT::GetResultText(hr).ToWString();
        const std::wstring text = L"The commit of storage \"" + std::wstring(mElement->name) +
                                  L"\" at the release of its last reference failed with " + code +
                                  (said.empty() ? L" (the system has no text for this code)" : L": " + said);
        KVT::LogLine(text.c_str());
    } catch (...) {
        KVT::LogLine(L"The commit of a storage at the release of its last reference failed");
    }
}

// Tells whether someone still holds a stream or storage on this element. An orphan has no holder
// and does not count, so its element can still be destroyed; DestroyChildren then takes the orphan
// back first.
bool KVTStorage::IsOpen(const Element& element) const
{
    if (mOpenStreams.count(&element))
        return true;
    return std::any_of(mOpenChildren.begin(), mOpenChildren.end(), [&](const KVTStorage* child) {
        return child->mElement == &element && !child->mOrphaned;
    });
}

void KVTStorage::StreamOpened(const Element& element)
{
    // Streams are counted by the address of their element: two opens and one close leave 1, and
    // the element still counts as open.
    ++mOpenStreams[&element];
}

void KVTStorage::StreamClosed(const Element& element)
{
    auto it = mOpenStreams.find(&element);
    // The entry must go at zero, because IsOpen only asks whether there is one.
    if (it != mOpenStreams.end() && --it->second == 0)
        mOpenStreams.erase(it);
}

// Gives out the one object that stands for an element, with a reference for the caller. An open
// child is shared and never loaded twice, since two tables for one element would overwrite each
// other's changes. With create set the search is skipped, because the element was appended just
// before. The caller holds the mutex.
HRESULT KVTStorage::OpenChild(Element& element, DWORD grfMode, bool create, KVTStorage** out)
{
    *out = nullptr;
    Lock lock(Mutex());
    if (!create) {
        for (KVTStorage* child : mOpenChildren) {
            if (child->mElement == &element) {
                if (child->mOrphaned) {
                    // Taken back as it stands, its changes not yet in the file.
                    child->mOrphaned = false;
                    // Release left the destroyed marker here. Starting from 0, the AddRef below
                    // makes the count 1, for the new holder.
                    child->mRefs = 0;
                    child->mParentRef = ComRef<KVTStorage>(this);
                }
                element.openMode = grfMode;
                // Write access is only ever added: a later opening for reading must not take it
                // from a holder who is writing. HandOut gives such a reader a view that refuses
                // writes.
                child->mWritable = child->mWritable || HasWriteAccess(grfMode);
                child->AddRef();
                *out = child;
                return S_OK;
            }
        }
    }
    *out = ComRef<KVTStorage>::Adopt(new KVTStorage(this, element, grfMode, create)).Detach();
    return S_OK;
}

// Consumes the reference that came with child. A writer gets the child itself, and a reader gets a
// read-only view of it, because the child's own mWritable may have been set by another holder.
IStorage* KVTStorage::HandOut(KVTStorage* child, DWORD grfMode)
{
    if (HasWriteAccess(grfMode))
        return child;
    // The reference the view takes replaces the one given with child.
    const auto held = ComRef<KVTStorage>::Adopt(child);
    return ComRef<ReadOnlyStorage>::Adopt(new ReadOnlyStorage(child)).Detach();
}

// Makes room for a new element of this type. It succeeds when there is none, and otherwise
// destroys the old one only if STGM_CREATE is given. A stream and a storage may bear the same
// name, since the search looks at the type.
HRESULT KVTStorage::ReplaceExisting(const OLECHAR* name, uint32_t type, DWORD grfMode)
{
    Element* existing = mTable->Find(name, type);
    if (!existing)
        return S_OK;
    if (!(grfMode & STGM_CREATE))
        return STG_E_FILEALREADYEXISTS;
    // The element of that type itself goes, not another of the same name before it.
    for (size_t i = 0; i < mTable->Count(); ++i)
        if (&(*mTable)[i] == existing)
            return DestroyAt(i);
    return S_OK;
}

Element& KVTStorage::AppendElement(const OLECHAR* name, uint32_t type, DWORD grfMode)
{
    auto element = std::make_unique<Element>(name, type);
    element->openMode = grfMode;
    element->changed = true;
    // The reference stays good after the move, because the table takes over the pointer and not a
    // copy of the element.
    Element& added = *element;
    if (!mTable->Append(std::move(element)))
        ThrowTooMany();
    return added;
}

HRESULT KVTStorage::CreateStream(const OLECHAR* name, DWORD grfMode, DWORD, DWORD, IStream** out)
{
    if (!out)
        return STG_E_INVALIDPOINTER;
    *out = nullptr;
    HRESULT hr = CheckName(name);
    if (FAILED(hr))
        return hr;
    Lock lock(Mutex());
    if (FAILED(hr = CheckWritable()))
        return hr;
    return KVT::CallAtBoundary([&]() -> HRESULT {
        if (FAILED(hr = ReplaceExisting(name, kTypeStream, grfMode)))
            return hr;
        try {
            Element& added = AppendElement(name, kTypeStream, grfMode);
            ComRef<KVTStream> stream;
            try {
                stream = ComRef<KVTStream>::Adopt(
                    new KVTStream(this, added, added.start, LayoutStamp(), HasWriteAccess(grfMode)));
            } catch (...) {
                // The new element is the last one, as the mutex has been held since it was
                // appended. Without its removal a failed creation would leave an entry that no
                // caller asked to keep.
                mTable->RemoveAt(mTable->Count() - 1);
                throw;
            }
            mElement->changed = true;
            mChanged = true;
            *out = stream.Detach();
            return S_OK;
        } catch (...) {
            return STG_E_INSUFFICIENTMEMORY;
        }
    });
}

void KVTStorage::ThrowTooMany()
{
    std::wstring text =
        L"ElementTable::Resize : too many entries (" + std::to_wstring(kMaxElements + 4) + L")";
    STATSTG file{};
    if (mAllocator->LockBytes() && SUCCEEDED(mAllocator->LockBytes()->Stat(&file, STATFLAG_DEFAULT)) &&
        file.pwcsName) {
        // Stat allocates the name with the COM allocator. The handle takes it over before the text
        // grows, so it is freed even if an append throws.
        const OWL::TCoTaskMemHandle name(file.pwcsName);
        text += L" in file ";
        text += file.pwcsName;
        text += L" | ";
        text += mElement->name;
    }
    throw XKVT(KVT::String(text), kConsistencyError);
}

// Opening records the mode in the element but leaves mChanged alone, so an opening by itself does
// not make the next commit write the table.
HRESULT KVTStorage::OpenStream(const OLECHAR* name, void*, DWORD grfMode, DWORD, IStream** out)
{
    if (!out)
        return STG_E_INVALIDPOINTER;
    *out = nullptr;
    if (!name)
        return STG_E_INVALIDPOINTER;
    Lock lock(Mutex());
    return KVT::CallAtBoundary([&]() -> HRESULT {
        if (HasWriteAccess(grfMode) && !mWritable)
            return STG_E_ACCESSDENIED;
        Element* element = mTable->Find(name, kTypeStream);
        if (!element)
            return STG_E_FILENOTFOUND;
        ComRef<KVTStream> stream;
        try {
            stream = ComRef<KVTStream>::Adopt(
                new KVTStream(this, *element, element->start, LayoutStamp(), HasWriteAccess(grfMode)));
        } catch (...) {
            return STG_E_INSUFFICIENTMEMORY;
        }
        element->openMode = grfMode;
        element->changed = true;
        *out = stream.Detach();
        return S_OK;
    });
}

HRESULT KVTStorage::CreateStorage(const OLECHAR* name, DWORD grfMode, DWORD, DWORD, IStorage** out)
{
    if (!out)
        return STG_E_INVALIDPOINTER;
    *out = nullptr;
    HRESULT hr = CheckName(name);
    if (FAILED(hr))
        return hr;
    Lock lock(Mutex());
    if (FAILED(hr = CheckWritable()))
        return hr;
    return KVT::CallAtBoundary([&]() -> HRESULT {
        if (FAILED(hr = ReplaceExisting(name, kTypeStorage, grfMode)))
            return hr;
        try {
            Element& added = AppendElement(name, kTypeStorage, grfMode);
            KVTStorage* child = nullptr;
            try {
                OpenChild(added, grfMode, true, &child);
            } catch (...) {
                // OpenChild lists the child only when its construction is complete, so removing
                // the element leaves no child pointing at it.
                mTable->RemoveAt(mTable->Count() - 1);
                throw;
            }
            mElement->changed = true;
            mChanged = true;
            *out = HandOut(child, grfMode);
            return S_OK;
        } catch (...) {
            return E_FAIL;
        }
    });
}

HRESULT KVTStorage::OpenStorage(const OLECHAR* name, IStorage*, DWORD grfMode, SNB, DWORD, IStorage** out)
{
    if (!out)
        return STG_E_INVALIDPOINTER;
    *out = nullptr;
    if (!name)
        return STG_E_INVALIDPOINTER;
    Lock lock(Mutex());
    return KVT::CallAtBoundary([&]() -> HRESULT {
        if (HasWriteAccess(grfMode) && !mWritable)
            return STG_E_ACCESSDENIED;
        Element* element = mTable->Find(name, kTypeStorage);
        if (!element)
            return STG_E_FILENOTFOUND;
        KVTStorage* child = nullptr;
        try {
            OpenChild(*element, grfMode, false, &child);
            *out = HandOut(child, grfMode);
        } catch (...) {
            return STG_E_INSUFFICIENTMEMORY;
        }
        return S_OK;
    });
}

// Searches the open storages below this one. That is enough, because a storage that somebody
// passes in is held open and so stands on its parent's list. The pointers are compared as
// IKVTStorage, the form in which CopyTo asks for its target.
bool KVTStorage::IsSelfOrDescendant(const IUnknown* object) const
{
    if (object == static_cast<const IKVTStorage*>(this))
        return true;
    return std::any_of(mOpenChildren.begin(), mOpenChildren.end(),
                       [&](const KVTStorage* child) { return child->IsSelfOrDescendant(object); });
}

HRESULT KVTStorage::CopyTo(DWORD ciidExclude, const IID* rgiidExclude, SNB snbExclude, IStorage* dest)
{
    if (ciidExclude || rgiidExclude)
        return STG_E_INVALIDPARAMETER;
    if (!dest)
        return STG_E_INVALIDPOINTER;
    return KVT::CallAtBoundary([&]() -> HRESULT {
        struct Item
        {
            std::wstring name;
            uint32_t type;
            CLSID clsid;
        };
        // The elements are listed under the mutex but copied without it, since dest may belong to
        // another file with a mutex of its own. An element destroyed in between ends the copy with
        // STG_E_FILENOTFOUND, and what was copied before stays in dest.
        std::vector<Item> items;
        {
            Lock lock(Mutex());
            // Copying into itself or a storage inside it would never end.
            ComRef<IKVTStorage> target;
            if (SUCCEEDED(dest->QueryInterface(IID_IKVTStorage, target.OutVoid())) &&
                IsSelfOrDescendant(target.Get()))
                return STG_E_ACCESSDENIED;
            for (size_t i = 0; i < mTable->Count(); ++i) {
                const Element& element = (*mTable)[i];
                if (!Excluded(snbExclude, element.name))
                    items.push_back(Item{element.name, element.type, element.clsid});
            }
        }
        for (const Item& item : items) {
            HRESULT hr = S_OK;
            if (item.type == kTypeStream) {
                ComRef<IStream> from, to;
                if (FAILED(hr = OpenStream(item.name.c_str(), nullptr, kShareExclusive, 0, from.Out())) ||
                    FAILED(hr = dest->CreateStream(item.name.c_str(), kCopyStreamMode, 0, 0, to.Out())))
                    return hr;
                ULARGE_INTEGER all;
                // The largest count there is means copying up to the end of the source stream.
                all.QuadPart = ~0ull;
                if (FAILED(hr = from->CopyTo(to.Get(), all, nullptr, nullptr)))
                    return hr;
            } else if (item.type == kTypeStorage) {
                ComRef<IStorage> from, to;
                if (FAILED(hr = OpenStorage(item.name.c_str(), nullptr, kShareExclusive, nullptr, 0,
                                            from.Out())))
                    return hr;
                hr = dest->CreateStorage(item.name.c_str(), kCopyStorageMode, 0, 0, to.Out());
                if (hr == STG_E_FILEALREADYEXISTS)
                    hr =
                        dest->OpenStorage(item.name.c_str(), nullptr, kCopyStorageMode, nullptr, 0, to.Out());
                // The class is set before the contents are copied. The exclusion list holds for
                // this level only, as the nested copy passes none.
                if (FAILED(hr) || FAILED(hr = to->SetClass(item.clsid)) ||
                    FAILED(hr = from->CopyTo(0, nullptr, nullptr, to.Get())))
                    return hr;
            }
        }
        return S_OK;
    });
}

HRESULT KVTStorage::MoveElementTo(const OLECHAR*, IStorage*, const OLECHAR*, DWORD)
{
    return E_NOTIMPL;
}

HRESULT KVTStorage::Commit(DWORD flags)
{
    Lock lock(Mutex());
    return KVT::CallAtBoundary([&] { return CommitLocked(flags); });
}

// Writes this storage and the open ones below it; the caller holds the mutex. Committing a child
// alone only marks its parent, so the new table can be reached from the file's header only after
// each storage up to the root has committed too.
HRESULT KVTStorage::CommitLocked(DWORD flags)
{
    // The tables of the whole tree share one reserve.
    const StorageAllocator::CommitScope reserve(*mAllocator);
    HRESULT hr = CommitChildren(flags);
    if (FAILED(hr))
        return hr;
    // Tested after the children, because a child that writes its table sets this flag through
    // MarkChanged: its new position is in a record of this table. One changed leaf thus has each
    // table on the path to the root written.
    if (mChanged) {
        hr = mTable->Store(*mAllocator);
        if (FAILED(hr))
            return hr;
        if (mIsRoot)
            mAllocator->CommitRoot(flags);
        else
            mParent->MarkChanged();
    }
    // Reached only when everything above succeeded. After a failure mChanged stays set and the
    // next commit tries again.
    StorageAllocator::MarkCommitted(*mElement);
    mChanged = false;
    return S_OK;
}

HRESULT KVTStorage::CommitChildren(DWORD flags)
{
    // The open storages below commit first. Their changes cannot be reverted,
    // and a table written here that still named their last committed tables
    // would name clusters that their data has left: the root's commit hands
    // those back as free, to be written over.
    for (size_t i = 0; i < mOpenChildren.size();) {
        KVTStorage* child = mOpenChildren[i];
        const HRESULT hr = child->CommitLocked(flags);
        if (FAILED(hr))
            return hr;
        if (child->mOrphaned) {
            // Its table is written: opening it again reads what it held.
            mOpenChildren.erase(mOpenChildren.begin() + static_cast<std::ptrdiff_t>(i));
            delete child;
        } else {
            ++i;
        }
    }
    return S_OK;
}

HRESULT KVTStorage::Revert()
{
    return E_NOTIMPL;
}

HRESULT KVTStorage::EnumElements(DWORD, void*, DWORD, IEnumSTATSTG** out)
{
    if (!out)
        return STG_E_INVALIDPOINTER;
    *out = nullptr;
    Lock lock(Mutex());
    return KVT::CallAtBoundary([&]() -> HRESULT {
        *out = ComRef<KVT::IEnumImp>::Adopt(new KVT::IEnumImp(this)).Detach();
        return S_OK;
    });
}

HRESULT KVTStorage::DestroyElement(const OLECHAR* name)
{
    if (!name)
        return STG_E_INVALIDPOINTER;
    Lock lock(Mutex());
    if (!mWritable)
        return STG_E_ACCESSDENIED;
    return KVT::CallAtBoundary([&]() -> HRESULT {
        for (size_t i = 0; i < mTable->Count(); ++i)
            if (ElementTable::NamesMatch((*mTable)[i].name, name))
                return DestroyAt(i);
        return STG_E_FILENOTFOUND;
    });
}

// Frees what the element holds and then its entry; the caller has checked access and holds the
// mutex. The clusters go back first, because RemoveAt ends the element and the reference to it.
HRESULT KVTStorage::DestroyAt(size_t index)
{
    Element& element = (*mTable)[index];
    // Open streams and storages point into the element and its chain.
    if (IsOpen(element))
        return STG_E_ACCESSDENIED;
    if (element.type == kTypeStorage) {
        // S_OK means that the storage was read and emptied, and S_FALSE that its table could not
        // be read. The second is no failure, so a damaged storage can still be removed.
        const HRESULT hr = DestroyChildren(element);
        if (FAILED(hr))
            return hr;
        // Of a table that cannot be read, what it holds cannot be found: its own chain
        // goes when it is the one its record describes, so that nothing else is freed.
        if (hr == S_OK || ChainMatchesRecord(mAllocator->Map(), element))
            mAllocator->GiveBackTable(element);
    } else {
        mAllocator->ReleaseElement(element);
    }
    mTable->RemoveAt(index);
    mElement->changed = true;
    mChanged = true;
    return S_OK;
}

// Opens the storage and destroys its elements, nested storages included, by recursion through
// DestroyAt. Opening for reading is enough, as DestroyAt does not test mWritable, and it also
// takes back an orphan with the table it has in memory.
HRESULT KVTStorage::DestroyChildren(Element& element)
{
    KVTStorage* child = nullptr;
    try {
        OpenChild(element, kShareExclusive, false, &child);
    } catch (const XKVT& error) {
        return error.GetCode() == kConsistencyError ? S_FALSE : STG_E_INSUFFICIENTMEMORY;
    } catch (...) {
        return STG_E_INSUFFICIENTMEMORY;
    }
    // Drops the child on return, before DestroyAt frees the chain. On success mDiscarded makes
    // that release skip the commit.
    const auto held = ComRef<KVTStorage>::Adopt(child);
    while (child->mTable->Count() != 0) {
        // Working from the end keeps the remaining indexes valid, and a failure leaves the earlier
        // elements untouched.
        const HRESULT hr = child->DestroyAt(child->mTable->Count() - 1);
        if (FAILED(hr))
            return hr; // it stays with what is left, committed as it goes
    }
    // Its chain goes with its element: nothing of it is written again.
    child->mDiscarded = true;
    return S_OK;
}

HRESULT KVTStorage::RenameElement(const OLECHAR* oldName, const OLECHAR* newName)
{
    if (!oldName)
        return STG_E_INVALIDPOINTER;
    HRESULT hr = CheckName(newName);
    if (FAILED(hr))
        return hr;
    Lock lock(Mutex());
    if (!mWritable)
        return STG_E_ACCESSDENIED;
    return KVT::CallAtBoundary([&]() -> HRESULT {
        // Looks at streams and storages alike, and comes first: renaming an existing element to
        // its present name finds the element itself and fails.
        if (mTable->Find(newName))
            return STG_E_FILEALREADYEXISTS;
        Element* element = mTable->Find(oldName);
        if (!element)
            return STG_E_FILENOTFOUND;
        element->SetName(newName);
        element->changed = true;
        mChanged = true;
        return S_OK;
    });
}

HRESULT KVTStorage::SetElementTimes(const OLECHAR* name, const FILETIME* ctime, const FILETIME* atime,
                                    const FILETIME* mtime)
{
    if (!name)
        return STG_E_INVALIDPOINTER;
    Lock lock(Mutex());
    if (!mWritable)
        return STG_E_ACCESSDENIED;
    return KVT::CallAtBoundary([&]() -> HRESULT {
        Element* element = mTable->Find(name);
        if (!element)
            return STG_E_FILENOTFOUND;
        // A null pointer leaves that time as it is.
        if (ctime)
            element->created = *ctime;
        if (atime)
            element->accessed = *atime;
        if (mtime)
            element->modified = *mtime;
        element->changed = true;
        mChanged = true; // else the record would not be written again
        return S_OK;
    });
}

HRESULT KVTStorage::SetClass(REFCLSID clsid)
{
    Lock lock(Mutex());
    if (!mWritable)
        return STG_E_ACCESSDENIED;
    mElement->clsid = clsid;
    mElement->changed = true;
    // The record lives in the parent's table (the header for the root): this
    // storage's commit must reach it.
    mChanged = true;
    return S_OK;
}

HRESULT KVTStorage::SetStateBits(DWORD, DWORD)
{
    return S_OK;
}

HRESULT KVTStorage::Stat(STATSTG* stat, DWORD flags)
{
    if (!stat)
        return STG_E_INVALIDPOINTER;
    Lock lock(Mutex());
    if (!mIsRoot)
        return StatElement(*mElement, stat, flags);
    ILockBytes* lockBytes = mAllocator->LockBytes();
    if (!lockBytes)
        return E_FAIL;
    // The root has no entry in a table, so it is described by the file under it. The type is then
    // set to storage, because lock bytes describe themselves as something else.
    const HRESULT hr = lockBytes->Stat(stat, flags);
    stat->type = STGTY_STORAGE;
    return hr;
}

// Describes an element from its record alone. If the name cannot be allocated, the other fields
// are still filled in and the error is returned. The size is given for streams only and stays 0
// for a storage. The caller frees the name with CoTaskMemFree.
HRESULT KVTStorage::StatElement(const Element& element, STATSTG* stat, DWORD flags)
{
    *stat = STATSTG{};
    HRESULT hr = S_OK;
    if (!(flags & STATFLAG_NONAME)) {
        stat->pwcsName = static_cast<LPOLESTR>(CoTaskMemAlloc(sizeof(element.name)));
        if (stat->pwcsName)
            std::memcpy(stat->pwcsName, element.name, sizeof(element.name));
        else
            hr = STG_E_INSUFFICIENTMEMORY;
    }
    stat->type = element.type;
    if (element.type == kTypeStream)
        stat->cbSize.QuadPart = static_cast<uint64_t>(element.end.offset);
    stat->grfMode = element.openMode;
    stat->clsid = element.clsid;
    return hr;
}

// Asks the lock bytes for the extended interface. Null means that there are none or that they lack
// it; the callers then answer S_FALSE or 0.
ComRef<IKVTLockBytes> KVTStorage::KVTLockBytes() const
{
    ComRef<IKVTLockBytes> lockBytes;
    if (ILockBytes* plain = mAllocator->LockBytes())
        plain->QueryInterface(IID_IKVTLockBytes, lockBytes.OutVoid());
    return lockBytes;
}

HRESULT KVTStorage::GetExtendedInfo(int* info, void* reserved)
{
    if (info)
        *info = 0;
    const ComRef<IKVTLockBytes> lockBytes = KVTLockBytes();
    return lockBytes ? lockBytes->GetExtendedInfo(info, reserved) : S_FALSE;
}

HRESULT KVTStorage::GetLockBytes(ILockBytes** out)
{
    // The caller must release the pointer it receives. With a null out the call only tells whether
    // there are lock bytes.
    ILockBytes* lockBytes = mAllocator->LockBytes();
    if (out) {
        *out = lockBytes;
        if (lockBytes)
            lockBytes->AddRef();
    }
    return lockBytes ? S_OK : S_FALSE;
}

int KVTStorage::SetExtendedOption(int value)
{
    Lock lock(Mutex());
    // The option belongs to the whole file, so only the root passes it on, and a child answers 0.
    if (!mIsRoot)
        return 0;
    const ComRef<IKVTLockBytes> lockBytes = KVTLockBytes();
    return lockBytes ? lockBytes->SetExtendedOption(value) : 0;
}
