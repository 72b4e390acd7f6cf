// The self-check base as the host's runner drives it: the list, one run at a time, the
// result of the last run, the owner.
#include "base/XKVT.h"
#include "hostclient/SourceDataObject.h"
#include "platform/hostapi/ComRef.h"
#include "selfcheck/FormulaDataAdder.h"
#include "selfcheck/TestCheck.h"
#include "selfcheck/UnitTestBase.h"
#include "selfcheck/tests/SelfCheckTestHost.h"

#include <boost/bind/bind.hpp>

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

namespace {

// Sub-tests that pass, fail a check, or fail in other ways.
class ScriptedSelfCheck : public UnitTestBase
{
public:
    int configured = 0;
    int ran = 0;
    int finished = 0;
    // Read when sub-test 1 runs, so a test can turn its failure into a pass between two runs of
    // one object.
    bool failCheck = true;

protected:
    // The order here gives the indices that the tests below use: 0 passes, 1 fails its check, 2 to
    // 5 throw, 6 has an empty name and the value 0. A new entry changes the count of 7 and, unless
    // it is put last, the indices too.
    void RegisterTests() override
    {
        AddTest(boost::bind(&ScriptedSelfCheck::Passes, this), "Scripted::Passes", 60.0);
        AddTest(boost::bind(&ScriptedSelfCheck::FailsACheck, this), "Scripted::FailsACheck", 1.5);
        AddTest([] { throw XKVT(KVT::String(L"The host refused."), 0); }, "Scripted::ThrowsXKVT", 60.0);
        AddTest([] { throw std::bad_alloc(); }, "Scripted::RunsOutOfMemory", 60.0);
        AddTest([] { throw 7; }, "Scripted::ThrowsSomethingElse", 60.0);
        AddTest(boost::bind(&ScriptedSelfCheck::SamplesBelowOnePerSecond, this), "Scripted::ZeroRate", 60.0);
        AddTest([] {}, "", 0.0);
    }
    // The flag alternates: owners becomes 1, 2, 3 and passes true, false, true, so two requests in
    // a row give different owners.
    void SetOwner() override { SetOwnerText(KVT::String(L"scripted"), ++owners % 2 == 1); }
    void Configure() override { ++configured; }
    void PostTest() override { ++finished; }

private:
    void Passes() { ++ran; }
    void FailsACheck()
    {
        // Counted before the check, so a failing run counts as well.
        ++ran;
        TestCheck(!failCheck, L"asked to fail");
    }
    void SamplesBelowOnePerSecond()
    {
        // A rate whose whole part is 0 cannot be made an interval.
        SelfCheckTests::TestHost();
        // The host comes first because it installs the calculation service that the data adder
        // needs.
        IHostRecordData* data = nullptr;
        GetSourceDataObject(&data);
        // Holds the reference in a local, so it is released even though AddRecord leaves by an
        // exception.
        const ComRef<IHostRecordData> keep = ComRef<IHostRecordData>::Adopt(data);
        const auto adder = ComRef<FormulaDataAdder>::Adopt(new FormulaDataAdder(data));
        // The rate 0.5 has the whole part 0, which ends up as a denominator; the text expected for
        // index 5 is that of boost::bad_rational.
        adder->AddRecord({L"1"}, 100, 0.5, 0.0);
    }

    int owners = 0;
};

// The outcome as GetResult reports it: passed is -1 for true and 0 for false, as in a
// VARIANT_BOOL.
struct Result
{
    short passed;
    std::wstring message;
};

Result LastResult(IUnitTest& test)
{
    // Starts as 1, which is neither -1 nor 0, so a call that leaves it unwritten shows up in the
    // comparisons.
    short passed = 1;
    IAutoKVTString* message = nullptr;
    EXPECT_EQ(S_OK, test.GetResult(&passed, &message));
    KVT::String text;
    text.Attach(message);
    return {passed, text.ToWString()};
}

// The framework builds a new fixture for each test, so the counters start at 0 and the list is
// empty until the test calls Initialise.
class SelfCheckBase : public testing::Test
{
protected:
    ComRef<ScriptedSelfCheck> test = ComRef<ScriptedSelfCheck>::Adopt(new ScriptedSelfCheck);
};

TEST_F(SelfCheckBase, ListsNothingUntilInitialisedThenItsSubTestsWithTheirValues)
{
    int count = -1;
    ASSERT_EQ(S_OK, test->GetTestCount(&count));
    EXPECT_EQ(0, count);
    // Before any run the result already reads as passed, with no text.
    const Result fresh = LastResult(*test.Get());
    EXPECT_EQ(-1, fresh.passed);
    EXPECT_EQ(L"", fresh.message);
    ASSERT_EQ(S_OK, test->Initialise());
    ASSERT_EQ(S_OK, test->GetTestCount(&count));
    EXPECT_EQ(7, count);

    IAutoKVTString* name = nullptr;
    ASSERT_EQ(S_OK, test->GetTestName(1, &name));
    KVT::String text;
    text.Attach(name);
    EXPECT_EQ(L"Scripted::FailsACheck", text.ToWString());
    ASSERT_EQ(S_OK, test->GetTestName(6, &name));
    text.Attach(name);
    EXPECT_EQ(L"", text.ToWString());
    double value = 0.0;
    ASSERT_EQ(S_OK, test->GetTestValue(1, &value));
    EXPECT_EQ(1.5, value);

    // A null pointer is answered with E_FAIL, whereas an index past the list gives E_INVALIDARG.
    EXPECT_EQ(E_FAIL, test->GetTestCount(nullptr));
}

TEST_F(SelfCheckBase, APassingRunAfterAFailedOneReportsTrueAndNoText)
{
    ASSERT_EQ(S_OK, test->Initialise());
    // S_OK says only that the run took place; whether the sub-test failed has to be asked through
    // GetResult.
    ASSERT_EQ(S_OK, test->RunTest(1));
    const Result failed = LastResult(*test.Get());
    EXPECT_EQ(0, failed.passed);
    // The text is cut before its message part, since NamesCheck expects it to end with the
    // bracketed condition.
    EXPECT_TRUE(SelfCheckTests::NamesCheck(failed.message.substr(0, failed.message.find(L", [asked")),
                                           L"UnitTestBaseTest.cpp", L"!failCheck"));
    EXPECT_NE(std::wstring::npos, failed.message.find(L", [asked to fail]"));

    ASSERT_EQ(S_OK, test->RunTest(0));
    const Result passed = LastResult(*test.Get());
    EXPECT_EQ(-1, passed.passed);
    EXPECT_EQ(L"", passed.message);

    // The same sub-test passes once its check holds: nothing else of the object changed.
    test->failCheck = false;
    ASSERT_EQ(S_OK, test->RunTest(1));
    EXPECT_EQ(-1, LastResult(*test.Get()).passed);
    // Configured before every run; finished only when the sub-test returned.
    EXPECT_EQ(3, test->configured);
    // The runs were 1, 0 and 1 again. The first left by an exception and never came to PostTest,
    // the other two did.
    EXPECT_EQ(2, test->finished);
}

TEST_F(SelfCheckBase, EveryOtherExceptionIsAFailedResultWithItsTextAndNeverReachesTheRunner)
{
    ASSERT_EQ(S_OK, test->Initialise());
    const struct
    {
        unsigned index;
        const wchar_t* text;
    } cases[] = {
        {2, L"The host refused."},
        {3, L"std::bad_alloc"},
        {4, L"An exception of unknown type"},
        {5, L"bad rational: zero denominator"},
    };
    // All four cases run on one object, so each result must replace the one before it, and
    // finished stays 0 throughout.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts as a failure, so the S_OK below can only come from RunTest.
        HRESULT hr = E_FAIL;
        ASSERT_NO_THROW(hr = test->RunTest(c.index));
        EXPECT_EQ(S_OK, hr);
        const Result result = LastResult(*test.Get());
        EXPECT_EQ(0, result.passed);
        EXPECT_EQ(c.text, result.message);
        EXPECT_EQ(0, test->finished);
    }
}

TEST_F(SelfCheckBase, AnIndexPastTheListIsRefusedAndRunsNothing)
{
    ASSERT_EQ(S_OK, test->Initialise());
    ASSERT_EQ(S_OK, test->RunTest(1));
    // With seven sub-tests 7 is the first index refused; 0xFFFFFFFF would be -1 if the bound were
    // compared as signed.
    EXPECT_EQ(E_INVALIDARG, test->RunTest(7));
    EXPECT_EQ(E_INVALIDARG, test->RunTest(0xFFFFFFFFu));
    // Still 1 from the valid run: the index is checked before Configure is called.
    EXPECT_EQ(1, test->configured);
    EXPECT_EQ(0, LastResult(*test.Get()).passed); // the last run's result stands

    // Any non-null value will do, as it is never dereferenced; it shows that a refused GetTestName
    // sets the pointer to null.
    IAutoKVTString* name = reinterpret_cast<IAutoKVTString*>(this);
    EXPECT_EQ(E_INVALIDARG, test->GetTestName(7, &name));
    EXPECT_EQ(nullptr, name);
    // Unlike the name, the value keeps what the caller put there when the index is refused.
    double value = -3.0;
    EXPECT_EQ(E_INVALIDARG, test->GetTestValue(7, &value));
    EXPECT_EQ(-3.0, value);
}

TEST_F(SelfCheckBase, OwnerIsComposedAfreshOnEveryRequest)
{
    std::vector<std::wstring> owners;
    for (int i = 0; i < 3; ++i) {
        IAutoKVTString* owner = nullptr;
        ASSERT_EQ(S_OK, test->GetOwner(&owner));
        KVT::String text;
        text.Attach(owner);
        owners.push_back(text.ToWString());
    }
    EXPECT_EQ((std::vector<std::wstring>{L"scripted@example.org", L"scripted@example.net",
                                         L"scripted@example.org"}),
              owners);
}

// The host calls IUnitTest by slot number.
template <class Function> Function Slot(IUnitTest* test, int slot)
{
    // The object begins with the pointer to its method table. Slots count from 0 and the three
    // IUnknown methods fill 0 to 2, so the interface's own start at 3. Reordering or inserting
    // methods in IUnitTest breaks these calls.
    return reinterpret_cast<Function>((*reinterpret_cast<void***>(test))[slot]);
}

TEST_F(SelfCheckBase, AnswersTheHostsSlots)
{
    // Converted to the interface first, so that the table read is that of IUnitTest; the same
    // pointer is then passed as the explicit object argument.
    IUnitTest* face = test.Get();
    ASSERT_EQ(S_OK, Slot<HRESULT(STDMETHODCALLTYPE*)(IUnitTest*)>(face, 7)(face)); // Initialise
    int count = 0;
    ASSERT_EQ(S_OK, Slot<HRESULT(STDMETHODCALLTYPE*)(IUnitTest*, int*)>(face, 3)(face, &count));
    EXPECT_EQ(7, count);
    ASSERT_EQ(S_OK, Slot<HRESULT(STDMETHODCALLTYPE*)(IUnitTest*, unsigned)>(face, 4)(face, 0)); // RunTest
    EXPECT_EQ(1, test->ran);
    double value = 0.0;
    ASSERT_EQ(S_OK,
              Slot<HRESULT(STDMETHODCALLTYPE*)(IUnitTest*, unsigned, double*)>(face, 9)(face, 1, &value));
    EXPECT_EQ(1.5, value);
    // Starts as the value for a failure, so the -1 below must have been written by the call
    // through slot 6.
    short passed = 0;
    IAutoKVTString* message = nullptr;
    ASSERT_EQ(S_OK, Slot<HRESULT(STDMETHODCALLTYPE*)(IUnitTest*, short*, IAutoKVTString**)>(face, 6)(
                        face, &passed, &message));
    EXPECT_EQ(-1, passed);
    // The temporary takes over the returned string and releases it at the end of the statement.
    KVT::String().Attach(message);
}

} // namespace
