// The class objects registered under the module's event-draw type ids: the host, and the
// module's own comments, ask them for the colour of an event's marker and the text shown
// with it. One template over the record type, the type id of the kind and a drawing policy.
#pragma once

#include "base/CComObjectRoot.h"
#include "base/String.h"
#include "base/XKVT.h"
#include "document/EventDrawPolicies.h"
#include "hostclient/ReturnName.h"
#include "hostclient/TypeIdClass.h"
#include "hostclient/TypeIds.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/IHUXClassObject.h"
#include "platform/hostapi/IPODEventDrawClass.h"

#include <cstring>
#include <vector>

namespace DrevikClient {

// The host's side of an event's text: its number as shown (the analysis child data of the
// record data's data file), and, when measures is set, the unit of the analysed source channel
// in the event's record. recordData answers IHostRecordData and IHostDataFile; either may be
// missing, which leaves number 0 and no unit.
NX::Enum::EventTextContext MakeEventTextContext(IUnknown* recordData, LONG record, LONG tick,
                                                double secondsPerTick, bool measures);

template <class R, class TypeId, class Policy>
class TEventDrawClass : public IPODEventDrawClass, public IHUXClassObject, public KVT::CComObjectRoot
{
public:
    // Made with its maker's reference, which the maker adopts.
    TEventDrawClass() { InternalAddRef(); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IPODEventDrawClass)
            *object = static_cast<IPODEventDrawClass*>(this);
        else if (iid == IID_IHUXClassObject)
            *object = static_cast<IHUXClassObject*>(this);
        else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        InternalAddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return InternalAddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return ReleaseHeapObject(); }

    // IHUXClassObject
    HRESULT STDMETHODCALLTYPE GetClassId(unsigned long* classId) override
    {
        if (!classId)
            return E_POINTER;
        return KVT::CallAtBoundary([&] { *classId = TypeId::GetTypeId(); });
    }
    HRESULT STDMETHODCALLTYPE GetCategory(const GUID** category) override
    {
        if (category)
            *category = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetName(BSTR* name) override
    {
        return HostClient::ReturnName(KVT::String(L"PkStimEventDrawClass"), name);
    }
    HRESULT STDMETHODCALLTYPE IsCategory(const GUID*) override { return S_FALSE; }

    // IPODEventDrawClass
    HRESULT STDMETHODCALLTYPE GetEventColour(LONG, const void* event, ULONG* colour) override
    {
        if (!event)
            return E_FAIL;
        if (!colour)
            return E_POINTER;
        *colour = Policy::Colour(Read(event));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetEventText(LONG, IUnknown* recordData, LONG record, const void* event,
                                           double secondsPerTick, IAutoKVTString** text) override
    {
        if (!event)
            return E_FAIL;
        if (!text)
            return E_POINTER;
        *text = nullptr;
        return KVT::CallAtBoundary([&] {
            const R r = Read(event);
            NX::Enum::EventTextContext context;
            if (Policy::kNeedsNumber || Policy::kNeedsMeasures)
                context =
                    MakeEventTextContext(recordData, record, r.mTick, secondsPerTick, Policy::kNeedsMeasures);
            const KVT::String made(Policy::Text(r, context).c_str());
            *text = made.GetInterfaceAddRef();
        });
    }

private:
    // The host's buffer need not be aligned for the record.
    static R Read(const void* event)
    {
        R record;
        std::memcpy(static_cast<void*>(&record), event, sizeof record);
        return record;
    }
};

using PkStmDetDrawClass =
    TEventDrawClass<NX::Enum::EventPkStm, TypeIdClass<&NX::NXEventDrawGUID, 0>, NX::Enum::PkStmDetDrawPolicy>;
using GeneralDrevikViewDrawClass = TEventDrawClass<NX::Enum::EventFCalc, TypeIdClass<&NX::NXEventDrawGUID, 1>,
                                                   NX::Enum::GeneralDrevikViewDrawPolicy>;
using PSDrawClass =
    TEventDrawClass<NX::Enum::EventPkStm, TypeIdClass<&NX::NXEventDrawGUID, 2>, NX::Enum::PSDrawPolicy>;
using GeneralPreviewDrawClass = TEventDrawClass<NX::Enum::EventPkStm, TypeIdClass<&NX::NXEventDrawGUID, 3>,
                                                NX::Enum::GeneralPreviewDrawPolicy>;
using NoDrawClass =
    TEventDrawClass<NX::Enum::NXEvent, TypeIdClass<&NX::NXEventDrawGUID, 4>, NX::Enum::NoDrawPolicy>;

// The five class objects in the order of their kinds, each new with one reference for the
// caller, to be registered by their IHUXClassObject face.
std::vector<ComRef<IHUXClassObject>> MakeEventDrawClasses();

} // namespace DrevikClient
