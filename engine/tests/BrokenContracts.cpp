// In the engine's tests a broken contract of the engine (engine/EngineAssert.h) fails the test
// that broke it, and the other tests still run.
#include "engine/EngineAssert.h"

#include <gtest/gtest.h>

namespace {

void FailTheTest(const char* what, const char* file, int line)
{
    ADD_FAILURE_AT(file, line) << "broken contract: " << what;
}

const bool gInstalled = (EEH3::SetAssertionHandler(&FailTheTest), true);

} // namespace
