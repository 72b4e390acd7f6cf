// The module DLL as the stand-in host loads it: one export, the build caption at attach, and
// its classes in the host's framework.
#include "host/ModuleLoader.h"
#include "host/StandInHost.h"

#include <gtest/gtest.h>

#include <memory>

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

} // namespace
