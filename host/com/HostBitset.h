// A set of bit positions as the host hands it to a module: plain words, read through
// IKVTBitset (the module copies them into its own form).
#pragma once

#include "host/com/ComObject.h"
#include "platform/hostapi/IKVTBitset.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace Host {

class HostBitset : public ComObject<IKVTBitset>
{
public:
    void Set(uint32_t bit)
    {
        if (bit / 32 >= mWords.size())
            mWords.resize(bit / 32 + 1, 0u);
        mWords[bit / 32] |= 1u << (bit % 32);
    }

    // Not the module's kind: the module reads the words through CopyWords.
    int STDMETHODCALLTYPE GetKind() override { return 0; }
    HRESULT STDMETHODCALLTYPE DeleteSelf() override { return E_FAIL; }
    HRESULT STDMETHODCALLTYPE GetWordCount(int* count) override
    {
        if (!count)
            return E_POINTER;
        *count = static_cast<int>(mWords.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE CopyWords(int maxWords, void* dst, int* fill) override
    {
        if (fill)
            *fill = 0;
        if (maxWords < 0 || (maxWords > 0 && !dst))
            return E_POINTER;
        const size_t n = std::min(mWords.size(), static_cast<size_t>(maxWords));
        std::copy_n(mWords.begin(), n, static_cast<uint32_t*>(dst));
        return n < mWords.size() ? S_FALSE : S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(IKVTBitset** out) override
    {
        if (!out)
            return E_POINTER;
        auto* copy = new HostBitset;
        copy->mWords = mWords;
        *out = copy;
        return S_OK;
    }

private:
    std::vector<uint32_t> mWords;
};

} // namespace Host
