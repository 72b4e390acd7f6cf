// The host's registry of self-checks; its runner asks each test for its sub-tests.
#pragma once

#include "platform/hostapi/HostApiIid.h"

struct IUnitTestRegistry : public IUnknown
{
    // Slot 3: takes one test object (its IUnitTest face) with a reference of its own.
    virtual HRESULT STDMETHODCALLTYPE RegisterTest(IUnknown* test) = 0;
    // Slots 4 and 5 (chosen by the stand-in): the registered tests in order, with a reference.
    virtual HRESULT STDMETHODCALLTYPE GetTestCount(long* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTest(long index, IUnknown** test) = 0;
};
NORVEX_HOSTAPI_IID(IUnitTestRegistry, 0x101D4FE3, 0xDA74, 0x457B, 0xAB, 0x18, 0x7E, 0x28, 0x24, 0xF2, 0x03,
                   0x2C)
