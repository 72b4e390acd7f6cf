#include "host/app/PrintService.h"

#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/IHostDocument.h"
#include "platform/owl/UniqueHandle.h"

#include <oleauto.h>

namespace Host {

namespace {

constexpr double kA4WidthInches = 8.27;
constexpr double kA4HeightInches = 11.69;

// Frame of a metafile in hundredths of a millimetre for a rectangle of the reference's pixels.
RECT FrameOf(HDC reference, const OWL::TRect& page)
{
    const int hres = std::max(::GetDeviceCaps(reference, HORZRES), 1);
    const int vres = std::max(::GetDeviceCaps(reference, VERTRES), 1);
    return RECT{0, 0, MulDiv(page.right, ::GetDeviceCaps(reference, HORZSIZE) * 100, hres),
                MulDiv(page.bottom, ::GetDeviceCaps(reference, VERTSIZE) * 100, vres)};
}

} // namespace

PrintService& ThePrintService()
{
    static PrintService* service = new PrintService; // lives as long as the process
    return *service;
}

OWL::TRect PrintService::PageRect(HDC reference) const
{
    if (!mPage.IsEmpty())
        return mPage;
    return OWL::TRect(0, 0, static_cast<int>(kA4WidthInches * ::GetDeviceCaps(reference, LOGPIXELSX)),
                      static_cast<int>(kA4HeightInches * ::GetDeviceCaps(reference, LOGPIXELSY)));
}

HRESULT PrintService::Print(IHUXPrintout* printout, LONG options)
{
    return Drive(printout, 3, options);
}

HRESULT PrintService::PrintDirect(IHUXPrintout* printout)
{
    return Drive(printout, 5, 0);
}

HRESULT PrintService::Drive(IHUXPrintout* printout, int operation, LONG options)
{
    if (!printout)
        return E_POINTER;
    ComRef<IHUXPrintout> held(printout);
    ComRef<IHUXPrintoutType> type;
    printout->QueryInterface(IID_IHUXPrintoutType, type.OutVoid());

    PrintJob job;
    job.operation = operation;
    job.options = options;
    OWL::TBstrHandle title;
    if (SUCCEEDED(printout->GetTitle(title.Out())) && title)
        job.title.assign(title.Get(), SysStringLen(title.Get()));
    printout->GetMode(&job.mode);
    if (type)
        type->GetFlags(&job.flags);
    ComRef<IHostDocument> document;
    job.hasDocument = SUCCEEDED(printout->GetDocument(document.Out())) && document;

    // The screen stands for the printer: the stand-in has no printer driver.
    const OWL::TWindowDCHandle reference(::GetDC(nullptr));
    const OWL::TRect page = PageRect(reference.Get());
    const RECT frame = FrameOf(reference.Get(), page);
    // "application\0title\0\0", as a metafile's description must be.
    const std::wstring description = std::wstring(L"norvex-host") + L'\0' + job.title + L'\0';
    // Each page is drawn into a metafile of its own; the first one is also the context on
    // which the printout counts its pages.
    OWL::TEnhMetaFileDCHandle pageDC(
        ::CreateEnhMetaFileW(reference.Get(), nullptr, &frame, description.c_str()));
    if (!pageDC)
        return E_FAIL;
    HRESULT hr = printout->SetDevices(&page, pageDC.Get(), reference.Get());
    if (SUCCEEDED(hr))
        hr = printout->GetPageCount(&job.pageCount);
    for (LONG index = 0; SUCCEEDED(hr) && !printout->IsPastLastPage(index); ++index) {
        if (type && type->IsPageExcluded(index))
            continue;
        if (!pageDC) {
            pageDC.Reset(::CreateEnhMetaFileW(reference.Get(), nullptr, &frame, description.c_str()));
            if (!pageDC) {
                hr = E_FAIL;
                break;
            }
            hr = printout->SetDevices(&page, pageDC.Get(), reference.Get());
            if (FAILED(hr))
                break;
        }
        RECT pageInfo = page;
        hr = printout->PrintPage(index, &pageInfo);
        job.printedPages.push_back(index);
        // A page that cannot be kept is deleted by its holder.
        auto printed = std::make_shared<const OWL::TEnhMetaFileHandle>(::CloseEnhMetaFile(pageDC.Release()));
        job.pages.push_back(std::move(printed));
    }
    // A page begun but not printed is dropped before anyone sees the job.
    pageDC.Reset();
    mJobs.push_back(std::move(job));
    if (mOnJob) {
        // A copy: the handler may print again.
        const PrintJob printed = mJobs.back();
        const std::function<void(const PrintJob&)> onJob = mOnJob;
        onJob(printed);
    }
    return hr;
}

} // namespace Host
