/*
 * Connects panes to a data file: makes pixel maps over its records, and keeps a list of attached
 * panes, each with the online sink it was advised with, if that was asked for. A pane is entered
 * only after the file took its sink, and detaching it or destroying the source unadvises that same
 * sink.
 */
#include "host/data/PaneDataSource.h"

#include "host/com/ComGuard.h"
#include "host/data/DataFile.h"
#include "host/data/RecordPixMap.h"

#include <algorithm>

namespace Host {

namespace {

// The identity of a COM object, as a key only: the reference that the query took goes again.
IUnknown* IdentityOf(IUnknown* object)
{
    ComRef<IUnknown> identity;
    // COM gives one IUnknown pointer per object, so two interfaces of the same pane compare equal
    // by it.
    if (!object || FAILED(object->QueryInterface(IID_IUnknown, identity.OutVoid())))
        return nullptr;
    return identity.Get();
}

} // namespace

ComRef<IPaneDataSource> DataFile::CreatePaneDataSource()
{
    return ComRef<IPaneDataSource>::Adopt(new PaneDataSource(this));
}

PaneDataSource::PaneDataSource(DataFile* file) : mFile(file) {}

PaneDataSource::~PaneDataSource()
{
    // mFile is released only after this body, so the file is still there to unadvise from.
    for (const Attached& attached : mPanes)
        if (attached.sink)
            mFile->Unadvise(attached.sink);
}

HRESULT PaneDataSource::CreatePixMap(ULONG, IRecordDataPixMap** map)
{
    if (!map)
        return E_POINTER;
    *map = nullptr;
    return Guard([&] {
        *map = new RecordPixMap(static_cast<IHostDataFile*>(mFile.Get()));
        ++mPixMapsMade;
        return S_OK;
    });
}

HRESULT PaneDataSource::AttachPane(ULONG flags, IUnknown* pane)
{
    IUnknown* identity = IdentityOf(pane);
    if (!identity)
        return E_POINTER;
    // A second attach changes nothing, whatever its flags: a pane attached without the sink has to
    // be detached before it can be attached with it.
    if (std::any_of(mPanes.begin(), mPanes.end(), [&](const Attached& a) { return a.pane == identity; }))
        return S_FALSE;
    return Guard([&]() -> HRESULT {
        Attached attached{identity, nullptr};
        if (flags & kPaneSourceOnlineSink) {
            ComRef<IOnlineDataSink> sink;
            if (FAILED(pane->QueryInterface(IID_IOnlineDataSink, sink.OutVoid())) || !sink)
                return E_NOINTERFACE;
            const HRESULT hr = mFile->Advise(sink.Get());
            if (FAILED(hr))
                return hr;
            attached.sink = sink.Get();
        }
        mPanes.push_back(attached);
        return S_OK;
    });
}

HRESULT PaneDataSource::DetachPane(ULONG, IUnknown* pane)
{
    IUnknown* identity = IdentityOf(pane);
    const auto it =
        std::find_if(mPanes.begin(), mPanes.end(), [&](const Attached& a) { return a.pane == identity; });
    if (!identity || it == mPanes.end())
        return S_FALSE;
    if (it->sink)
        mFile->Unadvise(it->sink);
    mPanes.erase(it);
    return S_OK;
}

HRESULT PaneDataSource::GetSampledRecord(LONG* record)
{
    if (!record)
        return E_POINTER;
    // With no records last is -1, and the test below stops before IsRecordOpen is asked; with 5
    // records it is 4.
    const LONG last = static_cast<LONG>(mFile->GetRecording().records.size()) - 1;
    *record = mFile->IsSampling() && last >= 0 && mFile->IsRecordOpen(last) ? last : -1;
    return *record >= 0 ? S_OK : S_FALSE;
}

} // namespace Host
