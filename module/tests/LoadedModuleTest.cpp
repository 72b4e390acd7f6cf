// The module DLL as the stand-in host loads it: one export, the build caption at attach, and
// its classes in the host's framework.
#include "host/AnalyseCommand.h"
#include "host/ModuleLoader.h"
#include "host/StandInHost.h"
#include "host/calc/EvalCommand.h"
#include "host/calc/FunctionTable.h"
#include "host/data/SyntheticRecording.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One host and one loaded module for the whole run: the module keeps the framework's
// pointers until it is unloaded, which happens after the host has shut down.
class LoadedModuleEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        host = std::make_unique<Host::StandInHost>();
        ASSERT_EQ(S_OK, host->Register());
        try {
            module.Load(Host::ModulePathBesideHost(), static_cast<IUnknown*>(&host->GetFramework()));
        } catch (const std::exception& e) {
            FAIL() << e.what();
        }
    }
    void TearDown() override
    {
        host.reset();
        module.Unload();
        CoUninitialize();
    }

    Host::ModuleLoader module;
    std::unique_ptr<Host::StandInHost> host;
};

auto* const gLoaded = static_cast<LoadedModuleEnvironment*>(
    testing::AddGlobalTestEnvironment(new LoadedModuleEnvironment));

TEST(LoadedModule, ExportsOnlyTheRegistration)
{
    const auto* base = reinterpret_cast<const BYTE*>(gLoaded->module.GetHandle());
    ASSERT_NE(nullptr, base);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& entry = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    ASSERT_NE(0u, entry.VirtualAddress);
    const auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + entry.VirtualAddress);
    ASSERT_EQ(1u, exports->NumberOfNames);
    const auto* names = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    EXPECT_STREQ("DllRegisterClassObjects", reinterpret_cast<const char*>(base + names[0]));
}

TEST(LoadedModule, PostsItsBuildCaptionAtAttach)
{
    // The module's version resource: build 1, "0.1.0.1 Alpha".
    EXPECT_EQ(L"Norvex Peak Analysis 0.1.0.1 Alpha", gLoaded->host->GetApplication().Caption());
}

std::vector<std::wstring> SplitTabs(const std::wstring& line)
{
    std::vector<std::wstring> fields;
    std::wistringstream in(line);
    for (std::wstring field; std::getline(in, field, L'\t');)
        fields.push_back(field);
    return fields;
}

TEST(LoadedModule, MeasuresEveryPeakThroughItsRegisteredFunctions)
{
    Host::Calc::FunctionTable functions;
    for (const auto& classObject : gLoaded->host->GetFramework().Objects().ClassObjects())
        functions.Add(classObject.Get());
    ASSERT_NE(nullptr, functions.Find(L"CAPPeakDet"));

    std::wostringstream out, err;
    ASSERT_EQ(0, Host::Calc::RunEval(
                     {L"calcbulk(ch1, calcbase2(ch1, calcamax(ch1, calcbase(ch1, cappeakdet(ch1, 20)))))", L"ap"},
                     functions, out, err))
        << err.str();

    // "ap" is this recording: the spikes are known.
    Host::SyntheticSpec spec;
    spec.records = 2;
    std::vector<Host::SyntheticEvent> peaks;
    for (const auto& e : Host::GenerateSynthetic(spec).events)
        if (e.kind == Host::SyntheticEventKind::Peak)
            peaks.push_back(e);
    ASSERT_FALSE(peaks.empty());

    std::wistringstream lines(out.str());
    std::wstring line;
    ASSERT_TRUE(std::getline(lines, line));
    const std::vector<std::wstring> columns = SplitTabs(line);
    auto column = [&](const wchar_t* name) {
        for (size_t i = 0; i < columns.size(); ++i)
            if (columns[i] == name)
                return i;
        ADD_FAILURE() << "no column " << name;
        return size_t(0);
    };
    const size_t record = column(L"record"), tick = column(L"tick"), height = column(L"Height");
    size_t row = 0;
    while (std::getline(lines, line)) {
        const std::vector<std::wstring> fields = SplitTabs(line);
        ASSERT_LT(row, peaks.size()) << "more rows than spikes";
        ASSERT_GT(fields.size(), height);
        EXPECT_EQ(peaks[row].record, std::stoi(fields[record])) << "row " << row;
        EXPECT_LE(std::abs(peaks[row].tick - std::stoi(fields[tick])), 1) << "row " << row;
        EXPECT_NEAR(spec.amplitude, std::stod(fields[height]), 0.5) << "row " << row;
        ++row;
    }
    EXPECT_EQ(peaks.size(), row);
}

TEST(LoadedModule, AnalysisChainOfTheFunctionsItRegisters)
{
    Host::Calc::FunctionTable functions;
    EXPECT_EQ(L"", Host::Calc::AnalysisExpression(functions, 20));
    for (const auto& classObject : gLoaded->host->GetFramework().Objects().ClassObjects())
        functions.Add(classObject.Get());
    EXPECT_EQ(L"calcbulk(ch1, calcbase2(ch1, calcamax(ch1, calcbase(ch1, cappeakdet(ch1, 20)))))",
              Host::Calc::AnalysisExpression(functions, 20));
}

} // namespace
