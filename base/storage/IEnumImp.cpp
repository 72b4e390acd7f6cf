/*
 * Walks the element table of a storage by index, from the first element to the count noted when
 * the walk began. Elements appended later are not reported, and each step takes the file's mutex
 * and measures the table again.
 */
#include "base/storage/IEnumImp.h"

#include "base/ReleaseGuard.h"
#include "base/storage/KVTStorage.h"

#include <algorithm>
#include <mutex>

namespace KVT {

IEnumImp::IEnumImp(KVTStorage* storage) : mStorage(storage), mEnd(storage->Table().Count()) {}

IEnumImp::~IEnumImp() = default;

HRESULT IEnumImp::QueryInterface(REFIID, void** out)
{
    if (out)
        *out = nullptr;
    return E_NOINTERFACE;
}

ULONG IEnumImp::AddRef()
{
    return static_cast<ULONG>(++mRefs);
}

ULONG IEnumImp::Release()
{
    return ReleaseReference(this, mRefs);
}

HRESULT IEnumImp::Next(ULONG celt, STATSTG* rgelt, ULONG* fetched)
{
    if (fetched)
        *fetched = 0;
    if (celt && !rgelt)
        return STG_E_INVALIDPOINTER;
    std::lock_guard<std::recursive_mutex> lock(mStorage->Allocator().Mutex());
    // With five elements at the start and two destroyed since, end is 3, so a walk already at
    // index 4 stops with S_FALSE.
    ElementTable& table = mStorage->Table();
    // Elements destroyed since the enumerator was made shorten what is left.
    const size_t end = std::min(mEnd, table.Count());
    ULONG n = 0;
    while (n < celt && mNext < end) {
        KVTStorage::StatElement(table[mNext], &rgelt[n], STATFLAG_DEFAULT);
        ++n;
        ++mNext;
    }
    if (fetched)
        *fetched = n;
    return n == celt ? S_OK : S_FALSE;
}

HRESULT IEnumImp::Skip(ULONG celt)
{
    std::lock_guard<std::recursive_mutex> lock(mStorage->Allocator().Mutex());
    const size_t end = std::min(mEnd, mStorage->Table().Count());
    // The inner min keeps the unsigned subtraction from wrapping when the table has shrunk below
    // mNext. At index 2 of 5, skipping 10 moves by 3 and returns S_FALSE.
    const size_t n = std::min<size_t>(celt, end - std::min(mNext, end));
    mNext += n;
    return n == celt ? S_OK : S_FALSE;
}

HRESULT IEnumImp::Reset()
{
    return E_NOTIMPL;
}

HRESULT IEnumImp::Clone(IEnumSTATSTG** out)
{
    if (out)
        *out = nullptr;
    return E_NOTIMPL;
}

} // namespace KVT
