/*
 * Ties a result view to its host document and serves the host's copy and print commands, which
 * arrive through the event table. Copying empties the clipboard, lets the derived view add its
 * formats, then records the view's drawing into a metafile. Printing wraps the view in a printout
 * and passes it to the print service reached through the document's part. Both paths end in the
 * derived view's DrawForPrint, so that one drawing must suit a metafile as well as a printer.
 */
#include "views/NXViewBase.h"

#include "base/PrinterDC.h"
#include "document/NXDoc.h"
#include "hostclient/ClipboardNotifier.h"
#include "platform/hostapi/IHUXPrintout.h"
#include "platform/hostapi/IHostDocumentPart.h"
#include "platform/owl/Module.h"
#include "platform/owl/UniqueHandle.h"
#include "platform/owl/WindowDC.h"
#include "views/NXPrintout.h"

#include <memory>
#include <utility>

namespace {

unsigned long NXViewPrintStateId()
{
    return ViewBase::kCommand80170001;
}
unsigned long NXViewPrintMessageId()
{
    return kHostViewPrintMessage;
}
unsigned long NXViewCopyMessageId()
{
    return kHostViewCopyMessage;
}
unsigned long NXViewPrint2MessageId()
{
    return kHostViewPrint2Message;
}

// An old-style metafile picture for CF_METAFILEPICT: the clipboard wants movable memory. The
// picture holds the metafile made for it (FreeMetaFilePict takes both back).
OWL::TGlobalHandle MakeMetaFilePict(HENHMETAFILE metafile, HDC reference)
{
    ENHMETAHEADER header{};
    if (!::GetEnhMetaFileHeader(metafile, sizeof header, &header))
        return {};
    // The first call, without a buffer, only tells the size; the second must deliver exactly that
    // many bytes or no picture is made.
    const UINT size = ::GetWinMetaFileBits(metafile, 0, nullptr, MM_ANISOTROPIC, reference);
    std::unique_ptr<BYTE[]> bits(new BYTE[size ? size : 1]);
    if (size == 0 || ::GetWinMetaFileBits(metafile, size, bits.get(), MM_ANISOTROPIC, reference) != size)
        return {};
    OWL::TMetaFileHandle old(::SetMetaFileBitsEx(size, bits.get()));
    if (!old)
        return {};
    OWL::TGlobalHandle memory(::GlobalAlloc(GMEM_MOVEABLE, sizeof(METAFILEPICT)));
    {
        // The inner block ends the lock before the handle is returned, since the clipboard expects
        // unlocked memory.
        const OWL::TGlobalLock<METAFILEPICT> picture(memory.Get());
        if (!picture)
            return {};
        picture.Get()->mm = MM_ANISOTROPIC;
        // The frame was recorded from 0, 0, so its right and bottom are the width and height,
        // already in the hundredths of a millimetre this mapping mode expects.
        picture.Get()->xExt = header.rclFrame.right;
        picture.Get()->yExt = header.rclFrame.bottom;
        // From here the memory block holds the metafile, and freeing the block alone would leave
        // the metafile behind.
        picture.Get()->hMF = old.Release();
    }
    return memory;
}

// A picture no clipboard took: its metafile goes with it.
void FreeMetaFilePict(OWL::TGlobalHandle memory)
{
    const OWL::TGlobalLock<METAFILEPICT> picture(memory.Get());
    if (picture) {
        // Taking ownership for the length of this block deletes the metafile while the memory is
        // still locked and readable.
        const OWL::TMetaFileHandle inside(picture.Get()->hMF);
    }
}

} // namespace

HUX_DEFINE_EVENT_TABLE(NXViewBase, ViewBase,
                       HUXCommandStateEntry(&NXViewPrintStateId, &NXViewBase::OnPrintState),
                       HUXMessageEntry(&NXViewPrintMessageId, 0xFFFF, &NXViewBase::OnPrint),
                       HUXMessageEntry(&NXViewCopyMessageId, 0xFFFF, &NXViewBase::OnCopy),
                       HUXMessageEntry(&NXViewPrint2MessageId, 0xFFFF, &NXViewBase::OnPrint2))

NXViewBase::NXViewBase(OWL::TWindow* parent, IDocViewClass* viewClass, IDocView2* viewObject,
                       IUnknown* viewSite, LPCWSTR title, OWL::TModule* module, IHostDocument* document)
    : ViewBase(parent, viewClass, viewObject, viewSite, title, module), mHostDocument(document),
      mInstance(module ? module->GetHandle() : nullptr)
{
    // A document passed in wins over the site's object. The analysis document is looked up
    // afterwards, as it is found through the host document.
    if (!mHostDocument && GetSiteObject())
        GetSiteObject()->QueryInterface(IID_IHostDocument, mHostDocument.OutVoid());
    mDoc = NX::Doc::FindNXDoc(mHostDocument.Get());
}

NXViewBase::~NXViewBase() = default;

void NXViewBase::OnPrintState(IHUXCommandState& state)
{
    state.SetEnabled(HasContent() ? VARIANT_TRUE : VARIANT_FALSE);
}

// The order matters: emptying the clipboard makes this window its owner, which must precede
// placing data. The view's own formats go on before the pictures, and readers see formats in the
// order they were placed.
HRESULT NXViewBase::OnCopy()
{
    NotifyHostBeforeClipboardWrite();
    OWL::TClipboard clipboard(GetHandle());
    if (!clipboard)
        return 1;
    // What the clipboard held before goes: the view's formats must not mix with another's.
    clipboard.EmptyClipboard();
    AddClipboardFormats(clipboard);
    CopyAsMetafile(clipboard);
    clipboard.CloseClipboard();
    UpdateView();
    return 1;
}

// The default printer is the reference device, so without one no picture is placed. Sizes go from
// screen pixels to hundredths of a millimetre for the frame, then to printer dots for the drawing.
void NXViewBase::CopyAsMetafile(OWL::TClipboard& clipboard)
{
    std::unique_ptr<OWL::TDC> reference = KVT::CreateDefaultPrinterDC();
    if (!reference || !reference->IsDC())
        return;
    OWL::TScreenDC screen;
    const OWL::TRect client = GetClientRect();
    // Hundredths of a millimetre, as the metafile's frame wants them.
    const LONG width =
        client.Width() * (screen.GetDeviceCaps(HORZSIZE) * 100) / std::max(screen.GetDeviceCaps(HORZRES), 1);
    // A view 540 pixels high on a screen of 1080 pixels and 270 mm gives 540 * 27000 / 1080 =
    // 13500, which is 135 mm.
    const LONG height =
        client.Height() * (screen.GetDeviceCaps(VERTSIZE) * 100) / std::max(screen.GetDeviceCaps(VERTRES), 1);
    const RECT frame{0, 0, width, height};
    OWL::TEnhMetaFileDCHandle recorder(::CreateEnhMetaFileW(reference->GetHDC(), nullptr, &frame, nullptr));
    if (!recorder)
        return;
    // A width of 24000 on a printer with 4800 dots over 200 mm gives 24000 * 4800 / 20000 = 5760
    // dots.
    const RECT drawing{
        0, 0,
        width * reference->GetDeviceCaps(HORZRES) / std::max(reference->GetDeviceCaps(HORZSIZE) * 100, 1),
        height * reference->GetDeviceCaps(VERTRES) / std::max(reference->GetDeviceCaps(VERTSIZE) * 100, 1)};
    // A drawing that throws leaves its recording to the owner.
    DrawForPrint(recorder.Get(), recorder.Get(), &drawing);
    OWL::TEnhMetaFileHandle metafile(::CloseEnhMetaFile(recorder.Release()));
    if (!metafile)
        return;
    // The old-style picture is made first because handing over the enhanced metafile gives it to
    // the clipboard.
    OWL::TGlobalHandle picture = MakeMetaFilePict(metafile.Get(), reference->GetHDC());
    clipboard.HandOver(CF_ENHMETAFILE, metafile);
    if (picture && !clipboard.HandOver(CF_METAFILEPICT, picture))
        FreeMetaFilePict(std::move(picture));
}

HRESULT NXViewBase::OnPrint()
{
    Print(true);
    return 1;
}

HRESULT NXViewBase::OnPrint2()
{
    Print(false);
    return 1;
}

void NXViewBase::Print(bool withDialog)
{
    if (!HasContent())
        return;
    // Adopt takes the reference the printout's constructor added, so each early return below
    // releases it.
    auto printout = ComRef<HUXPrintout>::Adopt(new NXPrintout(*this));
    // The part is borrowed from the analysis document or held by ownPart, which stays in scope so
    // that the pointer remains valid.
    IUnknown* part = nullptr;
    ComRef<IUnknown> ownPart;
    if (mDoc) {
        part = mDoc->GetHostDocumentPart();
    } else if (mHostDocument && SUCCEEDED(mHostDocument->GetHostDocumentPart(ownPart.Out()))) {
        part = ownPart.Get();
    }
    ComRef<IHostDocumentPart> documentPart;
    if (!part || FAILED(part->QueryInterface(IID_IHostDocumentPart, documentPart.OutVoid())))
        return;
    ComRef<IUnknown> object;
    ComRef<IHostPrintService> service;
    if (FAILED(documentPart->GetPrintService(object.Out())) || !object ||
        FAILED(object->QueryInterface(IID_IHostPrintService, service.OutVoid())))
        return;
    IHUXPrintout* face = static_cast<IHUXPrintoutEx*>(printout.Get());
    if (withDialog)
        service->Print(face, kPrintWithDialog);
    else
        service->PrintDirect(face);
}
