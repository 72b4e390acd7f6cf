// Texts from outside as messages show them: nothing cuts or breaks the message, and one long
// value cannot flood it.
#include "base/ShownText.h"

#include <gtest/gtest.h>

#include <string>

TEST(ShownText, ControlCharactersAreVisibleAndLongTextsCutWithTheirLength)
{
    using namespace std::string_literals;
    const struct
    {
        std::wstring text;
        std::wstring shown;
    } cases[] = {
        {L"", L""},
        {L"0.002", L"0.002"},
        {L"0.5\0x"s, L"0.5\\0x"},
        {L"a\tb\nc\x7F", L"a\\x09b\\x0Ac\\x7F"},
        {L"\u00B5V", L"\u00B5V"},
        {std::wstring(60, L'y'), std::wstring(60, L'y')},
        {std::wstring(61, L'y'), std::wstring(60, L'y') + L"... (61 characters)"},
        {std::wstring(1000000, L'\0'),
         [] {
             std::wstring nuls;
             for (int i = 0; i < 60; ++i)
                 nuls += L"\\0";
             return nuls + L"... (1000000 characters)";
         }()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.shown, KVT::ShownText(c.text)) << c.text.size();
    EXPECT_EQ(L"ab... (3 characters)", KVT::ShownText(L"abc", 2));
}
