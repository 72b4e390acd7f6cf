// Modules, entry points, version information, file names and the
// application dictionary.
#include "platform/owl/Application.h"
#include "platform/owl/FileName.h"
#include "platform/owl/Module.h"
#include "platform/owl/ModuleVersionInfo.h"
#include "platform/owl/System.h"
#include "platform/owl/UIMetric.h"
#include "platform/tests/OwlTestResources.h"

#include <gtest/gtest.h>

namespace {

// Checks module loading, resources, version data, file names and the application dictionary
// against what Windows or the test executable itself supplies. The expected resource texts and
// version numbers are linked into this executable, so they have to change together with its
// resources. The dictionary test needs a process in which no application object is alive when it
// starts.
TEST(OwlModule, LoadsLibrariesAndLooksUpEntryPoints)
{
    OWL::TModule kernel(L"kernel32.dll");
    ASSERT_TRUE(kernel.IsLoaded());
    // An entry point is found by name alone, so the template arguments have to state its real
    // signature, return type first.
    OWL::TModuleProc0<DWORD> getPid(kernel, "GetCurrentProcessId");
    EXPECT_EQ(getPid(), ::GetCurrentProcessId());
    OWL::TModuleProc2<DWORD, LPCWSTR, LPDWORD> getAttributes(kernel, "GetFileAttributesW");
    EXPECT_NE(getAttributes(L"C:\\windows", nullptr), INVALID_FILE_ATTRIBUTES);
    EXPECT_THROW(OWL::TModuleProc0<int>(kernel, "NoSuchEntryPoint"), OWL::TXOwl);

    EXPECT_THROW(OWL::TModule(L"no-such-library-here.dll"), OWL::TXInvalidModule);
    OWL::TModule optional(L"no-such-library-here.dll", true, false);
    EXPECT_FALSE(optional.IsLoaded());
}

TEST(OwlModule, GlobalModuleHoldsThisImagesResources)
{
    OWL::TModule& module = OWL::GetGlobalModule();
    EXPECT_EQ(module.GetHandle(), ::GetModuleHandleW(nullptr)) << "the test executable holds the code";
    EXPECT_EQ(module.LoadString(IDS_OWL_TEST_TEXT), L"Window library");
    // An unknown id gives empty text and no exception, so a caller cannot tell a missing string
    // from an empty one.
    EXPECT_EQ(module.LoadString(9999), L"");
    EXPECT_NE(module.FindResource(IDD_OWL_TEST, RT_DIALOG), nullptr);
    OWL::TResId named(L"NAME");
    EXPECT_TRUE(named.IsString());
    EXPECT_FALSE(OWL::TResId(IDD_OWL_TEST).IsString());
    EXPECT_EQ(OWL::TResId(IDD_OWL_TEST).GetInt(), IDD_OWL_TEST);
}

TEST(OwlModule, VersionInfoOfTheModule)
{
    OWL::TModuleVersionInfo info(::GetModuleHandleW(nullptr));
    // The high word is the major number and the low word the minor one, so 0x00010002 reads as
    // 1.2.
    EXPECT_EQ(info.GetFileVersionMS(), 0x00010002u);
    EXPECT_EQ(info.GetFileVersionLS() & 0xFFFF, 1024u);
    LPCWSTR text = nullptr;
    // The text is stored apart from the numbers, so the two need not agree in form.
    ASSERT_TRUE(info.GetFileVersion(text));
    EXPECT_STREQ(text, L"1.2.3 beta");
    ASSERT_TRUE(info.GetFileDescription(text));
    EXPECT_STREQ(text, L"Window library tests");
    EXPECT_FALSE(info.GetProductName(text));
}

TEST(OwlModule, FileNamePartsAreReplacedAndMadeCanonical)
{
    OWL::TFileName name(L"C:\\Program Files\\Host\\bin\\..\\Host.exe");
    EXPECT_EQ(name.GetParts(OWL::TFileName::Device), L"C:");
    // Parts are flags that can be joined, and the extension keeps its dot.
    EXPECT_EQ(name.GetParts(OWL::TFileName::File | OWL::TFileName::Ext), L"Host.exe");
    name.SetPart(OWL::TFileName::File, L"Hux").SetPart(OWL::TFileName::Ext, L".dll");
    // Setting parts leaves the folder as written; only Canonical lets "bin" and ".." cancel out.
    EXPECT_EQ(name.GetFullFileName(), L"C:\\Program Files\\Host\\bin\\..\\Hux.dll");
    name.Canonical();
    EXPECT_EQ(name.GetFullFileName(), L"C:\\Program Files\\Host\\Hux.dll");

    OWL::TFileName unc(L"\\\\server\\share\\dir\\file.tar.gz");
    EXPECT_EQ(unc.GetParts(OWL::TFileName::Server), L"\\\\server");
    // Only the last dot starts the extension, so ".tar" stays with the file part.
    EXPECT_EQ(unc.GetParts(OWL::TFileName::Ext), L".gz");
    EXPECT_EQ(unc.GetFullFileName(), L"\\\\server\\share\\dir\\file.tar.gz");
}

TEST(OwlModule, ApplicationIsFoundOnlyWhileOneExists)
{
    // Process id 0 stands for the calling process: below, the same object is found under 0 and
    // under the current id.
    EXPECT_EQ(OWL::OWLGetAppDictionary().GetApplication(0), nullptr) << "nothing made one";
    {
        OWL::TApplication app(L"test", nullptr, MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT));
        EXPECT_EQ(OWL::OWLGetAppDictionary().GetApplication(0), &app);
        EXPECT_EQ(OWL::OWLGetAppDictionary().GetApplication(::GetCurrentProcessId()), &app);
        EXPECT_EQ(PRIMARYLANGID(app.GetLangId()), LANG_JAPANESE);
    }
    EXPECT_EQ(OWL::OWLGetAppDictionary().GetApplication(0), nullptr);
}

TEST(OwlModule, SystemFactsAndMetrics)
{
    EXPECT_TRUE(OWL::TSystem::IsNT());
    EXPECT_TRUE(OWL::TSystem::Has3dUI());
    EXPECT_GE(OWL::TSystem::GetNumProcessors(), 1u);
    EXPECT_EQ(static_cast<int>(OWL::TUIMetric::CyVScroll), ::GetSystemMetrics(SM_CYVSCROLL));
    EXPECT_EQ(OWL::TUIMetric::CxHScroll.Get(), ::GetSystemMetrics(SM_CXHSCROLL));
}

} // namespace
