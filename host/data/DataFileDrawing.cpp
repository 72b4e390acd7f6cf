// The data file's answers to the trace drawers: channel scaling, units and data, point
// cursors and event enumerators, for recorded channels (selector 0) and host objects
// (selector 4), whose samples and events come from their expressions.
#include "base/String.h"
#include "host/com/ComGuard.h"
#include "host/data/DataFile.h"
#include "host/data/PointCursor.h"
#include "host/data/SourceFactory.h"
#include "platform/hostapi/IDrevikRecordDrawer.h"
#include "platform/hostapi/IEnumEventEx.h"
#include "platform/hostapi/IHostDocumentInfo.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Host {

namespace {

// Queries that name a channel first pass HasDrawerChannel, where the low byte of the flags decides
// whether the number is an index into the recording or the id of a host object. From there both
// kinds share one path: OpenDrawerSamples gives a reader from a tick of one record, or null.
// GetChannelInfo and GetChannelDataRange fold such readers through WidenRange into a {max, min}
// pair, while a point cursor keeps a callback that opens them later. Event enumerators take
// another way, through a SourceFactory, and exist only for host objects.
constexpr ULONG kSelectorRecorded = 0;
constexpr ULONG kSelectorObject = kRefKindObject;
// Units queries: the unit text alone, or as shown with its prefix.
constexpr LONG kUnitsBare = 0x1000;
// Wins over 0x1000 when both bits are set; with neither bit the prefixed text is given as well.
constexpr LONG kUnitsShown = 0x2000;
// Both the buffer size and the most that one Read is asked for, so a long record is never held in
// memory whole.
constexpr LONG kRangeReadBlock = 4096;

ULONG SelectorOf(LONG flags)
{
    // The units bits lie above this byte, so they can be combined with a selector: 0x1004 still
    // selects 4.
    return static_cast<ULONG>(flags) & 0xFFu;
}

// A channel's scaling: its display pair and the range of its values.
class ChannelScaling : public ComObject<IHostChannelScaling>
{
public:
    // The maximum comes before the minimum, as in every range pair here; all four are doubles, so
    // a swapped call would still compile.
    ChannelScaling(double factor, double offset, double max, double min)
        : mFactor(factor), mOffset(offset), mMax(max), mMin(min)
    {
    }
    HRESULT STDMETHODCALLTYPE GetScale(double* pair) override { return GetScalePair(0, pair); }
    HRESULT STDMETHODCALLTYPE GetScalePair(ULONG, double* pair) override
    {
        if (!pair)
            return E_POINTER;
        pair[0] = mFactor;
        pair[1] = mOffset;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetRange(ULONG, double* range) override
    {
        if (!range)
            return E_POINTER;
        range[0] = mMax;
        range[1] = mMin;
        // A channel without a finite value keeps max = -infinity and min = +infinity. The pair is
        // written all the same, and S_FALSE tells the caller that it is no range.
        return mMax >= mMin ? S_OK : S_FALSE;
    }

private:
    double mFactor, mOffset, mMax, mMin;
};

// Widens {max, min} by the values a reader gives, up to count of them (all for -1).
void WidenRange(IEnumFloatEx* reader, LONGLONG count, double* range)
{
    std::vector<float> buffer(kRangeReadBlock);
    while (reader && count != 0) {
        // A count of 10000 is read as 4096, 4096 and 1808. A negative count is never reduced, so
        // it runs until the reader ends.
        const LONG ask =
            count < 0 ? kRangeReadBlock : static_cast<LONG>(std::min<LONGLONG>(count, kRangeReadBlock));
        LONG read = 0;
        const HRESULT hr = reader->Read(ask, buffer.data(), &read);
        // The reported number indexes the buffer below, so it is held to what was asked for.
        read = std::clamp<LONG>(read, 0, ask);
        // NaN and infinities are gaps, not values: a single infinity would otherwise become the
        // range.
        for (LONG i = 0; i < read; ++i)
            if (std::isfinite(buffer[static_cast<size_t>(i)])) {
                range[0] = std::max<double>(range[0], buffer[static_cast<size_t>(i)]);
                range[1] = std::min<double>(range[1], buffer[static_cast<size_t>(i)]);
            }
        if (count > 0)
            count -= read;
        // Tested only after the block is folded in, so a short last block that comes with S_FALSE
        // still counts. The test for zero stops a reader that keeps answering S_OK without
        // samples.
        if (hr != S_OK || read == 0)
            break;
    }
}

} // namespace

// The other methods rely on this check: once it has passed they index the channels, or use the
// result of mObjects.Find, without testing again.
bool DataFile::HasDrawerChannel(LONG flags, LONG channel) const
{
    switch (SelectorOf(flags)) {
    case kSelectorRecorded:
        return channel >= 0 && static_cast<size_t>(channel) < mRecording.channels.size();
    case kSelectorObject: {
        const ComRef<Calc::HostObject> object = mObjects.Find(channel);
        return object && object->HasExpression();
    }
    default:
        return false;
    }
}

ComRef<IEnumFloatEx> DataFile::OpenDrawerSamples(LONG flags, LONG channel, LONG record, LONG tick,
                                                 LONG maxCount)
{
    // The channel check has to come before the object branch, which dereferences the found object.
    if (!HasDrawerChannel(flags, channel) || !FindRecord(record) || tick < 0)
        return {};
    if (SelectorOf(flags) == kSelectorObject)
        return mObjects.OpenCalculatedChannel(mObjects.Find(channel)->Channel(), this, record, tick,
                                              maxCount);
    ComRef<IEnumFloatEx> reader;
    if (OpenSampleReader(kReadChannel, channel, MakeHostPosition(record, tick), maxCount, 0, reader.Out()) !=
        S_OK)
        return {};
    return reader;
}

HRESULT DataFile::GetChannelInfo(LONG flags, ULONG, LONG channel, IUnknown** info)
{
    if (!info)
        return E_POINTER;
    *info = nullptr;
    if (!HasDrawerChannel(flags, channel))
        return E_INVALIDARG;
    return Guard([&] {
        // Shown in the channel's prefixed unit: a millivolt channel shows values x 1000.
        double factor = 1.0;
        if (SelectorOf(flags) == kSelectorRecorded)
            factor = std::pow(10.0, -mRecording.channels[static_cast<size_t>(channel)].unit.GetExponent());
        else
            factor = std::pow(10.0, -SplitUnit(mObjects.Find(channel)->Units()).GetExponent());
        // Starts inverted so that the first finite value replaces both ends. The range stays in
        // the values as read; the factor is not applied to it.
        double range[2] = {-std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
        for (size_t r = 0; r < mRecording.records.size(); ++r) {
            // Every record is read from tick 0 to its end, so the cost grows with the whole file.
            // A record that gives no reader leaves the range as it was.
            const ComRef<IEnumFloatEx> reader =
                OpenDrawerSamples(flags, channel, static_cast<LONG>(r), 0, kReadNoLimit);
            WidenRange(reader.Get(), -1, range);
        }
        *info = static_cast<IHostChannelScaling*>(new ChannelScaling(factor, 0.0, range[0], range[1]));
        return S_OK;
    });
}

HRESULT DataFile::GetCurrentRecord(LONG, LONG* record)
{
    if (!record)
        return E_POINTER;
    // The record being sampled is the last one.
    *record = static_cast<LONG>(mRecording.records.size()) - 1;
    // An empty file gives -1 with S_FALSE.
    return *record >= 0 ? S_OK : S_FALSE;
}

// The answer rests on the record's length alone, whichever valid channel is asked for; -1 is the
// COM value for true.
HRESULT DataFile::HasChannelData(LONG flags, LONG record, LONG channel, short* hasData)
{
    if (!hasData)
        return E_POINTER;
    *hasData = 0;
    const Record* r = FindRecord(record);
    if (!r || !HasDrawerChannel(flags, channel))
        return E_INVALIDARG;
    *hasData = r->LengthTicks() > 0 ? -1 : 0;
    return S_OK;
}

HRESULT DataFile::GetChannelUnits(LONG flags, LONG record, LONG channel, IAutoKVTString** units)
{
    if (!units)
        return E_POINTER;
    *units = nullptr;
    // The record matters only to a recorded channel, whose unit is looked up with it; an object's
    // unit is its own. The all-records value passes without naming a record.
    if ((record != kHostAllRecordsUnits && !FindRecord(record)) || !HasDrawerChannel(flags, channel))
        return E_INVALIDARG;
    return Guard([&] {
        const UnitText unit = SelectorOf(flags) == kSelectorRecorded
                                  ? mRecording.ChannelUnit(static_cast<size_t>(channel), FindRecord(record))
                                  : SplitUnit(mObjects.Find(channel)->Units());
        // 0x1000 without 0x2000 asks for the unit alone: the caller shows the prefix itself.
        const bool bare = (flags & kUnitsBare) != 0 && (flags & kUnitsShown) == 0;
        *units = KVT::String(bare ? unit.unit : unit.GetText()).GetInterfaceAddRef();
        return S_OK;
    });
}

HRESULT DataFile::GetRecordChannels(LONG flags, LONG record, LONG capacity, LONG* channels, LONG* count)
{
    if (!count || (capacity > 0 && !channels))
        return E_POINTER;
    *count = 0;
    if (!FindRecord(record))
        return E_INVALIDARG;
    return Guard([&] {
        std::vector<LONG> found;
        if (SelectorOf(flags) == kSelectorRecorded) {
            for (size_t c = 0; c < mRecording.channels.size(); ++c)
                found.push_back(static_cast<LONG>(c));
        } else if (SelectorOf(flags) == kSelectorObject) {
            for (const ComRef<Calc::HostObject>& object : mObjects.Objects())
                if (object->HasExpression())
                    found.push_back(object->Id());
        }
        *count = static_cast<LONG>(found.size());
        // The count is always the full number, even when fewer fit: 5 channels with a capacity of
        // 3 give a count of 5, three entries and S_FALSE. A capacity of 0 may come with a null
        // array, to ask for the count first.
        const size_t n = std::min(found.size(), static_cast<size_t>(std::max<LONG>(capacity, 0)));
        std::copy_n(found.begin(), n, channels);
        return n == found.size() ? S_OK : S_FALSE;
    });
}

HRESULT DataFile::GetChannelDataRange(LONG flags, LONGLONG channelKey, LONGLONG first, LONGLONG last, LONG,
                                      LONG, LONG, double* range)
{
    if (!range)
        return E_POINTER;
    const LONG channel = DrawerChannelIndex(channelKey);
    if (!HasDrawerChannel(flags, channel))
        return E_INVALIDARG;
    return Guard([&] {
        double found[2] = {-std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
        // Both ends are cut to the records that exist; an empty file gives a last record of -1 and
        // the loop does not run.
        const LONG firstRecord = std::max<LONG>(HostPositionRecord(first), 0);
        const LONG lastRecord =
            std::min<LONG>(HostPositionRecord(last), static_cast<LONG>(mRecording.records.size()) - 1);
        for (LONG r = firstRecord; r <= lastRecord; ++r) {
            const LONG from = r == HostPositionRecord(first) ? std::max<LONG>(HostPositionTick(first), 0) : 0;
            // The last tick is included, hence the + 1: ticks 100 to 199 give 200 - 100 = 100
            // samples. Widening before adding keeps the largest LONG tick from overflowing.
            // Records before the last one are read to their end.
            const LONGLONG to = r == HostPositionRecord(last)
                                    ? static_cast<LONGLONG>(HostPositionTick(last)) + 1
                                    : std::numeric_limits<LONGLONG>::max();
            // Needed because WidenRange takes a negative count as no limit: ticks 10 to 5 would
            // give 6 - 10 = -4 and read the rest of the record.
            if (to <= from)
                continue;
            const ComRef<IEnumFloatEx> reader = OpenDrawerSamples(flags, channel, r, from, kReadNoLimit);
            WidenRange(reader.Get(), to == std::numeric_limits<LONGLONG>::max() ? -1 : to - from, found);
        }
        // Still inverted when no finite value was found; the caller's range is then left
        // untouched.
        if (!(found[0] >= found[1]))
            return S_FALSE;
        range[0] = found[0];
        range[1] = found[1];
        return S_OK;
    });
}

HRESULT DataFile::CreatePointCursor(LONG flags, LONG channel, const LONGLONG* extent,
                                    const HostPosition* start, LONGLONG, const double* pair, LONG,
                                    IUnknown** cursor)
{
    if (!cursor)
        return E_POINTER;
    *cursor = nullptr;
    if (!extent || !start || !pair)
        return E_POINTER;
    if (!FindRecord(start->record) || !HasDrawerChannel(flags, channel) || start->tick < 0 || extent[0] < 0 ||
        extent[1] < 0)
        return E_INVALIDARG;
    return Guard([&] {
        const LONG record = start->record;
        // The callback outlives this call, so it holds a reference that keeps the file alive as
        // long as the cursor keeps the callback.
        ComRef<DataFile> self(this);
        // Bound to the start record: the cursor chooses only the tick, and each call opens a new
        // reader there.
        PointCursor::Opener opener = [self, flags, channel, record](LONG tick) {
            return self->OpenDrawerSamples(flags, channel, record, tick, kReadNoLimit);
        };
        *cursor = static_cast<IHostPointCursor*>(
            new PointCursor(std::move(opener), extent[0], extent[1], start->tick, pair));
        // Reached only once the cursor has been made, so a constructor that throws is not counted.
        ++mPointCursors;
        return S_OK;
    });
}

HRESULT DataFile::CreateEventEnumerator(LONG flags, LONG channel, LONG, const HostPosition* start,
                                        LONG maxCount, LONG, IUnknown** enumerator)
{
    if (!enumerator)
        return E_POINTER;
    *enumerator = nullptr;
    if (!start)
        return E_POINTER;
    if (!FindRecord(start->record) || !HasDrawerChannel(flags, channel) || start->tick < 0)
        return E_INVALIDARG;
    // A recorded channel has samples, no events.
    if (SelectorOf(flags) != kSelectorObject)
        return S_FALSE;
    return Guard([&] {
        auto factory = ComRef<SourceFactory>::Adopt(
            new SourceFactory(*this, static_cast<LONG>(kRefKindObject), start->record, channel));
        ComRef<IUnknown> source;
        const HRESULT hr = factory->Open(0, start->tick, maxCount, 0, source.Out());
        // A failure is passed on as it is; any other answer without a source means no events, and
        // the enumerator stays null.
        if (hr != S_OK || !source)
            return FAILED(hr) ? hr : S_FALSE;
        ComRef<IEnumEventEx> events;
        if (FAILED(source->QueryInterface(IID_IEnumEventEx, events.OutVoid())) || !events)
            return S_FALSE; // the expression gives samples, not events
        *enumerator = events.Detach();
        return S_OK;
    });
}

} // namespace Host
