// The framework library: the stand-in framework as a DLL that hands out its class object,
// for hosts that do not register the framework themselves.
#include "host/framework/Framework.h"
#include "platform/hostapi/FrameworkIds.h"

#include "platform/hostapi/ComRef.h"

namespace {

// One framework per loaded library; COM's registration holds its own reference.
ComRef<Host::Framework>& TheFramework()
{
    static ComRef<Host::Framework> framework;
    return framework;
}

} // namespace

extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (clsid != CLSID_HUXFrameWork)
        return CLASS_E_CLASSNOTAVAILABLE;
    try {
        auto& framework = TheFramework();
        if (!framework)
            framework = ComRef<Host::Framework>::Adopt(new Host::Framework);
        return framework->QueryInterface(iid, object);
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow()
{
    return S_FALSE;
}
