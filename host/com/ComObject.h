// Small COM object bases of the stand-in host.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <atomic>
#include <tuple>

namespace Host {

// A heap COM object over one or more interfaces: an atomic count that starts at 1 (the
// creator's reference), QueryInterface over the listed interfaces, deletion at zero.
// IUnknown is the first listed interface. A class answers further ids (base interfaces,
// parts) by overriding FindInterface.
template <class... Interfaces> class ComObject : public Interfaces...
{
public:
    ComObject() = default;
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;
    virtual ~ComObject() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = FindInterface(iid);
        if (!*object)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return mRefs.fetch_add(1, std::memory_order_relaxed) + 1; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG left = mRefs.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    using FirstInterface = std::tuple_element_t<0, std::tuple<Interfaces...>>;

    IUnknown* Identity() { return static_cast<FirstInterface*>(this); }
    // The references held now; 1 when the caller's is the only one.
    ULONG References() const { return mRefs.load(std::memory_order_acquire); }

    virtual void* FindInterface(REFIID iid)
    {
        if (iid == IID_IUnknown)
            return Identity();
        void* found = nullptr;
        ((found = (!found && iid == __uuidof(Interfaces)) ? static_cast<Interfaces*>(this) : found), ...);
        return found;
    }

private:
    std::atomic<ULONG> mRefs{1};
};

// One interface of a larger object, implemented by a member: identity and reference count
// are the owner's.
template <class Interface> class ComPart : public Interface
{
public:
    explicit ComPart(IUnknown& owner) : mOwner(owner) {}
    ComPart(const ComPart&) = delete;
    ComPart& operator=(const ComPart&) = delete;
    virtual ~ComPart() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        return mOwner.QueryInterface(iid, object);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return mOwner.AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return mOwner.Release(); }

    IUnknown& Owner() { return mOwner; }

private:
    IUnknown& mOwner;
};

} // namespace Host
