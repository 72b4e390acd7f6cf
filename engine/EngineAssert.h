// Contracts of the engine's own parts that no input can break, such as a step that returns an
// event at or beyond its step end. Test builds check them and end the run with a message; the
// module itself does not pay for the checks.
#pragma once

namespace EEH3 {

using AssertionHandler = void (*)(const char* what, const char* file, int line);

// Reports a broken contract through the handler: by default a line on the standard error
// stream, then the process ends.
void AssertionFailed(const char* what, const char* file, int line);
// Replaces the handler (a test that breaks a contract on purpose); gives the previous one.
AssertionHandler SetAssertionHandler(AssertionHandler handler);

} // namespace EEH3

#if defined(NORVEX_CHECKED)
#define EEH3_ASSERT(condition, what)                                                                         \
    ((condition) ? void(0) : ::EEH3::AssertionFailed(what, __FILE__, __LINE__))
#else
#define EEH3_ASSERT(condition, what) ((void)0)
#endif
