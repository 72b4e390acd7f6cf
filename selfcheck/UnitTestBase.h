// The common base of the module's self-checks: the host's IUnitTest over a list of named
// sub-tests, each a member function bound to the test object. The runner asks for the
// list (Initialise), runs one sub-test at a time and reads back its result.
#pragma once

#include "base/String.h"
#include "hostclient/SimpleUnknownImp1.h"
#include "platform/hostapi/IUnitTest.h"

#include <boost/function.hpp>

#include <vector>

class UnitTestBase : public SimpleUnknownImp1<IUnitTest, 1>
{
public:
    // IUnitTest. An index at or past the count is E_INVALIDARG, and nothing runs.
    HRESULT STDMETHODCALLTYPE GetTestCount(int* count) override;
    // A failed check (UnitTestException) is a failed result with its text. So is any other
    // exception (a host failure, an XKVT, a bad rational, no memory): nothing crosses into
    // the host's runner.
    HRESULT STDMETHODCALLTYPE RunTest(unsigned index) override;
    HRESULT STDMETHODCALLTYPE GetTestName(unsigned index, IAutoKVTString** name) override;
    HRESULT STDMETHODCALLTYPE GetResult(short* passed, IAutoKVTString** message) override;
    HRESULT STDMETHODCALLTYPE Initialise() override;
    HRESULT STDMETHODCALLTYPE GetOwner(IAutoKVTString** owner) override;
    HRESULT STDMETHODCALLTYPE GetTestValue(unsigned index, double* value) override;

protected:
    UnitTestBase() = default;

    // Appends the class's sub-tests with AddTest, in the order the runner lists them.
    virtual void RegisterTests() = 0;
    // Sets mOwner through SetOwnerText.
    virtual void SetOwner() = 0;
    // Prepares the object for one run; called before every sub-test.
    virtual void Configure() {}
    // Called after a sub-test that returned normally.
    virtual void PostTest() {}

    // name: UTF-8.
    void AddTest(const boost::function<void()>& test, const char* name, double value);
    // mOwner = user name, "@" and the first mail domain (flag true) or the second.
    void SetOwnerText(const KVT::String& userName, bool firstDomain);

private:
    std::vector<boost::function<void()>> mTests;
    std::vector<KVT::String> mTestNames;
    std::vector<double> mTestValues;
    bool mPassed = true;
    KVT::String mMessage;
    KVT::String mOwner;
};
