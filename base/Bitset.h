// Growable set of bit positions (selections of channels, items or records).
// The handle always owns a private representation, so writes go straight into its words.
#pragma once

#include "base/BitsetRep.h"
#include "base/String.h"
#include "platform/hostapi/ComRef.h"

#include <cstdint>

namespace KVT {

class Bitset
{
public:
    // Highest 1-based position that a text may name; larger ones end the parse.
    static constexpr uint32_t kMaxTextPosition = 16777216;

    Bitset();
    Bitset(const Bitset& other);
    Bitset& operator=(const Bitset& other);
    ~Bitset();

    void Assign(const Bitset& other);

    // Protocol for host getters: ReceiveSlot releases the representation and gives the
    // slot that the getter fills; AdoptReceived then turns what arrived into a private copy.
    IKVTBitset** ReceiveSlot();
    void AdoptReceived();
    void ReleaseRep();

    // The representation, to hand to the host (no reference added).
    IKVTBitset* GetInterface() const { return mRep.Get(); }

    uint32_t WordCount() const { return Rep()->WordCount(); }
    uint32_t FillWord() const { return Rep()->FillWord(); }
    // Word i; words beyond the stored ones read as the fill word.
    uint32_t Word(uint32_t i) const;
    // Address of word i, growing the representation to i + 1 words when needed.
    uint32_t* WordAt(uint32_t i);

    void SetBit(uint32_t i);
    // Sets bits lo to hi (inclusive) a word at a time.
    void SetRange(uint32_t lo, uint32_t hi);
    bool TestBit(uint32_t i) const;
    void ClearAll();
    bool IsEmpty() const;
    // Sets bits 0 to k - 1.
    void SetFirst(uint32_t k);

    void OrAssign(const Bitset& other);
    void XorAssign(const Bitset& other);

    // One more than the highest set bit; 0 when empty; -1 when the set is infinite.
    int HighestSetBit() const;
    // The lowest set bit; 32 x word count for an infinite set with no stored bit; -1 when empty.
    int LowestSetBit() const;

    // Text form: 1-based positions and ranges joined by the list separator, or a text
    // that contains the keyword anywhere (the whole set). Both compared lower-cased.
    // With an empty keyword the host's word for all positions (host string 22033) is used;
    // the list separator is the user's (LocaleInfo).
    static Bitset FromText(const String& text, const String& keyword);
    static Bitset FromText(const wchar_t* text, const wchar_t* keyword, const wchar_t* listSeparator);

    static constexpr UINT kAllKeywordId = 22033;

private:
    BitsetRep* Rep() { return static_cast<BitsetRep*>(mRep.Get()); }
    const BitsetRep* Rep() const { return static_cast<const BitsetRep*>(mRep.Get()); }
    // Takes over the first reference of a representation just made.
    void Hold(BitsetRep* rep) { mRep = ComRef<IKVTBitset>::Adopt(rep); }
    void Grow(uint32_t words);

    ComRef<IKVTBitset> mRep;
};

} // namespace KVT
