// COM object base for five interfaces: the first is the object's IUnknown, the other four are
// faces whose IUnknown operations are the object's own. QueryInterface answers IUnknown and the
// first interface with the object and each other interface with its face.
#pragma once

#include "hostclient/SimpleUnknownImp1.h"

template <class I1, class I2, class I3, class I4, class I5, int Initial>
class SimpleUnknownImp5 : public SimpleUnknownImp1<I1, Initial>, public I2, public I3, public I4, public I5
{
    using Base = SimpleUnknownImp1<I1, Initial>;

public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        return Base::QueryInterface(iid, object);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return Base::AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return Base::Release(); }

protected:
    SimpleUnknownImp5() = default;
    SimpleUnknownImp5(const SimpleUnknownImp5& other) : Base(other), I2(), I3(), I4(), I5() {}

    void* InternalQueryInterface(REFIID iid) override
    {
        if (iid == __uuidof(I2))
            return static_cast<I2*>(this);
        if (iid == __uuidof(I3))
            return static_cast<I3*>(this);
        if (iid == __uuidof(I4))
            return static_cast<I4*>(this);
        if (iid == __uuidof(I5))
            return static_cast<I5*>(this);
        return Base::InternalQueryInterface(iid);
    }
};
