// "PeakVantConvert" ("VYConvert", "PVC"): turns the 16-byte events of the host's sibling
// cycle-measuring extension into peak records, each valued by the channel's sample at the
// event's tick. It converts on the fly as the host pulls: its position is the inner stream's,
// and only the past-end mark carries over from call to call.
#pragma once

#include "engine/CalcEnumAgg.h"
#include "engine/CalcEnumEventBase.h"
#include "engine/CalcEnumNumericParamsClass.h"
#include "engine/EnumeratorBase.h"
#include "engine/FloatExWrapper.h"
#include "engine/KVTEventBase.h"
#include "platform/hostapi/ComRef.h"

#include <boost/shared_ptr.hpp>

#include <vector>

#include <cstdint>

namespace NX::Enum {

class VYConvert : public CalcEnums::CalcEnumEventBase, public EEH3::EnumeratorBase
{
public:
    static constexpr long kRecordSize = 24;      // EventPkStm
    static constexpr long kInnerRecordSize = 16; // KVTEventBase

    VYConvert(IHostDataFile* dataFile, IHUXClassObject* classObject);
    // Copies every field, sharing the inner stream, the extra objects and the channel cursor.
    VYConvert(const VYConvert& other);
    ~VYConvert() override;

    // ICalcEnum
    HRESULT STDMETHODCALLTYPE SetArgumentText(IAutoKVTString* text, long* flags) override;
    HRESULT STDMETHODCALLTYPE GetArgumentText(IAutoKVTString** text) override;
    HRESULT STDMETHODCALLTYPE Clone(IUnknown* outer, IUnknown** copy) override;
    HRESULT STDMETHODCALLTYPE Initialise(long record, long sourceCount, IUnknown** sources, void* extra,
                                         double tickInterval, long flags) override;
    HRESULT STDMETHODCALLTYPE SetStartPosition(long tick) override;
    HRESULT STDMETHODCALLTYPE ReleaseSources() override;
    HRESULT STDMETHODCALLTYPE GetArgumentFlags(long ignored, long index, long* flags) override;
    HRESULT STDMETHODCALLTYPE GetTickInterval(double* interval, IAutoKVTString** units) override;
    HRESULT STDMETHODCALLTYPE GetCapabilities(long* capabilities) override;
    HRESULT STDMETHODCALLTYPE GetEnumTypeId(long* typeId) override;
    HRESULT STDMETHODCALLTYPE GetEventTypeInfo(HostSampleTiming* info) override;

    // IEnumEventEx
    HRESULT STDMETHODCALLTYPE Next(ULONG bufferBytes, long endTick, void* buffer, ULONG* count,
                                   long* nextTick) override;
    HRESULT STDMETHODCALLTYPE Find(long direction, long from, long lower, long upper) override;
    HRESULT STDMETHODCALLTYPE GetPosition(long* tick) override;
    HRESULT STDMETHODCALLTYPE CloneEnum(IEnumEventEx** copy) override;
    HRESULT STDMETHODCALLTYPE GetEventSize(long* bytes) override;
    HRESULT STDMETHODCALLTYPE GetEventDrawType(long* typeId) override;

    int32_t GetLimitStartRecord() const { return mLimitStartRecord; }
    int32_t GetLimitStartTick() const { return mLimitStartTick; }
    int32_t GetLimitEndRecord() const { return mLimitEndRecord; }
    int32_t GetLimitEndTick() const { return mLimitEndTick; }
    bool IsPastEnd() const { return mPastEnd; }
    IEnumEventEx* GetInnerStream() const { return mInner.Get(); }

    static CalcEnums::CalcEnumNumericParamsClass<VYConvert>& GetClass();

private:
    // A new converter with this one's data file, class object and limits only.
    VYConvert* MakeUninitialisedCopy() const;
    bool IsOutsideLimits(int32_t tick) const;
    // The channel's sample at tick, or -1.0 when it has none there.
    double ChannelValueAt(int32_t tick);

    ComRef<IEnumEventEx> mInner;
    ComRef<ICalcEnum> mInnerCalc;       // its ICalcEnum face, asked for once per record: what moves it
    std::vector<KVTEventBase> mScratch; // room for a batch of the inner records
    boost::shared_ptr<EEH::FloatExWrapper> mChannel;
    int32_t mLimitStartTick = -1;
    int32_t mLimitStartRecord = -1;
    int32_t mLimitEndTick = -1;
    int32_t mLimitEndRecord = -1;
    int32_t mRecord = 0;
    bool mPastEnd = false;
    double mTickInterval = 0.0;
    ComRef<IUnknown> mExtras[2];
};

} // namespace NX::Enum
