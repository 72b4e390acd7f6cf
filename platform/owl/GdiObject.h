#pragma once
// Base of the GDI object owners: one handle each, deleted with the object
// unless it was borrowed.
#include "platform/owl/Exceptions.h"

#include <windows.h>

#include <utility>

namespace OWL {

class TGdiObject
{
public:
    TGdiObject(const TGdiObject&) = delete;
    TGdiObject& operator=(const TGdiObject&) = delete;
    TGdiObject(TGdiObject&& o) noexcept : Handle(o.Handle), ShouldDelete(o.ShouldDelete) { o.Handle = nullptr; }
    TGdiObject& operator=(TGdiObject&& o) noexcept
    {
        if (this != &o) {
            Free();
            Handle = std::exchange(o.Handle, nullptr);
            ShouldDelete = o.ShouldDelete;
        }
        return *this;
    }
    virtual ~TGdiObject() { Free(); }

    HGDIOBJ GetGdiHandle() const { return Handle; }
    bool IsGDIObject() const { return Handle != nullptr; }
    int GetObject(int count, void* object) const { return ::GetObjectW(Handle, count, object); }

protected:
    TGdiObject() = default;
    TGdiObject(HGDIOBJ handle, bool autoDelete) : Handle(handle), ShouldDelete(autoDelete) {}

    // Takes a newly made handle; a null one means GDI could not make the object.
    void Attach(HGDIOBJ handle, const char* what)
    {
        if (!handle)
            throw TXGdi(std::string("cannot create ") + what);
        Free();
        Handle = handle;
        ShouldDelete = true;
    }

    void Free()
    {
        if (Handle && ShouldDelete)
            ::DeleteObject(Handle);
        Handle = nullptr;
    }

    HGDIOBJ Handle = nullptr;
    bool ShouldDelete = true;
};

} // namespace OWL
