// The stand-in host's drag-scale factory, kept by the framework for the process under the
// id (type index of the host object kinds << 16) + kDragScaleFactoryObject.
#pragma once

#include "host/com/ComObject.h"
#include "host/framework/Framework.h"
#include "platform/hostapi/IDragScale.h"

#include <atomic>

namespace Host {

class DragScaleFactory : public ComObject<IDragScaleFactory>
{
public:
    // How often the factory was handed out as IDragScaleFactory (by the framework or anyone).
    int HandedOut() const { return mHandedOut.load(); }

    HRESULT STDMETHODCALLTYPE Reserved3() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved4() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved5() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved6() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CreateWindowed(HWND parent, int first, int second, int style, int id,
                                             IDragScale** control) override;
    HRESULT STDMETHODCALLTYPE Create(int first, int second, int style, IDragScale** control) override;

protected:
    void* FindInterface(REFIID iid) override;

private:
    std::atomic<int> mHandedOut{0};
};

// Puts a new factory into the framework; null when the framework refused it.
ComRef<DragScaleFactory> InstallDragScaleFactory(Framework& framework);

} // namespace Host
