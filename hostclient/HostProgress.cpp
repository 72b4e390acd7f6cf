#include "hostclient/HostProgress.h"

#include "hostclient/HostAccessors.h"
#include "hostclient/TypeIds.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/IHostProgress.h"
#include "platform/hostapi/IObjectFactory.h"

#include <oleauto.h>

#include <utility>

namespace KVT {

namespace {

// The host object kind of a progress display.
constexpr unsigned long kProgressKind = 16;

// A BSTR owned for the length of a call.
struct ProgressBstr
{
    explicit ProgressBstr(const wchar_t* text) : bstr(SysAllocString(text ? text : L"")) {}
    ~ProgressBstr() { SysFreeString(bstr); }
    ProgressBstr(const ProgressBstr&) = delete;
    ProgressBstr& operator=(const ProgressBstr&) = delete;
    BSTR bstr;
};

} // namespace

void OpenHostProgress(IHostProgress** progress, const wchar_t* title, const wchar_t* text,
                      const wchar_t* detail)
{
    if (!progress)
        return;
    if (IHostProgress* held = std::exchange(*progress, nullptr))
        held->Release();
    try {
        static const unsigned long id =
            (static_cast<unsigned long>(TypeIndexClass<&kHostPropertyGUID>::GetIndex()) << 16) |
            kProgressKind;
        IObjectFactory* factory = ObjectFactoryAccessor::Get();
        ComRef<IHostProgress> service;
        if (!factory || FAILED(factory->GetObject(id, IID_IHostProgress, service.OutVoid())) || !service)
            return;
        const ProgressBstr titleText(title);
        const ProgressBstr mainText(text);
        const ProgressBstr detailText(detail);
        if (FAILED(service->Open(1, titleText.bstr, mainText.bstr, detailText.bstr, 1, progress)))
            *progress = nullptr;
    } catch (...) {
        // No framework to name the service: no display.
    }
}

} // namespace KVT
