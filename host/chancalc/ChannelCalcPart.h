// The host part of a channel calculation, aggregated by the module's calculation: it takes
// the channel, the enumerator and the expression, and its set-up evaluates the expression
// over a range of records and reports the highest and lowest value found. Once attached to
// a channel it gives the host the channel's sample counts: each event's value, mapped by the
// pair of its source list, held from the event's tick to the next event's. The events are read
// once and kept by the data file (ComputedEvents), under a progress display that hears Stop.
#pragma once

#include "host/chancalc/ComputedEvents.h"
#include "host/data/Progress.h"
#include "host/docview/Aggregated.h"
#include "host/framework/Framework.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/ICalcEnum.h"
#include "platform/hostapi/IChannelCalc.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace Host {

class ChannelCalcPart : public IHostChannelCalcPart, public ICalculation, public IHostCalcCounts
{
public:
    // outer: the aggregating object (or null: the part stands alone); progress: the host's
    // service, through which a set-up that reads records shows it (null: it shows nothing).
    ChannelCalcPart(IUnknown* outer, ComRef<ProgressService> progress);
    virtual ~ChannelCalcPart() = default;

    // The non-delegating unknown that the outer object holds.
    IUnknown* Inner() { return &mInner; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        return mOuter->QueryInterface(iid, object);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return mOuter->AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return mOuter->Release(); }

    // IHostChannelCalcPart
    HRESULT STDMETHODCALLTYPE SetSource(IUnknown* owner, LONGLONG channel, IUnknown* host,
                                        ICalcEnum* enumerator) override;
    HRESULT STDMETHODCALLTYPE SetExpression(IAutoKVTString* text, LONG* result) override;
    HRESULT STDMETHODCALLTYPE SetSourceList(LONG count, const HostFormulaSource* sources,
                                            const double* pair) override;
    HRESULT STDMETHODCALLTYPE Setup(IUnknown* hostDocument, LONGLONG first, LONGLONG last, float* top,
                                    float* bottom, ULONG flags) override;
    HRESULT STDMETHODCALLTYPE Close() override;
    HRESULT STDMETHODCALLTYPE SetFormula(IAutoKVTString* text, ULONG flags) override;
    // ICalculation
    HRESULT STDMETHODCALLTYPE GetTypeId(unsigned long* typeId) override;
    HRESULT STDMETHODCALLTYPE Detach() override;
    HRESULT STDMETHODCALLTYPE SetSettings(IUnknown* settings, LONG flags) override;
    // Gives the settings to the calculation again (its IChannelCalc), which installs them anew.
    HRESULT STDMETHODCALLTYPE Refresh(IUnknown* settings, LONG reserved, LONG count) override;
    // IHostCalcCounts
    HRESULT STDMETHODCALLTYPE ReadCounts(LONG record, LONG first, LONG count, double* counts) override;

    LONGLONG Channel() const { return mChannel; }
    IUnknown* Owner() const { return mOwner.Get(); }
    IUnknown* Host() const { return mHost; }
    const std::vector<HostFormulaSource>& Sources() const { return mSources; }
    // {a, b}: a value v is the count (v + b) x a.
    const double* Pair() const { return mPair; }
    ULONG FormulaFlags() const { return mFormulaFlags; }
    int Refreshes() const { return mRefreshes; }
    const std::wstring& Expression() const { return mExpression; }
    ICalcEnum* Enumerator() const { return mEnum.Get(); }
    IUnknown* Settings() const { return mSettings.Get(); }

    // The events of a record as far as they are read (a read stopped leaves the rest); with
    // readOn, the rest is read first, under the progress display open on the thread. Null on
    // failure (hr says why).
    std::shared_ptr<const ComputedRecord> Events(LONG record, bool readOn, HRESULT& hr);
    // The count a value reads as: mapped by the source list's pair; a value that is no number,
    // or maps to none, has none (NaN).
    double CountOf(double value) const;
    // What the enumerator reads, by its class and the expression.
    ComputedEvents::Source ReadSource() const;

private:
    class NonDelegating : public IUnknown
    {
    public:
        explicit NonDelegating(ChannelCalcPart& part) : mPart(part) {}
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
        ULONG STDMETHODCALLTYPE AddRef() override { return ++mRefs; }
        ULONG STDMETHODCALLTYPE Release() override;

    private:
        ChannelCalcPart& mPart;
        std::atomic<ULONG> mRefs{1};
    };

    NonDelegating mInner;
    IUnknown* mOuter;
    OuterFace mOuterFace;
    LONGLONG mChannel = 0;
    ComRef<ICalcEnum> mEnum;
    std::wstring mExpression;
    LONG mSourceCount = 0;
    std::vector<HostFormulaSource> mSources;
    double mPair[2] = {1.0, 0.0};
    ULONG mFormulaFlags = 0;
    ComRef<IUnknown> mOwner;
    IUnknown* mHost = nullptr; // the host calculation: no reference, it keeps the calculation
    int mRefreshes = 0;
    ComRef<IUnknown> mSettings;
    bool mAttached = true;
    ComRef<ProgressService> mProgress;
};

// Registers the class of host parts (type id of kHostPropertyGUID, sub-kind 17).
HRESULT InstallChannelCalcPart(Framework& framework);

} // namespace Host
