#include "host/app/AnswerFiber.h"

#include "platform/owl/Window.h"

#include <cwctype>
#include <string>
#include <utility>
#include <vector>

namespace Host {

namespace {

// The fiber's stack: reserved, committed as it is used. Whatever the windows do in answer (a
// repaint of a long record, a dialog) runs on it.
constexpr SIZE_T kFiberStackBytes = 8u << 20;
// Far beyond the frames of any call chain here; a walk that gets this far reads nothing.
constexpr int kMostFrames = 4096;

// Whether a module is the system's (Windows' own folder) rather than the program's.
bool IsSystemModule(HMODULE module)
{
    static std::vector<std::pair<HMODULE, bool>> known;
    for (const auto& [handle, system] : known)
        if (handle == module)
            return system;
    wchar_t folder[MAX_PATH] = {}, path[MAX_PATH] = {};
    const UINT folderLength = GetSystemWindowsDirectoryW(folder, MAX_PATH);
    const DWORD pathLength = GetModuleFileNameW(module, path, MAX_PATH);
    bool system = folderLength > 0 && folderLength < MAX_PATH && pathLength > folderLength &&
                  pathLength < MAX_PATH && path[folderLength] == L'\\';
    for (UINT i = 0; system && i < folderLength; ++i)
        system = std::towlower(path[i]) == std::towlower(folder[i]);
    known.emplace_back(module, system);
    return system;
}

// The fiber running now. (GCC 12 takes the read of the thread's block that GetCurrentFiber makes
// for a read past an array's end.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
void* RunningFiber()
{
    return GetCurrentFiber();
}
#pragma GCC diagnostic pop

} // namespace

AnswerFiber::AnswerFiber(std::function<void()> route) : mRoute(std::move(route)) {}

AnswerFiber::~AnswerFiber()
{
    // A fiber that runs, or one inside a loop whose calls would never return, is left alone.
    if (OnFiber() || mRunInLoop)
        (void)mFiber.Release();
}

uintptr_t AnswerFiber::Context()
{
    CONTEXT context{};
    RtlCaptureContext(&context);
    for (int frame = 0; frame < kMostFrames && context.Rip; ++frame) {
        HMODULE module = nullptr;
        if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                    GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                reinterpret_cast<LPCWSTR>(context.Rip), &module))
            return 0; // code of no module: nothing known beyond it
        if (IsSystemModule(module))
            return static_cast<uintptr_t>(context.Rsp);
        DWORD64 base = 0;
        if (PRUNTIME_FUNCTION function = RtlLookupFunctionEntry(context.Rip, &base, nullptr)) {
            void* handlerData = nullptr;
            DWORD64 establisher = 0;
            RtlVirtualUnwind(UNW_FLAG_NHANDLER, base, context.Rip, function, &context, &handlerData,
                             &establisher, nullptr);
        } else {
            // A function without unwinding data leaves its return address on top of the stack.
            context.Rip = *reinterpret_cast<const DWORD64*>(context.Rsp);
            context.Rsp += sizeof(DWORD64);
        }
    }
    return 0;
}

bool AnswerFiber::Ensure()
{
    if (mFiber)
        return true;
    // The thread becomes a fiber once, for good; it may be one already.
    if (!ConvertThreadToFiberEx(nullptr, FIBER_FLAG_FLOAT_SWITCH) && GetLastError() != ERROR_ALREADY_FIBER)
        return false;
    mFiber.Reset(CreateFiberEx(0, kFiberStackBytes, FIBER_FLAG_FLOAT_SWITCH, &AnswerFiber::Main, this));
    return static_cast<bool>(mFiber);
}

bool AnswerFiber::OnFiber() const
{
    return mFiber && RunningFiber() == mFiber.Get();
}

bool AnswerFiber::Answer()
{
    if (OnFiber() || !Ensure())
        return false;
    mRun = RunningFiber();
    SwitchToFiber(mFiber.Get());
    return true;
}

bool AnswerFiber::Resume()
{
    if (!OnFiber() || mHeld || !mRun)
        return false;
    mRunInLoop = true;
    SwitchToFiber(mRun);
    return true;
}

bool AnswerFiber::LeaveLoops()
{
    if (OnFiber() || !mRunInLoop)
        return false;
    mHeld = true;
    mRun = RunningFiber();
    // Back once the fiber's routing is through: the loops it was inside have ended.
    SwitchToFiber(mFiber.Get());
    return true;
}

void CALLBACK AnswerFiber::Main(void* data) noexcept
{
    auto* self = static_cast<AnswerFiber*>(data);
    for (;;) {
        try {
            self->mRoute();
        } catch (...) {
            OWL::LogCaught("AnswerFiber: routing the messages");
        }
        // Nothing of the fiber's is left inside the window system's calls: the run is free.
        self->mRunInLoop = false;
        self->mHeld = false;
        SwitchToFiber(self->mRun);
    }
}

} // namespace Host
