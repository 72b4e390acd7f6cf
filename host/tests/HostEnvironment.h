// The stand-in host of the test process: registered before the first test, so that every
// accessor of the client finds it, and revoked after the last.
#pragma once

#include "host/StandInHost.h"

namespace HostTests {

Host::StandInHost& TheHost();

} // namespace HostTests
