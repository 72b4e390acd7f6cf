/*
 * Finds events in a sampled record, judged by a threshold and by how far a peak stands out of the
 * record's noise, and hands them out through COM enumeration interfaces. Initialise has to bind a
 * sample reader first; Next and Find then pull samples on demand through ReadUntil, which measures
 * the record, scans it and appends to one event list that both search by tick. A record too short
 * to measure its own noise is judged together with neighbouring records, whose end differences are
 * cached per enumerator. When a record is finished, a note on its threshold and noise goes to the
 * class object, which collects notes under a lock. RunNoteTexts turns a list of such notes into
 * sentences for the user.
 */
#include "host/vy/CycleDetect.h"
#include "platform/owl/UniqueHandle.h"

#include "base/String.h"
#include "host/calc/Expression.h"
#include "host/vy/TextOut.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iomanip>
#include <sstream>
#include <utility>

namespace Host::VY {

namespace {

// The upper of the middle values (the median of an odd number of them).
double UpperMiddle(std::vector<double> values)
{
    // The list must not be empty, since the element at the middle is dereferenced. For {1, 2, 3,
    // 4} the index is 4 / 2 = 2, which gives 3; for three values the index is 1, the true median.
    // The vector comes by value because nth_element reorders it.
    const auto middle = values.begin() + static_cast<long>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

constexpr const wchar_t* kFunctionName = L"VYDetect";
// The source comes first and has no word in the argument text. The order must match the limits
// tables in GetParamInfo, which use the same index.
constexpr const wchar_t* kParamNames[] = {L"Source", L"Threshold", L"SD Mode"};
constexpr long kParamCount = 3;
// Samples are read this many at a time.
constexpr LONG kBlock = 65536;
// Another record's first differences are read this many samples at a time.
constexpr LONG kNeighbourBlock = 8192;
// A short record pools the records at most this far from it, and the ends of the records this far
// from the one read are kept.
constexpr int32_t kNeighbours = 64;
// Longer text is refused outright rather than cut, so a number is never read from half of its
// digits.
constexpr size_t kMaxArgumentText = 256;

// The whole word has to be a number: "1.5x" stops before the x and fails the pointer test, and
// "inf" or "nan" parse but fail isfinite. from_chars ignores the locale, so the decimal sign is a
// point whatever the system's settings. On false, value may already have been overwritten.
bool ReadNumber(const std::string& word, double& value)
{
    const auto result = std::from_chars(word.data(), word.data() + word.size(), value);
    return result.ec == std::errc() && result.ptr == word.data() + word.size() && std::isfinite(value);
}

// The order for lower_bound over the event list, which therefore has to stay sorted by ascending
// tick.
bool EventBefore(const CycleEvent& e, int64_t tick)
{
    return e.tick < tick;
}

} // namespace

// Reads up to two words, the threshold and then the mode. A word left out keeps its default, so
// empty text is valid and gives the default threshold in S.D. mode. Anything else, such as a third
// word, a control character or a character outside ASCII, refuses the whole text.
std::optional<CycleDetectArguments> ReadCycleDetectArguments(const std::wstring& text)
{
    if (text.size() > kMaxArgumentText)
        return std::nullopt;
    // Starting with one empty word keeps back() valid throughout. A blank opens a new word only
    // when the last one has characters, so leading and repeated blanks add nothing.
    std::vector<std::string> words(1);
    for (wchar_t c : text) {
        if (c == L' ' || c == L'\t') {
            if (!words.back().empty())
                words.emplace_back();
        } else if (c > 0x20 && c < 0x7F) {
            // The test above leaves only 0x21 to 0x7E, so the narrowing to char loses nothing.
            words.back().push_back(static_cast<char>(c));
        } else {
            return std::nullopt;
        }
    }
    // Empty text or a trailing blank leaves an unfilled last word, which would otherwise count
    // towards the limit of two and fail to parse as a number.
    if (words.back().empty())
        words.pop_back();
    if (words.size() > 2)
        return std::nullopt;
    CycleDetectArguments arguments;
    double mode = 1.0;
    if ((words.size() > 0 && !ReadNumber(words[0], arguments.threshold)) ||
        (words.size() > 1 && !ReadNumber(words[1], mode)))
        return std::nullopt;
    // The mode is a number rounded to a flag: 0.4 becomes trunc(0.9) = 0 and means absolute, 0.5
    // becomes trunc(1.0) = 1 and means S.D. mode. Without a second word the mode stays 1.
    arguments.sdMode = std::trunc(mode + 0.5) != 0.0;
    return arguments;
}

// CycleDetectEnum

CycleDetectEnum::CycleDetectEnum(CycleDetectClass* classObject, const CycleDetectArguments& arguments)
    : mClass(classObject), mArguments(arguments)
{
}

// Without a class object the id is written as 0 and the call fails with E_UNEXPECTED, so the
// caller's variable is set either way.
HRESULT CycleDetectEnum::GetClassId(long* classId)
{
    if (!classId)
        return E_POINTER;
    unsigned long id = 0;
    const HRESULT hr = mClass ? mClass->GetClassId(&id) : E_UNEXPECTED;
    *classId = static_cast<long>(id);
    return hr;
}

// Gives the caller its own reference. With no class object the result is null and still S_OK, so
// the caller has to test the pointer as well.
HRESULT CycleDetectEnum::GetClassObject(IHUXClassObject** classObject)
{
    if (!classObject)
        return E_POINTER;
    *classObject = static_cast<ICalcEnumClass2*>(mClass.Get());
    if (*classObject)
        (*classObject)->AddRef();
    return S_OK;
}

// The flags are written before the text is looked at, so they are filled in even when the text is
// refused. The old arguments and events are replaced only once the new text has parsed completely.
HRESULT CycleDetectEnum::SetArgumentText(IAutoKVTString* text, long* flags)
{
    if (flags)
        *flags = kEnumArgumentFlags;
    return KVT::CallAtBoundary([&] {
        const auto read = ReadCycleDetectArguments(KVT::String(text).ToWString());
        if (!read)
            return E_INVALIDARG;
        mArguments = *read;
        // Another threshold: what was found with the old one no longer holds.
        mState.Restart(mState.record, mTickInterval);
        mPosition = 0;
        // Restart put readAt back to 0, so the reader has to stand at 0 too, or the first pass
        // would measure only the tail of the record. A reader that cannot go back is dropped, and
        // Next and Find then deliver nothing until Initialise is called again.
        if (mReader && !MoveReaderTo(0))
            mReader.Reset();
        return S_OK;
    });
}

HRESULT CycleDetectEnum::GetArgumentText(IAutoKVTString** text)
{
    // Writes the threshold and then the mode as 1 or 0, the order in which
    // ReadCycleDetectArguments takes them.
    return PutText(Calc::FormatNumber(mArguments.threshold) + (mArguments.sdMode ? L" 1" : L" 0"), text);
}

HRESULT CycleDetectEnum::Clone(IUnknown* outer, IUnknown** copy)
{
    if (!copy)
        return E_POINTER;
    *copy = nullptr;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    ComRef<IEnumEventEx> made;
    const HRESULT hr = CloneEnum(made.Out());
    if (FAILED(hr))
        return hr;
    // QueryInterface takes a reference for the caller; the one held by made is released on return,
    // so the copy ends up owned by the caller alone.
    return made->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(copy));
}

// Forgets all that was found and derives the smoothing width and the reach from the tick interval
// again. The scanner is not touched here: with scanning false, Settled does not ask it, and
// ReadUntil restarts it before feeding it. The reader is not moved either, so the caller has to
// bring it to tick 0 to match readAt.
void CycleDetectEnum::RecordState::Restart(int32_t recordIndex, double tickInterval)
{
    record = recordIndex;
    readAt = 0;
    width = SmoothingWidth(tickInterval);
    reach = ProminenceReach(tickInterval);
    statistics.Reset(width);
    statisticsDone = false;
    growing = false;
    scanning = false;
    pooled.reset();
    events.clear();
    complete = false;
}

// Skip moves relative to the present position, so that is asked for first. Success is judged by
// where the reader stands afterwards, not by what Skip returns: a move that stops short, at the
// end of a shorter record for instance, gives false. A distance beyond 32 bits is clamped and
// fails the same test.
bool CycleDetectEnum::MoveReaderTo(int64_t tick)
{
    LONG at = 0;
    if (FAILED(mReader->GetPosition(&at)))
        return false;
    mReader->Skip(static_cast<LONG>(std::clamp<int64_t>(tick - at, INT32_MIN, INT32_MAX)));
    return SUCCEEDED(mReader->GetPosition(&at)) && at == tick;
}

// Binds the enumerator to one record of the first source. The old reader is dropped before
// anything is checked, so a failed call leaves none behind. What was found in the same record is
// kept, and reading goes on from readAt instead of from the start.
HRESULT CycleDetectEnum::Initialise(long record, long sourceCount, IUnknown** sources, void*,
                                    double tickInterval, long)
{
    return KVT::CallAtBoundary([&] {
        mReader.Reset();
        if (sourceCount < 1 || !sources || !sources[0])
            return E_INVALIDARG;
        ComRef<IEnumFloatEx> reader;
        if (FAILED(sources[0]->QueryInterface(IID_IEnumFloatEx, reader.OutVoid())) || !reader)
            return E_NOINTERFACE;
        mReader = reader;
        // Access to other records is optional, so the result of this query is not checked. Without
        // it, short records can still be pooled with those whose ends are already cached.
        mRecords.Reset();
        sources[0]->QueryInterface(IID_IHostSampleRecords, mRecords.OutVoid());
        mTickInterval = tickInterval;
        mPosition = 0;
        // The same record again goes on where the last reader stopped; when the new one cannot
        // stand there (the record was replaced), the record is read afresh.
        if (record != mState.record || !MoveReaderTo(mState.readAt)) {
            // Reached for another record, or when the reader could not be placed at readAt. The
            // test for the record comes first, so a reader for a different record is never moved
            // to the old record's position.
            mState.Restart(static_cast<int32_t>(record), mTickInterval);
            if (!MoveReaderTo(0)) {
                mReader.Reset();
                return E_FAIL;
            }
        }
        return S_OK;
    });
}

HRESULT CycleDetectEnum::SetStartPosition(long tick)
{
    // Only the delivery position moves. Events already found stay, and a start before the record
    // is taken as tick 0.
    mPosition = std::max<long>(tick, 0);
    return S_OK;
}

HRESULT CycleDetectEnum::ReleaseSources()
{
    // Only the reader is let go. The events and readAt stay, so a completely read record still
    // answers Next and Find, and Initialise on the same record can resume.
    mReader.Reset();
    return S_OK;
}

HRESULT CycleDetectEnum::GetArgumentFlags(long, long index, long* flags)
{
    if (!flags)
        return E_POINTER;
    *flags = index == 0 ? 0 : kEnumArgumentFlags;
    return S_OK;
}

HRESULT CycleDetectEnum::GetTickInterval(double* interval, IAutoKVTString** units)
{
    if (interval)
        *interval = mTickInterval;
    if (units)
        *units = nullptr;
    return S_OK;
}

HRESULT CycleDetectEnum::GetCapabilities(long* capabilities)
{
    if (!capabilities)
        return E_POINTER;
    *capabilities = 0;
    return S_OK;
}

HRESULT CycleDetectEnum::GetEnumTypeId(long* typeId)
{
    if (!typeId)
        return E_POINTER;
    *typeId = 0;
    return S_OK;
}

HRESULT CycleDetectEnum::GetEventTypeInfo(HostSampleTiming* info)
{
    // The values set below are the answer when no reader is bound; otherwise the reader is asked
    // to fill in its own.
    if (!info)
        return E_POINTER;
    *info = {1, 1, 0.0};
    return mReader ? mReader->GetTypeInfo(info) : S_OK;
}

// Reads on until events before the given tick are settled, the record ends, or no more samples are
// in yet. A record is normally read twice: the first pass measures its statistics, the second
// feeds the scanner. The flags in mState remember the phase, so a call that had to stop is taken
// up by the next one where it left off.
void CycleDetectEnum::ReadUntil(int64_t until)
{
    RecordState& s = mState;
    if (!mReader || s.complete)
        return;
    // The buffer is a member sized on the first read, so repeated calls do not allocate it again.
    if (mBlock.size() != static_cast<size_t>(kBlock))
        mBlock.resize(static_cast<size_t>(kBlock));
    std::vector<float>& block = mBlock;
    if (!s.statisticsDone && !s.growing) {
        // The threshold (S.D. mode) and the noise are the whole record's: it is measured first,
        // then read again.
        for (;;) {
            LONG read = 0;
            const HRESULT hr = mReader->Read(kBlock, block.data(), &read);
            // A failed read counts as no samples, and the reader's count is held within the
            // buffer, because Feed goes through exactly this many values.
            read = std::clamp<LONG>(FAILED(hr) ? 0 : read, 0, kBlock);
            s.statistics.Feed(block.data(), static_cast<size_t>(read));
            s.readAt += read;
            // Any result other than S_OK ends the record. The test comes after Feed because the
            // last read can bring samples together with its end result.
            if (hr != S_OK)
                break;
            if (read == 0) {
                // The rest of the record is not in yet. S.D. mode waits for it; in absolute
                // mode the record is judged as it grows, its noise measured as it comes.
                if (mArguments.sdMode)
                    return;
                // An absolute threshold needs no mean or S.D., so scanning can start before the
                // record is whole. With growing set, later calls pass over the measuring pass, and
                // the samples are read again from the start.
                s.growing = true;
                s.readAt = 0;
                if (!MoveReaderTo(0)) {
                    s.complete = true;
                    return;
                }
                s.scanner.RestartMeasuring(mArguments.threshold, s.width, s.reach);
                s.scanning = true;
                break;
            }
        }
        if (!s.growing) {
            // The statistics have to be finished before their noise is asked for.
            s.statistics.Finish();
            // Taken before Borrow, so what is cached for the neighbours comes from this record's
            // own differences and not from a borrowed judgement.
            RecordEnds ends = s.statistics.Noise().Ends();
            if (!s.statistics.Noise().Measured())
                if (const std::optional<PooledJudgement> pooled = PooledNoise(s.record, ends)) {
                    s.statistics.Borrow(pooled->noise, pooled->margin);
                    s.pooled = pooled;
                }
            // Has to follow PooledNoise, which still reads ends; here they are moved away.
            // KeepEnds also erases distant entries, which the pointers used during pooling must
            // not outlive.
            KeepEnds(s.record, std::move(ends));
            s.statisticsDone = true;
            // The second pass starts at the first sample again, with the threshold and the noise
            // now known.
            s.readAt = 0;
            if (!MoveReaderTo(0)) {
                s.complete = true; // no second pass: no events
                return;
            }
            // In S.D. mode the argument is a number of S.D.s and becomes a level through the
            // record's statistics; in absolute mode it is the level itself.
            s.scanner.Restart(
                mArguments.sdMode ? s.statistics.Threshold(mArguments.threshold) : mArguments.threshold,
                s.width, s.reach, s.statistics.Noise().Judged(), s.statistics.Noise().Margins());
            s.scanning = true;
        }
    }
    // Settled means that later samples can no longer change the events before that tick. The
    // scanner may lag behind the samples read, so the loop goes by its answer and not by readAt.
    while (s.scanner.SettledBefore() < until) {
        LONG read = 0;
        const HRESULT hr = mReader->Read(kBlock, block.data(), &read);
        read = std::clamp<LONG>(FAILED(hr) ? 0 : read, 0, kBlock);
        s.scanner.Feed(block.data(), static_cast<size_t>(read), s.events);
        // Kept in step with what the scanner has been fed; Initialise puts a new reader at exactly
        // this tick, so no sample is skipped or fed twice.
        s.readAt += read;
        if (hr != S_OK) {
            // A growing record had no measuring pass, so only now is it known whether its own
            // noise could be measured and whether neighbours are needed.
            if (s.growing) {
                s.scanner.EndSamples();
                RecordEnds ends = s.scanner.Noise().Ends();
                if (!s.scanner.Noise().Measured())
                    s.pooled = PooledNoise(s.record, ends);
                KeepEnds(s.record, std::move(ends));
            }
            // Only a growing record passes its pooled judgement here. For the others the
            // statistics borrowed it before the scanner was started, so it already counts.
            s.scanner.Finish(s.events, s.growing ? s.pooled : std::nullopt);
            s.complete = true;
            NoteRecordEnd();
            return;
        }
        // No samples but no end either: the record is still being sampled. Returning keeps the
        // scanner's state, and complete stays false so that a later call reads on.
        if (read == 0)
            return;
    }
}

// Gives the first differences at the ends of another record, from the cache or by reading it. With
// last false the start is enough, with last true the whole record is needed. Null means it cannot
// be opened or is still being sampled. PooledNoise holds the returned pointers while further calls
// insert, so mEnds has to be a container whose elements stay in place on insertion.
const RecordEnds* CycleDetectEnum::EndsOf(int32_t record, bool last)
{
    const auto kept = mEnds.find(record);
    // An entry made from the start of a record alone does not answer a request for its last
    // differences; the record is then read again and the entry replaced.
    if (kept != mEnds.end() && (!last || kept->second.whole))
        return &kept->second;
    ComRef<IEnumFloatEx> reader;
    if (!mRecords || mRecords->OpenRecord(record, reader.Out()) != S_OK || !reader)
        return nullptr;
    // Smoothed as this record is, so that its differences measure the same noise.
    RecordStatistics& read = mNeighbour;
    read.Reset(mState.width);
    std::vector<float>& block = mNeighbourBlock;
    block.resize(static_cast<size_t>(kNeighbourBlock));
    for (;;) {
        LONG got = 0;
        const HRESULT hr = reader->Read(kNeighbourBlock, block.data(), &got);
        got = std::clamp<LONG>(FAILED(hr) ? 0 : got, 0, kNeighbourBlock);
        read.Feed(block.data(), static_cast<size_t>(got));
        if (hr != S_OK)
            break;
        if (got == 0)
            return nullptr; // still being sampled: its ends are not known yet
        // Stops as soon as the start is known, which spares reading a long neighbour to its end.
        if (!last && read.Noise().FirstKnown())
            return &(mEnds[record] = read.Noise().Ends());
    }
    read.Finish();
    return &(mEnds[record] = read.Noise().Ends());
}

// Drops entries too far from the present record before adding its own, so the cache stays bounded
// however many records are read. At record 100 those from 36 to 164 stay. Pointers from EndsOf to
// erased entries are invalid afterwards.
void CycleDetectEnum::KeepEnds(int32_t record, RecordEnds ends)
{
    for (auto it = mEnds.begin(); it != mEnds.end();)
        it = std::abs(it->first - record) > kNeighbours ? mEnds.erase(it) : std::next(it);
    mEnds[record] = std::move(ends);
}

// Gathers neighbours outwards on both sides and lets RecordNoise::Pool judge them against this
// record's own ends. Each side stops when it has enough differences, when it is kNeighbours
// records away, or at the first record that cannot be had. For record 10 the search runs from 11
// to at most 74 and from 9 down to 0.
std::optional<PooledJudgement> CycleDetectEnum::PooledNoise(int32_t record, const RecordEnds& own)
{
    // On each side the nearest records, up to kFewestDifferences of their differences: the first of
    // those after it (read without the rest of them), the last of those before it.
    std::vector<const RecordEnds*> after, before;
    LONG count = 0;
    if (mRecords && SUCCEEDED(mRecords->GetRecordCount(&count))) {
        int64_t have = 0;
        for (int32_t r = record + 1; r < count && r <= record + kNeighbours && have < kFewestDifferences;
             ++r) {
            const RecordEnds* ends = EndsOf(r, false);
            if (!ends)
                break;
            after.push_back(ends);
            have += static_cast<int64_t>(ends->first.size());
        }
    }
    // This side needs no record count, so it is tried without access to other records too, on
    // cached ends alone. The count of differences starts afresh, as each side has to reach the
    // limit by itself.
    int64_t have = 0;
    for (int32_t r = record - 1; r >= 0 && r >= record - kNeighbours && have < kFewestDifferences; --r) {
        const RecordEnds* ends = EndsOf(r, true);
        if (!ends)
            break;
        before.push_back(ends);
        have += static_cast<int64_t>(ends->last.size());
    }
    // Nullopt means there was nothing to pool with, which NoteRecordEnd reports as the record's
    // own noise. It differs from a judgement with sides == 0, where neighbours were found but the
    // record is unlike them.
    if (after.empty() && before.empty())
        return std::nullopt;
    return RecordNoise::Pool(after, before, own, mState.width, mPool, mPoolScratch);
}

// Sums up a finished record for the class object. It runs after the scanner has finished, since it
// reads the scanner's final threshold, sample counts and events.
void CycleDetectEnum::NoteRecordEnd()
{
    const RecordState& s = mState;
    if (!mClass)
        return;
    // The noise comes from whichever object measured it: the scanner for a record judged while it
    // grew, the first pass otherwise.
    const RecordNoise& noise = s.growing ? s.scanner.Noise() : s.statistics.Noise();
    RecordNote note;
    note.record = s.record;
    note.threshold = s.scanner.Threshold();
    note.sdMode = mArguments.sdMode;
    note.k = mArguments.threshold;
    note.tickInterval = mTickInterval;
    const int64_t smoothed = s.scanner.Smoothed();
    // The part of the smoothed samples at or past the threshold, from 0 to 1. RunNoteTexts uses it
    // to tell a baseline past the level from events crossing it. A record without smoothed samples
    // gives 0 instead of a division by zero.
    note.share =
        smoothed > 0 ? static_cast<double>(s.scanner.AtOrPast()) / static_cast<double>(smoothed) : 0.0;
    note.noise = noise.Level();
    if (!noise.Margins().empty())
        note.margin = UpperMiddle(noise.Margins());
    note.measured = noise.Measured();
    note.ownNoise = !s.pooled || s.pooled->sides == 0;
    if (s.pooled) {
        note.unlike = s.pooled->sides == 0;
        note.around = s.pooled->around;
    }
    note.holdsSamples = noise.Count() > 0;
    const StepSpan steps = noise.Steps();
    note.varies = steps.changes > 0;
    // A noise taken from the rounding may differ from it in the last digits, hence the relative
    // tolerance of 1e-9. The test for a noise above 0 keeps out records that never change, where 0
    // >= 0 would hold.
    if (note.noise > 0.0 && RoundingNoise(steps.step) >= note.noise * (1.0 - 1e-9)) {
        // The rounding to the samples' step decides the noise: a digitiser's or a CSV's, or the
        // float's own where the samples hardly vary.
        if (steps.FloatRounding())
            note.floatRounding = true;
        else
            note.step = steps.step;
    }
    if (note.measured)
        note.stretches = noise.Stretches();
    // A growing record has no finished statistics, so its mean and deviation keep their defaults.
    // It occurs in absolute mode only, and the one text that uses these two values, FarLevelText,
    // is given S.D. mode notes only.
    if (!s.growing) {
        note.mean = s.statistics.Mean();
        note.deviation = s.statistics.StandardDeviation();
    }
    note.events = static_cast<int64_t>(s.events.size());
    mClass->NoteRecord(note);
}

// Events before this tick are final. It is 0 until scanning starts, because the measuring pass
// finds no events.
int64_t CycleDetectEnum::Settled() const
{
    if (mState.complete)
        return kRecordEndOffset;
    return mState.scanning ? mState.scanner.SettledBefore() : 0;
}

// Copies the events from mPosition up to endTick into the buffer. S_OK means the caller can go on
// from nextTick, even when count is 0; S_FALSE means nothing more will come. A negative endTick
// stands for the end of the record.
HRESULT CycleDetectEnum::Next(ULONG bufferBytes, long endTick, void* buffer, ULONG* count, long* nextTick)
{
    if (!count || !nextTick)
        return E_POINTER;
    *count = 0;
    *nextTick = kRecordEndOffset;
    // The buffer size is in bytes and rounds down to whole records; a buffer too small for one is
    // an error, as the call could never advance.
    const ULONG capacity = bufferBytes / sizeof(VYEventRecord);
    if (capacity == 0)
        return E_INVALIDARG;
    if (!buffer)
        return E_POINTER;
    // A complete record needs no reader any more: its events are all in mState.
    if (!mReader && !mState.complete)
        return S_FALSE; // not initialised: nothing will come
    if (mPosition == kRecordEndOffset)
        return S_FALSE;
    const int64_t end = endTick < 0 ? kRecordEndOffset : endTick;
    if (mPosition >= end) {
        *nextTick = static_cast<long>(end);
        return S_OK;
    }
    return KVT::CallAtBoundary([&] {
        ReadUntil(end);
        const auto& events = mState.events;
        // Searched afresh in each call, because SetStartPosition and Find may have moved mPosition
        // either way since the last one.
        auto it = std::lower_bound(events.begin(), events.end(), int64_t(mPosition), EventBefore);
        auto* out = static_cast<VYEventRecord*>(buffer);
        for (; it != events.end() && it->tick < end && *count < capacity; ++it) {
            out[*count] = {it->tick, it->fraction, it->value};
            ++*count;
            // One past the event just delivered, so that the next call does not deliver it again.
            mPosition = it->tick + 1;
        }
        // With a full buffer more events may wait before end, so the next tick is just after the
        // last one delivered and not end. When the events fit exactly, the next call finds out
        // that nothing is left.
        if (*count == capacity) {
            *nextTick = mPosition;
            return S_OK;
        }
        // The position advances no further than the samples can vouch for. With end 5000, 3000
        // settled and no event found, nextTick is 3000, and an event that later turns up at 4000
        // is still delivered. The position never goes back: from 3500 it stays at 3500.
        const int64_t settled = Settled();
        if (mState.complete && it == events.end()) {
            mPosition = kRecordEndOffset;
            *nextTick = kRecordEndOffset;
            return S_FALSE;
        }
        // Up to end, or as far as the samples in so far tell.
        mPosition = static_cast<long>(std::max<int64_t>(mPosition, std::min(end, settled)));
        *nextTick = mPosition;
        return S_OK;
    });
}

// Looks for one event in [lower, upper) and leaves mPosition on it, to be read with GetPosition.
// Direction 0 searches forwards, any other value backwards. The start is clamped into the range:
// with the range [100, 200), a start of 500 becomes 199. A miss returns S_FALSE, with the position
// telling where the search got to.
HRESULT CycleDetectEnum::Find(long direction, long from, long lower, long upper)
{
    if (!mReader && !mState.complete)
        return S_FALSE;
    return KVT::CallAtBoundary([&] {
        // A negative lower limit means the record's start, a negative upper limit its end.
        const int64_t low = std::max<long>(lower, 0);
        const int64_t high = upper < 0 ? kRecordEndOffset : upper;
        // An empty range is answered here, since the clamps below need low to be at most high - 1.
        if (high <= low) {
            mPosition = static_cast<long>(std::max<int64_t>(high, 0));
            return S_FALSE;
        }
        const auto& events = mState.events;
        if (direction == 0) {
            // Forwards: the first event in [max(from, lower), upper).
            const int64_t start = std::clamp<int64_t>(from, low, high - 1);
            // Reads as far as the upper limit even when an event lies nearer, because ReadUntil
            // stops at a tick and not at an event.
            ReadUntil(high);
            auto it = std::lower_bound(events.begin(), events.end(), start, EventBefore);
            if (it != events.end() && it->tick < high) {
                mPosition = it->tick;
                return S_OK;
            }
            // After a miss the position tells whether it is final. A complete record with no event
            // left gives the record's end; otherwise it is as far as the search is settled. With
            // start 100, high 9000 and 4000 settled it is 4000, from where a later search can go
            // on.
            const int64_t settled = Settled();
            mPosition = static_cast<long>(mState.complete && it == events.end()
                                              ? int64_t(kRecordEndOffset)
                                              : std::max(start, std::min(high, settled)));
            return S_FALSE;
        }
        // Backwards: the last event at or before max(from, lower) in [lower, upper), so that
        // from a record's last tick the event on that tick is found.
        const int64_t start = std::clamp<int64_t>(from, low, high - 1);
        // Only the events up to start matter, so the record is read no further than needed for
        // those.
        ReadUntil(start + 1);
        // Searching for start + 1 gives the first event after start, so the one before it is the
        // last at or before start. With events at 10, 50 and 90 and start 50, the search for 51
        // stops at 90 and the previous event is 50.
        auto it = std::lower_bound(events.begin(), events.end(), start + 1, EventBefore);
        if (it != events.begin() && std::prev(it)->tick >= low) {
            mPosition = std::prev(it)->tick;
            return S_OK;
        }
        mPosition = static_cast<long>(start);
        return S_FALSE;
    });
}

HRESULT CycleDetectEnum::GetPosition(long* tick)
{
    if (!tick)
        return E_POINTER;
    *tick = mPosition;
    return S_OK;
}

HRESULT CycleDetectEnum::Reserved6(long, long, long* out)
{
    if (out)
        *out = 0;
    return E_NOTIMPL;
}

HRESULT CycleDetectEnum::CloneEnum(IEnumEventEx** copy)
{
    if (!copy)
        return E_POINTER;
    *copy = nullptr;
    // A copy with the same arguments that delivers nothing until it is initialised; it knows
    // the noise of the records read so far.
    return KVT::CallAtBoundary([&] {
        // The copy gets the same class object, so its records are noted in the same list. Its own
        // state starts empty; only the cached ends are carried over, which spares opening those
        // neighbours again.
        auto* made = new CycleDetectEnum(mClass.Get(), mArguments);
        made->mEnds = mEnds;
        *copy = made;
        return S_OK;
    });
}

HRESULT CycleDetectEnum::GetEventSize(long* bytes)
{
    if (!bytes)
        return E_POINTER;
    *bytes = sizeof(VYEventRecord);
    return S_OK;
}

HRESULT CycleDetectEnum::GetEventDrawType(long* typeId)
{
    if (!typeId)
        return E_POINTER;
    *typeId = 0; // drawn as plain events
    return S_OK;
}

HRESULT CycleDetectEnum::Reserved10(long* out)
{
    if (out)
        *out = 0;
    return E_NOTIMPL;
}

// CycleDetectClass

void CycleDetectClass::NoteRecord(const RecordNote& note)
{
    // The enumerators made by one class object share this list, so both access to it and the
    // search for duplicates happen under the lock.
    std::lock_guard<std::mutex> hold(mNotesLock);
    // The same record is finished again whenever it is read afresh. With the same threshold in
    // force the first note stands; with another threshold the record gets a second note.
    for (const RecordNote& n : mNotes)
        if (n.record == note.record && n.threshold == note.threshold)
            return;
    mNotes.push_back(note);
}

// Hands over the notes and leaves the list empty, so each note is taken once. They arrive in the
// order the records were finished and are sorted by record; the stable sort keeps several notes on
// one record in order of arrival.
std::vector<RecordNote> CycleDetectClass::TakeRecordNotes()
{
    std::lock_guard<std::mutex> hold(mNotesLock);
    std::vector<RecordNote> notes = std::exchange(mNotes, {});
    std::stable_sort(notes.begin(), notes.end(),
                     [](const RecordNote& a, const RecordNote& b) { return a.record < b.record; });
    return notes;
}

namespace {

// A value of the detection function in the channel's unit, to three figures.
std::wstring InUnit(double si, const UnitText& unit)
{
    std::wostringstream text;
    // The value is in the base unit and is divided by the unit's power of ten: 2.5432e-11 with an
    // exponent of -12 is written as 25.4.
    text << std::setprecision(3) << si / std::pow(10.0, unit.GetExponent());
    const std::wstring name = unit.GetText();
    return name.empty() ? text.str() : text.str() + L" " + name;
}

// Records are counted from 0 inside and told from 1. At most five are named: records 0 to 6 give
// "records 1, 2, 3, 4, 5 and 2 more".
std::wstring RecordList(const std::vector<int32_t>& records)
{
    std::wstring text = records.size() == 1 ? L"record " : L"records ";
    for (size_t i = 0; i < records.size() && i < 5; ++i)
        text += (i == 0 ? L"" : L", ") + std::to_wstring(records[i] + 1);
    if (records.size() > 5)
        text += L" and " + std::to_wstring(records.size() - 5) + L" more";
    return text;
}

// The bound an event stands out by, and the noise it is kProminence of; and the margin of the
// samples' step where it counts (a hundredth of the bound or more).
std::wstring BoundText(double noise, double margin, const UnitText& unit)
{
    // Compared with the bound before the margin is added. If kProminence times the noise is 200, a
    // margin of 2 or more is added and told, a smaller one is left out of both the number and the
    // text.
    const bool counts = margin >= 0.01 * kProminence * noise;
    std::wostringstream text;
    text << InUnit(kProminence * noise + (counts ? margin : 0.0), unit) << L" or more: " << kProminence
         << L" x the smoothed noise, " << InUnit(noise, unit);
    if (counts)
        text << L", and half a step of the smoothed samples, " << InUnit(margin, unit);
    return text.str();
}

// Builds one long sentence: first the bound from the typical noise, then clauses for records that
// depart from it, for rounding, for records too short to measure, and for those without samples or
// changes. The notes must not be empty for it to make sense, which RunNoteTexts sees to.
std::wstring NoiseText(const std::vector<RecordNote>& notes, const UnitText& unit)
{
    // The middle of the records whose samples vary: one without samples, or whose samples never
    // change, has no noise to tell.
    std::vector<double> noises, margins;
    std::vector<int32_t> empty, still;
    for (const RecordNote& n : notes) {
        if (!n.holdsSamples) {
            empty.push_back(n.record);
        } else if (!n.varies) {
            still.push_back(n.record);
        } else {
            noises.push_back(n.noise);
            margins.push_back(n.margin);
        }
    }
    std::wstring text;
    if (noises.empty()) {
        text = L"no peak stands out: no sample of the records differs from the one before it";
    } else {
        // The middle noise and the middle margin are found separately and may come from different
        // records. The list is not empty here, as UpperMiddle requires.
        const double middle = UpperMiddle(noises);
        text = L"an event stands out by " + BoundText(middle, UpperMiddle(margins), unit);
        // Records whose noise differs by more than a fifth, each with its own.
        std::vector<const RecordNote*> apart;
        // With a middle noise of 10, records below 8 or above 12 are told apart; exactly 8 or 12
        // still counts as alike.
        for (const RecordNote& n : notes)
            if (n.holdsSamples && n.varies && std::fabs(n.noise - middle) > 0.2 * middle)
                apart.push_back(&n);
        if (!apart.empty()) {
            text += noises.size() > 1 ? L" (the middle of the records'; " : L" (";
            for (size_t i = 0; i < apart.size() && i < 5; ++i)
                text += (i == 0 ? L"" : L"; ") + std::wstring(L"record ") +
                        std::to_wstring(apart[i]->record + 1) +
                        (apart[i]->unlike ? L" (unlike the records around it)" : L"") + L": " +
                        BoundText(apart[i]->noise, apart[i]->margin, unit);
            if (apart.size() > 5)
                text += L"; and " + std::to_wstring(apart.size() - 5) + L" more records";
            text += L")";
        }
    }
    // Samples on steps finer than their noise: the rounding is the noise.
    const auto stepped =
        std::find_if(notes.begin(), notes.end(), [](const RecordNote& n) { return n.step > 0.0; });
    // The first record with a step speaks for all of them. Rounding to a float's precision is
    // mentioned only when no record has a coarser step to tell.
    if (stepped != notes.end())
        text += L"; the samples lie on steps of " + InUnit(stepped->step, unit) +
                L" and their noise is finer than that: the noise is taken as the rounding to the step, " +
                InUnit(stepped->step, unit) + L" / sqrt(12) = " + InUnit(RoundingNoise(stepped->step), unit) +
                L", on the blocks where it is more than the noise measured";
    else if (std::any_of(notes.begin(), notes.end(), [](const RecordNote& n) { return n.floatRounding; }))
        text += L"; the samples vary by no more than the rounding of their values to a float's precision: "
                L"the noise is taken as that rounding";
    // Records too short to measure their noise: pooled with the records around them that agree
    // with them, or judged by their own where theirs is plainly unlike those records'.
    std::vector<int32_t> pooled, alone, unlike;
    std::vector<double> pooledNoises;
    const RecordNote* firstUnlike = nullptr;
    for (const RecordNote& n : notes) {
        if (n.measured || !n.holdsSamples)
            continue;
        // Tested before ownNoise, because NoteRecordEnd sets ownNoise for an unlike record as
        // well; the other way round it would be listed as having no neighbours at all.
        if (n.unlike) {
            unlike.push_back(n.record);
            firstUnlike = firstUnlike ? firstUnlike : &n;
        } else {
            (n.ownNoise ? alone : pooled).push_back(n.record);
        }
        if (!n.ownNoise)
            pooledNoises.push_back(n.noise);
    }
    if (!pooled.empty()) {
        // A record in pooled also put its noise into pooledNoises, so there is a smallest and a
        // largest to dereference. When they are equal, one number is told instead of a range.
        const auto [low, high] = std::minmax_element(pooledNoises.begin(), pooledNoises.end());
        text += L"; " + RecordList(pooled) +
                (pooled.size() == 1 ? L" is too short to measure its noise (fewer than "
                                    : L" are too short to measure their noise (fewer than ") +
                std::to_wstring(kFewestDifferences) + L" differences): " +
                (pooled.size() == 1 ? L"it was" : L"each was") +
                L" judged by its differences together with the nearest of the records around it, " +
                (*low == *high ? InUnit(*low, unit)
                               : L"from " + InUnit(*low, unit) + L" to " + InUnit(*high, unit));
    }
    if (!unlike.empty()) {
        // Set together with the first entry of unlike, so it is not null here. Its figures serve
        // as the example when several records are listed.
        const RecordNote& n = *firstUnlike;
        text += L"; " + RecordList(unlike) +
                (unlike.size() == 1
                     ? L" is too short to measure its noise alone, but plainly " +
                           std::wstring(n.noise > n.around ? L"noisier" : L"quieter") +
                           L" than the records around it (" + InUnit(n.noise, unit) + L" against " +
                           InUnit(n.around, unit) + L"): it was judged by its own noise"
                     : std::wstring(L" are too short to measure their noise alone, but each "
                                    L"plainly unlike the records around it (record ") +
                           std::to_wstring(n.record + 1) + L": " + InUnit(n.noise, unit) + L" against " +
                           InUnit(n.around, unit) + L"): each was judged by its own noise");
    }
    if (!alone.empty())
        text += L"; " + RecordList(alone) +
                (alone.size() == 1 ? L" is too short to measure its noise and has no other records to pool "
                                     L"with: it was judged by its own few differences"
                                   : L" are too short to measure their noise and have no other records to "
                                     L"pool with: each was judged by its own few differences");
    if (!empty.empty())
        text += L"; " + RecordList(empty) + (empty.size() == 1 ? L" holds no samples" : L" hold no samples");
    if (!still.empty())
        text += L"; " + RecordList(still) +
                (still.size() == 1 ? L" never changes: no peak stands out of it"
                                   : L" never change: no peak stands out of them");
    return text + L".";
}

// Where the noise of a record changes by more than a fifth: the stretches judged by another noise
// than most of the record, as changes and back.
std::wstring ChangesText(const std::vector<RecordNote>& notes, const UnitText& unit)
{
    // Writes at most five records in full and only counts the rest that have stretches. A stretch
    // is told against the record's main noise, n.noise.
    std::wostringstream text;
    int records = 0, more = 0;
    for (const RecordNote& n : notes) {
        if (n.stretches.empty())
            continue;
        if (records == 5) {
            ++more;
            continue;
        }
        text << (records == 0 ? L"the noise changes in record " : L"; in record ") << n.record + 1;
        // A change is placed to about a block of differences: as many decimals as tell one apart.
        const double block = static_cast<double>(kNoiseBlock) * n.tickInterval;
        // The number of decimals follows the block's length: a block of 0.02 s gives ceil(1.7) =
        // 2, one of 5 s gives 0. The clamp holds it to between 0 and 6, and without a usable tick
        // interval it is 3, as the logarithm would have no meaning.
        const int decimals =
            block > 0.0 ? std::clamp(static_cast<int>(std::ceil(-std::log10(block))), 0, 6) : 3;
        const auto seconds = [&](int64_t tick) {
            std::wostringstream at;
            at << std::fixed << std::setprecision(decimals) << static_cast<double>(tick) * n.tickInterval;
            return at.str();
        };
        const size_t told = std::min<size_t>(n.stretches.size(), 4);
        for (size_t i = 0; i < told; ++i) {
            const NoiseStretch& s = n.stretches[i];
            text << (i == 0 ? L" " : i + 1 == told ? L" and " : L", ");
            // A negative end means the stretch runs on to the end of the record, so there is one
            // change and no way back. A stretch from the start is told by where it ends, again as
            // one change. Any other has both ends and is told with its length.
            if (s.to < 0)
                text << L"at " << seconds(s.from) << L" s from " << InUnit(n.noise, unit) << L" to "
                     << InUnit(s.noise, unit);
            else if (s.fromStart)
                text << L"at " << seconds(s.to) << L" s from " << InUnit(s.noise, unit) << L" to "
                     << InUnit(n.noise, unit);
            else
                text << L"at " << seconds(s.from) << L" s from " << InUnit(n.noise, unit) << L" to "
                     << InUnit(s.noise, unit) << L" and at " << seconds(s.to) << L" s back ("
                     << (s.noise > n.noise ? L"a burst of " : L"a quieter stretch of ")
                     << seconds(s.to - s.from) << L" s)";
        }
        if (n.stretches.size() > told)
            text << L" (and " << n.stretches.size() - told << L" more times)";
        ++records;
    }
    // An empty text tells RunNoteTexts to leave this note out.
    if (records == 0)
        return {};
    if (more > 0)
        text << L"; and in " << more << (more == 1 ? L" more record" : L" more records");
    text << L" (the smoothed noise S.D.s): each peak is judged by the noise around it, so the bound an event "
            L"stands out by moves with it.";
    return text.str();
}

std::wstring PastLevelText(const std::vector<RecordNote>& past)
{
    // The list must hold at least one record; the first is described in full and the others are
    // only counted.
    const RecordNote& first = past.front();
    std::wostringstream text;
    text << L"the detection function lies at or past the "
         << (first.sdMode ? L"threshold of " : L"absolute threshold ");
    // In S.D. mode the user gave a multiple, so k is shown; in absolute mode the threshold itself
    // is what was given.
    if (first.sdMode)
        text << first.k << L" S.D.s of the record";
    else
        text << first.threshold;
    text << L" for " << std::lround(100.0 * first.share) << L" % of record " << first.record + 1
         << L"'s samples";
    if (past.size() > 1)
        text << L" (and for most of " << past.size() - 1
             << (past.size() == 2 ? L" more record" : L" more records") << L")";
    text << L": its baseline itself is past that level, so the level tells no event from the baseline, "
            L"and the rows are the peaks that stand out of the signal by "
         << kProminence << L" noise S.D.s wherever they are. ";
    if (first.sdMode)
        text << L"A threshold of S.D.s is the record's mean plus that many of its S.D.s: below 0 it lies "
                L"inside the signal; use a threshold above 0.";
    else
        text << L"An absolute threshold is a level of the detection function measured from 0, not from the "
                L"baseline: set it beyond the baseline (function=negative turns the channel over), or use "
                L"mode=sd.";
    return text.str();
}

std::wstring FarLevelText(const std::vector<RecordNote>& distant, const UnitText& unit)
{
    // The list must not be empty. The notes here are S.D. mode notes with a mean and a deviation,
    // from which the distance of the level and the ratio to the noise are worked out.
    const RecordNote& first = distant.front();
    std::wostringstream text;
    text << L"the threshold of " << first.k << L" S.D.s of record " << first.record + 1 << L" lies "
         << InUnit(first.threshold - first.mean, unit)
         << L" past its mean, further than an event must stand out ("
         << BoundText(first.noise, first.margin, unit) << L"), and no peak reaches it";
    if (distant.size() > 1)
        text << L" (so too in " << distant.size() - 1
             << (distant.size() == 2 ? L" more record" : L" more records") << L")";
    text << L": the record's S.D. (" << InUnit(first.deviation, unit) << L", " << std::setprecision(2)
         << first.deviation / first.noise
         << L" x its noise) is more a baseline that steps or drifts than its events. A threshold of S.D.s "
            L"follows the whole record; mode=absolute sets a level of the detection function itself.";
    return text.str();
}

} // namespace

// Gives the texts in a fixed order: the noise, its changes within records, a level inside the
// baseline, a level out of reach. Notes that are not empty always yield the first text; the others
// appear only where some record calls for them.
std::vector<std::wstring> RunNoteTexts(const std::vector<RecordNote>& notes, const UnitText& unit)
{
    std::vector<std::wstring> texts;
    if (notes.empty())
        return texts;
    texts.push_back(NoiseText(notes, unit));
    if (std::wstring changes = ChangesText(notes, unit); !changes.empty())
        texts.push_back(std::move(changes));
    // Most of the smoothed samples at or past the level: the signal rests there, not only its
    // events (a record too short to measure its noise may be all event).
    std::vector<RecordNote> past, distant;
    for (const RecordNote& n : notes) {
        // A share of exactly one half is not yet most of the samples. This test comes first, so a
        // record goes into one of the two lists at most.
        if (2.0 * n.share > 1.0 && n.measured)
            past.push_back(n);
        else if (n.sdMode && n.events == 0 && n.threshold - n.mean > kProminence * n.noise)
            distant.push_back(n);
    }
    if (!past.empty())
        texts.push_back(PastLevelText(past));
    if (!distant.empty())
        texts.push_back(FarLevelText(distant, unit));
    return texts;
}

void* CycleDetectClass::FindInterface(REFIID iid)
{
    // The pointer leaves as void*, so the cast decides which base's address the caller gets. It is
    // the same base that CycleDetectEnum::GetClassObject hands out.
    if (iid == IID_IHUXClassObject)
        return static_cast<ICalcEnumClass2*>(this);
    return ComObject::FindInterface(iid);
}

HRESULT CycleDetectClass::GetClassId(unsigned long* classId)
{
    if (!classId)
        return E_POINTER;
    *classId = mClassId;
    return S_OK;
}

// The caller gets a pointer to the shared constant, not a copy, and must not free it.
HRESULT CycleDetectClass::GetCategory(const GUID** category)
{
    if (!category)
        return E_POINTER;
    *category = &kCalcEnumCategory;
    return S_OK;
}

HRESULT CycleDetectClass::GetName(BSTR* name)
{
    if (!name)
        return E_POINTER;
    OWL::ReplaceBstr(name);
    *name = SysAllocString(kFunctionName);
    // SysAllocString returns null when memory runs out. On success the string belongs to the
    // caller, who releases it with SysFreeString.
    return *name ? S_OK : E_OUTOFMEMORY;
}

HRESULT CycleDetectClass::IsCategory(const GUID* category)
{
    // A null category is answered like a foreign one, with S_FALSE instead of an error.
    return category && *category == kCalcEnumCategory ? S_OK : S_FALSE;
}

HRESULT CycleDetectClass::GetFunctionName(IAutoKVTString** name)
{
    return PutText(kFunctionName, name);
}

HRESULT CycleDetectClass::GetDescription(IAutoKVTString** description)
{
    return PutText(L"Threshold cycle detection", description);
}

HRESULT CycleDetectClass::GetReserved(long* value)
{
    if (!value)
        return E_POINTER;
    *value = 0;
    return S_OK;
}

HRESULT CycleDetectClass::Reserved10(void*, void*, void*, void*, void*, void*, void** out)
{
    if (out)
        *out = nullptr;
    return E_NOTIMPL;
}

HRESULT CycleDetectClass::CreateEnum(IHostDataFile*, ICalcEnum** calcEnum)
{
    if (!calcEnum)
        return E_POINTER;
    *calcEnum = nullptr;
    // The new enumerator starts with the default arguments until SetArgumentText replaces them. It
    // is given this object, which is how its record notes get back to NoteRecord.
    return KVT::CallAtBoundary([&] {
        *calcEnum = new CycleDetectEnum(this, CycleDetectArguments());
        return S_OK;
    });
}

HRESULT CycleDetectClass::CreateEnumAggregated(IUnknown* outer, IHostDataFile* dataFile, IUnknown** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // Aggregation is refused, as in the enumerator's Clone. The result stays null then, having
    // been cleared first.
    if (outer)
        return CLASS_E_NOAGGREGATION;
    ComRef<ICalcEnum> made;
    const HRESULT hr = CreateEnum(dataFile, made.Out());
    if (FAILED(hr))
        return hr;
    return made->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(object));
}

HRESULT CycleDetectClass::GetParamsKind(long* kind)
{
    if (!kind)
        return E_POINTER;
    *kind = 1;
    return S_OK;
}

HRESULT CycleDetectClass::GetAlias(long, IAutoKVTString** alias)
{
    return PutText(L"ALEND", alias);
}

// Each output is optional, so a caller can ask for a single value; without a name pointer no
// string is made.
HRESULT CycleDetectClass::GetFunctionInfo(IAutoKVTString** name, long* typeId, long* paramCount,
                                          long* sourceCount, long* functionFlags, long* resultFlags)
{
    if (typeId)
        *typeId = static_cast<long>(mClassId);
    // The count includes the source; the argument text carries only the other two, the threshold
    // and the mode.
    if (paramCount)
        *paramCount = kParamCount;
    if (sourceCount)
        *sourceCount = 1;
    // No function flags: the argument text is the bare numbers.
    if (functionFlags)
        *functionFlags = 0;
    if (resultFlags)
        *resultFlags = kCalcEventSource;
    return name ? PutText(kFunctionName, name) : S_OK;
}

HRESULT CycleDetectClass::GetParamInfo(long index, double* upper, double* lower, long* flags,
                                       IAutoKVTString** name)
{
    // Checked before the tables are indexed; they have one entry for each parameter.
    if (index < 0 || index >= kParamCount)
        return E_INVALIDARG;
    // The source has no range and gives 0 for both limits. The threshold may have either sign, so
    // its limits lie far out on both sides, and the mode runs from 0 to 1.
    const double highs[] = {0.0, 1e300, 1.0};
    const double lows[] = {0.0, -1e300, 0.0};
    if (upper)
        *upper = highs[index];
    if (lower)
        *lower = lows[index];
    if (flags)
        *flags = index == 0 ? kCalcChannelSource : kCalcEventSource;
    return name ? PutText(kParamNames[index], name) : S_OK;
}

HRESULT CycleDetectClass::AcceptsSource(long sourceIndex, long sourceFlags)
{
    if (sourceIndex != 0)
        return E_INVALIDARG;
    // All bits of kCalcChannelSource have to be set, not just one of them. An unsuitable source is
    // a plain no, S_FALSE, while an index other than 0 is an error.
    return (sourceFlags & kCalcChannelSource) == kCalcChannelSource ? S_OK : S_FALSE;
}

} // namespace Host::VY
