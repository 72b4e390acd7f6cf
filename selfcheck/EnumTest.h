// The sub-tests of an enumerator self-check whose expression delivers records of type E.
// The classes with the same record type run the same checks, each with its own
// configuration.
#pragma once

#include "selfcheck/DeterministicChecks.h"
#include "selfcheck/ETB.h"
#include "selfcheck/GenericHelper.h"

#include <boost/bind/bind.hpp>

#include <initializer_list>
#include <string>
#include <utility>

template <class E> class EnumTest : public ETB
{
protected:
    using Member = void (EnumTest::*)();

    // mConfig for the next run, and the size of E.
    void Use(EnumTestConfig config)
    {
        mConfig = std::move(config);
        mEventSize = static_cast<int32_t>(sizeof(E));
    }

    // Each named "class::member", with the value 60.0.
    void AddSubTests(const char* className, std::initializer_list<std::pair<const char*, Member>> tests)
    {
        for (const auto& [member, test] : tests)
            AddTest(boost::bind(test, this), (std::string(className) + "::" + member).c_str(), 60.0);
    }
    // The sub-tests that every class runs, in their order; without the two online ones
    // when the expression cannot be read while its record is filled.
    void AddEnumSubTests(const char* className, bool online)
    {
        AddSubTests(className, {{"EventEnumBounceTest", &EnumTest::EventEnumBounceTest},
                                {"EventEnumBounceTest2", &EnumTest::EventEnumBounceTest2},
                                {"EventEnumTestNextOffline", &EnumTest::EventEnumTestNextOffline}});
        if (online)
            AddSubTests(className,
                        {{"EventEnumTestNextOnline", &EnumTest::EventEnumTestNextOnline},
                         {"EventEnumOnlineOfflineComparison", &EnumTest::EventEnumOnlineOfflineComparison}});
        AddSubTests(className,
                    {{"EventEnumTestFind", &EnumTest::EventEnumTestFind},
                     {"EventEnumTestSetSourcesEdulane", &EnumTest::EventEnumTestSetSourcesEdulane}});
    }

    void DeterministicBounceTest() { Norvex::Enum::DeterministicBounceTest<E>(*this, mConfig); }
    void DeterministicFindTest() { Norvex::Enum::DeterministicFindTest<E>(*this, mConfig); }
    void EventEnumBounceTest() { stdtests::GenericHelper<E>::BounceTest(mConfig, false); }
    void EventEnumBounceTest2() { stdtests::GenericHelper<E>::BounceTest(mConfig, true); }
    void EventEnumOnlineOfflineComparison() { stdtests::GenericHelper<E>::OnlineOfflineComparison(mConfig); }
    void EventEnumTestFind() { stdtests::GenericHelper<E>::TestFind(mConfig); }
    void EventEnumTestSetSourcesEdulane() { stdtests::GenericHelper<E>::TestSetSourcesEdulane(mConfig); }
};
