// The host document's part that serves the module's document: its help and the host's print
// service. It keeps every help request it got.
#pragma once

#include "host/app/PrintService.h"
#include "host/com/ComObject.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/IHostApplication.h"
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
    // The host application the part answers for (IHostApplication): a document reaches the
    // main window it owns its dialogs to through it. None until the host's window is up.
    void SetApplication(IUnknown* application) { mApplication = ComRef<IUnknown>(application); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (object && iid == IID_IHostApplication && mApplication)
            return mApplication->QueryInterface(iid, object);
        return ComObject::QueryInterface(iid, object);
    }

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
    ComRef<IUnknown> mApplication;
};

} // namespace Host
