/*
 * Checks the string class on its shared, reference-counted representation: which operations share
 * a block, which copy it first, and how capacity and length change. Small helpers read the count,
 * the capacity and the stored length straight from the header in front of the text, so the tests
 * see the real block and not what the class reports. Many cases keep a second string on the same
 * block and check that it is unchanged after a write. Others cover narrow conversions, direct
 * writing between GetBuffer and ReleaseBuffer, comparison and search.
 */
#include "base/String.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using KVT::String;

// Header fields read through the raw layout, as another module would.
std::int32_t RefCount(const String& s)
{
    // The count lies 12 bytes in front of the text, which is offset 20 of the block.
    return *reinterpret_cast<const std::int32_t*>(reinterpret_cast<const char*>(s.CStr()) - 12);
}
std::uint32_t Capacity(const String& s)
{
    return *reinterpret_cast<const std::uint32_t*>(reinterpret_cast<const char*>(s.CStr()) - 8);
}
std::uint32_t StoredLength(const String& s)
{
    return *reinterpret_cast<const std::uint32_t*>(reinterpret_cast<const char*>(s.CStr()) - 4);
}
// Address of the one shared empty text. Tests compare pointers with it to tell sharing from an
// empty block of a string's own.
const wchar_t* EmptyText()
{
    return KVTString::StringRep::GetEmptyRep()->GetText();
}

TEST(String, HeaderFieldsSitAtTheirFixedOffsets)
{
    String s(L"abc");
    // Creates the cached narrow copy, so that its pointer and its valid flag can be checked below.
    s.ToNarrow();
    const char* text = reinterpret_cast<const char*>(s.CStr());
    // The header takes 32 bytes in a 64-bit build: two pointers of 8 bytes and four fields of 4
    // bytes.
    const char* block = text - 32;
    EXPECT_EQ(static_cast<const void*>(block), static_cast<const void*>(s.GetInterface()));
    EXPECT_STREQ(*reinterpret_cast<char* const*>(block + 8), "abc");
    EXPECT_EQ(*reinterpret_cast<const std::int32_t*>(block + 16), 1);   // narrow copy valid
    EXPECT_EQ(*reinterpret_cast<const std::int32_t*>(block + 20), 1);   // count
    EXPECT_EQ(*reinterpret_cast<const std::uint32_t*>(block + 24), 8u); // capacity
    EXPECT_EQ(*reinterpret_cast<const std::uint32_t*>(block + 28), 4u); // length with NUL
    s.AppendChar(L'd');
    EXPECT_EQ(*reinterpret_cast<const std::int32_t*>(block + 16), 0); // a write clears the flag
}

TEST(String, EmptyInputsShareTheOneEmptyRepresentation)
{
    String fromEmpty(L"");
    String fromNull(static_cast<const wchar_t*>(nullptr));
    // A lone UTF-8 lead byte without its second byte converts to nothing, so this ends as an empty
    // string too. The last argument selects UTF-8 with 0 and ANSI with 1.
    String fromBadUtf8("\xC3", 0);
    String fromEmptyNarrow("", 1);
    String counted(L"abc", 0);
    String byDefault;
    for (const String* s : {&fromEmpty, &fromNull, &fromBadUtf8, &fromEmptyNarrow, &counted, &byDefault}) {
        EXPECT_EQ(s->CStr(), EmptyText());
        EXPECT_EQ(s->Length(), 0);
    }
    EXPECT_EQ(Capacity(byDefault), 9u);
    EXPECT_GE(RefCount(byDefault), 7); // the static's own reference plus ours

    // This constructor gives even an empty text a block of its own, with the smallest capacity of
    // 8 instead of the 9 of the shared one.
    String fromWString(std::wstring{});
    EXPECT_NE(fromWString.CStr(), EmptyText());
    EXPECT_EQ(Capacity(fromWString), 8u);
    EXPECT_EQ(StoredLength(fromWString), 1u);
}

TEST(String, CapacityFollowsLengthAndGrowsByHalf)
{
    struct Case
    {
        const wchar_t* text;
        std::uint32_t capacity;
    };
    // A new block has room for the text and its NUL, but at least 8 slots: 7 units just fit, 8
    // units need 9 and 16 need 17.
    for (Case c : {Case{L"a", 8}, Case{L"abcdefg", 8}, Case{L"abcdefgh", 9}, Case{L"abcdefghijklmnop", 17}}) {
        String s(c.text);
        EXPECT_EQ(Capacity(s), c.capacity) << c.text;
        EXPECT_EQ(StoredLength(s), std::wcslen(c.text) + 1);
    }

    String s(L"abcdefgh"); // length 9, capacity 9
    s.AppendChar(L'i');
    EXPECT_EQ(Capacity(s), 15u); // floor(10 x 1.5)
    EXPECT_STREQ(s.CStr(), L"abcdefghi");
    s.AppendChars(L"jklmn"); // 15 fits exactly
    EXPECT_EQ(Capacity(s), 15u);
    s.Append(String(L"o")); // 16 -> 24
    EXPECT_EQ(Capacity(s), 24u);
    EXPECT_STREQ(s.CStr(), L"abcdefghijklmno");

    String self(L"xyz");
    // Source and target are the same block here, and the result needs 7 of its 8 slots. The first
    // unit appended replaces the old NUL, so a copy that looked for that NUL would not stop in
    // time.
    self.Append(self);
    EXPECT_STREQ(self.CStr(), L"xyzxyz");

    String repeated(3, L'q');
    EXPECT_STREQ(repeated.CStr(), L"qqq");
    // Filling with NULs is a way to get room: 20 units and the terminator make 21 slots, while the
    // length stays 0.
    String room(20, L'\0');
    EXPECT_EQ(room.Length(), 0);
    EXPECT_EQ(Capacity(room), 21u);
}

TEST(String, CopiesShareUntilOneIsWritten)
{
    String a(L"shared");
    String b(a);
    EXPECT_EQ(a.CStr(), b.CStr());
    EXPECT_EQ(RefCount(a), 2);
    b.AppendChars(L"!");
    EXPECT_NE(a.CStr(), b.CStr());
    EXPECT_STREQ(a.CStr(), L"shared");
    EXPECT_STREQ(b.CStr(), L"shared!");
    EXPECT_EQ(RefCount(a), 1);
    EXPECT_EQ(RefCount(b), 1);

    String c;
    c.Assign(a);
    c.Assign(c); // self-assignment keeps the text
    EXPECT_EQ(c.CStr(), a.CStr());
    c.Erase(0, 1);
    EXPECT_STREQ(a.CStr(), L"shared");
    EXPECT_STREQ(c.CStr(), L"hared");

    String empty;
    empty.AppendChar(L'x'); // never writes into the shared empty text
    EXPECT_EQ(EmptyText()[0], L'\0');
    EXPECT_EQ(KVTString::StringRep::GetEmptyRep()->Length(), 0);
}

TEST(String, CopiesOnManyThreadsKeepTheCount)
{
    String s(L"threads");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&s] {
            // Each round takes and drops references to the same block from four threads at once.
            // The count must be back at 1 after the joins; updates that are not atomic would let
            // it drift.
            for (int i = 0; i < 20000; ++i) {
                String copy(s);
                String other;
                other = copy;
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(RefCount(s), 1);
}

TEST(String, ReplaceAndEraseEdgeCases)
{
    struct Case
    {
        const wchar_t* text;
        int index;
        int count;
        const wchar_t* with;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {L"abc", 3, 0, L"de", L"abcde"},   // at the end: an append
        {L"abcdef", 2, 99, L"", L"ab"},    // removal beyond the end cuts at the index
        {L"abcdef", 0, 0, L"", L"abcdef"}, // erasing nothing
        {L"abcdef", 1, 2, L"XYZ", L"aXYZdef"}, {L"abcdef", 2, 4, L"-", L"ab-"},
        {L"abcdef", 0, 6, L"", L""},           {L"ab", 1, 0, L"123456789", L"a123456789b"},
    };
    for (const Case& c : cases) {
        String s(c.text);
        // A second holder forces each replacement to work on a copy, and the last check of the
        // loop shows that the original text survived.
        String keep(s);
        s.Replace(c.index, c.count, String(c.with));
        EXPECT_STREQ(s.CStr(), c.expected) << c.text << " " << c.index;
        EXPECT_EQ(StoredLength(s), std::wcslen(c.expected) + 1);
        EXPECT_STREQ(keep.CStr(), c.text);
    }

    String s(L"ab");
    s.Replace(1, 0, String(L"123456789"));
    // The old length with its NUL is 3, and 9 inserted units make 12.
    EXPECT_EQ(Capacity(s), 12u); // exactly length + k, no growth factor

    String self(L"abc");
    // The inserted text is the string itself, so it must be read before the change overwrites it:
    // a, then abc, then c.
    self.Replace(1, 1, self);
    EXPECT_STREQ(self.CStr(), L"aabcc");
}

TEST(String, ReserveAndPreallocate)
{
    String s(L"keep");
    s.Reserve(40);
    EXPECT_EQ(Capacity(s), 40u);
    EXPECT_STREQ(s.CStr(), L"keep");
    const wchar_t* before = s.CStr();
    s.Reserve(40);
    EXPECT_EQ(s.CStr(), before);
    // Asking for less than the current capacity shrinks the block from 40 slots to the minimum of
    // 8, which still holds the 5 that "keep" needs.
    s.Reserve(2);
    EXPECT_EQ(Capacity(s), 8u);
    EXPECT_STREQ(s.CStr(), L"keep");

    // Drops the text, where Reserve keeps it.
    s.Preallocate(3);
    EXPECT_EQ(s.Length(), 0);
    EXPECT_EQ(Capacity(s), 8u);
    s.Preallocate(100);
    EXPECT_EQ(Capacity(s), 100u);
}

TEST(String, CountedConstructorStopsAtNulAndRejectsNegative)
{
    EXPECT_STREQ(String(L"abcdef", 3).CStr(), L"abc");
    EXPECT_STREQ(String(L"ab\0cd", 5).CStr(), L"ab");
    // Written as a try block because the message is checked as well as the type.
    try {
        String bad(L"abc", -1);
        FAIL() << "no exception";
    } catch (const KVT::xmsg& e) {
        EXPECT_STREQ(e.what(), "KVT::String size too big");
    }
}

TEST(String, NarrowConversionsBothWays)
{
    // The literal is split because a hex escape takes in as many hex digits as follow, and the e
    // would become part of \x9F. The 7 bytes give 5 units, so the stored length is 6.
    String utf8("gr\xC3\xBC\xC3\x9F"
                "e",
                0);
    EXPECT_STREQ(utf8.CStr(), L"gr\u00FC\u00DFe");
    EXPECT_EQ(StoredLength(utf8), 6u);

    // Wine's ANSI code page is 1252 in this prefix.
    ASSERT_EQ(GetACP(), 1252u);
    String ansi("\xE9t\xE9", 1);
    EXPECT_STREQ(ansi.CStr(), L"\u00E9t\u00E9");

    String wide(L"caf\u00E9");
    String copy(wide);
    EXPECT_STREQ(wide.ToNarrow(), "caf\xE9");
    EXPECT_NE(wide.CStr(), copy.CStr()); // unshared before the narrow copy is kept
    EXPECT_EQ(KVTString::ToNarrow(copy), "caf\xE9");

    String empty;
    EXPECT_STREQ(empty.ToNarrow(), "");
}

TEST(String, BufferWritingSetsTheLength)
{
    String s(L"old text");
    // GetBuffer sets the length to 0 and gives direct access to the block. The text counts again
    // once ReleaseBuffer has looked for the NUL and stored the new length.
    wchar_t* buf = s.GetBuffer(5);
    EXPECT_EQ(s.Length(), 0);
    std::wcscpy(buf, L"hello");
    s.ReleaseBuffer();
    EXPECT_STREQ(s.CStr(), L"hello");
    EXPECT_EQ(StoredLength(s), 6u);

    // With a second holder, GetBuffer must move s to a block of its own, or the direct write would
    // show up in shared.
    String shared(s);
    buf = s.GetBuffer(3);
    std::wcscpy(buf, L"abc");
    s.ReleaseBuffer();
    EXPECT_STREQ(s.CStr(), L"abc");
    EXPECT_STREQ(shared.CStr(), L"hello");
}

TEST(String, ReleaseBufferStopsAtTheCapacityWithoutNul)
{
    String s;
    wchar_t* buf = s.GetBuffer(7);
    ASSERT_EQ(Capacity(s), 8u);
    for (int i = 0; i < 8; ++i) // fills every slot, leaving no NUL
        buf[i] = L'x';
    // The search for the NUL ends at the capacity of 8. The last slot is then overwritten with the
    // terminator, so 7 of the 8 units remain.
    s.ReleaseBuffer();
    EXPECT_EQ(StoredLength(s), 8u);
    EXPECT_STREQ(s.CStr(), L"xxxxxxx");
}

TEST(String, ComparisonAndSearch)
{
    String a(L"alpha"), b(L"beta"), a2(L"alpha");
    EXPECT_TRUE(a == a2);
    EXPECT_TRUE(a != b);
    EXPECT_TRUE(a < b);
    // A prefix sorts before the longer text.
    EXPECT_TRUE(String(L"al") < a);
    EXPECT_TRUE(a == L"alpha");
    EXPECT_EQ(String(L"ALPHA").CompareNoCase(a), 0);
    EXPECT_EQ(a.Find(String(L"ph")), 2);
    // The search starts at index 1 and so skips the first a of "alpha".
    EXPECT_EQ(a.Find(L'a', 1), 4);
    EXPECT_EQ(a.Find(String(L"x")), -1);
    EXPECT_STREQ(a.Substring(1, 3).CStr(), L"lph");
    EXPECT_STREQ(a.Substring(3).CStr(), L"ha");
    EXPECT_STREQ((a + String(L"!")).CStr(), L"alpha!");
}

} // namespace
