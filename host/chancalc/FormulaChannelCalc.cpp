/*
 * Keeps formula settings for a recorded channel and leaves everything it does not answer itself to
 * an aggregated ChannelCalcPart. QueryInterface is the joint between the two: it gives this object
 * for its own interfaces and asks the part's inner unknown for the rest. Both settings setters
 * fill the same field, which GetSettings reads back.
 */
#include "host/chancalc/FormulaChannelCalc.h"

#include "host/chancalc/ChannelCalcPart.h"
#include "platform/hostapi/IPersistObject.h"

namespace Host {

FormulaChannelCalc::FormulaChannelCalc(unsigned long classId, ComRef<ProgressService> progress)
    : mClassId(classId)
{
    // The part gets this object as its outer unknown. The cast picks one of the two bases, since
    // each brings an IUnknown of its own.
    auto* part = new ChannelCalcPart(static_cast<IChannelCalc*>(this), std::move(progress));
    mInner = ComRef<IUnknown>::Adopt(part->Inner());
}

FormulaChannelCalc::~FormulaChannelCalc() = default;

HRESULT FormulaChannelCalc::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (iid == IID_IUnknown || iid == IID_IChannelCalc)
        *object = static_cast<IChannelCalc*>(this);
    else if (iid == IID_ICalculation)
        *object = static_cast<ICalculation*>(this);
    else
        return mInner ? mInner->QueryInterface(iid, object) : E_NOINTERFACE;
    // Only the interfaces answered here are counted here; one found by the part returned above
    // with the part's own result.
    AddRef();
    return S_OK;
}

ULONG FormulaChannelCalc::Release()
{
    // The new count is kept in a local because the members are gone once the object has deleted
    // itself.
    const ULONG left = --mRefs;
    if (left == 0) {
        mRefs = kDestroyed;
        delete this;
    }
    return left;
}

HRESULT FormulaChannelCalc::Begin(LONG, void*, IUnknown** output, HostCalcRange*, LONGLONG, LONG*)
{
    if (output)
        *output = nullptr;
    return E_NOTIMPL;
}

HRESULT FormulaChannelCalc::SetSettings(IPersistObject* settings)
{
    mSettings = ComRef<IUnknown>(settings);
    return S_OK;
}

HRESULT FormulaChannelCalc::SetSettingsFor(LONG, IUnknown* settings)
{
    mSettings = ComRef<IUnknown>(settings);
    return S_OK;
}

HRESULT FormulaChannelCalc::GetSettings(IPersistObject** settings)
{
    if (!settings)
        return E_POINTER;
    *settings = nullptr;
    if (!mSettings)
        return S_FALSE;
    // Settings that came in as a plain IUnknown may lack IPersistObject; the caller then gets that
    // query's failure.
    return mSettings->QueryInterface(IID_IPersistObject, reinterpret_cast<void**>(settings));
}

HRESULT FormulaChannelCalc::GetFlags(LONG* flags)
{
    if (!flags)
        return E_POINTER;
    *flags = 0;
    return S_OK;
}

HRESULT FormulaChannelCalc::GetValue(LONG* value)
{
    if (value)
        *value = 0;
    return E_NOTIMPL;
}

HRESULT FormulaChannelCalc::GetTitle(LONG, IAutoKVTString** title)
{
    if (title)
        *title = nullptr;
    return E_NOTIMPL;
}

HRESULT FormulaChannelCalc::GetTypeId(unsigned long* typeId)
{
    if (!typeId)
        return E_POINTER;
    *typeId = mClassId;
    return S_OK;
}

HRESULT FormulaChannelCalc::SetSettings(IUnknown*, LONG)
{
    return E_INVALIDARG;
}

} // namespace Host
