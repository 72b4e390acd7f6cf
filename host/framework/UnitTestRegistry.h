// The host's registry of self-checks (class CLSID_UnitTestRegistry): it keeps what answers
// the runner's IUnitTest and refuses anything else.
#pragma once

#include "host/com/ComObject.h"
#include "platform/hostapi/IUnitTestRegistry.h"

#include "platform/hostapi/ComRef.h"

#include <mutex>
#include <vector>

namespace Host {

class UnitTestRegistry : public ComObject<IUnitTestRegistry>
{
public:
    void Clear();

    HRESULT STDMETHODCALLTYPE RegisterTest(IUnknown* test) override;
    HRESULT STDMETHODCALLTYPE GetTestCount(long* count) override;
    HRESULT STDMETHODCALLTYPE GetTest(long index, IUnknown** test) override;

private:
    std::mutex mLock;
    std::vector<ComRef<IUnknown>> mTests;
};

} // namespace Host
