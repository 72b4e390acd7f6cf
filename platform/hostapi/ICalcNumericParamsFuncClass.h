// What the host's expression builder asks of a function with numeric parameters: its
// aliases, its parameters with their ranges, and which sources it takes.
#pragma once

#include "platform/hostapi/HostApiIid.h"
#include "platform/hostapi/IKVTString.h"

// Parameter and source flags.
inline constexpr long kCalcChannelSource = static_cast<long>(0x80000000u);
inline constexpr long kCalcEventSource = 0x40000000;
// The function flags of an event function built on the enumerator template: its argument
// text starts with a word and an integer. Functions without them report 0.
inline constexpr long kCalcTemplateFunction = static_cast<long>(0xA0000000u);

struct ICalcNumericParamsFuncClass : public IUnknown
{
    // Slot 3: the kind of parameter handling (1, or 2 for the cycle-event converter).
    virtual HRESULT STDMETHODCALLTYPE GetParamsKind(long* kind) = 0;
    // Slot 4: alias index; the list ends with the text "ALEND".
    virtual HRESULT STDMETHODCALLTYPE GetAlias(long index, IAutoKVTString** alias) = 0;
    // Slot 5
    virtual HRESULT STDMETHODCALLTYPE GetFunctionInfo(IAutoKVTString** name, long* typeId, long* paramCount,
                                                      long* sourceCount, long* functionFlags,
                                                      long* resultFlags) = 0;
    // Slot 6: E_INVALIDARG beyond the last parameter; null outs are skipped.
    virtual HRESULT STDMETHODCALLTYPE GetParamInfo(long index, double* upper, double* lower, long* flags,
                                                   IAutoKVTString** name) = 0;
    // Slot 7: S_OK when the flags hold what the source index needs, S_FALSE when not,
    // E_INVALIDARG for a source the function does not have.
    virtual HRESULT STDMETHODCALLTYPE AcceptsSource(long sourceIndex, long sourceFlags) = 0;
};
NORVEX_HOSTAPI_IID(ICalcNumericParamsFuncClass, 0x364AA0DD, 0x1A9B, 0x448F, 0xB7, 0x30, 0x67, 0xC3, 0x42,
                   0xEF, 0x70, 0xF7)
