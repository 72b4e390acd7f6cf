// A self-check as the host's test runner sees it: a list of named sub-tests, run one at a
// time by index, with the result of the last run. Texts go out as string objects with one
// reference for the caller. Slots 3 to 9 are the host's.
#pragma once

#include "platform/hostapi/HostApiIid.h"
#include "platform/hostapi/IKVTString.h"

struct IUnitTest : public IUnknown
{
    // Slot 3: the number of sub-tests; E_FAIL for a null count.
    virtual HRESULT STDMETHODCALLTYPE GetTestCount(int* count) = 0;
    // Slot 4: runs one sub-test; S_OK whether it passed or failed (GetResult tells).
    virtual HRESULT STDMETHODCALLTYPE RunTest(unsigned index) = 0;
    // Slot 5: the name of a sub-test.
    virtual HRESULT STDMETHODCALLTYPE GetTestName(unsigned index, IAutoKVTString** name) = 0;
    // Slot 6: the last run: passed -1 (true) or 0, and its failure text.
    virtual HRESULT STDMETHODCALLTYPE GetResult(short* passed, IAutoKVTString** message) = 0;
    // Slot 7: builds the list of sub-tests; the runner calls it once.
    virtual HRESULT STDMETHODCALLTYPE Initialise() = 0;
    // Slot 8: who answers for the test (a mail address).
    virtual HRESULT STDMETHODCALLTYPE GetOwner(IAutoKVTString** owner) = 0;
    // Slot 9: a number stored with each sub-test.
    virtual HRESULT STDMETHODCALLTYPE GetTestValue(unsigned index, double* value) = 0;
};
NORVEX_HOSTAPI_IID(IUnitTest, 0x739F47B7, 0xC07D, 0x4049, 0x9D, 0xD9, 0xF0, 0xB6, 0xA4, 0xEB, 0xC9, 0xEF)
