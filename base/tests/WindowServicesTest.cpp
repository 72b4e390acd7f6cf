// The default printer's device context, cached system information, the
// metafile holder and the system colour table.
#include "base/MetaFileHolder.h"
#include "base/PrinterDC.h"
#include "base/SystemColours.h"
#include "base/SystemInfo.h"

#include "platform/owl/PrintDC.h"
#include "platform/owl/WindowDC.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowServices, PrinterDCFromTheDeviceEntry)
{
    auto screen = KVT::CreatePrinterDCFromDeviceEntry(L"");
    EXPECT_NE(dynamic_cast<OWL::TScreenDC*>(screen.get()), nullptr) << "no default printer: the screen";

    // The display driver stands in for a printer driver: device and driver reach CreateDC, the port does not.
    auto display = KVT::CreatePrinterDCFromDeviceEntry(L"DISPLAY,DISPLAY,no-such-port:");
    ASSERT_NE(dynamic_cast<OWL::TPrintDC*>(display.get()), nullptr);
    EXPECT_EQ(display->GetDeviceCaps(TECHNOLOGY), DT_RASDISPLAY);

    // A named printer that cannot be opened throws; only an empty entry falls back to the screen.
    EXPECT_THROW(KVT::CreatePrinterDCFromDeviceEntry(L"No Printer,no-such-driver,LPT1:"), OWL::TXGdi);

    // Whether the machine has a default printer is unknown, so only a valid context is asked for,
    // not its kind.
    auto byProfile = KVT::CreateDefaultPrinterDC();
    ASSERT_TRUE(byProfile);
    EXPECT_TRUE(byProfile->IsDC());
}

TEST(WindowServices, SystemInfoIsReadOnce)
{
    const KVT::SystemInfoRecord& info = KVT::GetSystemInfoCached();
    // Equal addresses show that both calls return the same record.
    EXPECT_EQ(&info, &KVT::GetSystemInfoCached());
    // The size of the plain wide version structure: five DWORDs make 20 bytes, and 128 characters
    // of two bytes make 256.
    EXPECT_EQ(info.Version.dwOSVersionInfoSize, 276u);
    EXPECT_EQ(info.Version.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_NT));
    EXPECT_GE(info.Version.dwMajorVersion, 6u);
    EXPECT_GE(info.SystemInfo.dwNumberOfProcessors, 1u);
}

// A null file name keeps the metafile in memory. The caller owns the handle returned and must
// delete it or pass it to an owner.
HMETAFILE MakeMetaFile()
{
    HDC dc = ::CreateMetaFileW(nullptr);
    ::Rectangle(dc, 0, 0, 10, 10);
    return ::CloseMetaFile(dc);
}

TEST(WindowServices, MetaFileHolderDeletesOnlyWhatItOwns)
{
    HMETAFILE owned = MakeMetaFile();
    HMETAFILE borrowed = MakeMetaFile();
    ASSERT_NE(owned, nullptr);
    {
        KVT::MetaFileHolder a(owned, true);
        KVT::MetaFileHolder b(borrowed, false);
        // Ownership goes along with the handle, so the metafile is deleted once, by moved, when
        // the scope ends.
        KVT::MetaFileHolder moved(std::move(a));
        EXPECT_EQ(moved.Get(), owned);
        EXPECT_EQ(a.Get(), nullptr);
    }
    // With no buffer the call returns the size needed, and 0 for a handle that is no longer valid.
    EXPECT_EQ(::GetMetaFileBitsEx(owned, 0, nullptr), 0u) << "deleted";
    EXPECT_GT(::GetMetaFileBitsEx(borrowed, 0, nullptr), 0u) << "still there";
    ::DeleteMetaFile(borrowed);
}

TEST(WindowServices, SystemColourTableOrder)
{
    const auto& table = KVT::GetSystemColourTable();
    EXPECT_EQ(table[KVT::kSysBtnText].GetValue(), ::GetSysColor(COLOR_BTNTEXT));
    EXPECT_EQ(table[KVT::kSysBtnShadow].GetValue(), ::GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(table[KVT::kSysBtnFace].GetValue(), ::GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(table[KVT::kSysBtnHighlight].GetValue(), ::GetSysColor(COLOR_BTNHIGHLIGHT));
    // A fixed white among the system entries, hence compared with a constant and not with
    // GetSysColor.
    EXPECT_EQ(table[KVT::kSysWhite].GetValue(), RGB(255, 255, 255));
    EXPECT_EQ(table[KVT::kSysWindow].GetValue(), ::GetSysColor(COLOR_WINDOW));
    EXPECT_FALSE(table[KVT::kSysWindow].IsSysColor()) << "a value taken once, not a live system colour";
}

} // namespace
