// The class object part that makes a function's enumerators (E, constructed from the data
// file and the class object).
#pragma once

#include "base/XKVT.h"
#include "engine/CalcEnumAgg.h"
#include "engine/CalcEnumClassBase2.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/ICalcEnum.h"

namespace CalcEnums {

// Makes enumerators of type E on request, either standing alone or as part of an outer object.
// Both creation calls build E from the data file and this class object inside CallAtBoundary, and
// clear the result pointer before constructing, so a failed creation leaves null there. A plain
// enumerator is handed out through QueryInterface; an aggregated one through its non-delegating
// IUnknown, which the outer object keeps to control its lifetime.
template <class E> class CalcEnumClass2 : public CalcEnumClassBase2
{
public:
    using CalcEnumClassBase2::CalcEnumClassBase2;

    HRESULT STDMETHODCALLTYPE CreateEnum(IHostDataFile* dataFile, ICalcEnum** calcEnum) override
    {
        return CreatePlain(dataFile, IID_ICalcEnum, reinterpret_cast<void**>(calcEnum));
    }

    HRESULT STDMETHODCALLTYPE CreateEnumAggregated(IUnknown* outer, IHostDataFile* dataFile,
                                                   IUnknown** object) override
    {
        // Without an outer object there is nothing to delegate to, so the caller gets a plain
        // enumerator's IUnknown.
        if (!outer)
            return CreatePlain(dataFile, IID_IUnknown, reinterpret_cast<void**>(object));
        return KVT::CallAtBoundary([&]() -> HRESULT {
            if (!object)
                return E_POINTER;
            *object = nullptr;
            // The aggregate's own count of 1 is the outer object's reference.
            auto* aggregate = new CalcEnumAgg<E>(outer, dataFile, static_cast<IHUXClassObject*>(this));
            *object = aggregate->GetNonDelegatingUnknown();
            return S_OK;
        });
    }

protected:
    ~CalcEnumClass2() override = default;

private:
    HRESULT CreatePlain(IHostDataFile* dataFile, REFIID iid, void** out)
    {
        return KVT::CallAtBoundary([&]() -> HRESULT {
            if (!out)
                return E_POINTER;
            *out = nullptr;
            // The local reference ends on return: on success the one QueryInterface added keeps
            // the enumerator alive.
            const auto e = ComRef<ICalcEnum>::Adopt(new E(dataFile, static_cast<IHUXClassObject*>(this)));
            return e->QueryInterface(iid, out);
        });
    }
};

} // namespace CalcEnums
