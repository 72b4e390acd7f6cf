// The build caption: which version texts give one, what it reads, and when the host is
// left alone.
#include "module/PreReleaseCaption.h"

#include "host/app/HostApplication.h"
#include "platform/hostapi/ComRef.h"

#include <gtest/gtest.h>

namespace {

using NorvexModule::PreReleaseCaption;
using NorvexModule::VersionKind;
using NorvexModule::VersionTexts;

TEST(PreReleaseCaption, VersionTextByFirstMatch)
{
    // "Dev Final" holds two words that count and must come out as Development, so the order in
    // which the words are tried matters.
    const struct
    {
        const wchar_t* text;
        VersionKind kind;
    } cases[] = {
        {L"1.0 N/A alpha", VersionKind::NotAvailable},
        {L"2.1 Alpha", VersionKind::Alpha},
        {L"2.1 Beta dev", VersionKind::Beta},
        {L"Dev Final", VersionKind::Development},
        {L"3.0 Final", VersionKind::Final},
        {L"3.0 Release", VersionKind::Unknown},
        {L"3.0 ALPHA", VersionKind::Unknown}, // case counts
        {L"", VersionKind::Unknown},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.kind, NorvexModule::ClassifyVersionText(c.text)) << c.text;
}

TEST(PreReleaseCaption, OnlyAlphaBetaAndFinalBuildsBelow1024)
{
    // The limit is tested on both sides: "5.0 Beta" gives a caption at build 1023 and none at
    // 1024. An absent description reads "N/A" in the caption, while an absent version gives no
    // caption.
    const struct
    {
        unsigned build;
        const wchar_t* version; // null: absent
        const wchar_t* description;
        const wchar_t* caption; // null: none
    } cases[] = {
        {1, L"0.1.0.1 Alpha", L"Norvex", L"Norvex 0.1.0.1 Alpha"},
        {1023, L"5.0 Beta", L"Norvex", L"Norvex 5.0 Beta"},
        {0, L"5.0 Final", nullptr, L"N/A 5.0 Final"},
        {1024, L"5.0 Beta", L"Norvex", nullptr},
        {5000, L"5.0 Alpha", L"Norvex", nullptr},
        {1, L"5.0 Dev", L"Norvex", nullptr},
        {1, L"5.0 Release", L"Norvex", nullptr},
        {1, L"N/A beta", L"Norvex", nullptr},
        {1, nullptr, L"Norvex", nullptr},
    };
    for (const auto& c : cases) {
        VersionTexts texts;
        texts.buildNumber = c.build;
        // A std::wstring must not be made from a null pointer, so a null cell leaves the field
        // unset.
        if (c.version)
            texts.fileVersion = c.version;
        if (c.description)
            texts.description = c.description;
        const auto caption = PreReleaseCaption(texts);
        if (c.caption) {
            // ASSERT ends the test here, because the next line dereferences the optional.
            ASSERT_TRUE(caption.has_value()) << c.version;
            EXPECT_EQ(c.caption, *caption);
        } else {
            EXPECT_FALSE(caption.has_value()) << (c.version ? c.version : L"(none)") << L" " << c.build;
        }
    }
}

TEST(PreReleaseCaption, CutAt255Characters)
{
    VersionTexts texts;
    texts.buildNumber = 1;
    texts.fileVersion = L"1.0 Beta";
    // Uncut, the text would be 300 + 1 + 8 = 309 characters, so the cut removes the version
    // entirely.
    texts.description = std::wstring(300, L'd');
    const auto caption = PreReleaseCaption(texts);
    ASSERT_TRUE(caption.has_value());
    EXPECT_EQ(std::wstring(255, L'd'), *caption);
}

TEST(PreReleaseCaption, ReadsTheModulesVersionResource)
{
    const auto texts = NorvexModule::ReadVersionTexts(GetModuleHandleW(nullptr));
    ASSERT_TRUE(texts.has_value());
    EXPECT_EQ(4u, texts->buildNumber);
    EXPECT_EQ(L"1.2.3.4 Beta", texts->fileVersion.value_or(L""));
    EXPECT_EQ(L"Module Tests", texts->description.value_or(L""));
}

TEST(PreReleaseCaption, PostedToTheHostUnlessItKeepsItsCaption)
{
    auto application = ComRef<Host::HostApplication>::Adopt(new Host::HostApplication);
    NorvexModule::PostPreReleaseCaption(application.Get(), GetModuleHandleW(nullptr));
    EXPECT_EQ(L"Module Tests 1.2.3.4 Beta", application->Caption());

    auto keeping = ComRef<Host::HostApplication>::Adopt(new Host::HostApplication);
    // The same call that filled the first host's caption must leave this one empty.
    keeping->SetCaptionFlags(1, 0);
    NorvexModule::PostPreReleaseCaption(keeping.Get(), GetModuleHandleW(nullptr));
    EXPECT_EQ(L"", keeping->Caption());

    NorvexModule::PostPreReleaseCaption(nullptr, GetModuleHandleW(nullptr)); // no host: nothing
}

} // namespace
