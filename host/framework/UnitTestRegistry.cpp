#include "host/framework/UnitTestRegistry.h"

#include "platform/hostapi/IUnitTest.h"

namespace Host {

void UnitTestRegistry::Clear()
{
    std::vector<ComRef<IUnknown>> tests;
    std::lock_guard<std::mutex> hold(mLock);
    tests.swap(mTests);
}

HRESULT UnitTestRegistry::RegisterTest(IUnknown* test)
{
    if (!test)
        return E_POINTER;
    // The module hands tests over with a count of 0: the registry's reference is their first,
    // taken before the runner's face is asked for. An object without it is no test.
    ComRef<IUnknown> held(test);
    ComRef<IUnitTest> face;
    if (FAILED(test->QueryInterface(IID_IUnitTest, face.OutVoid())) || !face)
        return E_NOINTERFACE;
    std::lock_guard<std::mutex> hold(mLock);
    mTests.push_back(std::move(held));
    return S_OK;
}

HRESULT UnitTestRegistry::GetTestCount(long* count)
{
    if (!count)
        return E_POINTER;
    std::lock_guard<std::mutex> hold(mLock);
    *count = static_cast<long>(mTests.size());
    return S_OK;
}

HRESULT UnitTestRegistry::GetTest(long index, IUnknown** test)
{
    if (!test)
        return E_POINTER;
    *test = nullptr;
    std::lock_guard<std::mutex> hold(mLock);
    if (index < 0 || static_cast<size_t>(index) >= mTests.size())
        return E_INVALIDARG;
    mTests[index].CopyTo(test);
    return S_OK;
}

} // namespace Host
