#pragma once
// Runs a step when the scope ends, by any path (a return or a throw): the other half of a
// bracket that has no handle to own (an update begun, a flag to clear).
#include <utility>

namespace KVT {

template <class F> class ScopeExit
{
public:
    explicit ScopeExit(F step) noexcept : mStep(std::move(step)) {}
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;
    ~ScopeExit() { mStep(); }

private:
    F mStep;
};

} // namespace KVT
