#include "host/dragscale/DragScaleFactory.h"

#include "host/com/ComGuard.h"
#include "host/dragscale/DragScaleControl.h"

namespace Host {

namespace {

// {C6E94774-08F5-4D20-8407-0F7C3C2FA228}: the host's properties and object kinds.
constexpr GUID kHostObjectKindsGUID = {
    0xC6E94774, 0x08F5, 0x4D20, {0x84, 0x07, 0x0F, 0x7C, 0x3C, 0x2F, 0xA2, 0x28}};

} // namespace

void* DragScaleFactory::FindInterface(REFIID iid)
{
    void* found = ComObject::FindInterface(iid);
    if (found && iid == IID_IDragScaleFactory)
        ++mHandedOut;
    return found;
}

// The first value is how far a control reaches beyond its lane at both ends (the channel pane
// gives -2 for both values, beside a lane raised by 2 pixels each way). The second is not a
// reach: the graph gives 0 or -1 for a control in a window or free-standing, with bounds that
// are exactly its plot's, so it changes no pixel here.
HRESULT DragScaleFactory::CreateWindowed(HWND parent, int first, int, int style, int id, IDragScale** control)
{
    if (!control)
        return E_POINTER;
    *control = nullptr;
    if (!IsWindow(parent))
        return E_INVALIDARG;
    return Guard([&] {
        auto made = ComRef<DragScaleControl>::Adopt(new DragScaleControl(style, id, first));
        if (!made->CreateWindowIn(parent))
            return E_FAIL;
        *control = static_cast<IDragScale*>(made.Detach());
        return S_OK;
    });
}

HRESULT DragScaleFactory::Create(int first, int, int style, IDragScale** control)
{
    if (!control)
        return E_POINTER;
    *control = nullptr;
    return Guard([&] {
        *control = static_cast<IDragScale*>(new DragScaleControl(style, 0, first));
        return S_OK;
    });
}

ComRef<DragScaleFactory> InstallDragScaleFactory(Framework& framework)
{
    const unsigned short index = framework.Types().IndexOf(kHostObjectKindsGUID);
    if (index == 0)
        return {};
    auto factory = ComRef<DragScaleFactory>::Adopt(new DragScaleFactory);
    const unsigned long id = (static_cast<unsigned long>(index) << 16) + kDragScaleFactoryObject;
    if (FAILED(framework.Objects().RegisterService(id, static_cast<IDragScaleFactory*>(factory.Get()))))
        return {};
    return factory;
}

} // namespace Host
