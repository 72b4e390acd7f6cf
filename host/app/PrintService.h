// The host's print service: it drives a printout page by page, as a printer would, into one
// enhanced metafile per page, which it keeps with the job for tests and pictures. Its page is
// A4 at the reference context's resolution unless a test sets another.
#pragma once

#include "host/com/ComObject.h"
#include "platform/hostapi/IHUXPrintout.h"
#include "platform/owl/Rect.h"
#include "platform/owl/UniqueHandle.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Host {

// An enhanced metafile, deleted when the last holder goes.
using PrintedPage = std::shared_ptr<const OWL::TEnhMetaFileHandle>;

struct PrintJob
{
    int operation = 0; // 3 (print with options) or 5
    LONG options = 0;
    std::wstring title;
    LONG mode = 0;
    LONG flags = 0;
    LONG pageCount = 0;
    std::vector<LONG> printedPages;
    std::vector<PrintedPage> pages;
    bool hasDocument = false;
};

class PrintService : public ComObject<IHostPrintService>
{
public:
    HRESULT STDMETHODCALLTYPE Print(IHUXPrintout* printout, LONG options) override;
    HRESULT STDMETHODCALLTYPE Reserved4() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE PrintDirect(IHUXPrintout* printout) override;

    // The page rectangle in the reference context's pixels; empty: A4.
    void SetPage(const OWL::TRect& page) { mPage = page; }
    OWL::TRect PageRect(HDC reference) const;
    const std::vector<PrintJob>& Jobs() const { return mJobs; }
    void ClearJobs() { mJobs.clear(); }
    // Called with each job once it is printed (a host's window shows what came out).
    void SetJobHandler(std::function<void(const PrintJob&)> onJob) { mOnJob = std::move(onJob); }

private:
    HRESULT Drive(IHUXPrintout* printout, int operation, LONG options);

    OWL::TRect mPage{0, 0, 0, 0};
    std::vector<PrintJob> mJobs;
    std::function<void(const PrintJob&)> mOnJob;
};

// The print service of the stand-in host (one for the process, as the host has).
PrintService& ThePrintService();

} // namespace Host
