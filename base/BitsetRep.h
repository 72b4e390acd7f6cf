// Shared representation of a KVT::Bitset: a reference-counted IKVTBitset whose words
// follow the header directly, so that other modules can read it in place.
#pragma once

#include "base/ReleaseGuard.h"
#include "platform/hostapi/IKVTBitset.h"

#include <atomic>
#include <cstdint>

namespace KVT {

class BitsetRep final : public IKVTBitset
{
public:
    static constexpr int kKind = 1;

    // n zero words (at least 2) and the given fill word; one reference for the caller.
    static BitsetRep* Create(uint32_t n, uint32_t fill = 0);
    // A private copy of any IKVTBitset (null gives an empty set); one reference for the caller.
    static BitsetRep* CopyFrom(IKVTBitset* other);

    // A copy with max(2, n, minWords) words; new words take the fill word.
    BitsetRep* Clone(uint32_t minWords) const;

    uint32_t WordCount() const { return mCount; }
    uint32_t FillWord() const { return mFill; }
    void SetFillWord(uint32_t fill) { mFill = fill; }
    uint32_t* Words() { return mWords; }
    const uint32_t* Words() const { return mWords; }
    LONG RefCount() const { return mRefs.load(); }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    // IKVTBitset
    int STDMETHODCALLTYPE GetKind() override;
    HRESULT STDMETHODCALLTYPE DeleteSelf() override;
    HRESULT STDMETHODCALLTYPE GetWordCount(int* count) override;
    HRESULT STDMETHODCALLTYPE CopyWords(int maxWords, void* dst, int* fill) override;
    HRESULT STDMETHODCALLTYPE Clone(IKVTBitset** out) override;

    static void operator delete(void* p) { ::operator delete(p); }

private:
    BitsetRep(uint32_t n, uint32_t fill);
    virtual ~BitsetRep() = default;
    template <class T, class Count> friend ULONG ReleaseReference(T* object, Count& count) noexcept;

    std::atomic<LONG> mRefs;
    uint32_t mCount;
    uint32_t mFill;
    uint32_t mWords[]; // mCount words, allocated with the object
};

} // namespace KVT
