// The dialog base loads its template in the language of the parent's application, falling
// back to the neutral template; without a parent (and without a host) the neutral one.
#include "hostclient/DialogBase.h"

#include "platform/owl/Application.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr int kLanguageDialog = 3100;

std::wstring DialogCaptionOf(KVT::DialogBase& dialog)
{
    if (!dialog.Create())
        return L"(not made)";
    wchar_t caption[32] = {};
    ::GetWindowTextW(dialog.GetHandle(), caption, 32);
    dialog.Destroy();
    return caption;
}

TEST(DialogBase, TheTemplateComesInTheLanguageOfTheParentsApplication)
{
    const struct
    {
        LANGID language;
        const wchar_t* caption;
    } cases[] = {
        {MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), L"Deutsch"},
        {MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), L"Neutral"},
    };
    for (const auto& c : cases) {
        OWL::TApplication app(L"DialogBaseTest", nullptr, c.language);
        OWL::TWindow parent(nullptr, L"parent", &app);
        EXPECT_EQ(c.language, KVT::DialogBase::TemplateLanguage(&parent));
        KVT::DialogBase dialog(&parent, kLanguageDialog);
        EXPECT_EQ(c.caption, DialogCaptionOf(dialog)) << c.language;
    }
}

TEST(DialogBase, WithoutAParentTheHostsLanguageOrTheNeutralTemplate)
{
    KVT::DialogBase dialog(nullptr, kLanguageDialog);
    EXPECT_EQ(L"Neutral", DialogCaptionOf(dialog));
}

TEST(DialogBase, AMissingTemplateGivesADialogThatCannotBeMade)
{
    KVT::DialogBase dialog(nullptr, 4242);
    EXPECT_EQ(-1, dialog.Execute());
}

} // namespace
