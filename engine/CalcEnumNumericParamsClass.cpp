/*
 * Answers the host's questions about a function's aliases, parameters and sources from its
 * descriptor. The functions are plain ones, so the class template for each enumerator type only
 * forwards to them. Indexes are checked before a list is read, and in the two info calls a null
 * output is skipped.
 */
#include "engine/CalcEnumNumericParamsClass.h"

#include "base/String.h"
#include "base/XKVT.h"

#include <cwchar>

namespace CalcEnums::NumericParams {

namespace {

bool IsAliasEnd(const wchar_t* alias)
{
    return !alias || std::wcscmp(alias, kAliasEnd) == 0;
}

} // namespace

HRESULT GetAlias(const CalcEnumDescriptor& descriptor, long index, IAutoKVTString** alias)
{
    return KVT::CallAtBoundary([&]() -> HRESULT {
        if (!alias)
            return E_POINTER;
        // The list is read up to its terminator and never beyond it.
        long last = 0;
        // Stops with last at the terminator, which stays readable: {"NXSelector", null} gives last
        // = 1, so index 1 is accepted and index 2 refused.
        while (!IsAliasEnd(descriptor.mAliases[last]))
            ++last;
        if (index < 0 || index > last)
            return E_INVALIDARG;
        const wchar_t* text = descriptor.mAliases[index];
        *alias = KVT::String(text ? text : L"").GetInterfaceAddRef();
        return S_OK;
    });
}

HRESULT GetFunctionInfo(CalcEnumClassBase2& classObject, IAutoKVTString** name, long* typeId,
                        long* paramCount, long* sourceCount, long* functionFlags, long* resultFlags)
{
    return KVT::CallAtBoundary([&]() -> HRESULT {
        const CalcEnumDescriptor& descriptor = classObject.GetDescriptor();
        // The type id comes from the class object because the descriptor's own field is 0 until
        // first asked for.
        const unsigned long id = classObject.GetTypeId();
        if (name)
            *name = KVT::String(descriptor.mName).GetInterfaceAddRef();
        if (typeId)
            *typeId = static_cast<long>(id);
        if (paramCount)
            *paramCount = descriptor.mParamCount;
        if (sourceCount)
            *sourceCount = descriptor.mSourceCount;
        if (functionFlags)
            *functionFlags = descriptor.mFunctionFlags;
        if (resultFlags)
            *resultFlags = descriptor.mResultFlags;
        return S_OK;
    });
}

HRESULT GetParamInfo(const CalcEnumDescriptor& descriptor, long index, double* upper, double* lower,
                     long* flags, IAutoKVTString** name)
{
    return KVT::CallAtBoundary([&]() -> HRESULT {
        // The unsigned comparison also catches negative indexes: -1 becomes 4294967295. For
        // CalcAMax, index 9 is refused, so its "PNEND" entry is not reported.
        if (static_cast<unsigned long>(index) >= static_cast<unsigned long>(descriptor.mParamCount))
            return E_INVALIDARG;
        const ParamRange& range = descriptor.mParamRanges[index];
        if (upper)
            *upper = range.mUpper;
        if (lower)
            *lower = range.mLower;
        if (flags)
            *flags = index == 0 ? descriptor.mFirstParamFlags : descriptor.mOtherParamFlags;
        if (name)
            *name = KVT::String(descriptor.mParamNames[index]).GetInterfaceAddRef();
        return S_OK;
    });
}

HRESULT AcceptsSource(const CalcEnumDescriptor& descriptor, long sourceIndex, long sourceFlags)
{
    if (sourceIndex < 0 || sourceIndex >= descriptor.mAcceptedSources)
        return E_INVALIDARG;
    const long mask = descriptor.mSourceMasks[sourceIndex];
    // Every bit of the mask must be present, and extra bits do no harm: with mask 4, flags 6 pass
    // and flags 2 give S_FALSE. That is a success code, so callers must compare with S_OK and not
    // use SUCCEEDED.
    return (sourceFlags & mask) == mask ? S_OK : S_FALSE;
}

} // namespace CalcEnums::NumericParams
