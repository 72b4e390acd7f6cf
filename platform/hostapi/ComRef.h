// Owner of one COM reference.
#pragma once

#include <unknwn.h>

#include <utility>

template <class T> class ComRef
{
public:
    ComRef() noexcept = default;
    // Takes a reference of its own on object.
    explicit ComRef(T* object) noexcept : mObject(object)
    {
        if (mObject)
            mObject->AddRef();
    }
    // Takes over the reference that the caller holds (a new object's first one).
    static ComRef Adopt(T* object) noexcept
    {
        ComRef ref;
        ref.mObject = object;
        return ref;
    }
    ComRef(const ComRef& other) noexcept : ComRef(other.mObject) {}
    ComRef(ComRef&& other) noexcept : mObject(std::exchange(other.mObject, nullptr)) {}
    ComRef& operator=(ComRef other) noexcept
    {
        std::swap(mObject, other.mObject);
        return *this;
    }
    ~ComRef() { Reset(); }

    T* Get() const noexcept { return mObject; }
    T* operator->() const noexcept { return mObject; }
    explicit operator bool() const noexcept { return mObject != nullptr; }

    void Reset() noexcept
    {
        if (T* object = std::exchange(mObject, nullptr))
            object->Release();
    }
    // Drops the reference held and gives the slot for an out parameter.
    T** Out() noexcept
    {
        Reset();
        return &mObject;
    }
    void** OutVoid() noexcept { return reinterpret_cast<void**>(Out()); }
    T* Detach() noexcept { return std::exchange(mObject, nullptr); }
    // A new reference for the caller in *out, as T or one of its bases.
    template <class U> HRESULT CopyTo(U** out) const noexcept
    {
        if (!out)
            return E_POINTER;
        *out = mObject;
        if (mObject)
            mObject->AddRef();
        return S_OK;
    }

private:
    T* mObject = nullptr;
};
