// The failure texts of the self-checks' assertion.
#include "base/XKVT.h"
#include "selfcheck/TestCheck.h"
#include "selfcheck/tests/SelfCheckTestHost.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

namespace {

TEST(FormatTestFailure, NamesFileLineConditionAndMessage)
{
    struct Case
    {
        const char* expression;
        const char* file;
        int line;
        const wchar_t* message;
        const wchar_t* text;
    };
    // The name is cut after the last slash of either kind, so a path that ends in one leaves an
    // empty name and the text opens with the comma.
    const Case cases[] = {
        {"mTickRate>0", "DataAdderBase.cpp", 120, L"", L"DataAdderBase.cpp, Line 120 [mTickRate>0]"},
        {"ObjectFactoryAccessor::Get()", "FormulaDataAdder.cpp", 7, L"HUX.DLL couldnt be loaded?",
         L"FormulaDataAdder.cpp, Line 7 [ObjectFactoryAccessor::Get()], [HUX.DLL couldnt be loaded?]"},
        {"", "Checks.cpp", 3, L"only a message", L"Checks.cpp, Line 3, [only a message]"},
        {"", "Checks.cpp", 3, L"", L"Checks.cpp, Line 3"},
        // Only the base name is shown.
        {"mSink", "C:\\work\\norvex\\selfcheck\\DataAdderBase.cpp", 95, L"",
         L"DataAdderBase.cpp, Line 95 [mSink]"},
        {"mSink", "/build/selfcheck/DataAdderBase.cpp", 95, L"", L"DataAdderBase.cpp, Line 95 [mSink]"},
        {"mSink", "dir\\", 1, L"", L", Line 1 [mSink]"},
        // Plain digits, UTF-8 texts.
        {"n>0", "Big.cpp", 123456, L"", L"Big.cpp, Line 123456 [n>0]"},
        {"\xCE\xBC < 1", "Units.cpp", 2, L"\u00B5s", L"Units.cpp, Line 2 [\u03BC < 1], [\u00B5s]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.text,
                  FormatTestFailure(c.expression, c.file, c.line, KVT::String(c.message)).ToWString());
    }
}

TEST(TestCheck, PassesQuietlyAndFailsWithItsConditionAsWritten)
{
    const int n = 2;
    EXPECT_NO_THROW(TestCheck(n > 1));
    // The check must stay on the line right after this one, or the expected number no longer
    // matches.
    const int line = __LINE__ + 1;
    const std::wstring failed = SelfCheckTests::FailureOf([&] { TestCheck(n > 2); });
    EXPECT_EQ(L"TestCheckTest.cpp, Line " + std::to_wstring(line) + L" [n > 2]", failed);

    // The message is composed only when the check fails.
    int composed = 0;
    // Counts its own calls, which shows whether the check evaluated its message argument.
    const auto message = [&] {
        ++composed;
        return KVT::String(L"two is not three");
    };
    EXPECT_NO_THROW(TestCheck(n == 2, message()));
    EXPECT_EQ(0, composed);
    const std::wstring withMessage = SelfCheckTests::FailureOf([&] { TestCheck(n == 3, message()); });
    EXPECT_EQ(1, composed);
    // ", [two is not three]" is 20 characters long; what stands before it must be a complete
    // failure text without a message.
    EXPECT_EQ(L", [two is not three]", withMessage.substr(withMessage.size() - 20));
    EXPECT_TRUE(SelfCheckTests::NamesCheck(withMessage.substr(0, withMessage.size() - 20),
                                           L"TestCheckTest.cpp", L"n == 3"));
}

TEST(CurrentExceptionText, TellsEveryKindOfFailure)
{
    // CurrentExceptionText takes no argument and reads the exception being handled, so it has to
    // be called inside the catch block.
    const auto textOf = [](auto raise) {
        try {
            raise();
        } catch (...) {
            return CurrentExceptionText().ToWString();
        }
        // Reached only if raise returns normally; no expected text equals it, so a missing throw
        // fails the comparison.
        return std::wstring(L"(nothing thrown)");
    };
    EXPECT_EQ(L"a check", textOf([] { throw UnitTestException(KVT::String(L"a check")); }));
    EXPECT_EQ(L"the module's own", textOf([] { throw XKVT(KVT::String(L"the module's own"), 0); }));
    EXPECT_EQ(L"out of range", textOf([] { throw std::out_of_range("out of range"); }));
    EXPECT_EQ(L"std::bad_alloc", textOf([] { throw std::bad_alloc(); }));
    // An int has no what() to take a text from, so the fixed sentence stands in.
    EXPECT_EQ(L"An exception of unknown type", textOf([] { throw 42; }));
}

} // namespace
