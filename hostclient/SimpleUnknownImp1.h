// Base of the module's own objects with one interface (its message objects): an atomic
// reference count, QueryInterface for IUnknown and that interface, deletion at zero.
#pragma once

#include <windows.h>
#include <unknwn.h>

template <class I, int N>
class SimpleUnknownImp1 : public I
{
public:
    SimpleUnknownImp1() = default;
    SimpleUnknownImp1(const SimpleUnknownImp1&) = delete;
    SimpleUnknownImp1& operator=(const SimpleUnknownImp1&) = delete;
    virtual ~SimpleUnknownImp1() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == __uuidof(I)) {
            *object = static_cast<I*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&mRefCount)); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const LONG left = InterlockedDecrement(&mRefCount);
        if (left == 0) {
            // A stray AddRef/Release pair during destruction must not delete twice.
            mRefCount = kDestroyed;
            delete this;
        }
        return static_cast<ULONG>(left);
    }

protected:
    static constexpr LONG kDestroyed = static_cast<LONG>(0xC0000001u);
    LONG volatile mRefCount = 0;
};
