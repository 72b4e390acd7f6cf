// COM object base for two interfaces: the first is the object's IUnknown, the second a face
// whose IUnknown operations are the object's own.
#pragma once

#include "hostclient/SimpleUnknownImp1.h"

template <class I1, class I2, int Initial>
class SimpleUnknownImp2 : public SimpleUnknownImp1<I1, Initial>, public I2
{
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        return SimpleUnknownImp1<I1, Initial>::QueryInterface(iid, object);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return SimpleUnknownImp1<I1, Initial>::AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return SimpleUnknownImp1<I1, Initial>::Release(); }

protected:
    SimpleUnknownImp2() = default;
    SimpleUnknownImp2(const SimpleUnknownImp2& other) : SimpleUnknownImp1<I1, Initial>(other), I2() {}

    void* InternalQueryInterface(REFIID iid) override
    {
        if (iid == __uuidof(I2))
            return static_cast<I2*>(this);
        return SimpleUnknownImp1<I1, Initial>::InternalQueryInterface(iid);
    }
};
