/*
 * Hands out 32-byte executable blocks from a process-wide free list and writes small x64 jump
 * stubs into them. A stub takes its block on the first Init and returns it on destruction. One
 * exclusive lock guards the list, whose links live inside the free blocks themselves.
 */
#include "platform/atl/ThunkAllocator.h"

#include <cstdint>
#include <cstring>

namespace ATL {

namespace {

constexpr std::size_t kPageSize = 4096;

struct SrwExclusive
{
    explicit SrwExclusive(SRWLOCK& lock) : lock(lock) { ::AcquireSRWLockExclusive(&lock); }
    ~SrwExclusive() { ::ReleaseSRWLockExclusive(&lock); }
    SrwExclusive(const SrwExclusive&) = delete;
    SrwExclusive& operator=(const SrwExclusive&) = delete;
    SRWLOCK& lock;
};

} // namespace

CThunkAllocator& CThunkAllocator::Get()
{
    // Never destroyed, and its pages never freed: a window still alive at unload may yet be
    // called through its thunk.
    static CThunkAllocator* allocator = new CThunkAllocator;
    return *allocator;
}

void* CThunkAllocator::Allocate() noexcept
{
    SrwExclusive guard(mLock);
    if (!mFree) {
        auto* page = static_cast<unsigned char*>(
            ::VirtualAlloc(nullptr, kPageSize, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE));
        if (!page)
            return nullptr;
        // Pushes from the page's end down, so the list hands blocks out in ascending address
        // order: 4096 / 32 gives 128 blocks, offset 3968 pushed first, 0 last.
        for (std::size_t offset = kPageSize; offset >= kBlockSize;) {
            offset -= kBlockSize;
            auto* block = reinterpret_cast<FreeBlock*>(page + offset);
            block->next = mFree;
            mFree = block;
        }
    }
    FreeBlock* block = mFree;
    // The link must be read before the fill below overwrites it.
    mFree = block->next;
    std::memset(block, 0xCC, kBlockSize); // int3: a stale call traps instead of running old code
    return block;
}

void CThunkAllocator::Free(void* block) noexcept
{
    if (!block)
        return;
    SrwExclusive guard(mLock);
    // Fill first, then link: next occupies the block's first bytes.
    std::memset(block, 0xCC, kBlockSize);
    auto* free = static_cast<FreeBlock*>(block);
    free->next = mFree;
    mFree = free;
}

CStdCallThunk::~CStdCallThunk()
{
    CThunkAllocator::Get().Free(mCode);
}

bool CStdCallThunk::Init(const void* proc, const void* object) noexcept
{
    // A repeated Init rewrites the same block, so the code address stays the same.
    if (!mCode)
        mCode = static_cast<unsigned char*>(CThunkAllocator::Get().Allocate());
    if (!mCode)
        return false;
    // mov rcx, object; mov rax, proc; jmp rax
    unsigned char code[22] = {0x48, 0xB9, 0, 0, 0, 0, 0, 0, 0, 0,    0x48,
                              0xB8, 0,    0, 0, 0, 0, 0, 0, 0, 0xFF, 0xE0};
    const auto objectBits = reinterpret_cast<std::uintptr_t>(object);
    const auto procBits = reinterpret_cast<std::uintptr_t>(proc);
    // The operands follow two-byte opcodes: object fills bytes 2 to 9, proc bytes 12 to 19.
    std::memcpy(code + 2, &objectBits, sizeof objectBits);
    std::memcpy(code + 12, &procBits, sizeof procBits);
    static_assert(sizeof code <= CThunkAllocator::kBlockSize);
    std::memcpy(mCode, code, sizeof code);
    ::FlushInstructionCache(::GetCurrentProcess(), mCode, sizeof code);
    return true;
}

} // namespace ATL
