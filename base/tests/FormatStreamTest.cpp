#include "base/FormatStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::wstring FormattedText(const KVT::String& s)
{
    return std::wstring(s.CStr(), s.Length());
}

struct FormatCase
{
    const wchar_t* format;
    std::vector<std::wstring> arguments;
    const wchar_t* expected;
};

std::vector<std::wstring> Numbers(int count)
{
    std::vector<std::wstring> numbers;
    for (int i = 1; i <= count; ++i)
        numbers.push_back(L"<" + std::to_wstring(i) + L">");
    return numbers;
}

TEST(OFormatStringStream, FillsTemplates)
{
    const FormatCase cases[] = {
        {L"Norvex (Channel %1)", {L"3"}, L"Norvex (Channel 3)"},
        {L"%2 before %1", {L"a", L"b"}, L"b before a"},
        // A backslash ends a placeholder so that digits may follow.
        {L"%1\\2", {L"x"}, L"x2"},
        {L"%1\\", {L"x"}, L"x"},
        {L"%1\\\\n", {L"x"}, L"x\\n"},
        // Doubled percent signs give one, in any stretch of a template with placeholders.
        {L"%1 and %%1", {L"x"}, L"x and %1"},
        {L"100%% of %1", {L"x"}, L"100% of x"},
        {L"%1 is 100%%", {L"x"}, L"x is 100%"},
        {L"%%%1%%", {L"x"}, L"%x%"},
        // A lone percent sign stays.
        {L"50% of %1", {L"x"}, L"50% of x"},
        {L"%1%", {L"x"}, L"x%"},
        {L"%0 %1", {L"x"}, L"%0 x"},
        {L"%-1 %1", {L"x"}, L"%-1 x"},
        // Without placeholders the template stands as it is, "%%" included.
        {L"no placeholder, 100%%", {}, L"no placeholder, 100%%"},
        {L"no placeholder, 100%%", {L"surplus"}, L"no placeholder, 100%%"},
        {L"", {}, L""},
        {L"", {L"surplus"}, L""},
        // A repeated number is filled at its last occurrence only.
        {L"[%1][%1]", {L"a"}, L"[][a]"},
        {L"%1 %2 %1", {L"a", L"b"}, L" b a"},
        // Missing arguments: nothing until the last expected one.
        {L"%1%2%3", {L"a", L"b"}, L""},
        {L"%1%2%3", {L"a", L"b", L"c"}, L"abc"},
        // A number not in the template still takes its turn.
        {L"%1 %3", {L"a", L"b", L"c"}, L"a c"},
        {L"%1", {L"a", L"b"}, L"a"},
        {L"[%1]", {L""}, L"[]"},
        // Numbers above 20 are literal text and expect no argument.
        {L"%21 and %1", {L"a"}, L"%21 and a"},
        {L"%99999999999 %1", {L"a"}, L"%99999999999 a"},
        {L"%20|%1", Numbers(20), L"<20>|<1>"},
    };
    for (const auto& c : cases) {
        KVT::OFormatStringStream out{KVT::String(c.format)};
        for (const auto& argument : c.arguments)
            out << argument;
        EXPECT_EQ(FormattedText(out.GetString()), c.expected) << "template \"" << c.format << "\"";
    }
}

TEST(OFormatStringStream, ResultAppearsWithTheLastExpectedArgument)
{
    KVT::OFormatStringStream out(KVT::String(L"%3: %1 of %2"));
    EXPECT_EQ(out.GetArgumentCount(), 3);
    out << 5 << 12;
    EXPECT_EQ(FormattedText(out.GetString()), L"");
    out << KVT::String(L"Peak");
    EXPECT_EQ(FormattedText(out.GetString()), L"Peak: 5 of 12");
}

TEST(OFormatStringStream, ManipulatorsAreNoArguments)
{
    KVT::OFormatStringStream out(KVT::String(L"%1 = 0x%2"));
    out << 3 << std::hex << 255;
    EXPECT_EQ(FormattedText(out.GetString()), L"3 = 0xff");
}

TEST(OFormatStringStream, ArgumentsWrittenPieceByPieceThroughTheCollector)
{
    KVT::OFormatStringStream out(KVT::String(L"(%2, %1)"));
    out.GetCollector() << L"x" << 1;
    out.EndArgument();
    out.GetCollector() << L"y" << 2;
    out.EndArgument();
    EXPECT_EQ(FormattedText(out.GetString()), L"(y2, x1)");
}

TEST(OFormatStream, WritesToTheGivenBuffer)
{
    KVT::StringStreamBuf buf;
    {
        KVT::OFormatStream out(KVT::String(L"Record %1\\0"), &buf);
        out << 7;
    }
    EXPECT_EQ(FormattedText(buf.GetString()), L"Record 70");
}

TEST(OFormatStringStream, MoreThanTwentyOccurrencesStayLiteral)
{
    std::wstring format;
    for (int i = 0; i < 21; ++i)
        format += L"%1.";
    KVT::OFormatStringStream out{KVT::String(format.c_str())};
    out << L"a";
    // The twentieth occurrence is the last that can take the argument.
    std::wstring expected;
    for (int i = 0; i < 19; ++i)
        expected += L".";
    expected += L"a.%1.";
    EXPECT_EQ(FormattedText(out.GetString()), expected);
}

} // namespace
