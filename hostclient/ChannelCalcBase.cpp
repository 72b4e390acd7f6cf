#include "hostclient/ChannelCalcBase.h"

#include "base/XKVT.h"

#include "hostclient/HostAccessors.h"
#include "hostclient/TypeIdClass.h"
#include "hostclient/TypeIds.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/ICalcEnum.h"
#include "platform/hostapi/ICalcEnumClass2.h"
#include "platform/hostapi/IHostDataDocument.h"
#include "platform/hostapi/IHostDataFile.h"

namespace {

unsigned long HostChannelCalcPartTypeId()
{
    return TypeIdClass<&kHostPropertyGUID, 17>::GetTypeId();
}

} // namespace

ChannelCalcBase::ChannelCalcBase(IUnknown* owner, IUnknown* host, LONGLONG channel)
    : mOwner(owner), mChannel(channel)
{
    // Every data object is kept without a reference: the host keeps its calculation, data
    // file and channel list alive while the calculation lives.
    ComRef<IUnknown> file;
    if (host) {
        ComRef<IHostCalculation> calculation;
        if (SUCCEEDED(host->QueryInterface(IID_IHostCalculation, calculation.OutVoid())) && calculation) {
            mHostCalculation = calculation.Get();
            calculation->GetDataFile(file.Out());
        }
    }
    if (IUnknown* lists = file ? file.Get() : host) {
        ComRef<IHostChannelList> list;
        if (SUCCEEDED(lists->QueryInterface(IID_IHostChannelList, list.OutVoid())))
            mChannelList = list.Get();
    }
    if (file) {
        ComRef<IHostDataFile> dataFile;
        if (SUCCEEDED(file->QueryInterface(IID_IHostDataFile, dataFile.OutVoid())))
            mDataFile = dataFile.Get();
    }
    if (mChannelList) {
        ComRef<IUnknown> source;
        if (SUCCEEDED(mChannelList->GetChannel(channel, source.Out())) && source) {
            mDataSource = source.Get();
            ComRef<IHostRecordData> data;
            if (SUCCEEDED(source->QueryInterface(IID_IHostRecordData, data.OutVoid())) && data)
                mRecordData = data.Get();
        }
    }
    // A host calculation's channel is no record data of its own: its data file's is.
    if (!mRecordData && file) {
        ComRef<IHostRecordData> data;
        if (SUCCEEDED(file->QueryInterface(IID_IHostRecordData, data.OutVoid())) && data)
            mRecordData = data.Get();
    }
    try {
        if (IObjectFactory* factory = ObjectFactoryAccessor::Get()) {
            // The outer object answers for the inner one while it is built; keep the count
            // above zero meanwhile.
            factory->CreateInstance(static_cast<IChannelCalc*>(this), HostChannelCalcPartTypeId(),
                                    IID_IUnknown, mInner.OutVoid());
        }
    } catch (...) {
        mInner.Reset();
    }
    if (mInner) {
        void* part = nullptr;
        if (SUCCEEDED(mInner->QueryInterface(IID_IHostChannelCalcPart, &part)) && part) {
            mHostPart = static_cast<IHostChannelCalcPart*>(part);
            // The query counted on this object (the outer one); give that back.
            Release();
        }
    }
}

// The output goes first, then the host part (the members' order).
ChannelCalcBase::~ChannelCalcBase() = default;

HRESULT ChannelCalcBase::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (iid == IID_IUnknown || iid == IID_IChannelCalc) {
        *object = static_cast<IChannelCalc*>(this);
        AddRef();
        return S_OK;
    }
    if (!mInner)
        return E_NOINTERFACE;
    const HRESULT hr = mInner->QueryInterface(iid, object);
    if (FAILED(hr) || !*object) {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    return hr;
}

HRESULT ChannelCalcBase::GetTitle(LONG, IAutoKVTString** title)
{
    if (title)
        *title = nullptr;
    return E_NOTIMPL;
}

HRESULT CreateChannelCalc(int32_t sourceCount, const HostFormulaSource* sources, ICalculationClass* calcClass,
                          unsigned long enumClassId, IUnknown* settings, const KVT::String& expression,
                          IUnknown* document, LONGLONG channel, LONGLONG first, LONGLONG last, float* top,
                          float* bottom, bool flag)
{
    // Every failure keeps its own code (an accessor that cannot reach the framework gives its
    // reason, not E_FAIL).
    return KVT::CallAtBoundary([&]() -> HRESULT {
        if (!calcClass)
            return E_POINTER;
        ComRef<IHostDataDocument> doc;
        if (document)
            document->QueryInterface(IID_IHostDataDocument, doc.OutVoid());
        ComRef<IUnknown> data;
        if (doc)
            doc->GetChannelData(data.Out());
        ComRef<IHostChannelList> list;
        if (data)
            data->QueryInterface(IID_IHostChannelList, list.OutVoid());

        ComRef<IUnknown> calculation;
        HRESULT hr = calcClass->CreateCalculation(channel, list.Get(), calculation.Out());
        if (FAILED(hr) || !calculation)
            return FAILED(hr) ? hr : E_FAIL;
        ComRef<IHostChannelCalcPart> part;
        calculation->QueryInterface(IID_IHostChannelCalcPart, part.OutVoid());
        // Nothing to set up on a calculation without the host's part.
        if (!part)
            return E_NOINTERFACE;
        // From here on the part is closed however this ends; what is made below is released
        // before that.
        struct ClosePart
        {
            IHostChannelCalcPart* part;
            ~ClosePart() { part->Close(); }
        } closing{part.Get()};

        ComRef<IChannelCalc> channelCalc;
        part->QueryInterface(IID_IChannelCalc, channelCalc.OutVoid());
        if (channelCalc)
            channelCalc->SetSettingsFor(0, settings);

        IObjectFactory* factory = ObjectFactoryAccessor::Get();
        ComRef<ICalcEnumClass2> enumClass;
        if (factory)
            factory->GetObject(enumClassId, IID_ICalcEnumClass2, enumClass.OutVoid());
        if (!enumClass)
            return E_FAIL;
        ComRef<IHostDataFile> file;
        if (data)
            data->QueryInterface(IID_IHostDataFile, file.OutVoid());
        ComRef<ICalcEnum> enumerator;
        enumClass->CreateEnum(file.Get(), enumerator.Out());
        ComRef<IHostChannelList> list2;
        if (data)
            data->QueryInterface(IID_IHostChannelList, list2.OutVoid());

        part->SetSource(nullptr, channel, list2.Get(), enumerator.Get());
        LONG unused = 0;
        part->SetExpression(expression.GetInterface(), &unused);
        part->SetSourceList(sourceCount, sources, nullptr);
        return part->Setup(document, first, last, top, bottom, flag ? kSetupCallerFlag : 0u);
    });
}
