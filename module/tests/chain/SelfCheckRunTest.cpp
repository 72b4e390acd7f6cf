// The host's self-check run over the loaded module: every sub-test of the nine self-checks
// runs against the module's functions in the stand-in host, and one seed gives one output.
#include "host/SelfCheckCommand.h"
#include "module/tests/LoadedModuleEnvironment.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

ModuleTests::LoadedModuleEnvironment* const gRunHost = &ModuleTests::Loaded();

struct RunOutput
{
    int result;
    std::wstring out;
    std::wstring err;
};

RunOutput RunSelfChecks(const std::vector<std::wstring>& args)
{
    std::wostringstream out;
    std::wostringstream err;
    const int result = Host::RunSelfCheck(args, gRunHost->host->GetTestRegistry(), out, err);
    return {result, out.str(), err.str()};
}

std::vector<std::wstring> Lines(const std::wstring& text)
{
    std::vector<std::wstring> lines;
    std::wistringstream in(text);
    for (std::wstring line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(SelfCheckRun, EverySubTestPassesAndOneSeedGivesOneOutput)
{
    const RunOutput first = RunSelfChecks({L"--seed", L"31337"});
    const std::vector<std::wstring> lines = Lines(first.out);
    ASSERT_EQ(61u, lines.size()) << first.out;
    EXPECT_EQ(L"seed 31337", lines.front());
    for (size_t i = 1; i + 1 < lines.size(); ++i)
        EXPECT_EQ(0u, lines[i].find(L"PASS ")) << lines[i];
    EXPECT_EQ(L"PASS Norvex::Enum::CAPPeakDet::Test::DeterministicBounceTest", lines[1]);
    EXPECT_EQ(L"PASS Norvex_Document::TestCalculations", lines[59]);
    EXPECT_EQ(L"59 passed, 0 failed", lines.back());
    EXPECT_EQ(0, first.result);
    EXPECT_EQ(L"", first.err);

    // The lists are built once: a second run runs the same 59 and says the same.
    const RunOutput second = RunSelfChecks({L"--seed", L"31337"});
    EXPECT_EQ(first.out, second.out);
    EXPECT_EQ(0, second.result);
}

TEST(SelfCheckRun, ASeedThatIsNoNumberIsRefused)
{
    for (const std::vector<std::wstring>& args : std::vector<std::vector<std::wstring>>{
             {L"--seed"}, {L"--seed", L"soon"}, {L"--seed", L"12x"}, {L"--fast"}}) {
        const RunOutput run = RunSelfChecks(args);
        EXPECT_EQ(2, run.result);
        EXPECT_EQ(L"", run.out);
        EXPECT_NE(std::wstring::npos, run.err.find(L"usage: norvex-host selfcheck [--seed N]"));
    }
}

} // namespace
