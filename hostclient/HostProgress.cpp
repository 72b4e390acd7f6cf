#include "hostclient/HostProgress.h"
#include "platform/owl/Window.h"

#include "hostclient/HostAccessors.h"
#include "hostclient/TypeIds.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/IHostProgress.h"
#include "platform/hostapi/IObjectFactory.h"
#include "platform/owl/UniqueHandle.h"

#include <oleauto.h>

#include <utility>

namespace KVT {

namespace {

// The host object kind of a progress display.
constexpr unsigned long kProgressKind = 16;

// A BSTR owned for the length of a call.
OWL::TBstrHandle ProgressBstr(const wchar_t* text)
{
    return OWL::TBstrHandle(SysAllocString(text ? text : L""));
}

} // namespace

void OpenHostProgress(ComRef<IHostProgress>& progress, const wchar_t* title, const wchar_t* text,
                      const wchar_t* detail)
{
    // The display held before goes first.
    progress.Reset();
    try {
        static const unsigned long id =
            (static_cast<unsigned long>(TypeIndexClass<&kHostPropertyGUID>::GetIndex()) << 16) |
            kProgressKind;
        IObjectFactory* factory = ObjectFactoryAccessor::Get();
        ComRef<IHostProgress> service;
        if (!factory || FAILED(factory->GetObject(id, IID_IHostProgress, service.OutVoid())) || !service)
            return;
        const OWL::TBstrHandle titleText = ProgressBstr(title);
        const OWL::TBstrHandle mainText = ProgressBstr(text);
        const OWL::TBstrHandle detailText = ProgressBstr(detail);
        // A failed open hands out nothing to release.
        if (FAILED(service->Open(1, titleText.Get(), mainText.Get(), detailText.Get(), 1, progress.Out())))
            static_cast<void>(progress.Detach());
    } catch (...) {
        // No framework to name the service: no display.
        OWL::LogCaught("Opening the host's progress display");
    }
}

} // namespace KVT
