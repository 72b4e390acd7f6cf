/*
 * Parses the optional seed, publishes it in the process environment, then runs the registry's
 * tests one object after another and turns the tallies into the exit code. A test object that
 * cannot be fetched, initialised or counted adds one failure, and the run goes on with the next.
 */
#include "host/SelfCheckCommand.h"

#include "base/String.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/IUnitTest.h"

#include <windows.h>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <cwchar>
#include <optional>

namespace Host {

namespace {

// A seed as the checks read it: a decimal integer of at most 64 bits.
std::optional<int64_t> ParseSeed(const std::wstring& text)
{
    // Without this check empty text would pass as 0: wcstoll converts nothing and leaves end at
    // the start, which is also the end of an empty string.
    if (text.empty())
        return std::nullopt;
    wchar_t* end = nullptr;
    errno = 0;
    const long long value = std::wcstoll(text.c_str(), &end, 10);
    // errno reports a value outside 64 bits. The comparison with the text's end rejects leftovers,
    // such as the x in 12x.
    if (errno != 0 || end != text.c_str() + text.size())
        return std::nullopt;
    return value;
}

// Takes the string over through Attach, so callers must not use or release the raw pointer
// afterwards.
std::wstring TakeText(IAutoKVTString* owned)
{
    KVT::String text;
    text.Attach(owned);
    return text.ToWString();
}

} // namespace

int RunSelfCheck(const std::vector<std::wstring>& args, IUnitTestRegistry& registry, std::wostream& out,
                 std::wostream& err)
{
    std::optional<int64_t> seed;
    for (size_t i = 0; i < args.size(); ++i) {
        // The seed is assigned inside the condition, so a number that does not parse falls through
        // to the usage text, as do a trailing --seed and unknown words. When --seed is repeated,
        // the last one wins.
        if (args[i] == L"--seed" && i + 1 < args.size() && (seed = ParseSeed(args[i + 1]))) {
            ++i;
            continue;
        }
        err << L"usage: norvex-host selfcheck [--seed N]   (N: a decimal integer)\n";
        return 2;
    }
    if (!seed)
        seed = static_cast<int64_t>(std::time(nullptr));
    // Set before the first test is fetched, so that the seed is in place for whatever the tests
    // read while they initialise or run.
    SetEnvironmentVariableW(kSelfCheckSeedVariable, std::to_wstring(*seed).c_str());
    out << L"seed " << *seed << L"\n";

    long tests = 0;
    registry.GetTestCount(&tests);
    int passed = 0;
    int failed = 0;
    for (long t = 0; t < tests; ++t) {
        ComRef<IUnknown> object;
        ComRef<IUnitTest> test;
        if (SUCCEEDED(registry.GetTest(t, object.Out())) && object)
            object->QueryInterface(IID_IUnitTest, test.OutVoid());
        // A test lists its sub-tests once: asked again it would list them twice.
        int count = 0;
        // Initialise is called only while the count is 0. When it fails the test is dropped, which
        // the next check reports as a failure.
        if (test && SUCCEEDED(test->GetTestCount(&count)) && count == 0 && FAILED(test->Initialise()))
            test.Reset();
        if (!test || FAILED(test->GetTestCount(&count))) {
            out << L"FAIL test object " << t << L": it does not list its sub-tests\n";
            ++failed;
            continue;
        }
        for (int i = 0; i < count; ++i) {
            const auto index = static_cast<unsigned>(i);
            IAutoKVTString* rawName = nullptr;
            test->GetTestName(index, &rawName);
            const std::wstring name = TakeText(rawName);
            short ok = 0;
            IAutoKVTString* rawMessage = nullptr;
            const HRESULT ran = test->RunTest(index);
            if (SUCCEEDED(ran))
                test->GetResult(&ok, &rawMessage);
            const std::wstring message = TakeText(rawMessage);
            if (SUCCEEDED(ran) && ok) {
                out << L"PASS " << name << L"\n";
                ++passed;
                continue;
            }
            IAutoKVTString* rawOwner = nullptr;
            test->GetOwner(&rawOwner);
            out << L"FAIL " << name << L": " << (SUCCEEDED(ran) ? message : L"the run did not complete")
                << L" (" << TakeText(rawOwner) << L")\n";
            ++failed;
        }
        // Flushed after each test object, so the results so far are out even if a later one ends
        // the process.
        out.flush();
    }
    out << passed << L" passed, " << failed << L" failed\n";
    // At least one pass is required, so a run in which no sub-test was found returns 1.
    return failed == 0 && passed > 0 ? 0 : 1;
}

} // namespace Host
