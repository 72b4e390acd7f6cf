// The base of the module's channel calculations: identity towards the host, the channel, the
// host's data objects for it, the description record of the calculated channel, and an
// aggregated host part that answers every interface the module does not implement.
#pragma once

#include "base/String.h"
#include "hostclient/SimpleUnknownImp1.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/IChannelCalc.h"
#include "platform/hostapi/IHostChannelList.h"
#include "platform/hostapi/IHostDataFile.h"
#include "platform/hostapi/IHostRecordData.h"

#include <cstdint>

// The description record of a calculated channel, as the host reads it.
using ChannelCalcDescription = HostCalcOutputDescription;

// The count starts at 1 (the creator's reference) and is marked as destroyed at its last
// release, so that the host part's references on this object while it is destroyed (the
// aggregation rules have it take one again before it lets go of this object's face) cannot
// run the destruction a second time.
class ChannelCalcBase : public SimpleUnknownImp1<IChannelCalc, 1>
{
public:
    // host: the host calculation (IHostCalculation) the calculation is made for, whose data
    // file gives the channel list and record data, or the channel list itself. Null, or a
    // host without them: the data objects stay null.
    ChannelCalcBase(IUnknown* owner, IUnknown* host, LONGLONG channel);
    ~ChannelCalcBase() override;

    // Itself for IUnknown and IChannelCalc; any other interface is the host part's.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;

    // The seventh operation: nothing to tell by default.
    HRESULT STDMETHODCALLTYPE GetTitle(LONG, IAutoKVTString** title) override;
    // The eighth: nothing to do.
    HRESULT STDMETHODCALLTYPE Refresh() override { return S_OK; }

    IHostChannelCalcPart* GetHostPart() const { return mHostPart; }
    IUnknown* GetDataSource() const { return mDataSource; }
    IHostRecordData* GetRecordData() const { return mRecordData; }
    IHostDataFile* GetDataFile() const { return mDataFile; }
    IHostCalculation* GetHostCalculation() const { return mHostCalculation; }
    LONGLONG GetChannel() const { return mChannel; }
    const ChannelCalcDescription& GetDescription() const { return mDescription; }

protected:
    // The aggregated host part: its non-delegating IUnknown, made with this object as outer.
    ComRef<IUnknown> mInner;
    IHostChannelCalcPart* mHostPart = nullptr; // the inner part's; no reference
    IUnknown* mDataSource = nullptr;           // no reference
    IHostRecordData* mRecordData = nullptr;    // no reference
    IHostChannelList* mChannelList = nullptr;  // no reference
    IUnknown* mOwner = nullptr;                // no reference
    LONGLONG mChannel = 0;
    ChannelCalcDescription mDescription;
    ComRef<IUnknown> mOutput;
    unsigned long mTypeId = 0;
    IHostCalculation* mHostCalculation = nullptr; // no reference: the host keeps it
    IHostDataFile* mDataFile = nullptr;           // no reference
};

// Creates a temporary host calculation of calcClass on the channel, evaluates the expression
// with the enumerator class over records first..last, and gives the highest and lowest value
// found in *top and *bottom. E_FAIL without the enumerator class; else the host's result, or
// the code of what failed on the way. The host part is closed whenever it was reached.
HRESULT CreateChannelCalc(int32_t sourceCount, const HostFormulaSource* sources, ICalculationClass* calcClass,
                          unsigned long enumClassId, IUnknown* settings, const KVT::String& expression,
                          IUnknown* document, LONGLONG channel, LONGLONG first, LONGLONG last, float* top,
                          float* bottom, bool flag);
