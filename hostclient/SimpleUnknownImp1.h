// Base of the module's own COM objects with one interface: an atomic reference count that
// starts at Initial, QueryInterface for IUnknown and that interface (a class answers more
// through InternalQueryInterface), deletion at zero.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <atomic>

template <class I, int Initial> class SimpleUnknownImp1 : public I
{
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = InternalQueryInterface(iid);
        if (!*object)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return InternalAddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return InternalRelease(); }

    virtual ~SimpleUnknownImp1() = default;

protected:
    static constexpr long kDestroyed = static_cast<long>(0xC0000001u);

    SimpleUnknownImp1() = default;
    // A copy is a new object: it starts with its own count.
    SimpleUnknownImp1(const SimpleUnknownImp1&) : I() {}
    SimpleUnknownImp1& operator=(const SimpleUnknownImp1&) = delete;

    // The face for iid without a reference added, or null.
    virtual void* InternalQueryInterface(REFIID iid)
    {
        if (iid == IID_IUnknown || iid == __uuidof(I))
            return static_cast<I*>(this);
        return nullptr;
    }

    ULONG InternalAddRef() { return static_cast<ULONG>(++mRefs); }
    ULONG InternalRelease()
    {
        const long left = --mRefs;
        if (left == 0) {
            // A stray AddRef/Release pair during destruction must not delete twice.
            mRefs = kDestroyed;
            delete this;
        }
        return static_cast<ULONG>(left);
    }
    long GetRefCount() const { return mRefs; }

private:
    std::atomic<long> mRefs{Initial};
};
