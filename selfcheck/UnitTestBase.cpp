/*
 * Keeps a test object's sub-tests in three parallel lists, where one index finds function, name
 * and value, and runs them for the host. Initialise has to come first: until it has filled the
 * lists, the count is 0 and an index is refused. RunTest stores its outcome in the object, where
 * GetResult reads it until the next run replaces it.
 */
#include "selfcheck/UnitTestBase.h"

#include "base/XKVT.h"
#include "selfcheck/TestCheck.h"

namespace {

// Placeholders of our own: no real person or domain answers for these tests.
constexpr const wchar_t* kOwnerDomainFirst = L"example.org";
constexpr const wchar_t* kOwnerDomainSecond = L"example.net";

} // namespace

HRESULT UnitTestBase::GetTestCount(int* count)
{
    if (!count)
        return E_FAIL;
    *count = static_cast<int>(mTests.size());
    return S_OK;
}

HRESULT UnitTestBase::RunTest(unsigned index)
{
    if (index >= mTests.size())
        return E_INVALIDARG;
    return KVT::CallAtBoundary([&] {
        // Clears the outcome of the run before. Configure and PostTest stand inside the try as
        // well, so an exception from either counts as a failed sub-test.
        mPassed = true;
        mMessage = KVT::String();
        try {
            Configure();
            mTests[index]();
            PostTest();
        } catch (...) {
            mPassed = false;
            mMessage = CurrentExceptionText();
        }
    });
}

HRESULT UnitTestBase::GetTestName(unsigned index, IAutoKVTString** name)
{
    if (!name)
        return E_POINTER;
    *name = nullptr;
    if (index >= mTestNames.size())
        return E_INVALIDARG;
    *name = mTestNames[index].GetInterfaceAddRef();
    return S_OK;
}

HRESULT UnitTestBase::GetResult(short* passed, IAutoKVTString** message)
{
    // Success is written as -1, the value of true in COM's VARIANT_BOOL, not as 1.
    if (!passed || !message)
        return E_POINTER;
    *passed = mPassed ? -1 : 0;
    *message = mMessage.GetInterfaceAddRef();
    return S_OK;
}

HRESULT UnitTestBase::Initialise()
{
    return KVT::CallAtBoundary([&] { RegisterTests(); });
}

HRESULT UnitTestBase::GetOwner(IAutoKVTString** owner)
{
    if (!owner)
        return E_POINTER;
    *owner = nullptr;
    return KVT::CallAtBoundary([&] {
        SetOwner();
        *owner = mOwner.GetInterfaceAddRef();
    });
}

HRESULT UnitTestBase::GetTestValue(unsigned index, double* value)
{
    if (!value)
        return E_POINTER;
    if (index >= mTestValues.size())
        return E_INVALIDARG;
    *value = mTestValues[index];
    return S_OK;
}

void UnitTestBase::AddTest(const boost::function<void()>& test, const char* name, double value)
{
    // The three lists grow together: nothing is appended unless all three can be.
    mTests.reserve(mTests.size() + 1);
    mTestNames.reserve(mTestNames.size() + 1);
    mTestValues.reserve(mTestValues.size() + 1);
    // Converting the name can throw, so it happens before the first push_back; the lists then
    // still have equal lengths.
    KVT::String text(name, 0);
    mTests.push_back(test);
    mTestNames.push_back(std::move(text));
    mTestValues.push_back(value);
}

void UnitTestBase::SetOwnerText(const KVT::String& userName, bool firstDomain)
{
    KVT::String owner(userName);
    owner += L"@";
    owner += firstDomain ? kOwnerDomainFirst : kOwnerDomainSecond;
    mOwner = owner;
}
