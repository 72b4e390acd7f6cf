// The data source that the stand-in's data file hands out for trace panes: a record pixel map
// over the file's records per pane, the pane advised as the file's online sink while it is
// attached, and the record being sampled.
#pragma once

#include "host/com/ComObject.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/IHostChannelList.h"
#include "platform/hostapi/IOnlineDataSource.h"
#include "platform/hostapi/IPaneDataSource.h"
#include "platform/hostapi/IPreviewSampler.h"

#include <vector>

namespace Host {

class DataFile;

// As a data object it also is its file's sampling sink, a factory of further scratch objects
// and its file's channel list, formula objects included, on which calculations are installed
// (DataObjectFactory.cpp).
class PaneDataSource
    : public ComObject<IPaneDataSource, IHostDataSourceDoc, IHostDataObjectFactory, IHostChannelList>
{
public:
    explicit PaneDataSource(DataFile* file);
    ~PaneDataSource() override;

    HRESULT STDMETHODCALLTYPE CreatePixMap(ULONG flags, IRecordDataPixMap** map) override;
    HRESULT STDMETHODCALLTYPE AttachPane(ULONG flags, IUnknown* pane) override;
    HRESULT STDMETHODCALLTYPE DetachPane(ULONG flags, IUnknown* pane) override;
    HRESULT STDMETHODCALLTYPE GetSampledRecord(LONG* record) override;

    DataFile& GetFile() const { return *mFile.Get(); }

    // IHostDataSourceDoc: the file's.
    HRESULT STDMETHODCALLTYPE CanStartSampling(BSTR* reason, short* canSample) override;
    HRESULT STDMETHODCALLTYPE PrepareSampling(LONG reserved) override;
    HRESULT STDMETHODCALLTYPE StartRecord(LONG reserved, IUnknown* source, double secondsPerTick,
                                          const double* startTime, LONG reserved2, LONG startParam,
                                          short flag) override;
    HRESULT STDMETHODCALLTYPE TicksAdded(LONG count, LONG recordTicks) override;
    HRESULT STDMETHODCALLTYPE StopSampling(LONG reserved, LONG* result) override;
    HRESULT STDMETHODCALLTYPE SamplingStopped(short flag) override;
    HRESULT STDMETHODCALLTYPE DescribeChannel(LONGLONG channelKey, short selected, IUnknown* settings,
                                              HostRational channelInterval, HostRational tickInterval,
                                              HRESULT code, IUnknown* source) override;
    // IHostDataObjectFactory: the file's, except that kPreviewDataProvider is this source.
    HRESULT STDMETHODCALLTYPE CreateDataObject(IUnknown* reserved, IUnknown** object) override;
    HRESULT STDMETHODCALLTYPE SetStorage(IUnknown* reserved, IStorage* storage) override;
    HRESULT STDMETHODCALLTYPE GetDataSource(ULONG kind, IUnknown** source) override;
    // IHostChannelList: the file's.
    HRESULT STDMETHODCALLTYPE GetCount(LONG* count) override;
    HRESULT STDMETHODCALLTYPE GetChannel(LONGLONG reference, IUnknown** channel) override;

    size_t AttachedCount() const { return mPanes.size(); }
    size_t PixMapsMade() const { return mPixMapsMade; }

private:
    struct Attached
    {
        IUnknown* pane; // identity only: the pane's owner keeps it alive while attached
        IOnlineDataSink* sink;
    };

    ComRef<DataFile> mFile;
    std::vector<Attached> mPanes;
    size_t mPixMapsMade = 0;
};

} // namespace Host
