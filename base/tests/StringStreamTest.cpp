/*
 * Checks a wide output stream that collects text in a buffer and hands it out as a String. Text is
 * written with the usual inserters, GetString closes it with a NUL and returns it, and Reset
 * starts the next one. The tests pin down what happens between those calls: handed-out strings
 * keep their text while the stream writes on, and without a Reset the next text follows behind the
 * closing NUL. Further tests cover seeking, reading back through the buffer, the locale taken at
 * construction, and inserting narrow text.
 */
#include "base/StringStream.h"

#include <gtest/gtest.h>

#include <locale>
#include <string>

namespace {

// Copies by length instead of stopping at the first NUL, so a NUL inside the text makes a
// comparison fail rather than go unnoticed.
std::wstring StreamedText(const KVT::String& s)
{
    return std::wstring(s.CStr(), s.Length());
}

TEST(OStringStream, NothingWrittenGivesTheSharedEmptyText)
{
    KVT::OStringStream out;
    const KVT::String text = out.GetString();
    EXPECT_EQ(text.CStr(), KVT::String().CStr());
    EXPECT_EQ(text.Length(), 0);
}

TEST(OStringStream, WritesWithDefaultFormatting)
{
    KVT::OStringStream out;
    // The default precision is six significant digits, so a third is written as 0.333333 while 2.5
    // gets no trailing zeros.
    out << 42 << L' ' << -7 << L" " << 1.0 / 3.0 << L" " << 2.5 << L" %";
    const KVT::String text = out.GetString();
    EXPECT_EQ(StreamedText(text), L"42 -7 0.333333 2.5 %");
    EXPECT_EQ(text.CStr()[text.Length()], L'\0');
}

TEST(OStringStream, GrowsForLongTexts)
{
    KVT::OStringStream out;
    std::wstring expected;
    // The numbers 0 to 4999 have 18890 digits, and with 5000 commas the text reaches 23890 units,
    // so the buffer has to grow many times over.
    for (int i = 0; i < 5000; ++i) {
        out << i << L',';
        expected += std::to_wstring(i) + L',';
    }
    EXPECT_EQ(StreamedText(out.GetString()), expected);
}

TEST(OStringStream, ATrailingNulIsNotDoubled)
{
    KVT::OStringStream out;
    // The written NUL already ends the text. GetString takes it as the terminator, so the length
    // is 2 and not 3.
    out << 17 << L'\0';
    const KVT::String text = out.GetString();
    EXPECT_EQ(text.Length(), 2);
    EXPECT_EQ(std::wstring(text.CStr()), L"17");
}

TEST(OStringStream, HandedOutTextIsNotChangedByLaterWrites)
{
    KVT::OStringStream out;
    out << L"abc";
    const KVT::String first = out.GetString();
    out << L"de";
    EXPECT_EQ(StreamedText(first), L"abc");
    // The stream goes on behind the closing NUL of the first result.
    const KVT::String second = out.GetString();
    // Three units, the NUL and two more make 6, and "de" starts at index 4.
    EXPECT_EQ(second.Length(), 6);
    EXPECT_EQ(std::wstring(second.CStr() + 4), L"de");
}

TEST(OStringStream, ResetEmptiesTheStreamForTheNextText)
{
    KVT::OStringStream out;
    out << L"row " << 12;
    const KVT::String first = out.GetString();
    out.Reset();
    out << 13;
    EXPECT_EQ(StreamedText(out.GetString()), L"13");
    EXPECT_EQ(StreamedText(first), L"row 12");

    // Also before anything was handed out, and after a failed state.
    out.Reset();
    out << L"long text that is dropped";
    // In the fail state inserters write nothing, so Reset has to clear the state as well as the
    // text.
    out.setstate(std::ios_base::failbit);
    out.Reset();
    EXPECT_TRUE(out.good());
    out << 7;
    EXPECT_EQ(StreamedText(out.GetString()), L"7");

    out.Reset();
    EXPECT_EQ(out.GetString().Length(), 0);
}

TEST(OStringStream, AppendsToTheTextItIsBuiltOn)
{
    const KVT::String start(L"Channel ");
    KVT::OStringStream out(start);
    out << 3;
    EXPECT_EQ(StreamedText(out.GetString()), L"Channel 3");
    EXPECT_EQ(StreamedText(start), L"Channel ");
}

TEST(OStringStream, SeeksWithinTheWrittenBlock)
{
    KVT::OStringStream out;
    out << L"abcdef";
    EXPECT_EQ(static_cast<long long>(out.tellp()), 6);
    // Overwriting index 2 leaves the put position at 3. The old units behind it no longer count,
    // which gives "abX".
    out.seekp(2);
    out << L'X';
    EXPECT_EQ(static_cast<long long>(out.tellp()), 3);
    EXPECT_EQ(StreamedText(out.GetString()), L"abX"); // the length follows the put position

    KVT::OStringStream other;
    other << L"abc";
    other.seekp(0, std::ios_base::end);
    EXPECT_TRUE(other.fail()) << "seeking from the end is not supported";
    other.clear();
    // From position 3, four back would be -1, in front of the block.
    other.seekp(-4, std::ios_base::cur);
    EXPECT_TRUE(other.fail());
}

TEST(StringStreamBuf, ReadsBackWhatWasWritten)
{
    KVT::StringStreamBuf buf;
    EXPECT_EQ(buf.sputn(L"xyz", 3), 3);
    EXPECT_EQ(buf.sgetc(), L'x');
    EXPECT_EQ(buf.sbumpc(), L'x');
    EXPECT_EQ(buf.sbumpc(), L'y');
    // The last unit read was y, so putting back q is refused. Putting back y moves the read
    // position one step back, and y is read again.
    EXPECT_EQ(buf.sputbackc(L'q'), std::char_traits<wchar_t>::eof());
    EXPECT_EQ(buf.sputbackc(L'y'), L'y');
    EXPECT_EQ(buf.sbumpc(), L'y');
    EXPECT_EQ(buf.sbumpc(), L'z');
    EXPECT_EQ(buf.sgetc(), std::char_traits<wchar_t>::eof());
    EXPECT_EQ(buf.pubseekpos(1, std::ios_base::in), std::streampos(1));
    EXPECT_EQ(buf.sbumpc(), L'y');
}

// A locale whose numbers differ from the classic ones.
struct CommaDecimal : std::numpunct<wchar_t>
{
    wchar_t do_decimal_point() const override { return L','; }
    wchar_t do_thousands_sep() const override { return L'.'; }
    // The single byte of value 3 asks for groups of three digits: 1234567 becomes 1.234.567.
    std::string do_grouping() const override { return "\3"; }
};

TEST(OStringStream, UsesTheGlobalLocaleUnlessClassic)
{
    // The locale owns the new facet and deletes it. Both streams take their locale when they are
    // built, so the global one can be restored before anything is written.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    KVT::OStringStream user;
    KVT::Automation::ClassicOStringStream classic;
    std::locale::global(previous);

    user << 1234.5 << L' ' << 1234567;
    classic << 1234.5 << L' ' << 1234567;
    EXPECT_EQ(StreamedText(user.GetString()), L"1.234,5 1.234.567");
    EXPECT_EQ(StreamedText(classic.GetString()), L"1234.5 1234567");
}

TEST(InsertNarrowText, WritesAnsiTextAndIgnoresNull)
{
    KVT::OStringStream out;
    out << L"[";
    KVT::InsertNarrowText(out, "ascii text") << L"|";
    // A null pointer writes nothing and must leave the stream usable, or the bar after it would be
    // missing.
    KVT::InsertNarrowText(out, nullptr) << L"|";
    KVT::InsertNarrowText(out, "") << L"]";
    EXPECT_EQ(StreamedText(out.GetString()), L"[ascii text||]");
}

} // namespace
