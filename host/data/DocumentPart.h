// The host document's part that serves the module's document: its help. It keeps every help
// request it got.
#pragma once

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

private:
    std::vector<HelpRequest> mHelp;
};

} // namespace Host
