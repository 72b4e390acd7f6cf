// Host stand-ins for the enumerator tests: a sample enumerator over a shared array that
// counts the samples it hands out, and a type registry that the type-id getters reach.
#pragma once

#include "hostclient/FrameworkCalls.h"
#include "platform/hostapi/FrameworkIds.h"
#include "platform/hostapi/IEnumFloatEx.h"
#include "platform/hostapi/ITypeRegistry.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace EnumeratorTest {

// Samples of one record (sample i at tick i). While open, the end of the data answers S_OK
// with nothing; once closed, S_FALSE.
class SampleSource : public IEnumFloatEx
{
public:
    explicit SampleSource(std::shared_ptr<const std::vector<float>> samples, bool open = false)
        : mSamples(std::move(samples)), mOpen(open)
    {
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        if (iid != IID_IUnknown && iid != IID_IEnumFloatEx) {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        *out = static_cast<IEnumFloatEx*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++mRefs; }
    ULONG STDMETHODCALLTYPE Release() override { return --mRefs; } // owned by the test

    HRESULT STDMETHODCALLTYPE Read(LONG count, float* buffer, LONG* read) override
    {
        const size_t size = Available();
        const size_t wanted = count > 0 ? static_cast<size_t>(count) : 0;
        const size_t n = std::min<size_t>(wanted, size > mPos ? size - mPos : 0);
        std::copy_n(mSamples->begin() + static_cast<ptrdiff_t>(mPos), n, buffer);
        mPos += n;
        mSamplesRead += n;
        *read = static_cast<LONG>(n);
        if (n == wanted)
            return S_OK;
        return mOpen ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Skip(LONG count) override
    {
        const long long target = static_cast<long long>(mPos) + count;
        mPos = static_cast<size_t>(std::clamp<long long>(target, 0, static_cast<long long>(Available())));
        return mPos == static_cast<size_t>(target) ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Reset() override
    {
        mPos = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(IEnumFloatEx**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetPosition(LONG* tick) override
    {
        *tick = static_cast<LONG>(mPos);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(HostSampleTiming* info) override
    {
        *info = {7, 9, 0.25};
        return S_OK;
    }

    // How much of the record has been recorded so far (an open record grows).
    size_t Available() const { return std::min(mAvailable, mSamples->size()); }

    std::shared_ptr<const std::vector<float>> mSamples;
    bool mOpen;
    size_t mAvailable = SIZE_MAX;
    size_t mPos = 0;
    size_t mSamplesRead = 0;
    ULONG mRefs = 1;
};

// The framework's type registry: indices from 0x100 on, in the order GUIDs are first asked.
class FakeTypeRegistry : public ITypeRegistry
{
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (iid != IID_IUnknown && iid != IID_ITypeRegistry) {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        *out = static_cast<ITypeRegistry*>(this);
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE GetTypeIndex(const GUID* type, unsigned short* index) override
    {
        ++mCalls;
        auto it = std::find(mTypes.begin(), mTypes.end(), *type);
        if (it == mTypes.end())
            it = mTypes.insert(mTypes.end(), *type);
        *index = static_cast<unsigned short>(0x100 + (it - mTypes.begin()));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeGuid(unsigned short, GUID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIdText(long, unsigned long, BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIdFromText(long, BSTR, unsigned long*) override { return E_NOTIMPL; }

    // The index that a GUID has or gets.
    unsigned short IndexOf(const GUID& type)
    {
        unsigned short index = 0;
        GetTypeIndex(&type, &index);
        return index;
    }

    std::vector<GUID> mTypes;
    int mCalls = 0;
};

// Makes the framework's type registry reachable for the type-id getters (once per process:
// the accessors keep what they got).
inline FakeTypeRegistry& InstallFakeTypeRegistry()
{
    static FakeTypeRegistry registry;
    static const bool installed = [] {
        HostClient::GetFrameworkCalls().getClassObject = [](REFCLSID clsid, DWORD, LPVOID, REFIID iid,
                                                            void** out) -> HRESULT {
            if (clsid == CLSID_HUXFrameWork)
                return registry.QueryInterface(iid, out);
            *out = nullptr;
            return REGDB_E_CLASSNOTREG;
        };
        return true;
    }();
    (void)installed;
    return registry;
}

} // namespace EnumeratorTest
