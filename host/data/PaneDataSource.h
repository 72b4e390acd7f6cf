// The data source that the stand-in's data file hands out for trace panes: a record pixel map
// over the file's records per pane, the pane advised as the file's online sink while it is
// attached, and the record being sampled.
#pragma once

#include "host/com/ComObject.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/IOnlineDataSource.h"
#include "platform/hostapi/IPaneDataSource.h"

#include <vector>

namespace Host {

class DataFile;

class PaneDataSource : public ComObject<IPaneDataSource>
{
public:
    explicit PaneDataSource(DataFile* file);
    ~PaneDataSource() override;

    HRESULT STDMETHODCALLTYPE CreatePixMap(ULONG flags, IRecordDataPixMap** map) override;
    HRESULT STDMETHODCALLTYPE AttachPane(ULONG flags, IUnknown* pane) override;
    HRESULT STDMETHODCALLTYPE DetachPane(ULONG flags, IUnknown* pane) override;
    HRESULT STDMETHODCALLTYPE GetSampledRecord(LONG* record) override;

    size_t AttachedCount() const { return mPanes.size(); }
    size_t PixMapsMade() const { return mPixMapsMade; }

private:
    struct Attached
    {
        IUnknown* pane; // identity only: the pane's owner keeps it alive while attached
        IOnlineDataSink* sink;
    };

    DataFile* mFile; // one reference
    std::vector<Attached> mPanes;
    size_t mPixMapsMade = 0;
};

} // namespace Host
