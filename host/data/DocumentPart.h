// The host document's part that serves the module's document: its help and the host's print
// service. It keeps every help request it got.
#pragma once

#include "host/app/PrintService.h"
#include "host/com/ComObject.h"
#include "platform/hostapi/IHostDocumentPart.h"

#include <string>
#include <vector>

namespace Host {

class DocumentPart : public ComObject<IHostDocumentPart>
{
public:
    struct HelpRequest
    {
        std::wstring key;
        LONG value;
    };
    const std::vector<HelpRequest>& HelpRequests() const { return mHelp; }

    HRESULT STDMETHODCALLTYPE ShowHelp(const wchar_t* key, LONG value) override
    {
        mHelp.push_back({key ? key : L"", value});
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetPrintService(IUnknown** service) override
    {
        if (!service)
            return E_POINTER;
        *service = static_cast<IHostPrintService*>(&ThePrintService());
        (*service)->AddRef();
        return S_OK;
    }

private:
    std::vector<HelpRequest> mHelp;
};

} // namespace Host
