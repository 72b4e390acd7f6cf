#pragma once
// Base of the GDI object owners: one handle each, deleted with the object
// unless it was borrowed.
#include "platform/owl/Exceptions.h"
#include "platform/owl/UniqueHandle.h"

#include <windows.h>

#include <utility>

namespace OWL {

class TGdiObject
{
public:
    TGdiObject(const TGdiObject&) = delete;
    TGdiObject& operator=(const TGdiObject&) = delete;
    TGdiObject(TGdiObject&& o) noexcept : Handle(std::exchange(o.Handle, nullptr)), Owned(std::move(o.Owned))
    {
    }
    TGdiObject& operator=(TGdiObject&& o) noexcept
    {
        Owned = std::move(o.Owned);
        Handle = std::exchange(o.Handle, nullptr);
        return *this;
    }
    virtual ~TGdiObject() = default;

    HGDIOBJ GetGdiHandle() const { return Handle; }
    bool IsGDIObject() const { return Handle != nullptr; }
    int GetObject(int count, void* object) const { return ::GetObjectW(Handle, count, object); }

protected:
    TGdiObject() = default;
    TGdiObject(HGDIOBJ handle, bool autoDelete) : Handle(handle), Owned(autoDelete ? handle : nullptr) {}

    // Takes a newly made handle; a null one means GDI could not make the object.
    void Attach(HGDIOBJ handle, const char* what)
    {
        if (!handle)
            throw TXGdi(std::string("cannot create ") + what);
        Owned.Reset(handle);
        Handle = handle;
    }

    HGDIOBJ Handle = nullptr;

private:
    TGdiHandle<HGDIOBJ> Owned; // Handle when this object deletes it, else null
};

} // namespace OWL
