// The host part of a channel calculation, aggregated by the module's calculation: it takes
// the channel, the enumerator and the expression, and its set-up evaluates the expression
// over a range of records and reports the highest and lowest value found.
#pragma once

#include "host/docview/Aggregated.h"
#include "host/framework/Framework.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/ICalcEnum.h"
#include "platform/hostapi/IChannelCalc.h"

#include <atomic>
#include <string>

namespace Host {

class ChannelCalcPart : public IHostChannelCalcPart, public ICalculation
{
public:
    // outer: the aggregating object (or null: the part stands alone).
    explicit ChannelCalcPart(IUnknown* outer);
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
    HRESULT STDMETHODCALLTYPE SetSource(LONG reserved, LONGLONG channel, IUnknown* channelList,
                                        ICalcEnum* enumerator) override;
    HRESULT STDMETHODCALLTYPE SetExpression(IAutoKVTString* text, LONG* result) override;
    HRESULT STDMETHODCALLTYPE SetSourceList(LONG count, const HostFormulaSource* sources,
                                            LONG reserved) override;
    HRESULT STDMETHODCALLTYPE Setup(IUnknown* hostDocument, LONGLONG first, LONGLONG last, float* top,
                                    float* bottom, ULONG flags) override;
    HRESULT STDMETHODCALLTYPE Close() override;
    // ICalculation
    HRESULT STDMETHODCALLTYPE GetTypeId(unsigned long* typeId) override;
    HRESULT STDMETHODCALLTYPE Detach() override;
    HRESULT STDMETHODCALLTYPE SetSettings(IUnknown* settings, LONG flags) override;

    LONGLONG Channel() const { return mChannel; }
    const std::wstring& Expression() const { return mExpression; }
    IUnknown* Settings() const { return mSettings.Get(); }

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
    ComRef<IUnknown> mSettings;
    bool mAttached = true;
};

// Registers the class of host parts (type id of kHostPropertyGUID, sub-kind 17).
HRESULT InstallChannelCalcPart(Framework& framework);

} // namespace Host
