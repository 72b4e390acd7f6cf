/*
 * Keeps a set of bit indices as 32-bit words plus a fill word that stands for the words past the
 * stored ones, so a set can also be infinite. Reads past the storage see the fill word, while
 * writes there first grow the storage, which replaces the representation. The set operations
 * combine the stored words and then the fill. FromText builds a set from a list such as 1-3,7, or
 * the infinite set when the text contains a keyword.
 */
#include "base/Bitset.h"

#include "base/LocaleInfo.h"
#include "base/ResourceString.h"

#include <boost/spirit/include/classic_core.hpp>
#include <boost/spirit/include/classic_directives.hpp>

#include <algorithm>
#include <cwchar>
#include <string>
#include <utility>

namespace KVT {

namespace {

constexpr uint32_t kAllBits = 0xFFFFFFFFu;

// Index of the highest (lowest) set bit of a non-zero word, found by halving.
int HighBitOf(uint32_t w)
{
    int b = 0;
    // For 0x50 the steps 16 and 8 find nothing above, 4 leaves 5 and 2 leaves 1, which adds up to
    // bit 6.
    for (int shift = 16; shift > 0; shift >>= 1) {
        if (w >> shift) {
            w >>= shift;
            b += shift;
        }
    }
    return b;
}

int LowBitOf(uint32_t w)
{
    int b = 0;
    // Skips the low half whenever it is zero: for 0x50 this happens only at step 4, giving bit 4.
    for (int shift = 16; shift > 0; shift >>= 1) {
        const uint32_t mask = (1u << shift) - 1;
        if (!(w & mask)) {
            w >>= shift;
            b += shift;
        }
    }
    return b;
}

// Number of words up to the highest non-zero one.
uint32_t UsedWords(const BitsetRep* rep)
{
    uint32_t n = rep->WordCount();
    while (n && rep->Words()[n - 1] == 0)
        --n;
    return n;
}

} // namespace

Bitset::Bitset() : mRep(ComRef<IKVTBitset>::Adopt(BitsetRep::Create(2))) {}

Bitset::Bitset(const Bitset& other) : mRep(ComRef<IKVTBitset>::Adopt(other.Rep()->Clone(0u))) {}

Bitset& Bitset::operator=(const Bitset& other)
{
    Assign(other);
    return *this;
}

Bitset::~Bitset() = default;

void Bitset::Assign(const Bitset& other)
{
    // Assigning a set to itself would only replace the representation by its own clone.
    if (this == &other)
        return;
    Hold(other.Rep()->Clone(0u));
}

IKVTBitset** Bitset::ReceiveSlot()
{
    // Lets outside code store a set through the pointer. AdoptReceived has to follow, to turn what
    // arrived into a representation of our own.
    return mRep.Out();
}

void Bitset::AdoptReceived()
{
    // Keeps the received object alive until it has been copied. If the copy throws, the set falls
    // back to a new representation like that of the default constructor, so it stays usable while
    // the exception goes on.
    const ComRef<IKVTBitset> received = std::move(mRep);
    try {
        Hold(BitsetRep::CopyFrom(received.Get()));
    } catch (...) {
        Hold(BitsetRep::Create(2));
        throw;
    }
}

void Bitset::ReleaseRep()
{
    mRep.Reset();
}

void Bitset::Grow(uint32_t words)
{
    // Storage never shrinks here. Growing swaps the representation, so a pointer from Words()
    // taken earlier must be fetched again afterwards.
    if (words <= WordCount())
        return;
    Hold(std::as_const(*this).Rep()->Clone(words));
}

uint32_t Bitset::Word(uint32_t i) const
{
    return i < WordCount() ? Rep()->Words()[i] : FillWord();
}

uint32_t* Bitset::WordAt(uint32_t i)
{
    Grow(i + 1);
    return Rep()->Words() + i;
}

void Bitset::SetBit(uint32_t i)
{
    // Bit 70 is bit 6 of word 2.
    const uint32_t w = i / 32;
    if (w >= WordCount() && FillWord())
        return; // already in the infinite part of the set
    *WordAt(w) |= 1u << (i % 32);
}

void Bitset::SetRange(uint32_t lo, uint32_t hi)
{
    // Reversed ends are legal; the text form 0-1 arrives here as 1 and 0.
    if (lo > hi)
        std::swap(lo, hi);
    if (FillWord()) {
        const uint32_t stored = WordCount() * 32;
        if (lo >= stored)
            return;
        // Bits past the storage are already set, so the range is cut instead of growing: with 64
        // stored bits, 60 to 100 becomes 60 to 63.
        hi = std::min(hi, stored - 1);
    }
    const uint32_t first = lo / 32, last = hi / 32;
    Grow(last + 1);
    uint32_t* words = Rep()->Words();
    // For 5 to 40 the first word gets 0xFFFFFFE0 and the last 0x1FF. Within a single word both
    // masks have to hold, so they are combined with AND.
    const uint32_t lowMask = kAllBits << (lo % 32);
    const uint32_t highMask = kAllBits >> (31 - hi % 32);
    if (first == last) {
        words[first] |= lowMask & highMask;
        return;
    }
    words[first] |= lowMask;
    std::fill(words + first + 1, words + last, kAllBits);
    words[last] |= highMask;
}

bool Bitset::TestBit(uint32_t i) const
{
    return (Word(i / 32) >> (i % 32)) & 1u;
}

void Bitset::ClearAll()
{
    std::fill(Rep()->Words(), Rep()->Words() + WordCount(), 0u);
    Rep()->SetFillWord(0);
}

bool Bitset::IsEmpty() const
{
    // A non-zero fill means that bits past the storage are set, whatever the words hold.
    if (FillWord())
        return false;
    const uint32_t* words = Rep()->Words();
    return std::all_of(words, words + WordCount(), [](uint32_t w) { return w == 0; });
}

void Bitset::SetFirst(uint32_t k)
{
    // Without this, k - 1 would wrap around to the largest index.
    if (k == 0)
        return;
    const uint32_t last = (k - 1) / 32;
    // WordAt grows the storage first, and stepping back gives its start. For k = 40, word 1 gets
    // 0xFF and word 0 becomes full; bits from k upwards keep their values.
    uint32_t* words = WordAt(last) - last;
    words[last] |= kAllBits >> (31 - (k - 1) % 32);
    std::fill(words, words + last, kAllBits);
}

void Bitset::OrAssign(const Bitset& other)
{
    const BitsetRep* o = other.Rep();
    const uint32_t n = WordCount(), m = o->WordCount();
    const uint32_t otherFill = o->FillWord();
    // If our own fill is set, the words past n are already ones and nothing can be added there.
    if (m > n && !FillWord()) {
        // With a fill in the other set its words are needed up to m, because zeros among them must
        // not be covered by the new fill. Otherwise trailing zero words are left out: 8 words of
        // which the fourth is the last non-zero one need only 4.
        const uint32_t top = otherFill ? m : UsedWords(o);
        if (top > n) {
            Grow(top);
            uint32_t* words = Rep()->Words();
            for (uint32_t i = n; i < top; ++i)
                words[i] |= o->Words()[i];
        }
    }
    // Fetched after the possible growth, as the old pointer would belong to the replaced
    // representation.
    uint32_t* words = Rep()->Words();
    if (m < n && otherFill)
        std::fill(words + m, words + n, kAllBits);
    const uint32_t common = std::min(n, m);
    for (uint32_t i = 0; i < common; ++i)
        words[i] |= o->Words()[i];
    Rep()->SetFillWord((FillWord() | otherFill) ? kAllBits : 0);
}

void Bitset::XorAssign(const Bitset& other)
{
    const BitsetRep* o = other.Rep();
    const uint32_t n = WordCount(), m = o->WordCount();
    const uint32_t otherFill = o->FillWord();
    // Unlike in OrAssign, our own fill does not spare the growth, since ones past n can be flipped
    // to zero. The words added by Grow must carry the fill value for this to come out right.
    if (m > n) {
        const uint32_t top = otherFill ? m : UsedWords(o);
        if (top > n) {
            Grow(top);
            uint32_t* words = Rep()->Words();
            for (uint32_t i = n; i < top; ++i)
                words[i] ^= o->Words()[i];
        }
    }
    uint32_t* words = Rep()->Words();
    // The other set is all ones here, and XOR with ones is the complement.
    if (m < n && otherFill)
        for (uint32_t i = m; i < n; ++i)
            words[i] = ~words[i];
    const uint32_t common = std::min(n, m);
    for (uint32_t i = 0; i < common; ++i)
        words[i] ^= o->Words()[i];
    Rep()->SetFillWord((!FillWord() != !otherFill) ? kAllBits : 0);
}

int Bitset::HighestSetBit() const
{
    // The result is one more than the bit's index, so bit 70 gives 71 and 0 means empty; -1 stands
    // for a set without an upper end.
    if (FillWord())
        return -1;
    const uint32_t* words = Rep()->Words();
    for (uint32_t i = WordCount(); i-- > 0;)
        if (words[i])
            return int(i * 32) + HighBitOf(words[i]) + 1;
    return 0;
}

int Bitset::LowestSetBit() const
{
    const uint32_t* words = Rep()->Words();
    for (uint32_t i = 0; i < WordCount(); ++i)
        if (words[i])
            return int(i * 32) + LowBitOf(words[i]);
    // This result is the plain index, unlike in HighestSetBit, and -1 means empty. With two zero
    // words and the fill set, the first set bit is 64.
    return FillWord() ? int(WordCount() * 32) : -1;
}

namespace bitsetparser {

namespace sc = boost::spirit::classic;

using TIter = const wchar_t*;

// Position n (1-based) sets bit |n - 1|: the position 0 sets bit 1.
inline uint32_t BitOfPosition(uint32_t n)
{
    return n == 0 ? 1u : n - 1;
}

// Positions are bounded, so no text can make the set allocate without limit.
inline auto PositionParser()
{
    return sc::limit_d(0u, Bitset::kMaxTextPosition)[sc::uint_parser<unsigned, 10, 1, -1>()];
}

struct set_bitpos
{
    Bitset& bits;
    void operator()(unsigned n) const { bits.SetBit(BitOfPosition(n)); }
};

// Finds the two ends of a matched range again in its text.
struct set_range
{
    Bitset& bits;
    void operator()(TIter first, TIter last) const
    {
        unsigned a = 0, b = 0;
        // The bounded parser has already accepted this text, so the plain number parser sees no
        // larger values here.
        const auto ends = sc::uint_p[sc::assign_a(a)] >> sc::ch_p(L'-') >> sc::uint_p[sc::assign_a(b)];
        if (!sc::parse(first, last, ends).full)
            return;
        const uint32_t lo = BitOfPosition(a), hi = BitOfPosition(b);
        // 5-8 sets bits 4 to 7, but the reversed 8-5 sets just the two ends, bits 7 and 4. The
        // test uses the positions and not the bits, since 0 and 1 map to 1 and 0.
        if (b >= a) {
            bits.SetRange(lo, hi);
        } else {
            bits.SetBit(lo);
            bits.SetBit(hi);
        }
    }
};

} // namespace bitsetparser

Bitset Bitset::FromText(const String& text, const String& keyword)
{
    // Loaded on the first call and kept, so a later change of the resource text has no effect.
    static const String hostKeyword = LoadResourceString(nullptr, kAllKeywordId, true);
    const String& key = keyword.IsEmpty() ? hostKeyword : keyword;
    return FromText(text.CStr(), key.CStr(), LocaleInfo::Get().ListSeparator());
}

Bitset Bitset::FromText(const wchar_t* text, const wchar_t* keyword, const wchar_t* listSeparator)
{
    namespace sc = boost::spirit::classic;
    using namespace bitsetparser;

    // Text and keyword are both lowered, which makes the search ignore case. The keyword also
    // counts when it is part of a longer word.
    std::wstring lower(text ? text : L"");
    if (!lower.empty())
        CharLowerBuffW(lower.data(), DWORD(lower.size()));
    std::wstring key(keyword ? keyword : L"");
    if (!key.empty())
        CharLowerBuffW(key.data(), DWORD(key.size()));

    Bitset result;
    // An empty keyword would be found in every text, so it never matches.
    if (!key.empty() && lower.find(key) != std::wstring::npos) {
        uint32_t* words = result.Rep()->Words();
        std::fill(words, words + result.WordCount(), kAllBits);
        result.Rep()->SetFillWord(kAllBits);
        return result;
    }

    // Has to outlive the parse, because str_p keeps pointers into this string.
    const std::wstring sep(listSeparator && *listSeparator ? listSeparator : L",");
    const auto number = PositionParser();
    const sc::rule<sc::scanner<TIter>> range = (number >> sc::ch_p(L'-') >> number)[set_range{result}];
    // The range is tried first; a number alone would take the 5 of 5-8 and stop at the dash.
    // Nothing skips blanks, so "1, 3" sets only bit 0 unless the separator includes the blank.
    const sc::rule<sc::scanner<TIter>> item = range | number[set_bitpos{result}];
    const sc::rule<sc::scanner<TIter>> list = item >> *(sc::str_p(sep.c_str()) >> item);
    // Whatever matched before the first mismatch stays set; the rest is ignored.
    sc::parse(lower.c_str(), lower.c_str() + lower.size(), list);
    return Bitset(result);
}

} // namespace KVT
