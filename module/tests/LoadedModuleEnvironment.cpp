#include "module/tests/LoadedModuleEnvironment.h"

#include "host/calc/CalcService.h"
#include "host/docview/DocViewServices.h"
#include "host/vy/CycleExtension.h"

#include <exception>

namespace ModuleTests {

void LoadedModuleEnvironment::SetUp()
{
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    host = std::make_unique<Host::StandInHost>();
    ASSERT_EQ(S_OK, Host::Calc::InstallCalcService(host->GetFramework()));
    ASSERT_EQ(S_OK, host->Register());
    // As norvex-host.exe: the sibling cycle-measuring extension beside the module.
    ASSERT_EQ(S_OK, Host::VY::InstallCycleExtension(host->GetFramework()));
    try {
        module.Load(Host::ModulePathBesideHost(), static_cast<IUnknown*>(&host->GetFramework()));
    } catch (const std::exception& e) {
        FAIL() << e.what();
    }
}

void LoadedModuleEnvironment::TearDown()
{
    host.reset();
    module.Unload();
    CoUninitialize();
}

LoadedModuleEnvironment& Loaded()
{
    static auto* const environment =
        static_cast<LoadedModuleEnvironment*>(testing::AddGlobalTestEnvironment(new LoadedModuleEnvironment));
    return *environment;
}

void InstallDocViewServicesOnce()
{
    static const bool installed = (Host::InstallDocViewServices(Loaded().host->GetFramework()), true);
    (void)installed;
}

namespace {

// Registered before the tests run, whichever of them asks first.
LoadedModuleEnvironment* const gRegistered = &Loaded();

} // namespace

} // namespace ModuleTests
