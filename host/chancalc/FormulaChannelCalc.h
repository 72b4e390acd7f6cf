// The host's formula calculation on a recorded channel: it takes formula settings and a host
// part that evaluates an expression over records (the measurement an automatic scaling asks
// for), but installs nothing: a recorded channel keeps its samples.
#pragma once

#include "host/data/Progress.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/ICalculation.h"
#include "platform/hostapi/IChannelCalc.h"

#include <atomic>

namespace Host {

class FormulaChannelCalc : public IChannelCalc, public ICalculation
{
public:
    // progress: the host's service, through which a measurement over long records shows itself.
    FormulaChannelCalc(unsigned long classId, ComRef<ProgressService> progress);
    virtual ~FormulaChannelCalc();
    FormulaChannelCalc(const FormulaChannelCalc&) = delete;
    FormulaChannelCalc& operator=(const FormulaChannelCalc&) = delete;

    // Itself for IUnknown, IChannelCalc and ICalculation; the host part's interfaces otherwise.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return ++mRefs; }
    ULONG STDMETHODCALLTYPE Release() override;

    // IChannelCalc: the settings are kept; there is no output to begin.
    HRESULT STDMETHODCALLTYPE Begin(LONG, void*, IUnknown** output, HostCalcRange*, LONGLONG, LONG*) override;
    HRESULT STDMETHODCALLTYPE SetSettings(IPersistObject* settings) override;
    HRESULT STDMETHODCALLTYPE SetSettingsFor(LONG reserved, IUnknown* settings) override;
    HRESULT STDMETHODCALLTYPE GetSettings(IPersistObject** settings) override;
    HRESULT STDMETHODCALLTYPE GetFlags(LONG* flags) override;
    HRESULT STDMETHODCALLTYPE GetValue(LONG* value) override;
    HRESULT STDMETHODCALLTYPE GetTitle(LONG reserved, IAutoKVTString** title) override;
    HRESULT STDMETHODCALLTYPE Refresh() override { return S_OK; }
    // ICalculation: installing settings on a recorded channel is refused (E_INVALIDARG).
    HRESULT STDMETHODCALLTYPE GetTypeId(unsigned long* typeId) override;
    HRESULT STDMETHODCALLTYPE Detach() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetSettings(IUnknown* settings, LONG flags) override;
    HRESULT STDMETHODCALLTYPE Refresh(IUnknown*, LONG, LONG) override { return S_OK; }

    IUnknown* Settings() const { return mSettings.Get(); }

private:
    // Counted down past zero once destruction starts, so that the part's references on its
    // outer object while it goes cannot end this object a second time.
    static constexpr ULONG kDestroyed = 0x40000000u;

    std::atomic<ULONG> mRefs{1};
    unsigned long mClassId;
    ComRef<IUnknown> mSettings;
    // The host part's own unknown; declared last, so that the part goes first.
    ComRef<IUnknown> mInner;
};

} // namespace Host
