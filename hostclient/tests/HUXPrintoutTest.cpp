// The printout base as the host drives it: its faces, title, page count and excluded pages,
// flags, and the device contexts it keeps between SetDevices calls.
#include "hostclient/HUXPrintout.h"

#include "platform/hostapi/ComRef.h"

#include "platform/owl/PrintPreviewDC.h"

#include <gtest/gtest.h>

#include <oleauto.h>

#include <vector>

namespace {

// Reports a preset page count, notes each page it is asked to draw and sets a flag when destroyed.
// The flag is written from the destructor, so it must outlive the printout.
class CountingPrintout : public HUXPrintout
{
public:
    CountingPrintout(const KVT::Bitset& pages, int pageCount, bool* deleted)
        : HUXPrintout(nullptr, L"Printout title", pages), mPageCount(pageCount), mDeleted(deleted)
    {
    }
    ~CountingPrintout() override { *mDeleted = true; }

    int CountPages() override { return mPageCount; }
    void DrawPage(int page, OWL::TDC&, void*) override { drawn.push_back(page); }

    std::vector<int> drawn;

private:
    int mPageCount;
    bool* mDeleted;
};

class HUXPrintoutTest : public testing::Test
{
protected:
    // The new object starts with one reference, which TearDown gives up. Call this once per test:
    // a second call would overwrite the only pointer to the first printout.
    void Make(const KVT::Bitset& pages = KVT::Bitset(), int count = 1)
    {
        printout = new CountingPrintout(pages, count, &deleted);
    }
    void TearDown() override
    {
        // A test that makes its own printout leaves the member null, and must then have set the
        // flag itself by the end.
        if (printout) {
            // A result of 0 shows that the test gave back every reference it got, such as those
            // from QueryInterface.
            EXPECT_EQ(0u, printout->Release());
        }
        EXPECT_TRUE(deleted);
    }

    CountingPrintout* printout = nullptr;
    bool deleted = false;
};

// A view hands its new printout to the print service, which takes a reference of its own and
// drops it when the job is done: the printout must outlive that, held by the view's owner alone.
TEST_F(HUXPrintoutTest, ANewPrintoutCarriesItsMakersReference)
{
    // Adopt takes over the reference that came with new and adds none, so the Reset below drops
    // the count from 1 to 0.
    auto made = ComRef<HUXPrintout>::Adopt(new CountingPrintout(KVT::Bitset(), 1, &deleted));
    {
        // Here the count goes from 1 to 2, and back to 1 at the end of the block.
        const ComRef<IHUXPrintoutEx> service(static_cast<IHUXPrintoutEx*>(made.Get()));
    }
    EXPECT_FALSE(deleted);
    made.Reset();
    EXPECT_TRUE(deleted);
}

// COM identity: whichever face is asked for IUnknown, the same pointer must come back. The type
// face has an address of its own, so it is the one worth asking.
TEST_F(HUXPrintoutTest, FacesShareOneObject)
{
    Make();
    void* plain = nullptr;
    void* ex = nullptr;
    void* type = nullptr;
    ASSERT_EQ(S_OK, printout->QueryInterface(IID_IHUXPrintout, &plain));
    ASSERT_EQ(S_OK, printout->QueryInterface(IID_IHUXPrintoutEx, &ex));
    ASSERT_EQ(S_OK, printout->QueryInterface(IID_IHUXPrintoutType, &type));
    EXPECT_EQ(plain, ex);
    EXPECT_NE(plain, type);
    void* unknown = nullptr;
    EXPECT_EQ(S_OK, static_cast<IHUXPrintoutType*>(type)->QueryInterface(IID_IUnknown, &unknown));
    EXPECT_EQ(plain, unknown);
    // Four successful QueryInterface calls mean four references to return, three here and the type
    // face after the loop; otherwise the final Release in TearDown would not reach 0.
    for (void* face : {plain, ex, unknown})
        static_cast<IUnknown*>(face)->Release();
    static_cast<IUnknown*>(type)->Release();
    LONG mode = 0;
    printout->GetMode(&mode);
    EXPECT_EQ(3, mode);
}

TEST_F(HUXPrintoutTest, TitleAsBstr)
{
    Make();
    // The variable goes in holding a string and the test frees only what comes back, so GetTitle
    // is relied on to dispose of the old one.
    BSTR title = SysAllocString(L"previous");
    ASSERT_EQ(S_OK, printout->GetTitle(&title));
    ASSERT_NE(nullptr, title);
    EXPECT_EQ(14u, SysStringLen(title));
    EXPECT_STREQ(L"Printout title", title);
    SysFreeString(title);
    // A null out pointer is accepted and still counts as success.
    EXPECT_EQ(S_OK, printout->GetTitle(nullptr));

    bool otherDeleted = false;
    {
        // Built with an empty title, this printout must answer with a null BSTR, which COM treats
        // as an empty string.
        struct Untitled : HUXPrintout
        {
            explicit Untitled(bool* deleted)
                : HUXPrintout(nullptr, KVT::String(), KVT::Bitset()), deleted(deleted)
            {
            }
            ~Untitled() override { *deleted = true; }
            void DrawPage(int, OWL::TDC&, void*) override {}
            bool* deleted;
        };
        auto* untitled = new Untitled(&otherDeleted);
        BSTR none = SysAllocString(L"freed first");
        EXPECT_EQ(S_OK, untitled->GetTitle(&none));
        EXPECT_EQ(nullptr, none);
        // Drops the only reference, which runs the destructor and sets otherDeleted.
        untitled->Release();
    }
    EXPECT_TRUE(otherDeleted);
}

TEST_F(HUXPrintoutTest, PagesPastTheCountAndExcludedPages)
{
    // Bits stand for page numbers from 0. With bits 0 and 2 set and three pages, page 1 is the
    // excluded one.
    KVT::Bitset pages;
    pages.SetBit(0);
    pages.SetBit(2);
    Make(pages, 3);
    // No page counted yet: every page is past the last.
    EXPECT_TRUE(printout->IsPastLastPage(0));
    LONG count = 0;
    // This call is what makes the count known to IsPastLastPage. Pages count from 0, so with three
    // pages 2 is the last and 3 is past it.
    EXPECT_EQ(S_OK, printout->GetPageCount(&count));
    EXPECT_EQ(3, count);
    EXPECT_FALSE(printout->IsPastLastPage(2));
    EXPECT_TRUE(printout->IsPastLastPage(3));
    EXPECT_FALSE(printout->IsPageExcluded(0));
    EXPECT_TRUE(printout->IsPageExcluded(1));
    EXPECT_FALSE(printout->IsPageExcluded(2));
    // A page beyond the highest bit set reads as not chosen, and so as excluded.
    EXPECT_TRUE(printout->IsPageExcluded(40));

    // An empty set prints every page; a set handed over is copied.
    KVT::Bitset none;
    EXPECT_EQ(S_OK, printout->SetPageSet(none.GetInterface()));
    EXPECT_FALSE(printout->IsPageExcluded(1));
    KVT::Bitset second;
    second.SetBit(1);
    printout->SetPageSet(second.GetInterface());
    second.SetBit(0);
    EXPECT_TRUE(printout->IsPageExcluded(0));
    EXPECT_FALSE(printout->IsPageExcluded(1));
}

// Only the bits in the mask change. 0x3 under a full mask gives 0x3; value 0x5 under mask 0x4 adds
// just bit 2, giving 0x7; value 0 under mask 0x1 clears bit 0, leaving 0x6.
TEST_F(HUXPrintoutTest, FlagsByValueAndMask)
{
    Make();
    printout->SetFlags(0x3, 0xFFFFFFFF);
    printout->SetFlags(0x5, 0x4);
    LONG flags = 0;
    printout->GetFlags(&flags);
    EXPECT_EQ(0x7, flags);
    printout->SetFlags(0, 0x1);
    printout->GetFlags(&flags);
    EXPECT_EQ(0x6, flags);
}

TEST_F(HUXPrintoutTest, DevicesReplacedAndPreviewAnswersForThePrinter)
{
    Make();
    // With no devices set there is nothing to draw on. DrawPage must not run either: the list
    // checked near the end holds only the two later pages.
    EXPECT_EQ(E_FAIL, printout->PrintPage(0, nullptr));
    HDC screen = ::GetDC(nullptr);
    // The frame of an enhanced metafile is in hundredths of a millimetre, so this one is 10 mm
    // square.
    const RECT frame{0, 0, 1000, 1000};
    HDC metafile = ::CreateEnhMetaFileW(screen, nullptr, &frame, nullptr);
    const RECT page{0, 0, 300, 400};
    // The metafile is the target and the screen plays the printer, which gives two handles the
    // checks can tell apart.
    ASSERT_EQ(S_OK, printout->SetDevices(&page, metafile, screen));
    ASSERT_NE(nullptr, printout->GetPrinterDC());
    EXPECT_EQ(screen, printout->GetPrinterDC()->GetHDC());
    EXPECT_EQ(metafile, printout->GetTargetDC()->GetHDC());
    EXPECT_EQ(300, printout->GetPageRect().right);
    // Drawing goes to the target; device questions go to the printer.
    auto* preview = dynamic_cast<OWL::TPrintPreviewDC*>(printout->GetTargetDC());
    ASSERT_NE(nullptr, preview);
    EXPECT_EQ(screen, preview->GetAttributeHDC());
    EXPECT_EQ(S_OK, printout->PrintPage(0, nullptr));

    // The second pair replaces the first: no printer now, and the target as it is.
    ASSERT_EQ(S_OK, printout->SetDevices(&page, metafile, nullptr));
    EXPECT_EQ(nullptr, printout->GetPrinterDC());
    EXPECT_EQ(nullptr, dynamic_cast<OWL::TPrintPreviewDC*>(printout->GetTargetDC()));
    EXPECT_EQ(S_OK, printout->PrintPage(1, nullptr));
    EXPECT_EQ(std::vector<int>({0, 1}), printout->drawn);
    ::DeleteEnhMetaFile(::CloseEnhMetaFile(metafile));
    ::ReleaseDC(nullptr, screen);

    // A non-null start value proves that GetDocument writes the pointer. The printout was built
    // without a document, so null comes back.
    IHostDocument* document = reinterpret_cast<IHostDocument*>(1);
    EXPECT_EQ(S_OK, printout->GetDocument(&document));
    EXPECT_EQ(nullptr, document);
}

} // namespace
