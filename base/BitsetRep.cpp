/*
 * Builds and copies the counted block that holds a bitset's words and answers the host's calls on
 * it. Memory comes from Create, which Clone and CopyFrom both use, so words sit right behind the
 * header in one allocation. The fill word stands for the positions past the stored words, which is
 * why copying and growing have to carry it along.
 */
#include "base/BitsetRep.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace KVT {

BitsetRep::BitsetRep(uint32_t n, uint32_t fill) : mRefs(1), mCount(n), mFill(fill)
{
    std::memset(mWords, 0, sizeof(uint32_t) * n);
}

BitsetRep* BitsetRep::Create(uint32_t n, uint32_t fill)
{
    n = std::max<uint32_t>(2, n);
    // Header and words share one block: n = 4 adds 16 bytes behind the object for mWords.
    void* block = ::operator new(sizeof(BitsetRep) + sizeof(uint32_t) * size_t(n));
    return new (block) BitsetRep(n, fill);
}

BitsetRep* BitsetRep::Clone(uint32_t minWords) const
{
    const uint32_t n = std::max(mCount, minWords);
    BitsetRep* copy = Create(n, mFill);
    std::copy(mWords, mWords + mCount, copy->mWords);
    // Added words repeat the fill word, so growing the copy leaves the set's content unchanged.
    std::fill(copy->mWords + mCount, copy->mWords + copy->mCount, mFill);
    return copy;
}

BitsetRep* BitsetRep::CopyFrom(IKVTBitset* other)
{
    if (!other)
        return Create(2);
    // This kind marks our own layout, so the words can be cloned in place; other implementations
    // are read through the interface.
    if (other->GetKind() == kKind)
        return static_cast<const BitsetRep*>(other)->Clone(0u);
    int w = 0;
    if (FAILED(other->GetWordCount(&w)) || w < 0)
        w = 0;
    BitsetRep* copy = Create(uint32_t(w));
    int fill = 0;
    if (FAILED(other->CopyWords(int(copy->mCount), copy->mWords, &fill)))
        fill = 0;
    // A foreign fill may be any non-zero number; here it becomes all ones or zero.
    copy->mFill = fill ? ~0u : 0u;
    return copy;
}

HRESULT BitsetRep::QueryInterface(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IKVTBitset)) {
        *out = static_cast<IKVTBitset*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG BitsetRep::AddRef()
{
    return ULONG(++mRefs);
}

ULONG BitsetRep::Release()
{
    return ReleaseReference(this, mRefs);
}

int BitsetRep::GetKind()
{
    return kKind;
}

HRESULT BitsetRep::DeleteSelf()
{
    if (mRefs.load() != 0)
        return E_FAIL;
    delete this;
    return S_OK;
}

HRESULT BitsetRep::GetWordCount(int* count)
{
    if (!count)
        return E_POINTER;
    *count = int(mCount);
    return S_OK;
}

HRESULT BitsetRep::CopyWords(int maxWords, void* dst, int* fill)
{
    const uint32_t n = maxWords > 0 ? std::min(mCount, uint32_t(maxWords)) : 0;
    if (n && !dst)
        return E_POINTER;
    if (n)
        std::memcpy(dst, mWords, sizeof(uint32_t) * n);
    if (fill)
        *fill = int(mFill);
    // A short buffer gets what fits: 4 words with maxWords 2 copies 2 and answers S_FALSE, which
    // still counts as success.
    return n < mCount ? S_FALSE : S_OK;
}

HRESULT BitsetRep::Clone(IKVTBitset** out)
{
    if (!out)
        return E_POINTER;
    // The const view selects the word-count overload, and an allocation failure becomes a result
    // code instead of leaving a COM method as an exception.
    try {
        *out = std::as_const(*this).Clone(0u);
        return S_OK;
    } catch (const std::bad_alloc&) {
        *out = nullptr;
        return E_OUTOFMEMORY;
    }
}

} // namespace KVT
