// The stand-in host of the self-check tests: the host's test environment, with the
// calculation service that the data adder and the host's formula sources need.
#pragma once

#include "host/calc/CalcService.h"
#include "host/tests/HostEnvironment.h"
#include "host/vy/CycleExtension.h"
#include "hostclient/HUXClassObject.h"
#include "module/ModuleRegistration.h"
#include "selfcheck/UnitTestException.h"

#include <gtest/gtest.h>

#include <string>

namespace SelfCheckTests {

inline Host::StandInHost& TestHost()
{
    static const HRESULT installed = Host::Calc::InstallCalcService(HostTests::TheHost().GetFramework());
    EXPECT_EQ(S_OK, installed);
    return HostTests::TheHost();
}

// The test host with the module's expression functions registered as the module registers
// them, and the sibling extension whose "VYDetect" the converter reads.
inline Host::StandInHost& HostWithFunctions()
{
    static const bool registered = [] {
        Host::Framework& framework = TestHost().GetFramework();
        NorvexModule::BuildStaticLists();
        for (HUXClassObject* node = HUXClassObject::GetHead(); node; node = node->GetNext())
            EXPECT_EQ(S_OK, framework.Objects().RegisterClassObject(node->GetClassObject()));
        // S_FALSE: another test of the process installed it first.
        EXPECT_TRUE(SUCCEEDED(Host::VY::InstallCycleExtension(framework)));
        return true;
    }();
    (void)registered;
    return TestHost();
}

// The failure text that run raises, or a text that says it raised none.
template <class Run> std::wstring FailureOf(Run&& run)
{
    try {
        run();
    } catch (const UnitTestException& e) {
        return e.mText.ToWString();
    }
    return L"(no failure)";
}

// A failure text names the source file, a line and the condition as written.
inline ::testing::AssertionResult NamesCheck(const std::wstring& text, const std::wstring& file,
                                             const std::wstring& condition)
{
    const std::wstring start = file + L", Line ";
    const std::wstring end = L" [" + condition + L"]";
    if (text.compare(0, start.size(), start) == 0 && text.size() > start.size() + end.size() &&
        text.compare(text.size() - end.size(), end.size(), end) == 0 && iswdigit(text[start.size()]))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << ::testing::PrintToString(text) << " is not a failure of " << ::testing::PrintToString(condition)
           << " in " << ::testing::PrintToString(file);
}

} // namespace SelfCheckTests
