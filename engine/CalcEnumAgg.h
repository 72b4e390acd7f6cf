// An enumerator aggregated by an outer object: the IUnknown operations of both faces go to
// the outer object, the non-delegating face answers for the enumerator itself.
#pragma once

#include "engine/NonDelegatingUnknown.h"

#include <utility>

namespace CalcEnums {

template <class E> class CalcEnumAgg : public E, public KVT::NonDelegatingUnknown<CalcEnumAgg<E>>
{
public:
    // A copy of e aggregated by outer (not reference-counted: the outer object owns this one).
    CalcEnumAgg(const E& e, IUnknown* outer) : E(e), mOuter(outer) {}
    template <class... Args>
    explicit CalcEnumAgg(IUnknown* outer, Args&&... args) : E(std::forward<Args>(args)...), mOuter(outer)
    {
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        return mOuter->QueryInterface(iid, object);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return mOuter->AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return mOuter->Release(); }

    HRESULT NonDelegatingQueryInterface(REFIID iid, void** object)
    {
        if (!object)
            return E_POINTER;
        if (iid == IID_IUnknown) {
            *object = this->GetNonDelegatingUnknown();
            NonDelegatingAddRef();
            return S_OK;
        }
        *object = this->InternalQueryInterface(iid);
        if (!*object)
            return E_NOINTERFACE;
        mOuter->AddRef(); // a face's reference counts for the outer object
        return S_OK;
    }
    ULONG NonDelegatingAddRef() { return this->InternalAddRef(); }
    ULONG NonDelegatingRelease() { return this->InternalRelease(); }

    IUnknown* GetOuter() const { return mOuter; }

private:
    IUnknown* mOuter;
};

} // namespace CalcEnums
