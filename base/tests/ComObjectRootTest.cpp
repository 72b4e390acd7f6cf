// The COM object root's count and lock, and the guard that leaves a section once.
#include "base/CComObjectRoot.h"
#include "base/CriticalSectionGuard.h"

#include <gtest/gtest.h>

#include <future>

namespace {

// True when another thread can enter the section right now.
bool OtherThreadCanEnter(CRITICAL_SECTION* cs)
{
    // A critical section lets its owner enter again, so a try from the calling thread would
    // succeed even while it holds the section. Only a second thread gives a real answer, and get()
    // waits for it, so the pointer is not used after the return.
    return std::async(std::launch::async,
                      [cs] {
                          if (!TryEnterCriticalSection(cs))
                              return false;
                          LeaveCriticalSection(cs);
                          return true;
                      })
        .get();
}

struct Probe : KVT::CComObjectRoot
{
    explicit Probe(LONG* countAtDestruction) : countAtDestruction(countAtDestruction) {}
    // Runs before the base destructor, while mRefCount can still be read, and stores the count
    // through a pointer whose target must outlive the probe.
    ~Probe() override { *countAtDestruction = mRefCount; }
    LONG* countAtDestruction;
};

TEST(ComObjectRoot, LastReleaseDeletesTheObjectOnce)
{
    LONG countAtDestruction = 0;
    auto* p = new Probe(&countAtDestruction);
    EXPECT_TRUE(p->IsCriticalSectionInitialized());
    EXPECT_EQ(p->InternalAddRef(), 1u);
    EXPECT_EQ(p->InternalAddRef(), 2u);
    EXPECT_EQ(p->ReleaseHeapObject(), 1u);
    EXPECT_EQ(countAtDestruction, 0);
    EXPECT_EQ(p->ReleaseHeapObject(), 0u);
    // The destructor saw the marker value, not the 0 that the last release returned.
    EXPECT_EQ(countAtDestruction, KVT::CComObjectRoot::kDestroyedRefCount);
}

TEST(ComObjectRoot, LockIsTheObjectsCriticalSection)
{
    LONG unused = 0;
    Probe p(&unused);
    p.Lock();
    EXPECT_FALSE(OtherThreadCanEnter(p.GetCriticalSection()));
    p.Unlock();
    EXPECT_TRUE(OtherThreadCanEnter(p.GetCriticalSection()));
}

TEST(ComObjectRoot, AutoDeleteSectionIsDeletedOnlyWhenInitialised)
{
    ATL::CComAutoDeleteCriticalSection never;
    EXPECT_FALSE(never.IsInitialized());
    // Term on a section that was not initialised succeeds without deleting anything.
    EXPECT_EQ(never.Term(), S_OK);

    ATL::CComAutoDeleteCriticalSection cs;
    ASSERT_EQ(cs.Init(), S_OK);
    EXPECT_TRUE(cs.IsInitialized());
    cs.Term();
    EXPECT_FALSE(cs.IsInitialized());
    cs.Term(); // a second delete would corrupt the section's debug info
}

TEST(CriticalSectionGuard, ReleaseLeavesTheSectionOnce)
{
    ATL::CComAutoCriticalSection cs;
    // This outer entry makes an extra leave visible: the depth is 1 here, 2 inside the guard and 1
    // after the first Release. A second leave would bring it to 0 and let the other thread in.
    EnterCriticalSection(cs.Get()); // held by this thread outside the guard too
    {
        CriticalSectionGuard guard(cs.Get());
        EXPECT_TRUE(guard.IsHeld());
        guard.Release();
        guard.Release();
        EXPECT_FALSE(guard.IsHeld());
        EXPECT_FALSE(OtherThreadCanEnter(cs.Get()));
    }
    EXPECT_FALSE(OtherThreadCanEnter(cs.Get())); // the destructor left nothing more
    LeaveCriticalSection(cs.Get());
    EXPECT_TRUE(OtherThreadCanEnter(cs.Get()));

    {
        CriticalSectionGuard guard(cs.Get());
        EXPECT_FALSE(OtherThreadCanEnter(cs.Get()));
    }
    EXPECT_TRUE(OtherThreadCanEnter(cs.Get()));

    // A guard may be given no section; it then reports that it holds nothing.
    CriticalSectionGuard none(nullptr);
    EXPECT_FALSE(none.IsHeld());
}

} // namespace
