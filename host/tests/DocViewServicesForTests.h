// The stand-in's document and view services, installed once for the test process: the
// client's accessors keep the first service pointers they get.
#pragma once

#include "host/docview/Commands.h"
#include "host/docview/DocViewServices.h"
#include "host/tests/HostEnvironment.h"

namespace HostTests {

inline Host::CommandFactory& DocViewServices()
{
    static Host::CommandFactory& factory = Host::InstallDocViewServices(TheHost().GetFramework());
    return factory;
}

} // namespace HostTests
