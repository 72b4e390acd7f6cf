// The class object of an expression function: the framework's IHUXClassObject, the host's
// ICalcEnumClass2 (names and enumerator creation) and ICalcNumericParamsFuncClass (aliases,
// parameters and sources), all read from the function's descriptor. One static per function.
#pragma once

#include "engine/CalcEnumClass2.h"
#include "platform/hostapi/ICalcNumericParamsFuncClass.h"

namespace CalcEnums {

// The ICalcNumericParamsFuncClass operations over a descriptor.
namespace NumericParams {
// The terminator's index is accepted too, so a caller can read on until it meets the end mark.
HRESULT GetAlias(const CalcEnumDescriptor& descriptor, long index, IAutoKVTString** alias);
// Takes the class object and not just the descriptor, because the type id is obtained through
// GetTypeId.
HRESULT GetFunctionInfo(CalcEnumClassBase2& classObject, IAutoKVTString** name, long* typeId,
                        long* paramCount, long* sourceCount, long* functionFlags, long* resultFlags);
// The upper end comes before the lower one, both double*, so swapped arguments would compile
// unnoticed.
HRESULT GetParamInfo(const CalcEnumDescriptor& descriptor, long index, double* upper, double* lower,
                     long* flags, IAutoKVTString** name);
// S_OK means accepted, S_FALSE means the flags do not fit, and E_INVALIDARG means there is no such
// source.
HRESULT AcceptsSource(const CalcEnumDescriptor& descriptor, long sourceIndex, long sourceFlags);
} // namespace NumericParams

// Joins the two host interfaces in one object for enumerator type E. The work that does not depend
// on E is left to NumericParams. Members of the base are reached through this->, since the base
// depends on E and plain names would not be looked up in it.
template <class E>
class CalcEnumNumericParamsClass : public CalcEnumClass2<E>, public ICalcNumericParamsFuncClass
{
public:
    explicit CalcEnumNumericParamsClass(CalcEnumDescriptor& descriptor) : CalcEnumClass2<E>(descriptor) {}
    ~CalcEnumNumericParamsClass() override = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        // IUnknown has to give the same pointer whichever interface is asked, as COM compares
        // objects by it. It therefore goes through ICalcEnumClass2, the other base having its own
        // address.
        if (iid == IID_IUnknown || iid == IID_IHUXClassObject || iid == IID_ICalcEnumClass2)
            *object = static_cast<ICalcEnumClass2*>(this);
        else if (iid == IID_ICalcNumericParamsFuncClass)
            *object = static_cast<ICalcNumericParamsFuncClass*>(this);
        else {
            *object = nullptr;
            // The output was set to null first, as COM requires of a failed query.
            return E_NOINTERFACE;
        }
        return S_OK; // statics: nothing to count
    }
    // The constant counts mean Release does not destroy the object, so an instance must have
    // static lifetime; one made with new would not be freed by its users.
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    // ICalcNumericParamsFuncClass
    HRESULT STDMETHODCALLTYPE GetParamsKind(long* kind) override
    {
        // A null output is tolerated and still gives S_OK.
        if (kind)
            *kind = this->mDescriptor->mParamsKind;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetAlias(long index, IAutoKVTString** alias) override
    {
        return NumericParams::GetAlias(*this->mDescriptor, index, alias);
    }
    HRESULT STDMETHODCALLTYPE GetFunctionInfo(IAutoKVTString** name, long* typeId, long* paramCount,
                                              long* sourceCount, long* functionFlags,
                                              long* resultFlags) override
    {
        // Passes the object itself, which converts to its CalcEnumClassBase2 base.
        return NumericParams::GetFunctionInfo(*this, name, typeId, paramCount, sourceCount, functionFlags,
                                              resultFlags);
    }
    HRESULT STDMETHODCALLTYPE GetParamInfo(long index, double* upper, double* lower, long* flags,
                                           IAutoKVTString** name) override
    {
        return NumericParams::GetParamInfo(*this->mDescriptor, index, upper, lower, flags, name);
    }
    HRESULT STDMETHODCALLTYPE AcceptsSource(long sourceIndex, long sourceFlags) override
    {
        return NumericParams::AcceptsSource(*this->mDescriptor, sourceIndex, sourceFlags);
    }
};

} // namespace CalcEnums
