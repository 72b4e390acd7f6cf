/*
 * Keeps clusters in doubly linked lists inside one array of next/prev entries: data chains, the
 * free list and the released list. TakeFree moves a cluster out of the free list, Release and
 * AppendReleased put it on the released list, and ReleasedToFree hands that whole list back;
 * FreeChain skips the middle stage. The free bit sits in prev, so an entry shows by itself whether
 * it is free. The links, the released tail and the counts describe the same lists and have to
 * change together.
 */
#include "base/storage/ClusterMap.h"

#include <algorithm>
#include <exception>

using namespace StorageFormat;

namespace {
constexpr uint32_t kFree = ClusterEntry::kFreeBit;

[[noreturn]] void ThrowOutside()
{
    ThrowCorrupt(L"Cluster number outside the cluster map");
}

[[noreturn]] void ThrowBadLink()
{
    ThrowCorrupt(L"Inconsistent links in the cluster map");
}
} // namespace

// Entry 0 carries the free bit and entry 1 does not, the same state that FromEntries demands of
// the heads of a stored map.
ClusterMap::ClusterMap() : mEntries{{0, kFree}, {0, 0}} {}

ClusterMap ClusterMap::FromEntries(std::vector<ClusterEntry> entries)
{
    if (entries.size() < kEntriesPerCluster || entries.size() % kEntriesPerCluster != 0 ||
        entries.size() > kMaxMapEntries)
        ThrowCorrupt(L"No. clusters in file not a multiple of no. of entries per Cluster");
    if (entries[kFreeHead].prev != kFree || entries[kReleasedHead].IsFree())
        ThrowCorrupt(L"Inconsistent links in the cluster map");
    ClusterMap map;
    map.mEntries = std::move(entries);
    // Both walks check a whole list while they count it. For an empty released list Walk returns
    // the head, so the tail is entry 1, as in a new map.
    map.mReleasedTail = map.Walk(kReleasedHead, false, [&](uint32_t) { ++map.mReleasedCount; });
    map.Walk(kFreeHead, true, [&](uint32_t) { ++map.mFreeCount; });
    return map;
}

ClusterEntry& ClusterMap::Entry(uint32_t n)
{
    if (n >= mEntries.size())
        ThrowOutside();
    return mEntries[n];
}

const ClusterEntry& ClusterMap::Entry(uint32_t n) const
{
    if (n >= mEntries.size())
        ThrowOutside();
    return mEntries[n];
}

void ClusterMap::WalkGuard::Step()
{
    if (++mSteps > mMap.Count())
        ThrowCorrupt(L"Cluster chain longer than the cluster map");
}

// Stricter than Entry, since numbers below kFirstCluster are refused too. A link of 0 ends a list,
// so test for it before calling this.
uint32_t ClusterMap::CheckedLink(uint32_t n) const
{
    if (n < kFirstCluster || n >= mEntries.size())
        ThrowOutside();
    return n;
}

bool ClusterMap::Grow(uint32_t n)
{
    if (n <= Count())
        return true;
    if (n > kMaxMapEntries)
        return false;
    // Stands outside the try, so that a broken list throws instead of passing for a lack of
    // memory.
    const uint32_t tail = Walk(kFreeHead, true, [](uint32_t) {}); // checks the list before it is extended
    try {
        const size_t cap = mEntries.capacity();
        // Half as much again, or n if that is more: a capacity of 1000 gives (3000 + 1) / 2 =
        // 1500. With the room reserved the appends cannot fail, so a failure leaves the map
        // unchanged.
        if (n > cap)
            mEntries.reserve(std::max<size_t>((cap * 3 + 1) / 2, n));
        const uint32_t first = Count();
        // Growing from 2 to 5 entries with the tail at 0 links 0 -> 2 -> 3 -> 4, and entry 4 ends
        // the list with next 0.
        for (uint32_t i = first; i < n; ++i)
            mEntries.push_back(ClusterEntry{i + 1 < n ? i + 1 : 0, (i == first ? tail : i - 1) | kFree});
        mEntries[tail].next = first;
        mFreeCount += n - first;
    } catch (const std::exception&) {
        return false;
    }
    changed = true;
    return true;
}

void ClusterMap::TakeFree(uint32_t n)
{
    ClusterEntry& e = Entry(CheckedLink(n));
    if (!e.IsFree())
        ThrowBadLink();
    const uint32_t prev = e.Prev();
    // Both neighbours are checked before anything is written, so a throw leaves the list as it
    // was. The predecessor may be entry 0, hence Entry without CheckedLink.
    if (Entry(prev).next != n || (e.next != 0 && !Entry(CheckedLink(e.next)).IsFree()))
        ThrowBadLink();
    mEntries[prev].next = e.next;
    if (e.next != 0)
        mEntries[e.next].prev = e.prev;
    e = ClusterEntry{0, 0};
    --mFreeCount;
    changed = true;
}

uint32_t ClusterMap::TakeFreeHead(uint32_t limit)
{
    // The sum is taken in 64 bits so that it cannot wrap. Growth is by a full kEntriesPerCluster
    // or not at all, even if a few entries would still fit below limit.
    if (mEntries[kFreeHead].next == 0 &&
        (uint64_t{Count()} + kEntriesPerCluster > limit || !Grow(Count() + kEntriesPerCluster)))
        return 0;
    const uint32_t head = mEntries[kFreeHead].next;
    if (head != 0)
        TakeFree(head);
    return head;
}

uint32_t ClusterMap::ChainNext(uint32_t c) const
{
    const uint32_t next = Entry(c).next;
    if (next == 0)
        return 0;
    const ClusterEntry& e = Entry(CheckedLink(next));
    if (e.IsFree() || e.Prev() != c)
        ThrowBadLink();
    return next;
}

uint32_t ClusterMap::ChainPrev(uint32_t c) const
{
    const ClusterEntry& e = Entry(c);
    if (e.IsFree())
        ThrowBadLink();
    const uint32_t prev = e.Prev();
    if (prev == 0)
        return 0;
    if (Entry(CheckedLink(prev)).next != c)
        ThrowBadLink();
    return prev;
}

void ClusterMap::Release(uint32_t c)
{
    // Released clusters get no free bit, so TakeFree refuses them until ReleasedToFree has run.
    // Releasing 6 from the chain 5, 6, 7 leaves 5 and 7 linked to each other.
    const uint32_t prev = ChainPrev(CheckedLink(c));
    const uint32_t next = ChainNext(c);
    if (prev != 0)
        mEntries[prev].next = next;
    if (next != 0)
        mEntries[next].prev = prev;
    const uint32_t head = mEntries[kReleasedHead].next;
    if (head != 0)
        Entry(CheckedLink(head)).prev = c;
    else
        mReleasedTail = c;
    mEntries[c] = ClusterEntry{head, kReleasedHead};
    mEntries[kReleasedHead].next = c;
    ++mReleasedCount;
    changed = true;
}

void ClusterMap::AppendReleased(uint32_t c)
{
    // The old links of c are overwritten below, so a caller that walks a chain must have read the
    // next cluster beforehand.
    CheckedLink(c);
    const uint32_t tail = mReleasedTail;
    if (Entry(tail).next != 0 || (tail != kReleasedHead && Entry(tail).IsFree()))
        ThrowBadLink();
    mEntries[tail].next = c;
    mEntries[c] = ClusterEntry{0, tail};
    mReleasedTail = c;
    ++mReleasedCount;
    changed = true;
}

void ClusterMap::PrependFree(uint32_t first, uint32_t last, uint32_t count)
{
    // The caller has already linked the inner entries and set their free bits; only the two ends
    // are joined here.
    const uint32_t head = mEntries[kFreeHead].next;
    mEntries[last].next = head;
    if (head != 0)
        Entry(CheckedLink(head)).prev = last | kFree;
    mEntries[first].prev = kFreeHead | kFree;
    mEntries[kFreeHead].next = first;
    mFreeCount += count;
    changed = true;
}

void ClusterMap::ReleasedToFree()
{
    const uint32_t first = mEntries[kReleasedHead].next;
    if (first == 0)
        return;
    // Checked first, then relinked in place: nothing is allocated, so this cannot
    // fail once a commit has made its switch.
    uint32_t count = 0;
    const uint32_t last = Walk(kReleasedHead, false, [&](uint32_t) { ++count; });
    uint32_t prev = 0;
    // For a released list 9, 4, 7 this gives 4 and 7 their free bits; PrependFree does the same
    // for 9 and ties 7 to the old free head.
    for (uint32_t c = first; c != 0; c = mEntries[c].next) {
        if (prev != 0)
            mEntries[c].prev = prev | kFree;
        prev = c;
    }
    PrependFree(first, last, count);
    mEntries[kReleasedHead].next = 0;
    mReleasedTail = kReleasedHead;
    mReleasedCount = 0;
}

void ClusterMap::FreeChain(uint32_t first)
{
    // Chain checks every link before the first entry is altered. Pass the beginning of the chain,
    // because an entry before first would not be relinked.
    const auto chain = Chain(first);
    for (size_t i = 1; i < chain.size(); ++i)
        mEntries[chain[i]].prev = chain[i - 1] | kFree;
    PrependFree(chain.front(), chain.back(), static_cast<uint32_t>(chain.size()));
}

void ClusterMap::PushFree(uint32_t c)
{
    mEntries[CheckedLink(c)] = ClusterEntry{0, kFree};
    PrependFree(c, c, 1);
}

std::vector<uint32_t> ClusterMap::Chain(uint32_t first) const
{
    std::vector<uint32_t> chain;
    if (Entry(CheckedLink(first)).IsFree())
        ThrowBadLink();
    WalkGuard guard(*this);
    for (uint32_t c = first; c != 0; c = ChainNext(c)) {
        guard.Step();
        chain.push_back(c);
    }
    return chain;
}

template <class F> uint32_t ClusterMap::Walk(uint32_t head, bool free, F&& visit) const
{
    WalkGuard guard(*this);
    uint32_t prev = head;
    for (uint32_t c = mEntries[head].next; c != 0; c = mEntries[c].next) {
        guard.Step();
        const ClusterEntry& e = Entry(CheckedLink(c));
        // The first entry must point back to the head itself, each later one to the entry visited
        // before it.
        if (e.IsFree() != free || e.Prev() != prev)
            ThrowBadLink();
        visit(c);
        prev = c;
    }
    return prev;
}

std::vector<uint32_t> ClusterMap::WalkList(uint32_t head, bool free) const
{
    std::vector<uint32_t> list;
    Walk(head, free, [&](uint32_t c) { list.push_back(c); });
    return list;
}
