// "selfcheck [--seed N]": the host's test runner. It walks the unit-test registry, asks each
// test for its sub-tests and runs every one, printing one line per sub-test ("PASS name", or
// "FAIL name: text (owner)") and a closing count. The seed of the module's randomised checks
// (--seed, else the calendar time) is handed on through NORVEX_SELFCHECK_SEED and printed,
// so that a failed run can be repeated exactly.
#pragma once

#include "platform/hostapi/IUnitTestRegistry.h"
#include "platform/hostapi/SelfCheckSeed.h"

#include <ostream>
#include <string>
#include <vector>

namespace Host {

// 0 when every sub-test passed, 1 when any failed or there was none to run, 2 for bad
// arguments.
int RunSelfCheck(const std::vector<std::wstring>& args, IUnitTestRegistry& registry, std::wostream& out,
                 std::wostream& err);

} // namespace Host
