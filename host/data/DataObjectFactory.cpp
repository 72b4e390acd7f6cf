// The data file's and its pane sources' faces as data objects: scratch objects for live data,
// the storage given to them, and the data source that trace panes show.
#include "host/com/ComGuard.h"
#include "host/data/DataFile.h"
#include "host/data/PaneDataSource.h"

namespace Host {

ComRef<DataFile> DataFile::CreateScratchFile() const
{
    // Only the channel list is taken over; the other members stay as a new Recording has them, so
    // none of this file's records go along.
    Recording empty;
    empty.channels = mRecording.channels;
    auto scratch = ComRef<DataFile>::Adopt(new DataFile(std::move(empty)));
    // The file's formula objects come along under their numbers, so that what extensions
    // installed on them, and install on them again, is computed over the live data.
    scratch->mObjects.CopyFrom(mObjects);
    return scratch;
}

HRESULT DataFile::CreateDataObject(IUnknown*, IUnknown** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    return Guard([&] {
        // The reference from CreateScratchFile ends with this statement. The pane source holds the
        // file through its own mFile, so the scratch file lives as long as the source, and Detach
        // passes the source's reference to the caller.
        ComRef<IPaneDataSource> scratch = CreateScratchFile()->CreatePaneDataSource();
        *object = scratch.Detach();
        return S_OK;
    });
}

HRESULT DataFile::SetStorage(IUnknown*, IStorage* storage)
{
    if (!storage)
        return E_POINTER;
    mStorage = ComRef<IStorage>(storage);
    return S_OK;
}

HRESULT DataFile::GetDataSource(ULONG kind, IUnknown** source)
{
    if (!source)
        return E_POINTER;
    *source = nullptr;
    if (kind != kPreviewDataProvider)
        return E_INVALIDARG;
    // Each call makes a new source over this file, with its own list of attached panes; the
    // source's own GetDataSource hands out itself instead.
    return Guard([&] {
        *source = CreatePaneDataSource().Detach();
        return S_OK;
    });
}

// The sampling calls go to the file unchanged, so sources made over one file drive the same
// sampling state and keep none of it themselves.
HRESULT PaneDataSource::CanStartSampling(BSTR* reason, short* canSample)
{
    return mFile->CanStartSampling(reason, canSample);
}

HRESULT PaneDataSource::PrepareSampling(LONG reserved)
{
    return mFile->PrepareSampling(reserved);
}

HRESULT PaneDataSource::StartRecord(LONG reserved, IUnknown* source, double secondsPerTick,
                                    const double* startTime, LONG reserved2, LONG startParam, short flag)
{
    return mFile->StartRecord(reserved, source, secondsPerTick, startTime, reserved2, startParam, flag);
}

HRESULT PaneDataSource::TicksAdded(LONG count, LONG recordTicks)
{
    return mFile->TicksAdded(count, recordTicks);
}

HRESULT PaneDataSource::StopSampling(LONG reserved, LONG* result)
{
    return mFile->StopSampling(reserved, result);
}

HRESULT PaneDataSource::SamplingStopped(short flag)
{
    return mFile->SamplingStopped(flag);
}

HRESULT PaneDataSource::DescribeChannel(LONGLONG channelKey, short selected, IUnknown* settings,
                                        HostRational channelInterval, HostRational tickInterval, HRESULT code,
                                        IUnknown* source)
{
    return mFile->DescribeChannel(channelKey, selected, settings, channelInterval, tickInterval, code,
                                  source);
}

// The new object rests on a scratch file of its own, made from the channels and formula objects of
// this source's file; the two share no recording.
HRESULT PaneDataSource::CreateDataObject(IUnknown* reserved, IUnknown** object)
{
    return mFile->CreateDataObject(reserved, object);
}

HRESULT PaneDataSource::SetStorage(IUnknown* reserved, IStorage* storage)
{
    return mFile->SetStorage(reserved, storage);
}

HRESULT PaneDataSource::GetCount(LONG* count)
{
    return mFile->GetCount(count);
}

HRESULT PaneDataSource::GetChannel(LONGLONG reference, IUnknown** channel)
{
    return mFile->GetChannel(reference, channel);
}

HRESULT PaneDataSource::GetDataSource(ULONG kind, IUnknown** source)
{
    if (!source)
        return E_POINTER;
    *source = nullptr;
    if (kind != kPreviewDataProvider)
        return E_INVALIDARG;
    *source = static_cast<IPaneDataSource*>(this);
    // The caller gets a reference of its own to this same object. The cast names one base because
    // the class has several interfaces, and a conversion straight to IUnknown would be ambiguous.
    AddRef();
    return S_OK;
}

} // namespace Host
