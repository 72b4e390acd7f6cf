// COM object base for an object that lives inside another: its lifetime is its owner's, so
// AddRef and Release only answer 1 and never delete.
#pragma once

#include "hostclient/SimpleUnknownImp1.h"

template <class I> class NoDeleteUnknownImp1 : public SimpleUnknownImp1<I, 1>
{
public:
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
};
