// The standard enumerator routines that every enumerator self-check runs: a complete record
// read with a small buffer, and a record read while it is still being filled. Each takes
// the test's configuration and the byte size of one event record; a broken contract fails
// a TestCheck.
#pragma once

#include "selfcheck/EnumTestConfig.h"

#include <cstdint>

namespace stdtests {

void TestNextOffline(const EnumTestConfig& config, int32_t eventSize);
void TestNextOnline(const EnumTestConfig& config, int32_t eventSize);

} // namespace stdtests
