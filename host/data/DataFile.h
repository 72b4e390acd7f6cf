// The stand-in host's data file: a recording with its records and channels, reachable
// through the host's data interfaces, growing online while it is sampled, either by the
// host's own code (BeginRecord, AppendSamples, EndRecord) or by a data source that drives
// its sampling sink. Online sinks are called synchronously, in the order they advised.
#pragma once

#include "host/calc/ObjectStore.h"
#include "host/chancalc/ComputedEvents.h"
#include "host/com/ComObject.h"
#include "host/data/ChildDataList.h"
#include "host/data/Recording.h"
#include "host/data/StreamStore.h"
#include "platform/hostapi/IHostChannelDependencies.h"
#include "platform/hostapi/IHostChannelList.h"
#include "platform/hostapi/IHostDataFile.h"
#include "platform/hostapi/IHostDataSourceDoc.h"
#include "platform/hostapi/IHostRecordData.h"
#include "platform/hostapi/IOnlineDataSource.h"
#include "platform/hostapi/IPaneDataSource.h"
#include "platform/hostapi/IPreviewSampler.h"

#include "platform/hostapi/ComRef.h"

#include <map>
#include <vector>

namespace Host {

class HostCalculation;

class DataFile
    : public ComObject<IHostDataFile, IHostRecordData, IHostChannelList, IOnlineDataSource, IHostSampleTarget,
                       IHostDataSourceDoc, IHostChannelDependencies, IHostDataObjectFactory>
{
public:
    explicit DataFile(Recording recording = {});
    ~DataFile() override;

    const Recording& GetRecording() const { return mRecording; }
    // The user renames a channel; false for no such channel. The document tells its observers.
    bool SetChannelTitle(LONG channel, const std::wstring& title)
    {
        if (channel < 0 || static_cast<size_t>(channel) >= mRecording.channels.size())
            return false;
        mRecording.channels[static_cast<size_t>(channel)].title = title;
        return true;
    }
    // A channel the user adds for a calculation to show in: no samples of its own (its values
    // are the calculation's, which cost what its events cost). Its index; -1 while the file is
    // sampled (the chunks have a fixed number of channels).
    LONG AddChannel(const std::wstring& title);
    // Takes the last channel away again when it is that one; false otherwise. Its calculation
    // goes with it.
    bool RemoveLastChannel(LONG channel);
    // Takes a channel added for a calculation away (expressions name recorded channels by
    // number), the ones after it moving up by one; false while the file is sampled or a channel
    // after it has a calculation (take those off first, and put them on again at their new
    // numbers). Its own calculation goes with it.
    bool RemoveChannel(LONG channel);
    ChildDataList& GetChildData() { return *mChildData.Get(); }
    // The host objects of the document (answered as IHostDocumentInfo).
    Calc::ObjectStore& GetObjects() { return mObjects; }
    // The streams that extensions keep in the file.
    StreamStore& GetStreams() { return mStreams; }
    // The events the channels' calculations read, kept for the next reads.
    ComputedEvents& Computed() { return mComputed; }

    // Online sampling by the host itself. Channels must exist; every chunk gives the same
    // number of samples for every channel. Throw std::logic_error when out of order.
    void BeginSampling();
    int32_t BeginRecord(double secondsPerTick, double startTime, bool analyse = true);
    void AppendSamples(const std::vector<std::vector<float>>& chunk);
    void EndRecord();
    void EndSampling();
    bool IsSampling() const { return mSampling; }
    // A new data source for trace panes over this file (PaneDataSource.cpp).
    ComRef<IPaneDataSource> CreatePaneDataSource();
    // A new empty file with this file's channels and formula objects, for live data
    // (DataObjectFactory.cpp).
    ComRef<DataFile> CreateScratchFile() const;
    // The storage that a caller gave the file for its data; null without one.
    IStorage* GetStorage() const { return mStorage.Get(); }

    // IHostDataObjectFactory (DataObjectFactory.cpp): the scratch data object is a pane data
    // source over a scratch file; kind kPreviewDataProvider is a new pane data source.
    HRESULT STDMETHODCALLTYPE CreateDataObject(IUnknown* reserved, IUnknown** object) override;
    HRESULT STDMETHODCALLTYPE SetStorage(IUnknown* reserved, IStorage* storage) override;
    HRESULT STDMETHODCALLTYPE GetDataSource(ULONG kind, IUnknown** source) override;
    // How many online sinks are advised.
    size_t SinkCount() const { return mSinks.size(); }
    // How many sources the source factories of slot 46 have opened.
    size_t FactorySourcesOpened() const { return mFactorySources; }
    void CountFactorySource() { ++mFactorySources; }
    // The record is still being sampled.
    bool IsRecordOpen(LONG record) const;

    // What a data source said of a channel when it last described it for sampling.
    struct ChannelDescription
    {
        bool selected = false;
        ComRef<IUnknown> settings; // the channel settings object: scale, range and unit
        HostRational channelInterval{0, 1};
        HostRational tickInterval{0, 1};
    };
    // Null for a channel that no source described.
    const ChannelDescription* GetChannelDescription(LONG channel) const;

    // The channels computed directly from a channel by others than the calculations below,
    // whose dependence the file finds itself (the channels their expressions read).
    void SetChannelDependents(LONG channel, std::vector<LONG> dependents);

    // An extension's calculation on a recorded channel: while it is there, the channel reads
    // its values and the channel list answers the calculation for the channel.
    void SetChannelCalculation(LONG channel, const ComRef<HostCalculation>& calculation);
    HostCalculation* FindChannelCalculation(LONG channel) const;
    // False when the channel had none.
    bool TurnOffChannelCalculation(LONG channel);
    void ClearChannelCalculations();

    // IHostDataFile
    HRESULT STDMETHODCALLTYPE GetRecordInfo(LONG record, HostRecordInfo* info) override;
    HRESULT STDMETHODCALLTYPE GetSampleCount(LONG flags, const HostRecordInfo* info, LONG channel,
                                             LONG* count) override;
    HRESULT STDMETHODCALLTYPE GetTimeOfPosition(LONGLONG position, double* seconds) override;
    HRESULT STDMETHODCALLTYPE FormatTime(double seconds, LONG flags, LONG code, BSTR* text) override;
    HRESULT STDMETHODCALLTYPE ResolveRecord(LONGLONG* key, LONGLONG reference, double startTime) override;
    HRESULT STDMETHODCALLTYPE GetRecordIndex(LONGLONG key, LONG* record) override;
    HRESULT STDMETHODCALLTYPE GetChildDataList(IHostChildDataList** list) override;

    // IHostRecordData
    HRESULT STDMETHODCALLTYPE GetRecordCount(LONG flags, LONG* count) override;
    HRESULT STDMETHODCALLTYPE GetRecordLength(LONG flags, LONG record, LONG* ticks) override;
    HRESULT STDMETHODCALLTYPE GetChannelCount(LONG* count) override;
    HRESULT STDMETHODCALLTYPE GetRecordStartTime(LONG record, double* seconds) override;
    HRESULT STDMETHODCALLTYPE IsValidPosition(LONGLONG position) override;
    HRESULT STDMETHODCALLTYPE MapPosition(LONGLONG position, LONGLONG* mapped) override;
    HRESULT STDMETHODCALLTYPE GetLatestPosition(LONG flags, HostPosition* end) override;
    HRESULT STDMETHODCALLTYPE GetCommentPosition(LONGLONG eventPosition, LONGLONG* hostPosition) override;
    HRESULT STDMETHODCALLTYPE GetChannelScale(LONG flags, LONG record, LONG channel, double* factor,
                                              double* offset) override;
    HRESULT STDMETHODCALLTYPE GetReferenceText(LONG kind, LONG index, LONG option,
                                               IAutoKVTString** text) override;
    HRESULT STDMETHODCALLTYPE GetChannelText(LONG flags, LONG record, LONG channel,
                                             IHostTextSource** source) override;
    HRESULT STDMETHODCALLTYPE GetSecondsPerTick(LONG channelWord, LONG record, double* seconds) override;
    HRESULT STDMETHODCALLTYPE GetChannelSecondsPerTick(LONG flags, LONG record, LONG channel,
                                                       double* seconds) override;
    HRESULT STDMETHODCALLTYPE GetChannelTiming(LONG flags, LONG record, LONG channel,
                                               HostSampleTiming* timing) override;
    HRESULT STDMETHODCALLTYPE OpenSampleReader(LONG flags, LONG channel, LONGLONG position, LONG maxCount,
                                               LONG reserved, IEnumFloatEx** reader) override;
    // A reader that OpenSampleReader made, started again as the one that the same call with
    // these arguments would make, when only the caller holds it and the call would make a
    // plain reader of a recorded channel: S_OK. S_FALSE otherwise, and the caller opens one.
    // A calculation reads record after record: its readers need not be made and freed for each.
    HRESULT ReseatSampleReader(IEnumFloatEx* reader, LONG flags, LONG channel, LONGLONG position,
                               LONG maxCount);
    HRESULT STDMETHODCALLTYPE GetSourceFactory(LONG kind, LONG record, LONG index,
                                               IUnknown** factory) override;
    // What the trace drawers ask (DataFileDrawing.cpp).
    HRESULT STDMETHODCALLTYPE GetChannelInfo(LONG flags, ULONG what, LONG channel, IUnknown** info) override;
    HRESULT STDMETHODCALLTYPE GetCurrentRecord(LONG flags, LONG* record) override;
    HRESULT STDMETHODCALLTYPE HasChannelData(LONG flags, LONG record, LONG channel, short* hasData) override;
    HRESULT STDMETHODCALLTYPE GetChannelUnits(LONG flags, LONG record, LONG channel,
                                              IAutoKVTString** units) override;
    HRESULT STDMETHODCALLTYPE GetRecordChannels(LONG flags, LONG record, LONG capacity, LONG* channels,
                                                LONG* count) override;
    HRESULT STDMETHODCALLTYPE GetChannelDataRange(LONG flags, LONGLONG channelKey, LONGLONG first,
                                                  LONGLONG last, LONG, LONG, LONG, double* range) override;
    HRESULT STDMETHODCALLTYPE CreatePointCursor(LONG flags, LONG channel, const LONGLONG* extent,
                                                const HostPosition* start, LONGLONG length,
                                                const double* pair, LONG style, IUnknown** cursor) override;
    HRESULT STDMETHODCALLTYPE CreateEventEnumerator(LONG flags, LONG channel, LONG what,
                                                    const HostPosition* start, LONG maxCount, LONG reserved,
                                                    IUnknown** enumerator) override;
    HRESULT STDMETHODCALLTYPE BeginCalcRead(LONG, LONG, LONGLONG) override { return ++mCalcReadsBegun, S_OK; }
    // How often a channel calculation began to give values.
    int CalcReadsBegun() const { return mCalcReadsBegun; }
    // How many point cursors CreatePointCursor has made.
    size_t PointCursorsMade() const { return mPointCursors; }

    // IHostChannelList
    HRESULT STDMETHODCALLTYPE GetCount(LONG* count) override;
    HRESULT STDMETHODCALLTYPE GetChannel(LONGLONG reference, IUnknown** channel) override;

    // IHostChannelDependencies: every channel reached, and the direct dependents.
    HRESULT STDMETHODCALLTYPE GetDependents(LONG reserved, LONG channel, LONG mask, IKVTBitset** all,
                                            IKVTBitset** direct) override;

    // IOnlineDataSource
    HRESULT STDMETHODCALLTYPE Advise(IOnlineDataSink* sink) override;
    HRESULT STDMETHODCALLTYPE Unadvise(IOnlineDataSink* sink) override;

    // IHostDataSourceDoc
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

protected:
    void* FindInterface(REFIID iid) override;

private:
    const Record* FindRecord(LONG record) const;
    // A plain reader of the channel from tick has something to read (the record may grow).
    bool PlainlyReadable(LONG record, LONG channel, LONG tick, LONG maxCount) const;
    // The channels that follow from channel in a map of direct dependents: those it reaches
    // directly, or all.
    static ComRef<IKVTBitset> Reached(const std::map<LONG, std::vector<LONG>>& dependents, LONG channel,
                                      bool directOnly);
    // The samples of a drawer's channel (selector 0: recorded, 4: host object) in a record
    // from a tick, at most maxCount; null when there are none.
    ComRef<IEnumFloatEx> OpenDrawerSamples(LONG flags, LONG channel, LONG record, LONG tick, LONG maxCount);
    // The drawer's channel exists (a recorded channel, or a host object with an expression).
    bool HasDrawerChannel(LONG flags, LONG channel) const;
    Record* OpenRecord();
    template <class Call> void NotifySinks(Call call);
    void ReleaseSamplingSource();

    Recording mRecording;
    ComRef<ChildDataList> mChildData;
    Calc::ObjectStore mObjects;
    StreamStore mStreams;
    ComputedEvents mComputed;
    ComRef<IStorage> mStorage;
    std::vector<ComRef<IOnlineDataSink>> mSinks;
    size_t mFactorySources = 0;
    size_t mPointCursors = 0;
    bool mSampling = false;
    std::map<LONG, std::vector<LONG>> mDependents;
    std::map<LONG, ComRef<HostCalculation>> mCalculations;
    // The channel list keeps its channel objects: made once each, handed out again.
    std::vector<ComRef<IUnknown>> mChannelObjects;
    int mCalcReadsBegun = 0;

    // Sampling through the sink: the source, how it described the channels (the selected
    // ones it feeds), their readers.
    ComRef<IDrevikDataSource> mSource;
    std::vector<ChannelDescription> mDescriptions;
    std::vector<ComRef<IEnumFloatEx>> mReaders;
};

} // namespace Host
