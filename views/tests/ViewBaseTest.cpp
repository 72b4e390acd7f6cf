// A small result view on the view base against the stand-in host: its copy puts the view on the
// clipboard as both metafile formats after one notice to the host, and its print requests hand
// a printout of the view to the host's print service, which draws it into metafiles.
#include "views/NXPrintout.h"
#include "views/NXViewBase.h"

#include "base/tests/support/ClipboardTurn.h"
#include "base/tests/support/WindowShot.h"
#include "document/NXDoc.h"
#include "document/tests/DocumentTestHost.h"
#include "host/docview/Commands.h"
#include "host/docview/ViewSites.h"
#include "host/tests/DocViewServicesForTests.h"
#include "hostclient/FrameworkServiceAccessor.h"
#include "platform/hostapi/IMessageService.h"
#include "platform/owl/DibSection.h"
#include "platform/owl/MemoryDC.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// The three channels differ, so a picture with red and blue swapped fails the pixel checks.
const COLORREF kViewColour = RGB(20, 120, 220);

// Records what the base asks of it, so the tests can check both the calls and the pixels they
// leave. The view has no screen content of its own to compare.
class PlainTestView : public NXViewBase
{
public:
    PlainTestView(OWL::TWindow* parent, IUnknown* viewSite, IHostDocument* document)
        : NXViewBase(parent, nullptr, nullptr, viewSite, L"Test view", &OWL::GetGlobalModule(), document)
    {
        // The size is set before Create makes the window.
        Attr.W = 160;
        Attr.H = 90;
    }

    void GetCopyCommandText(KVT::String& text) override { text = L"Copy Test View"; }
    void GetPrintCommandText(KVT::String& text) override { text = L"Print Test View"; }
    void UpdateView() override { ++updates; }
    KVT::String GetPrintTitle() override { return L"Test view print"; }
    // A blue block over the left half of the rectangle.
    void DrawForPrint(HDC target, HDC printer, const RECT* rect) override
    {
        // The call is recorded before the null check, so a call without a rectangle still counts;
        // it shows up as a rectangle of -1 on all sides.
        draws.push_back({target, printer, rect ? *rect : RECT{-1, -1, -1, -1}});
        if (!rect)
            return;
        HBRUSH brush = ::CreateSolidBrush(kViewColour);
        // For a rectangle from 0 to 160 the block covers x 0 to 79, because FillRect leaves out
        // the right edge. The other half stays untouched, so it shows the background.
        const RECT half{rect->left, rect->top, (rect->left + rect->right) / 2, rect->bottom};
        ::FillRect(target, &half, brush);
        ::DeleteObject(brush);
    }

    // The handles are kept for comparison only; the contexts belong to the caller and may be gone
    // once the draw returns.
    struct Draw
    {
        HDC target;
        HDC printer;
        RECT rect;
    };
    std::vector<Draw> draws;
    int updates = 0;
};

// An enhanced metafile played into a white picture of its frame's size in screen pixels.
std::unique_ptr<OWL::TDibSection> Play(HENHMETAFILE metafile, int width, int height)
{
    auto dib = std::make_unique<OWL::TDibSection>(width, height);
    OWL::TMemoryDC dc(*dib);
    ::PatBlt(dc, 0, 0, width, height, WHITENESS);
    const RECT all{0, 0, width, height};
    ::PlayEnhMetaFile(dc, metafile, &all);
    ::GdiFlush();
    // GDI may batch its drawing, so the flush above has to come before the caller reads pixels
    // straight from the section's memory.
    return dib;
}

// A COLORREF holds red in its lowest byte, while a 32-bit DIB pixel holds blue there. RGB(20, 120,
// 220) is 0xDC7814 as a COLORREF and becomes 0x1478DC here.
uint32_t Bgr(COLORREF colour)
{
    return (uint32_t{GetRValue(colour)} << 16) | (uint32_t{GetGValue(colour)} << 8) | GetBValue(colour);
}

class ViewBaseTest : public testing::Test
{
protected:
    // The clipboard is shared with other processes. As a fixture member this object exists before
    // SetUp and outlasts TearDown, so it spans the whole test.
    TestSupport::ClipboardTurn clipboardTurn;

    void SetUp() override
    {
        HostTests::DocViewServices();
        host = DocumentTests::MakeHostDocument(false);
        documentClass = ComRef<ICustomDocClass>::Adopt(NX::Doc::CreateNXDocClass());
        document = host->OpenModuleDocument(documentClass.Get());
        // A fatal failure here skips the test body, but TearDown still runs, which is why it
        // checks the document before closing it.
        ASSERT_TRUE(document);
        viewSite = ComRef<Host::ViewSite>::Adopt(new Host::ViewSite);
        frame = ::CreateWindowExW(0, L"STATIC", L"frame", WS_POPUP | WS_VISIBLE, 10, 10, 200, 120, nullptr,
                                  nullptr, ::GetModuleHandleW(nullptr), nullptr);
        ASSERT_TRUE(frame);
        // Wraps the existing window handle, so the fixture destroys that window itself in
        // TearDown.
        parent = std::make_unique<OWL::TWindow>(frame);
        view = new PlainTestView(parent.get(), static_cast<IViewSite*>(viewSite.Get()),
                                 static_cast<IHostDocument*>(host.Get()));
        view->Create();
        // The print service is reached through a global accessor, so jobs from an earlier test
        // would upset the counts.
        Host::ThePrintService().ClearJobs();
    }
    void TearDown() override
    {
        // The view goes first, while its window's parent and its document still exist.
        parent.reset(); // deletes the view
        ::DestroyWindow(frame);
        if (document)
            host->CloseModuleDocument(document.Get());
    }

    // 0: the handler let the message go on (it answered 1), as the view's requests all do.
    HRESULT Send(unsigned long id)
    {
        // An answer of 0 says only that the message was passed on, not that anything was copied or
        // printed, so callers also check the effects.
        ComRef<IMessage> message;
        MessageServiceAccessor::Get()->CreateMessage(id, 0, 0, 0, nullptr, message.Out());
        return static_cast<HUXEventHandlerBase*>(view)->DispatchMessage(message.Get());
    }
    void QueryPrintState(IHUXCommandState* state)
    {
        static_cast<HUXEventHandlerBase*>(view)->TableQueryCommand(ViewBase::kCommand80170001, state);
    }

    ComRef<Host::DataDocument> host;
    ComRef<ICustomDocClass> documentClass;
    ComRef<ICustomDocument> document;
    ComRef<Host::ViewSite> viewSite;
    HWND frame = nullptr;
    std::unique_ptr<OWL::TWindow> parent;
    // Not owned here; the parent deletes it, and the pointer dangles after that.
    PlainTestView* view = nullptr;
};

TEST_F(ViewBaseTest, FindsItsAnalysisDocument)
{
    EXPECT_NE(nullptr, view->GetNXDoc());
    EXPECT_EQ(static_cast<IHostDocument*>(host.Get()), view->GetHostDocument());
    EXPECT_EQ(OWL::GetGlobalModule().GetHandle(), view->GetModuleInstance());
}

TEST_F(ViewBaseTest, CopyPutsBothMetafilesOnAnEmptiedClipboard)
{
    ASSERT_TRUE(::OpenClipboard(nullptr));
    ::EmptyClipboard();
    // An array, so sizeof covers the terminating null that CF_UNICODETEXT needs: 6 characters, 12
    // bytes.
    const wchar_t stale[] = L"stale";
    HGLOBAL text = ::GlobalAlloc(GMEM_MOVEABLE, sizeof stale);
    std::memcpy(::GlobalLock(text), stale, sizeof stale);
    ::GlobalUnlock(text);
    ::SetClipboardData(CF_UNICODETEXT, text);
    ::CloseClipboard();

    auto& notifier = HostTests::TheHost().GetClipboardNotifier();
    // Compared as a difference, since the host's notifier may already have counted notices from
    // other tests.
    const int notices = notifier.Notices();
    EXPECT_EQ(0, Send(kHostViewCopyMessage));
    EXPECT_EQ(notices + 1, notifier.Notices());
    EXPECT_EQ(0, notifier.LastArgument());
    EXPECT_EQ(1, view->updates);
    ASSERT_EQ(1u, view->draws.size());
    // For a copy there is no separate printer, so the view gets the same context twice; the print
    // test expects two different ones.
    EXPECT_EQ(view->draws[0].target, view->draws[0].printer);

    ASSERT_TRUE(::OpenClipboard(nullptr));
    EXPECT_FALSE(::IsClipboardFormatAvailable(CF_UNICODETEXT));
    // The clipboard keeps ownership of the handles it returns. They are not deleted here and are
    // used only while it is open, so Play runs before CloseClipboard.
    auto metafile = static_cast<HENHMETAFILE>(::GetClipboardData(CF_ENHMETAFILE));
    ASSERT_TRUE(metafile);
    ENHMETAHEADER header{};
    ASSERT_TRUE(::GetEnhMetaFileHeader(metafile, sizeof header, &header));
    EXPECT_GT(header.rclFrame.right, 0);
    auto picture = static_cast<HGLOBAL>(::GetClipboardData(CF_METAFILEPICT));
    ASSERT_TRUE(picture);
    if (auto* pict = static_cast<METAFILEPICT*>(::GlobalLock(picture))) {
        EXPECT_EQ(MM_ANISOTROPIC, pict->mm);
        // Under MM_ANISOTROPIC the extents are in hundredths of a millimetre, the same unit as
        // rclFrame, so the two compare directly.
        EXPECT_EQ(header.rclFrame.right, pict->xExt);
        EXPECT_EQ(header.rclFrame.bottom, pict->yExt);
        EXPECT_TRUE(pict->hMF);
        // Movable memory: the handle is not the address.
        EXPECT_NE(static_cast<void*>(picture), static_cast<void*>(pict));
        ::GlobalUnlock(picture);
    }
    const OWL::TRect client = view->GetClientRect();
    const auto dib = Play(metafile, client.Width(), client.Height());
    ::CloseClipboard();
    // Samples the middle of each half: in a client area 160 wide, x 40 must be blue and x 120
    // white. The mask drops the unused top byte.
    EXPECT_EQ(Bgr(kViewColour), dib->Row(client.Height() / 2)[client.Width() / 4] & 0xFFFFFF);
    EXPECT_EQ(0xFFFFFFu, dib->Row(client.Height() / 2)[client.Width() * 3 / 4] & 0xFFFFFF);
    TestSupport::WindowPicture shot(client.Width(), client.Height());
    OWL::TMemoryDC dc;
    dc.SelectObject(shot.Bitmap());
    ::BitBlt(dc, 0, 0, client.Width(), client.Height(), nullptr, 0, 0, WHITENESS);
    const RECT all{0, 0, client.Width(), client.Height()};
    // The clipboard was closed after the first playback, so the handle is fetched afresh.
    ASSERT_TRUE(::OpenClipboard(nullptr));
    ::PlayEnhMetaFile(dc, static_cast<HENHMETAFILE>(::GetClipboardData(CF_ENHMETAFILE)), &all);
    ::CloseClipboard();
    // Takes the bitmap out of the context before the picture is saved.
    dc.RestoreObjects();
    TestSupport::SaveShot(shot, L"view_copy_metafile");
}

TEST_F(ViewBaseTest, CopyOfAnEmptyViewStillGivesBothFormats)
{
    ::MoveWindow(view->GetHandle(), 0, 0, 0, 0, TRUE);
    // Guards the premise: the rest means nothing unless the client area really has no width.
    ASSERT_EQ(0, view->GetClientRect().Width());
    EXPECT_EQ(0, Send(kHostViewCopyMessage));
    ASSERT_TRUE(::OpenClipboard(nullptr));
    EXPECT_TRUE(::GetClipboardData(CF_ENHMETAFILE));
    EXPECT_TRUE(::GetClipboardData(CF_METAFILEPICT));
    ::CloseClipboard();
}

TEST_F(ViewBaseTest, PrintReachesTheHostPrintService)
{
    // Without content nothing is printed, and the print state says so.
    viewSite->Frame().SetCanPrint(0);
    // The answer is 0 although nothing prints, so the empty job list is the real check.
    EXPECT_EQ(0, Send(kHostViewPrintMessage));
    EXPECT_TRUE(Host::ThePrintService().Jobs().empty());
    ComRef<Host::CommandState> state = ComRef<Host::CommandState>::Adopt(new Host::CommandState);
    QueryPrintState(state.Get());
    EXPECT_EQ(VARIANT_FALSE, state->Enabled());

    viewSite->Frame().SetCanPrint(1);
    // Reuses the state object that was just disabled, so the query must actively enable it again.
    QueryPrintState(state.Get());
    EXPECT_EQ(VARIANT_TRUE, state->Enabled());
    EXPECT_EQ(0, Send(kHostViewPrintMessage));
    EXPECT_EQ(0, Send(kHostViewPrint2Message));
    const auto& jobs = Host::ThePrintService().Jobs();
    ASSERT_EQ(2u, jobs.size());
    // The two messages are told apart by operation, 3 then 5, in the order they were sent.
    EXPECT_EQ(3, jobs[0].operation);
    EXPECT_EQ(NXViewBase::kPrintWithDialog, jobs[0].options);
    EXPECT_EQ(5, jobs[1].operation);
    for (const Host::PrintJob& job : jobs) {
        EXPECT_EQ(L"Test view print", job.title);
        EXPECT_EQ(kHUXPrintoutMode, job.mode);
        EXPECT_EQ(1, job.pageCount);
        EXPECT_TRUE(job.hasDocument);
        // Must hold before pages[0] is read below.
        ASSERT_EQ(1u, job.pages.size());
    }
    // The page rectangle reaches the view; the printer context is the host's.
    ASSERT_EQ(2u, view->draws.size());
    // One draw per job, as each has a single page. Here the target is the page's metafile, not the
    // printer context.
    EXPECT_NE(nullptr, view->draws[0].printer);
    EXPECT_NE(view->draws[0].target, view->draws[0].printer);
    EXPECT_GT(view->draws[0].rect.right, 0);
    // Scaled to 100 by 140, the block ends near x 50, so x 20 falls inside it and x 80 on bare
    // paper.
    const auto page = Play(jobs[0].pages[0]->Get(), 100, 140);
    EXPECT_EQ(Bgr(kViewColour), page->Row(70)[20] & 0xFFFFFF);
    EXPECT_EQ(0xFFFFFFu, page->Row(70)[80] & 0xFFFFFF);
}

} // namespace
