#include "base/Bitset.h"

#include "base/BitsetRep.h"
#include "base/LocaleInfo.h"
#include "base/tests/support/AllocationWatch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using KVT::Bitset;

// Positions of the set bits below a limit, to compare whole sets at once.
std::vector<int> SetBits(const Bitset& b, int limit = 256)
{
    std::vector<int> bits;
    for (int i = 0; i < limit; ++i)
        if (b.TestBit(uint32_t(i)))
            bits.push_back(i);
    return bits;
}

// A bitset of another module: read only through its interface.
class ForeignBitset : public IKVTBitset
{
public:
    ForeignBitset(std::vector<uint32_t> words, int fill) : mWords(std::move(words)), mFill(fill) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++mRefs; }
    ULONG STDMETHODCALLTYPE Release() override { return --mRefs; }
    int STDMETHODCALLTYPE GetKind() override { return 7; }
    HRESULT STDMETHODCALLTYPE DeleteSelf() override { return E_FAIL; }
    HRESULT STDMETHODCALLTYPE GetWordCount(int* n) override
    {
        *n = int(mWords.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE CopyWords(int maxWords, void* dst, int* fill) override
    {
        const size_t n = std::min(mWords.size(), size_t(maxWords));
        std::copy(mWords.begin(), mWords.begin() + n, static_cast<uint32_t*>(dst));
        *fill = mFill;
        return n < mWords.size() ? S_FALSE : S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(IKVTBitset** out) override
    {
        *out = nullptr;
        return E_NOTIMPL;
    }

    ULONG mRefs = 1;

private:
    std::vector<uint32_t> mWords;
    int mFill;
};

Bitset Received(ForeignBitset& foreign)
{
    Bitset b;
    *b.ReceiveSlot() = &foreign;
    b.AdoptReceived();
    return b;
}

TEST(Bitset, NewSetHasTwoEmptyWordsAndGrowsForHighBits)
{
    Bitset b;
    EXPECT_EQ(b.WordCount(), 2u);
    EXPECT_TRUE(b.IsEmpty());
    EXPECT_EQ(b.HighestSetBit(), 0);
    EXPECT_EQ(b.LowestSetBit(), -1);

    b.SetBit(64); // position 65
    EXPECT_EQ(b.WordCount(), 3u);
    EXPECT_EQ(b.HighestSetBit(), 65);
    EXPECT_EQ(b.LowestSetBit(), 64);
    EXPECT_TRUE(b.TestBit(64));
    EXPECT_FALSE(b.TestBit(1000)); // beyond the words: the fill word
    EXPECT_FALSE(b.IsEmpty());

    b.ClearAll();
    EXPECT_TRUE(b.IsEmpty());
}

TEST(Bitset, HighestAndLowestBitsInsideWords)
{
    for (uint32_t bit : {0u, 1u, 15u, 16u, 31u, 32u, 47u, 63u, 100u}) {
        Bitset b;
        b.SetBit(bit);
        b.SetBit(bit + 5);
        EXPECT_EQ(b.LowestSetBit(), int(bit)) << bit;
        EXPECT_EQ(b.HighestSetBit(), int(bit) + 6) << bit;
    }
}

TEST(Bitset, SetFirstFillsWholeWordsBelowTheLast)
{
    Bitset b;
    b.SetFirst(33);
    EXPECT_EQ(b.Word(0), 0xFFFFFFFFu);
    EXPECT_EQ(b.Word(1), 1u);
    b.SetFirst(0);
    EXPECT_EQ(b.HighestSetBit(), 33);

    Bitset c;
    c.SetFirst(96);
    EXPECT_EQ(c.WordCount(), 3u);
    EXPECT_EQ(c.HighestSetBit(), 96);
}

TEST(Bitset, CopiesArePrivate)
{
    Bitset a;
    a.SetBit(3);
    Bitset b(a);
    b.SetBit(4);
    Bitset c;
    c.Assign(a);
    c.SetBit(200);
    EXPECT_EQ(SetBits(a), (std::vector<int>{3}));
    EXPECT_EQ(SetBits(b), (std::vector<int>{3, 4}));
    EXPECT_EQ(SetBits(c), (std::vector<int>{3, 200}));
    EXPECT_NE(a.GetInterface(), b.GetInterface());
}

TEST(Bitset, AdoptsForeignSetThroughItsInterfaceAndReleasesIt)
{
    ForeignBitset foreign({0x5u, 0u, 0x80000000u}, 1);
    Bitset b = Received(foreign);
    EXPECT_EQ(foreign.mRefs, 0u);
    EXPECT_EQ(b.WordCount(), 3u);
    EXPECT_EQ(b.FillWord(), 0xFFFFFFFFu);
    EXPECT_EQ(SetBits(b, 96), (std::vector<int>{0, 2, 95}));
    EXPECT_TRUE(b.TestBit(5000));
    EXPECT_EQ(b.LowestSetBit(), 0);
    EXPECT_EQ(b.HighestSetBit(), -1);

    Bitset empty;
    *empty.ReceiveSlot() = nullptr;
    empty.AdoptReceived();
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(empty.WordCount(), 2u);
}

TEST(Bitset, LowestBitOfEmptyInfiniteSetIsPastTheWords)
{
    ForeignBitset foreign({0u, 0u}, 1);
    Bitset b = Received(foreign);
    EXPECT_EQ(b.LowestSetBit(), 64);
    EXPECT_FALSE(b.IsEmpty());
}

TEST(Bitset, RepresentationAnswersItsInterface)
{
    Bitset b;
    b.SetBit(40);
    IKVTBitset* rep = b.GetInterface();
    EXPECT_EQ(rep->GetKind(), 1);
    int n = 0;
    EXPECT_EQ(rep->GetWordCount(&n), S_OK);
    EXPECT_EQ(n, 2);
    uint32_t words[2] = {};
    int fill = -1;
    EXPECT_EQ(rep->CopyWords(1, words, &fill), S_FALSE);
    EXPECT_EQ(rep->CopyWords(2, words, &fill), S_OK);
    EXPECT_EQ(words[1], 1u << 8);
    EXPECT_EQ(fill, 0);
    EXPECT_EQ(rep->DeleteSelf(), E_FAIL); // still held by the handle

    IKVTBitset* clone = nullptr;
    ASSERT_EQ(rep->Clone(&clone), S_OK);
    IUnknown* unk = nullptr;
    EXPECT_EQ(clone->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unk)), S_OK);
    EXPECT_EQ(unk->Release(), 1u);
    void* other = reinterpret_cast<void*>(1);
    EXPECT_EQ(clone->QueryInterface(IID_IDispatch, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);

    Bitset adopted; // a kind-1 set is copied by its layout
    *adopted.ReceiveSlot() = clone;
    adopted.AdoptReceived();
    EXPECT_EQ(SetBits(adopted), (std::vector<int>{40}));
}

// As its last reference goes the count is left at 0xC0000001, so that a
// reference taken and dropped during destruction cannot delete it twice. The
// count is the int32 behind the vtable pointer in the freed block.
TEST(Bitset, LastReleaseLeavesTheDestroyedCount)
{
    KVT::BitsetRep* rep = KVT::BitsetRep::Create(2);
    EXPECT_EQ(rep->AddRef(), 2u);
    EXPECT_EQ(rep->Release(), 1u);
    TestSupport::AllocationWatch watch;
    EXPECT_EQ(rep->Release(), 0u);
    unsigned char start[12] = {};
    ASSERT_TRUE(watch.LastFreed(start, sizeof start));
    uint32_t count = 0;
    std::memcpy(&count, start + 8, sizeof count);
    EXPECT_EQ(count, 0xC0000001u);
}

TEST(Bitset, OrWithLongerInfiniteSetKeepsEveryWord)
{
    Bitset a;
    a.SetBit(1);
    ForeignBitset foreign({0x10u, 0u, 0u, 0u}, 1);
    Bitset b = Received(foreign);
    a.OrAssign(b);
    EXPECT_EQ(a.WordCount(), 4u);
    EXPECT_EQ(a.FillWord(), 0xFFFFFFFFu);
    EXPECT_EQ(SetBits(a, 128), (std::vector<int>{1, 4}));
    EXPECT_TRUE(a.TestBit(128));
}

TEST(Bitset, OrCombinations)
{
    // A longer finite set grows this one only up to its highest non-zero word.
    Bitset a;
    a.SetBit(0);
    Bitset b;
    b.SetBit(70);
    b.SetBit(10);
    *b.WordAt(5) = 0; // four zero words above the highest bit
    a.OrAssign(b);
    EXPECT_EQ(a.WordCount(), 3u);
    EXPECT_EQ(SetBits(a), (std::vector<int>{0, 10, 70}));
    EXPECT_EQ(a.FillWord(), 0u);

    // A shorter infinite set fills the words above its own.
    Bitset c;
    c.SetBit(100);
    ForeignBitset foreign({0x1u, 0u}, 1);
    Bitset inf = Received(foreign);
    c.OrAssign(inf);
    EXPECT_EQ(c.WordCount(), 4u);
    EXPECT_EQ(c.Word(2), 0xFFFFFFFFu);
    EXPECT_EQ(c.Word(3), 0xFFFFFFFFu);
    EXPECT_EQ(c.Word(1), 0u);
    EXPECT_EQ(c.FillWord(), 0xFFFFFFFFu);

    // An infinite set absorbs a longer finite one.
    Bitset d = Received(foreign);
    Bitset e;
    e.SetBit(300);
    d.OrAssign(e);
    EXPECT_EQ(d.WordCount(), 2u);
    EXPECT_TRUE(d.TestBit(300));
}

TEST(Bitset, XorWithFillWords)
{
    // Finite ^ infinite: the complement of the finite bits above the shared words.
    Bitset a;
    a.SetBit(0);
    a.SetBit(100); // word 3
    ForeignBitset foreign({0x3u, 0u}, 1);
    Bitset inf = Received(foreign);
    Bitset x(a);
    x.XorAssign(inf);
    EXPECT_EQ(x.FillWord(), 0xFFFFFFFFu);
    EXPECT_EQ(x.Word(0), 0x2u);
    EXPECT_EQ(x.Word(1), 0u);
    EXPECT_EQ(x.Word(2), 0xFFFFFFFFu);
    EXPECT_EQ(x.Word(3), ~(1u << 4));
    EXPECT_TRUE(x.TestBit(1000));

    // Infinite ^ longer infinite: finite again, the new words taking this fill first.
    ForeignBitset longer({0x1u, 0u, 0u, 0x8u}, 1);
    Bitset y = Received(foreign);
    y.XorAssign(Received(longer));
    EXPECT_EQ(y.FillWord(), 0u);
    EXPECT_EQ(y.WordCount(), 4u);
    EXPECT_EQ(y.Word(1), 0u);
    EXPECT_EQ(y.Word(0), 0x2u);
    EXPECT_EQ(y.Word(2), 0xFFFFFFFFu);
    EXPECT_EQ(y.Word(3), ~0x8u);

    // A set xored with itself is empty.
    Bitset z(a);
    z.XorAssign(a);
    EXPECT_TRUE(z.IsEmpty());

    // Finite ^ longer finite grows only to the other's highest word.
    Bitset f;
    f.SetBit(3);
    Bitset g;
    g.SetBit(3);
    g.SetBit(70);
    *g.WordAt(7) = 0;
    f.XorAssign(g);
    EXPECT_EQ(f.WordCount(), 3u);
    EXPECT_EQ(SetBits(f), (std::vector<int>{70}));
}

struct TextCase
{
    const wchar_t* text;
    std::vector<int> bits;
};

TEST(BitsetText, Grammar)
{
    const TextCase cases[] = {
        {L"1,3-5", {0, 2, 3, 4}},
        {L"5-3", {2, 4}},
        {L"1, 2", {0}}, // a space after the separator ends the list
        {L"2,,3", {1}},
        {L"0", {1}}, // position 0 sets bit 1
        {L"0-3", {1, 2}},
        {L"7", {6}},
        {L"3-3", {2}},
        {L"30-40", {29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39}},
        {L"1,2-", {0, 1}}, // a range missing its end is a number, then the parse stops
        {L"4x,5", {3}},
        {L"", {}},
        {L"x1", {}},
        {L" 1", {}},
        {L"-1", {}},
        {L"1;2", {0}},         // not the list separator
        {L"4294967296,1", {}}, // overflow does not match
        {L"16777216", {}},     // beyond the bits looked at, checked below
    };
    for (const TextCase& c : cases) {
        const Bitset b = Bitset::FromText(c.text, L"all", L",");
        EXPECT_EQ(SetBits(b), c.bits) << std::string(c.text, c.text + wcslen(c.text));
        EXPECT_EQ(b.FillWord(), 0u);
    }
}

TEST(BitsetText, ListSeparatorOfTheLocale)
{
    EXPECT_EQ(SetBits(Bitset::FromText(L"1;3-4;9", L"all", L";")), (std::vector<int>{0, 2, 3, 8}));
    EXPECT_EQ(SetBits(Bitset::FromText(L"1, 3", L"all", L", ")), (std::vector<int>{0, 2}));
}

TEST(BitsetText, KeywordAnywhereInAnyCaseMeansEverything)
{
    for (const wchar_t* text : {L"all", L"ALL", L"1,2 and All of them", L"xaLlx"}) {
        const Bitset b = Bitset::FromText(text, L"All", L",");
        EXPECT_EQ(b.HighestSetBit(), -1);
        EXPECT_EQ(b.LowestSetBit(), 0);
        EXPECT_EQ(b.FillWord(), 0xFFFFFFFFu);
        EXPECT_EQ(b.Word(0), 0xFFFFFFFFu);
    }
    // An empty keyword would be found in every text: it matches nothing.
    EXPECT_EQ(SetBits(Bitset::FromText(L"2", L"", L",")), (std::vector<int>{1}));
}

TEST(BitsetText, HostKeywordAndUserListSeparator)
{
    const std::wstring sep = LocaleInfo::Get().ListSeparator();
    const Bitset list = Bitset::FromText(KVT::String(L"2" + sep + L"4-5"), KVT::String());
    EXPECT_EQ(SetBits(list), (std::vector<int>{1, 3, 4}));

    // Host string 22033 is the keyword when none is given; the caller's text stays as it was.
    const KVT::String text(L"2 and ALL");
    const Bitset all = Bitset::FromText(text, KVT::String());
    EXPECT_EQ(all.HighestSetBit(), -1);
    EXPECT_EQ(text, L"2 and ALL");
    EXPECT_EQ(SetBits(Bitset::FromText(KVT::String(L"3 alle"), KVT::String(L"every"))),
              (std::vector<int>{2}));
}

TEST(BitsetText, PositionsAreBounded)
{
    const uint32_t top = Bitset::kMaxTextPosition;
    const Bitset last = Bitset::FromText(std::to_wstring(top).c_str(), L"all", L",");
    EXPECT_EQ(last.HighestSetBit(), int(top));
    EXPECT_EQ(last.WordCount(), top / 32);

    // One beyond is a parse failure: nothing is grown or set from there on.
    for (const std::wstring& text : {std::to_wstring(top + 1), L"3," + std::to_wstring(top + 1) + L",5",
                                     std::wstring(L"2147483648"), std::wstring(L"4000000000-1")}) {
        const Bitset b = Bitset::FromText(text.c_str(), L"all", L",");
        EXPECT_LE(b.WordCount(), 2u);
        EXPECT_LE(b.HighestSetBit(), 3);
    }

    // The widest range is set a word at a time.
    const Bitset wide = Bitset::FromText((L"1-" + std::to_wstring(top)).c_str(), L"all", L",");
    EXPECT_EQ(wide.WordCount(), top / 32);
    EXPECT_EQ(wide.LowestSetBit(), 0);
    EXPECT_EQ(wide.HighestSetBit(), int(top));
    EXPECT_EQ(wide.Word(12345), 0xFFFFFFFFu);
}

} // namespace
