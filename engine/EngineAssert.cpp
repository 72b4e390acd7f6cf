/*
 * Sends broken contracts to one replaceable handler, shared by the whole process; the default
 * prints the message and aborts, and setting a null handler brings that default back.
 */
#include "engine/EngineAssert.h"

#include <cstdio>
#include <cstdlib>

namespace EEH3 {

namespace {

void Abort(const char* what, const char* file, int line)
{
    std::fprintf(stderr, "engine: broken contract: %s (%s:%d)\n", what, file, line);
    std::fflush(stderr);
    std::abort();
}

AssertionHandler gHandler = &Abort;

} // namespace

void AssertionFailed(const char* what, const char* file, int line)
{
    gHandler(what, file, line);
}

AssertionHandler SetAssertionHandler(AssertionHandler handler)
{
    const AssertionHandler previous = gHandler;
    gHandler = handler ? handler : &Abort;
    return previous;
}

} // namespace EEH3
