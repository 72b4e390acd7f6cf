// Sets a re-entry flag for a scope when it was clear, and clears only a flag that it set, also
// when the scope is left by an exception.
#pragma once

namespace NX::Dlg {

class ReentryGuard
{
public:
    explicit ReentryGuard(bool& flag) : mFlag(flag), mTook(!flag) { mFlag = true; }
    ~ReentryGuard()
    {
        if (mTook)
            mFlag = false;
    }
    ReentryGuard(const ReentryGuard&) = delete;
    ReentryGuard& operator=(const ReentryGuard&) = delete;

private:
    bool& mFlag;
    bool mTook;
};

} // namespace NX::Dlg
