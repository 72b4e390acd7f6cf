// The module's self-checks as the stand-in host's test runner finds them once the module
// is loaded: nine objects in the registry, each with its list of named sub-tests.
#include "base/String.h"
#include "module/tests/LoadedModuleEnvironment.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/IHostDataSourceDoc.h"
#include "platform/hostapi/IUnitTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Compares the self-checks that the loaded module put into the host's registry with a table of
// expected names. The tests reach them through InitialisedSelfChecks, which collects and
// initialises them on its first call, so it does not matter which test runs first. The collected
// pointers are borrowed from the registry and are not released here. This host pointer is set
// during static initialisation, before a test body can use it.
ModuleTests::LoadedModuleEnvironment* const gSelfCheckHost = &ModuleTests::Loaded();

struct SelfCheckList
{
    // Ends in "::", so a full sub-test name is className and member joined with nothing between.
    std::wstring className;
    std::vector<std::wstring> members;
};

// The sub-tests every enumerator self-check runs, in their order.
const std::vector<std::wstring> kEnumSubTests = {L"EventEnumBounceTest",
                                                 L"EventEnumBounceTest2",
                                                 L"EventEnumTestNextOffline",
                                                 L"EventEnumTestNextOnline",
                                                 L"EventEnumOnlineOfflineComparison",
                                                 L"EventEnumTestFind",
                                                 L"EventEnumTestSetSourcesEdulane"};

// The first list is taken by value and extended, so the shared list in the second argument stays
// as it is. CAPPeakDet gets 2 + 7 = 9 names this way.
std::vector<std::wstring> Join(std::vector<std::wstring> first, const std::vector<std::wstring>& then)
{
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

// The registry's order and each object's list.
const std::vector<SelfCheckList> kSelfChecks = {
    {L"Norvex::Enum::CAPPeakDet::Test::",
     Join({L"DeterministicBounceTest", L"DeterministicFindTest"}, kEnumSubTests)},
    {L"Norvex::Enum::ERStimDet::Test::", kEnumSubTests},
    {L"Norvex::Enum::CalcBase::Test::", Join({L"DeterministicFindTest"}, kEnumSubTests)},
    // No online sub-tests.
    {L"Norvex::Enum::CalcBase::TestAR::",
     {L"DeterministicFindTest", L"EventEnumBounceTest", L"EventEnumBounceTest2", L"EventEnumTestNextOffline",
      L"EventEnumTestFind", L"EventEnumTestSetSourcesEdulane"}},
    {L"Norvex::Enum::CalcAMax::Test::", kEnumSubTests},
    {L"Norvex::Enum::CalcBase2::Test::", kEnumSubTests},
    {L"Norvex::Enum::CalcBulk::Test::", kEnumSubTests},
    {L"Norvex::Enum::EventData::Test::", kEnumSubTests},
    // Without the namespace.
    {L"Norvex_Document::", {L"TestCalculations"}},
};

// Takes over the string it is given, so each string received from a self-check goes through here
// once and is not used afterwards.
std::wstring Text(IAutoKVTString* owned)
{
    KVT::String text;
    text.Attach(owned);
    return text.ToWString();
}

// The registered tests, each asked for its list once, as the runner does. The registry
// keeps them alive until the host goes, which is before the module is unloaded.
const std::vector<IUnitTest*>& InitialisedSelfChecks()
{
    // A local static: the lambda runs on the first call, and later calls return the same vector
    // without initialising again.
    static const std::vector<IUnitTest*> tests = [] {
        std::vector<IUnitTest*> all;
        Host::UnitTestRegistry& registry = gSelfCheckHost->host->GetTestRegistry();
        // Stays 0 if the call fails without writing it; the list is then empty and the size checks
        // in the tests report it.
        long count = 0;
        registry.GetTestCount(&count);
        for (long i = 0; i < count; ++i) {
            ComRef<IUnknown> object;
            registry.GetTest(i, object.Out());
            ComRef<IUnitTest> test;
            if (object)
                object->QueryInterface(IID_IUnitTest, test.OutVoid());
            // Starts at -1 so that a count nobody wrote is not taken for an empty list. Initialise
            // runs just for a self-check that reports 0 sub-tests.
            int before = -1;
            if (test && SUCCEEDED(test->GetTestCount(&before)) && before == 0)
                test->Initialise();
            // An object that is missing or lacks the interface is stored as null, which keeps the
            // later indexes in step with the registry. The local references end with this turn,
            // leaving the registry's own to keep the object alive.
            all.push_back(test.Get());
        }
        return all;
    }();
    return tests;
}

TEST(SelfCheckRegistry, HoldsTheNineInOrderEachWithItsNamedSubTests)
{
    const auto& tests = InitialisedSelfChecks();
    ASSERT_EQ(kSelfChecks.size(), tests.size());
    std::vector<int> counts;
    for (size_t i = 0; i < tests.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "self-check " << i);
        ASSERT_TRUE(tests[i]);
        int count = 0;
        ASSERT_EQ(S_OK, tests[i]->GetTestCount(&count));
        counts.push_back(count);
        const SelfCheckList& expected = kSelfChecks[i];
        // Must stop the test on a mismatch, since the loop below indexes members by the reported
        // count.
        ASSERT_EQ(expected.members.size(), static_cast<size_t>(count));
        for (unsigned j = 0; j < static_cast<unsigned>(count); ++j) {
            IAutoKVTString* name = nullptr;
            ASSERT_EQ(S_OK, tests[i]->GetTestName(j, &name));
            EXPECT_EQ(expected.className + expected.members[j], Text(name));
            double value = 0.0;
            ASSERT_EQ(S_OK, tests[i]->GetTestValue(j, &value));
            EXPECT_EQ(60.0, value);
        }
    }
    // Spelled out apart from the table: 8 is one extra name plus the seven shared ones, and
    // TestAR's 6 is one extra plus the five left without the two online ones.
    EXPECT_EQ((std::vector<int>{9, 7, 8, 6, 7, 7, 7, 7, 1}), counts);

    // The list holds: TestAR's fourth sub-test (index 3) is its offline reading.
    IAutoKVTString* name = nullptr;
    ASSERT_EQ(S_OK, tests[3]->GetTestName(3, &name));
    EXPECT_EQ(L"Norvex::Enum::CalcBase::TestAR::EventEnumTestNextOffline", Text(name));
}

TEST(SelfCheckRegistry, DocumentTestPassesWithAnEmptyText)
{
    // Index 8 is the document's self-check, last in the registry. With a shorter list, at() throws
    // instead of reading past the end.
    IUnitTest* document = InitialisedSelfChecks().at(8);
    ASSERT_NE(nullptr, document);
    // The second run shows that the first leaves nothing behind that changes the result.
    for (int run = 0; run < 2; ++run) {
        ASSERT_EQ(S_OK, document->RunTest(0));
        short passed = 0;
        IAutoKVTString* message = nullptr;
        ASSERT_EQ(S_OK, document->GetResult(&passed, &message));
        // -1 is COM's VARIANT_TRUE, so comparing with 1 would fail.
        EXPECT_EQ(-1, passed);
        EXPECT_EQ(L"", Text(message));
    }
}

TEST(SelfCheckRegistry, OwnersAreOurPlaceholdersTheSameOnEveryRequest)
{
    const auto& tests = InitialisedSelfChecks();
    ASSERT_EQ(9u, tests.size());
    for (size_t i = 0; i < tests.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "self-check " << i);
        IAutoKVTString* first = nullptr;
        IAutoKVTString* second = nullptr;
        ASSERT_EQ(S_OK, tests[i]->GetOwner(&first));
        ASSERT_EQ(S_OK, tests[i]->GetOwner(&second));
        // Kept in a variable because it is compared twice and Text can take the string over just
        // once.
        const std::wstring owner = Text(first);
        EXPECT_EQ(owner, Text(second));
        EXPECT_EQ(i == 8 ? L"doccheck@example.org" : L"selfcheck@example.net", owner);
    }
}

TEST(SelfCheckRegistry, AnswersOnlyItsOwnInterfaces)
{
    for (IUnitTest* test : InitialisedSelfChecks()) {
        ComRef<IUnknown> identity;
        ASSERT_EQ(S_OK, test->QueryInterface(IID_IUnknown, identity.OutVoid()));
        // COM identity: asking for IUnknown must give back the very pointer that the registry's
        // object is known by.
        EXPECT_EQ(static_cast<IUnknown*>(test), identity.Get());
        for (const IID& other : {IID_IClassFactory, IID_IDispatch, IID_IDrevikDataSource}) {
            // Starts non-null so that the check below proves the refusal cleared it.
            void* object = &identity;
            EXPECT_EQ(E_NOINTERFACE, test->QueryInterface(other, &object));
            EXPECT_EQ(nullptr, object);
        }
    }
}

} // namespace
