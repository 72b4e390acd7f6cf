// The stand-in host's boundary rule: nothing thrown inside an operation reaches the caller.
#pragma once

#include <windows.h>

#include <new>

namespace Host {

// Runs f and answers its result; an allocation failure gives E_OUTOFMEMORY, anything else
// thrown E_FAIL.
template <class F> HRESULT Guard(F f) noexcept
{
    try {
        return f();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

} // namespace Host
