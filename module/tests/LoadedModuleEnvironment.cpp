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
    // No person answers the boxes of a test run; a test that wants them shown stops this.
    host->AnswerMessageBoxes();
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

Host::CommandFactory& InstallDocViewServicesOnce()
{
    static Host::CommandFactory& factory = Host::InstallDocViewServices(Loaded().host->GetFramework());
    return factory;
}

namespace {

// Registered before the tests run, whichever of them asks first.
LoadedModuleEnvironment* const gRegistered = &Loaded();

} // namespace

} // namespace ModuleTests
