#include "host/chancalc/ChannelCalcPart.h"

#include "base/String.h"
#include "host/com/ComObject.h"
#include "hostclient/TypeIds.h"
#include "platform/hostapi/IEnumEventEx.h"
#include "platform/hostapi/IEnumFloatEx.h"
#include "platform/hostapi/IHUXClassObject.h"
#include "platform/hostapi/IHostDataDocument.h"
#include "platform/hostapi/IHostRecordData.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace Host {

ChannelCalcPart::ChannelCalcPart(IUnknown* outer)
    : mInner(*this), mOuter(outer ? outer : &mInner), mOuterFace(outer)
{
}

HRESULT ChannelCalcPart::NonDelegating::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (iid == IID_IUnknown) {
        *object = this;
        AddRef();
        return S_OK;
    }
    if (iid == IID_IHostChannelCalcPart)
        *object = static_cast<IHostChannelCalcPart*>(&mPart);
    else if (iid == IID_ICalculation)
        *object = static_cast<ICalculation*>(&mPart);
    else
        return E_NOINTERFACE;
    static_cast<IUnknown*>(*object)->AddRef();
    return S_OK;
}

ULONG ChannelCalcPart::NonDelegating::Release()
{
    const ULONG left = --mRefs;
    if (left == 0)
        delete &mPart;
    return left;
}

HRESULT ChannelCalcPart::SetSource(LONG, LONGLONG channel, IUnknown*, ICalcEnum* enumerator)
{
    mChannel = channel;
    mEnum = ComRef<ICalcEnum>(enumerator);
    return S_OK;
}

HRESULT ChannelCalcPart::SetExpression(IAutoKVTString* text, LONG* result)
{
    if (result)
        *result = 0;
    try {
        mExpression = KVT::String(text).ToWString();
    } catch (...) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT ChannelCalcPart::SetSourceList(LONG count, const HostFormulaSource* sources, LONG)
{
    if (count < 0 || (count > 0 && !sources))
        return E_INVALIDARG;
    mSourceCount = count;
    return S_OK;
}

namespace {

// Highest and lowest finite value seen.
struct Extremes
{
    double top = -INFINITY;
    double bottom = INFINITY;
    bool any = false;

    void Add(double v)
    {
        if (!std::isfinite(v))
            return;
        top = std::max(top, v);
        bottom = std::min(bottom, v);
        any = true;
    }
};

void ReadEvents(IEnumEventEx* events, long size, Extremes& found)
{
    std::vector<unsigned char> buffer(static_cast<size_t>(size) * 64);
    // A record ends after at most its ticks' worth of blocks; the guard stops a stream that
    // never says it has ended.
    for (int guard = 0; guard < 1000000; ++guard) {
        ULONG count = 0;
        long next = 0;
        const HRESULT hr =
            events->Next(static_cast<ULONG>(buffer.size()), kRecordEndOffset, buffer.data(), &count, &next);
        for (ULONG i = 0; i < count && i < 64; ++i) {
            double value = 0.0;
            std::memcpy(&value, buffer.data() + static_cast<size_t>(i) * static_cast<size_t>(size) + 8,
                        sizeof value);
            found.Add(value);
        }
        if (hr != S_OK || count == 0)
            return;
    }
}

void ReadSamples(IEnumFloatEx* samples, Extremes& found)
{
    float buffer[1024];
    for (int guard = 0; guard < 1000000; ++guard) {
        LONG read = 0;
        const HRESULT hr = samples->Read(1024, buffer, &read);
        for (LONG i = 0; i < read && i < 1024; ++i)
            found.Add(buffer[i]);
        if (hr != S_OK || read <= 0)
            return;
    }
}

} // namespace

HRESULT ChannelCalcPart::Setup(IUnknown* hostDocument, LONGLONG first, LONGLONG last, float* top,
                               float* bottom, ULONG)
{
    if (!top || !bottom)
        return E_POINTER;
    if (!mEnum || !hostDocument)
        return E_UNEXPECTED;
    try {
        ComRef<IHostDataDocument> doc;
        hostDocument->QueryInterface(IID_IHostDataDocument, doc.OutVoid());
        ComRef<IUnknown> dataObject;
        if (doc)
            doc->GetChannelData(dataObject.Out());
        ComRef<IHostRecordData> data;
        if (dataObject)
            dataObject->QueryInterface(IID_IHostRecordData, data.OutVoid());
        LONG records = 0;
        if (!data || FAILED(data->GetRecordCount(0, &records)))
            return E_FAIL;

        long flags = 0;
        HRESULT hr = mEnum->SetArgumentText(KVT::String(mExpression).GetInterface(), &flags);
        if (FAILED(hr))
            return hr;
        ComRef<IEnumEventEx> events;
        ComRef<IEnumFloatEx> samples;
        mEnum->QueryInterface(IID_IEnumEventEx, events.OutVoid());
        mEnum->QueryInterface(IID_IEnumFloatEx, samples.OutVoid());

        Extremes found;
        const LONGLONG from = std::max<LONGLONG>(first, 0);
        const LONGLONG to = std::min<LONGLONG>(last, records - 1);
        for (LONGLONG record = from; record <= to; ++record) {
            double seconds = 0.0;
            data->GetSecondsPerTick(0, static_cast<LONG>(record), &seconds);
            if (FAILED(mEnum->Initialise(static_cast<long>(record), 0, nullptr, nullptr, seconds, 0)) ||
                FAILED(mEnum->SetStartPosition(0)))
                continue;
            long size = 0;
            if (events && SUCCEEDED(events->GetEventSize(&size)) && size >= 16)
                ReadEvents(events.Get(), size, found);
            else if (samples)
                ReadSamples(samples.Get(), found);
            mEnum->ReleaseSources();
        }
        if (!found.any)
            return S_FALSE;
        *top = static_cast<float>(found.top);
        *bottom = static_cast<float>(found.bottom);
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT ChannelCalcPart::Close()
{
    mEnum.Reset();
    return S_OK;
}

HRESULT ChannelCalcPart::GetTypeId(unsigned long* typeId)
{
    if (!typeId)
        return E_POINTER;
    long id = 0;
    if (mEnum)
        mEnum->GetClassId(&id);
    *typeId = static_cast<unsigned long>(id);
    return S_OK;
}

HRESULT ChannelCalcPart::Detach()
{
    mAttached = false;
    return S_OK;
}

HRESULT ChannelCalcPart::SetSettings(IUnknown* settings, LONG)
{
    mSettings = ComRef<IUnknown>(settings);
    return S_OK;
}

namespace {

class ChannelCalcPartClass : public ComObject<IGenericClassObject>
{
public:
    explicit ChannelCalcPartClass(unsigned long classId) : mClassId(classId) {}

    HRESULT STDMETHODCALLTYPE GetClassId(unsigned long* classId) override
    {
        if (!classId)
            return E_POINTER;
        *classId = mClassId;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetCategory(const GUID** category) override
    {
        if (category)
            *category = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetName(BSTR* name) override
    {
        if (!name)
            return E_POINTER;
        SysFreeString(*name);
        *name = SysAllocString(L"Channel calculation part");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE IsCategory(const GUID*) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (outer && iid != IID_IUnknown)
            return CLASS_E_NOAGGREGATION;
        try {
            auto* part = new ChannelCalcPart(outer);
            const HRESULT hr = part->Inner()->QueryInterface(iid, object);
            part->Inner()->Release();
            return hr;
        } catch (...) {
            return E_OUTOFMEMORY;
        }
    }

protected:
    void* FindInterface(REFIID iid) override
    {
        if (iid == IID_IHUXClassObject)
            return static_cast<IHUXClassObject*>(this);
        return ComObject::FindInterface(iid);
    }

private:
    unsigned long mClassId;
};

} // namespace

HRESULT InstallChannelCalcPart(Framework& framework)
{
    try {
        const unsigned short index = framework.Types().IndexOf(kHostPropertyGUID);
        if (index == 0)
            return E_FAIL;
        auto partClass = ComRef<ChannelCalcPartClass>::Adopt(
            new ChannelCalcPartClass((static_cast<unsigned long>(index) << 16) | 17));
        return framework.Objects().RegisterClassObject(static_cast<IGenericClassObject*>(partClass.Get()));
    } catch (...) {
        return E_FAIL;
    }
}

} // namespace Host
