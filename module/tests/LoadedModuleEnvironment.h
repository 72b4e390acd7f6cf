// One stand-in host, as norvex-host.exe sets it up, and one loaded module for the whole run:
// the module keeps the framework's pointers until it is unloaded, which happens after the
// host has shut down.
#pragma once

#include "host/ModuleLoader.h"
#include "host/StandInHost.h"

#include <gtest/gtest.h>

#include <memory>

namespace ModuleTests {

class LoadedModuleEnvironment : public testing::Environment
{
public:
    void SetUp() override;
    void TearDown() override;

    Host::ModuleLoader module;
    std::unique_ptr<Host::StandInHost> host;
};

// The run's environment, registered with the test run at start-up.
LoadedModuleEnvironment& Loaded();

// The stand-in's document and view services, installed once for the run: the module's
// accessors keep the first service pointers they get, and a second installation would
// replace what they point at.
void InstallDocViewServicesOnce();

} // namespace ModuleTests
