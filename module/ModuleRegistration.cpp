#include "module/ModuleRegistration.h"

#include "base/XKVT.h"
#include "engine/CAPPWF.h"
#include "engine/CAPPeakDet.h"
#include "engine/CalcAMax.h"
#include "engine/CalcBase.h"
#include "engine/CalcBase2.h"
#include "engine/CalcBulk.h"
#include "engine/ERPeakDet.h"
#include "engine/ERStimDet.h"
#include "engine/ERStimSOB.h"
#include "engine/GenericCacheSelector.h"
#include "engine/PSCalcBase.h"
#include "engine/PSPeakDet.h"
#include "engine/Selector.h"
#include "engine/VYConvert.h"
#include "hostclient/HUXClassObject.h"
#include "hostclient/HostAccessors.h"
#include "hostclient/MsgIdMessageClassObject.h"
#include "selfcheck/SelfCheckRegistration.h"

namespace NorvexModule {

void BuildStaticLists()
{
    static const bool built = [] {
        // 1 to 15: the expression functions, in this order. Each getter makes the function's
        // static class object on its first call, which pushes it onto the list; the list is
        // registered head first, so in reverse ("Selector" first, "CacheSelector" last).
        // No class object is made at static initialisation, so this order is the only one.
        NX::Enum::CacheSelector::CacheSelectorEnum::GetClass();
        NX::Enum::CacheSelector::PSCacheSelectorEnum::GetClass();
        NX::Enum::CalcAMax::GetClassObject();
        NX::Enum::CalcBase::GetClassObject();
        NX::Enum::CalcBase2::GetClassObject();
        NX::Enum::CalcBulk::GetClassObject();
        NX::Enum::CAPPeakDet::GetClassObject();
        NX::Enum::CalcCAPPeakWidthFilter::GetClassObject();
        NX::Enum::VYConvert::GetClass();
        NX::Enum::ERPeakDet::GetClassObject();
        NX::Enum::ERStimDet::GetClassObject();
        NX::Enum::ERStimSOB::GetClassObject();
        NX::Enum::PSCalc::GetClassObject();
        NX::Enum::PSPeakDet::GetClassObject();
        NX::Enum::GetSelectorClassObject();

        // 16 to 20 (the document's event table, its message classes "NX_Analyze",
        // "NX_TableView_CopyToDataSheet" and "NX_ClearAnalysis", the channel calculation's
        // class and settings class) come with the analysis document.
        return true;
    }();
    (void)built;
}

namespace {

// The lists exist before the host can call the export.
const struct StaticLists
{
    StaticLists() { BuildStaticLists(); }
} gStaticLists;

} // namespace

HRESULT RegisterClassObjects()
{
    // The document class and the two view classes come first once the analysis document
    // and the result views exist.

    for (HUXClassObject* node = HUXClassObject::GetHead(); node; node = node->GetNext()) {
        // Only an accessor that cannot reach the framework throws here: every later step
        // would fail the same way (and tell the user again), so registration ends with it.
        const HRESULT hr = KVT::CallAtBoundary([&] {
            if (IObjectFactory* factory = ObjectFactoryAccessor::Get())
                factory->RegisterClassObject(node->GetClassObject());
        });
        if (FAILED(hr))
            return hr;
    }

    // The five event-draw classes go here once the analysis document exists.

    const HRESULT messages = KVT::RegisterMessageClasses();
    if (FAILED(messages))
        return messages;

    // The self-checks last.
    return RegisterSelfChecks();
}

} // namespace NorvexModule
