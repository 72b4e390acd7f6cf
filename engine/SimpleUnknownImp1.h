// COM object base for one interface: an atomic reference count that starts at Initial, and
// QueryInterface for IUnknown and I. Release deletes the object at 0.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <atomic>

template <class I, int Initial>
class SimpleUnknownImp1 : public I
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
        if (left == 0)
            delete this;
        return static_cast<ULONG>(left);
    }

private:
    std::atomic<long> mRefs{Initial};
};
