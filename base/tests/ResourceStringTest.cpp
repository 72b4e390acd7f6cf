/*
 * Loads strings from the test program's own string tables and checks which text wins. The lookup
 * goes from id to block and entry, then by language, with the application object's language tried
 * before the fallback; branding then replaces tokens in the text found. The application object
 * influences lookups for as long as it lives, so the tests keep it in inner scopes.
 */
#include "base/ResourceString.h"
#include "platform/owl/Application.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using KVT::LoadResourceString;
using KVT::String;

class ResourceString : public ::testing::Test
{
protected:
    static std::wstring Load(UINT id, bool branding = false)
    {
        return LoadResourceString(nullptr, id, branding).ToWString();
    }
};

TEST_F(ResourceString, FindsEntriesAcrossBlocks)
{
    struct Case
    {
        UINT id;
        const wchar_t* text;
    };
    // A block holds 16 texts: id 31 is in block 31 / 16 + 1 = 2 at entry 31 % 16 = 15.
    const Case cases[] = {
        {1, L"first block"},
        {16, L"second block, first entry"}, // block 2, entry 0
        {31, L"second block, last entry"},  // block 2, entry 15
        {18, L"second block, entry two"},
        {4000, L"far block"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Load(c.id), c.text) << c.id;

    String fromModule;
    LoadResourceString(fromModule, GetModuleHandleW(nullptr), 16, false);
    EXPECT_STREQ(fromModule.CStr(), L"second block, first entry");
}

TEST_F(ResourceString, MissingTextsAreEmpty)
{
    for (UINT id : {0u, 17u, 30u, 41u, 4001u, 49999u}) {
        // The old content must go even when nothing is found, so the string starts out filled.
        String s(L"stale");
        LoadResourceString(s, nullptr, id, true);
        EXPECT_TRUE(s.IsEmpty()) << id;
    }
}

TEST_F(ResourceString, PrefersTheLanguageOfTheApplicationObjectThenFallsBack)
{
    const HINSTANCE self = GetModuleHandleW(nullptr);
    {
        // The scope ends the object's life before the next language is set up; the last check of
        // the test relies on that too.
        OWL::TApplication app(L"test", self, MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN));
        EXPECT_EQ(Load(16), L"zweiter Block, erster Eintrag");
        EXPECT_EQ(Load(31), L"second block, last entry"); // German block lacks the entry
        EXPECT_EQ(Load(18), L"second block, entry two");  // German entry is empty
        EXPECT_EQ(Load(1), L"first block");               // no German block at all
    }
    {
        OWL::TApplication app(L"test", self, MAKELANGID(LANG_FRENCH, SUBLANG_FRENCH));
        EXPECT_EQ(Load(16), L"second block, first entry");
    }
    EXPECT_EQ(Load(16), L"second block, first entry");
}

TEST_F(ResourceString, BrandingReplacesTokensInOrder)
{
    struct Case
    {
        UINT id;
        const wchar_t* branded;
        const wchar_t* plain;
    };
    // Longer tokens have to be replaced before shorter ones they begin with, or the first row
    // would keep a stray FORWINDOWS. Matching is case-sensitive, as the lower-case row shows.
    const Case cases[] = {
        {32, L"Before Plotvane after", L"Before DREVIKFORWINDOWS after"},
        {33, L"Kelvortronics Plotvane", L"OEM DREVIK"},
        {34, L"drevik and oem stay", L"drevik and oem stay"},
        {35, L"Ampvane by Kelvortronics for PlotvanePlotvane", L"AMPVANE by OEM for DREVIKDREVIK"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Load(c.id, true), c.branded) << c.id;
        EXPECT_EQ(Load(c.id, false), c.plain) << c.id;
    }
}

TEST_F(ResourceString, InsertedValuesAreNotScannedAgain)
{
    const std::vector<KVT::BrandingToken> table{
        {String(L"AB"), String(L"xABy")}, // a value holding its own token
        {String(L"y"), String(L"AB")},    // later pairs see earlier values
    };
    std::wstring text = L"AB-AB";
    // The first pair turns AB-AB into xABy-xABy without looking at the inserted AB again; the
    // second pair then replaces each y, giving xABAB-xABAB.
    KVT::ApplyBranding(text, table);
    EXPECT_EQ(text, L"xABAB-xABAB");
}

} // namespace
