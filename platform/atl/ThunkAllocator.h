#pragma once
// Small blocks of executable memory for call thunks: code that puts an object pointer in place
// of a callback's first argument and jumps to a static function. The system calls window
// procedures and timer procedures with a handle or nothing; a thunk makes that first argument
// the object the callback belongs to. Blocks come from executable pages kept for the whole
// process (never released) and are handed out again once freed.
#include <windows.h>

#include <cstddef>

namespace ATL {

class CThunkAllocator
{
public:
    // Size of every block; enough for the x64 thunk below.
    static constexpr std::size_t kBlockSize = 32;

    // The process-wide allocator.
    static CThunkAllocator& Get();

    // A free block, or null when no executable page could be had.
    void* Allocate() noexcept;
    // Gives a block back; null is ignored.
    void Free(void* block) noexcept;

    CThunkAllocator(const CThunkAllocator&) = delete;
    CThunkAllocator& operator=(const CThunkAllocator&) = delete;

private:
    CThunkAllocator() = default;

    struct FreeBlock
    {
        FreeBlock* next;
    };

    SRWLOCK mLock = SRWLOCK_INIT;
    FreeBlock* mFree = nullptr;
};

// A thunk in a block of the allocator: calling GetCodeAddress() as a function with the
// arguments (a, b, c, d) calls proc(object, b, c, d). Made empty; Init fills it.
class CStdCallThunk
{
public:
    CStdCallThunk() = default;
    ~CStdCallThunk();
    CStdCallThunk(const CStdCallThunk&) = delete;
    CStdCallThunk& operator=(const CStdCallThunk&) = delete;

    // Points the thunk at proc with object as the first argument; false when no block was free.
    bool Init(const void* proc, const void* object) noexcept;
    // The code to call; null before a successful Init.
    void* GetCodeAddress() const noexcept { return mCode; }

private:
    unsigned char* mCode = nullptr;
};

} // namespace ATL
