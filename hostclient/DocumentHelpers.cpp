/*
 * Free functions that answer questions about a host document by querying it, or its channel data,
 * for one interface after another. They share no state of their own; the small Query and
 * ChannelData helpers carry a lookup from document to data to channel. A missing interface mostly
 * ends in a default, an empty text or false instead of an error. The functions cover channel
 * counts and texts, calculations and their links, preview and value ranges, and the parsing and
 * formatting of channel references and numbers.
 */
#include "hostclient/DocumentHelpers.h"
#include "platform/owl/Window.h"

#include "hostclient/HostAccessors.h"
#include "hostclient/TypeIdClass.h"
#include "hostclient/TypeIds.h"
#include "platform/hostapi/ComRef.h"
#include "platform/owl/UniqueHandle.h"
#include "platform/hostapi/ICustomDocument.h"
#include "base/Bitset.h"
#include "platform/hostapi/IHostChannelDependencies.h"
#include "platform/hostapi/IHostChannelList.h"
#include "platform/hostapi/IHostKeptFiles.h"
#include "platform/hostapi/IHostDataDocument.h"
#include "platform/hostapi/IHostDocumentInfo.h"
#include "platform/hostapi/IHostRecordData.h"
#include "platform/hostapi/IHostSelection.h"
#include "platform/hostapi/IPersistObject.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <locale>
#include <sstream>

namespace {

// Gives an empty reference for a null object as well as for a refused interface, so callers test
// only the result and can chain queries without null checks.
template <class I> ComRef<I> Query(IUnknown* object)
{
    ComRef<I> result;
    if (object)
        object->QueryInterface(__uuidof(I), result.OutVoid());
    return result;
}

ComRef<IUnknown> ChannelData(IUnknown* document)
{
    ComRef<IUnknown> data;
    if (auto doc = Query<IHostDataDocument>(document))
        doc->GetChannelData(data.Out());
    return data;
}

// The channel list of a document's data; an object that is no document but the data itself
// (the data file, as the self-checks pass it) gives its own.
ComRef<IHostChannelList> ChannelList(IUnknown* documentOrData)
{
    if (Query<IHostDataDocument>(documentOrData))
        return Query<IHostChannelList>(ChannelData(documentOrData).Get());
    return Query<IHostChannelList>(documentOrData);
}

// The type id of a family, or 0 when the framework cannot be reached.
template <const GUID* Guid, unsigned short N> unsigned long SafeTypeId()
{
    try {
        return TypeIdClass<Guid, N>::GetTypeId();
    } catch (...) {
        return 0;
    }
}

const wchar_t* const kChannelWord = L"channel";

} // namespace

KVT::String GetDocumentName(IUnknown* document)
{
    KVT::String name;
    ComRef<ICustomDocument> named;
    if (document)
        document->QueryInterface(IID_ICustomDocument, named.OutVoid());
    OWL::TBstrHandle text;
    // The length comes from the BSTR itself, so the text is not cut at an embedded null character.
    if (named && SUCCEEDED(named->GetName(text.Out())) && text)
        name = KVT::String(text.Get(), static_cast<int>(::SysStringLen(text.Get())));
    return name;
}

int32_t GetMaxChannelCount(IUnknown* document)
{
    // 16 stands in for each count the host does not write, and is the result without a data
    // document. It is no lower limit: written counts of 4, 2 and 8 give 8.
    LONG a = 16, b = 16, c = 16;
    if (auto doc = Query<IHostDataDocument>(document)) {
        doc->GetChannelCount(&a);
        doc->GetShownChannelCount(&b);
        doc->GetViewChannelCount(0, &c);
    }
    return std::max({a, b, c});
}

KVT::String GetChannelText(IUnknown* document, LONGLONG reference, int32_t option)
{
    // No document gives a question mark, while a document without record data gives an empty text.
    if (!document)
        return KVT::String(L"?");
    KVT::String text;
    if (auto data = Query<IHostRecordData>(ChannelData(document).Get())) {
        KVT::StringOutParam out(text);
        data->GetReferenceText(static_cast<LONG>(ReferenceKind(reference)), ReferenceIndex(reference), option,
                               out);
    }
    return text;
}

// Reports whether the channel behind reference carries a calculation of the given type. calc may
// be null when only the answer matters. True can come with a null *calc, when the type matches but
// the channel offers no IChannelCalc; otherwise the caller receives the reference.
bool FindChannelCalc(IUnknown* document, LONGLONG reference, unsigned long typeId, IChannelCalc** calc)
{
    if (calc)
        *calc = nullptr;
    const ComRef<IUnknown> data = ChannelData(document);
    if (!data)
        return false;
    auto list = Query<IHostChannelList>(data.Get());
    if (!list)
        return false;
    ComRef<IUnknown> channel;
    list->GetChannel(reference, channel.Out());
    if (!channel)
        return false;
    auto calculation = Query<ICalculation>(channel.Get());
    if (!calculation)
        return false;
    unsigned long found = 0;
    if (FAILED(calculation->GetTypeId(&found)) || found != typeId)
        return false;
    auto channelCalc = Query<IChannelCalc>(channel.Get());
    if (calc && channelCalc)
        *calc = channelCalc.Detach();
    return true;
}

bool IsComputedFrom(IUnknown* document, int32_t channel, int32_t from)
{
    if (channel < 0 || from < 0)
        return false;
    // An object that is no data document is taken to be the channel data itself.
    const ComRef<IUnknown> data =
        Query<IHostDataDocument>(document) ? ChannelData(document) : ComRef<IUnknown>(document);
    auto dependencies = Query<IHostChannelDependencies>(data.Get());
    if (!dependencies)
        return false;
    KVT::Bitset first, second;
    const HRESULT asked =
        dependencies->GetDependents(0, from, 0xFFFF, first.ReceiveSlot(), second.ReceiveSlot());
    // Both sets take over what the host wrote before either is tested, and do so even when the
    // call failed.
    first.AdoptReceived();
    second.AdoptReceived();
    // Together the two sets hold every channel reached, whichever the host gives first.
    return SUCCEEDED(asked) &&
           (first.TestBit(static_cast<uint32_t>(channel)) || second.TestBit(static_cast<uint32_t>(channel)));
}

KVT::String GetWriteRefusal(IUnknown* document, const wchar_t* path)
{
    auto kept = Query<IHostKeptFiles>(document);
    BSTR refusal = nullptr;
    // Only S_FALSE together with a text counts as a refusal. An empty result therefore also covers
    // a missing interface, a null path and a failed check.
    if (!kept || !path || kept->CheckWriteTarget(path, &refusal) != S_FALSE || !refusal)
        return {};
    // Frees the host's string on return, after the result has copied it.
    const OWL::TBstrHandle held(refusal);
    return KVT::String(std::wstring(refusal, ::SysStringLen(refusal)));
}

// Picks the first step not below length / 400. A length of 3000 gives 7.5 and so 10; a length of 0
// gives 1; lengths above 400,000 give 2000.
double PreviewSpanFor(double length)
{
    static const double kLadder[] = {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000};
    const double x = length / 400.0;
    for (double step : kLadder)
        if (!(step < x))
            return step;
    return 2000.0;
}

// Counts the ticks from start to end across record borders, never below 0. From record 1, tick 100
// to record 3, tick 50, with lengths 480 and 960 for records 1 and 2, it adds 50 + 380 + 960 =
// 1390.
LONGLONG TicksBetween(IHostRecordData* data, LONGLONG start, LONGLONG end)
{
    const LONG firstRecord = HostPositionRecord(start), lastRecord = HostPositionRecord(end);
    // Without data the record lengths are unknown, so the plain tick difference is used even
    // across records.
    if (firstRecord == lastRecord || !data)
        return std::max<LONGLONG>(static_cast<LONGLONG>(HostPositionTick(end)) - HostPositionTick(start), 0);
    if (lastRecord < firstRecord)
        return 0;
    // The rest of the first record, the records between, and the last record up to the end.
    LONGLONG ticks = HostPositionTick(end);
    for (LONG record = firstRecord; record < lastRecord; ++record) {
        LONG length = 0;
        // A record whose length cannot be read adds nothing, and the clamp below keeps a start
        // tick beyond the record's length from subtracting.
        if (FAILED(data->GetRecordLength(0, record, &length)))
            length = 0;
        ticks += std::max<LONGLONG>(length - (record == firstRecord ? HostPositionTick(start) : 0), 0);
    }
    return ticks;
}

void GetPreviewRange(IUnknown* document, int32_t& record, LONGLONG& start, LONGLONG& end, double& span)
{
    record = 0;
    start = 0;
    end = 0;
    span = 1.0;

    const ComRef<IUnknown> dataObject = ChannelData(document);
    auto data = Query<IHostRecordData>(dataObject.Get());
    ComRef<IHostRecordInfo> info;
    if (auto children = Query<IHostDocumentChildren>(document)) {
        unsigned long typeId = 0;
        try {
            typeId = GetHostPropertyId2();
        } catch (...) {
            OWL::LogCaught("Asking the framework for the record-info property id");
        }
        ComRef<IUnknown> child;
        // Type id 0 means the framework gave none; the child then stays empty and there is no view
        // range or span to read.
        if (typeId)
            children->GetChildObject(typeId, 0, child.Out());
        info = Query<IHostRecordInfo>(child.Get());
    }

    HostPosition from = kHostNoPosition;
    HostPosition to = kHostNoPosition;
    bool selected = false;
    ComRef<IHostSelection> selection;
    if (auto doc = Query<IHostDataDocument>(document)) {
        ComRef<IUnknown> object;
        doc->GetSelectionObject(object.Out());
        selection = Query<IHostSelection>(object.Get());
    }
    if (selection && selection->HasSelection() == S_OK) {
        selection->GetSelection(0, &from, &to);
        selected = true;
    } else if (info) {
        info->GetViewRange(&from, &to);
    }
    // Without a channel-data object there are no positions to map; the span is still read.
    if (data) {
        const LONGLONG startPos = MakeHostPosition(from.record, from.tick);
        LONGLONG mappedStart = 0;
        // The record is taken from the mapped position, which may lie in another record than the
        // one asked for.
        if (data->IsValidPosition(startPos) == S_OK && SUCCEEDED(data->MapPosition(startPos, &mappedStart))) {
            start = mappedStart;
            record = HostPositionRecord(mappedStart);
        }
        const LONGLONG endPos = MakeHostPosition(to.record, to.tick);
        LONGLONG mappedEnd = 0;
        if (data->IsValidPosition(endPos) == S_OK) {
            if (SUCCEEDED(data->MapPosition(endPos, &mappedEnd)))
                end = mappedEnd;
        } else {
            // An end outside the data falls back to the end of the last record: with 3 records,
            // the last 960 ticks long, that is record 2, tick 960.
            LONG count = 0;
            LONG length = 0;
            if (SUCCEEDED(data->GetRecordCount(0, &count)) && count >= 1 &&
                SUCCEEDED(data->GetRecordLength(0, count - 1, &length))) {
                const LONGLONG last = MakeHostPosition(count - 1, length);
                if (data->IsValidPosition(last) == S_OK && SUCCEEDED(data->MapPosition(last, &mappedEnd)))
                    end = mappedEnd;
            }
        }
    }

    // An empty selection has no length to derive a span from, so it takes the view's span like an
    // unselected document.
    if (selected && start != end) {
        // The ladder is in ticks per pixel: the selection's length in ticks (over the records
        // it crosses), whatever unit the host counts its time in.
        span = PreviewSpanFor(static_cast<double>(TicksBetween(data.Get(), start, end)));
        return;
    }
    double viewSpan = 0.0;
    // Values down to -0.5 are accepted; anything lower leaves the span at 1.0.
    if (info && SUCCEEDED(info->GetSpan(&viewSpan)) && !(viewSpan < -0.5))
        span = viewSpan;
}

// Reads a channel's lowest and highest value in a record and converts them with the channel's
// scale. The result tells only whether a scale was found, not whether a range was.
bool GetChannelValueRange(IUnknown* document, int32_t channel, int32_t record, double& maximum,
                          double& minimum)
{
    const ComRef<IUnknown> dataObject = ChannelData(document);
    auto data = Query<IHostRecordData>(dataObject.Get());
    if (!data)
        return false;
    LONGLONG mapped = MakeHostPosition(record, 0);
    // Range and scale are looked up for the mapped record; if the mapping fails, the record given
    // is kept.
    if (SUCCEEDED(data->MapPosition(MakeHostPosition(record, 0), &mapped)))
        record = HostPositionRecord(mapped);

    // Start values at the opposite ends of the double range: if no range source writes them,
    // minimum comes out above maximum under the default scale.
    double hi = -1.7976931348623157e308;
    double lo = 1.7976931348623157e308;
    if (auto doc = Query<IHostDataDocument>(document)) {
        ComRef<IUnknown> source;
        doc->GetRangeSource(2, source.Out());
        if (auto range = Query<IHostValueRange>(source.Get()))
            range->GetChannelRange(channel, record, &lo, &hi);
    }
    double factor = 1.0, offset = 0.0;
    bool scaled = SUCCEEDED(data->GetChannelScale(kChannelScaleFlags, record, channel, &factor, &offset));
    // A record without a scale of its own falls back to the one for all records.
    if (!scaled)
        scaled = SUCCEEDED(
            data->GetChannelScale(kChannelScaleFlags, kHostAllRecordsUnits, channel, &factor, &offset));
    // The offset is added before the factor is applied: raw -100 to 300 with offset 20 and factor
    // 0.5 becomes -40 to 160.
    maximum = (hi + offset) * factor;
    minimum = (lo + offset) * factor;
    return scaled;
}

// Same values as GetChannelValueRange with lowest first; on false the caller's variables stay as
// they were.
bool GetRecordTimeRange(IUnknown* document, int32_t channel, int32_t block, double& lowest, double& highest)
{
    double maximum = highest;
    double minimum = lowest;
    if (!GetChannelValueRange(document, channel, block, maximum, minimum))
        return false;
    lowest = minimum;
    highest = maximum;
    return true;
}

// Builds a settings object from the two texts, detaches the calculation now on the channel, then
// has the class create a new one and gives it the settings.
bool InstallChannelCalc(IUnknown* document, unsigned long classId, const KVT::String& text,
                        const KVT::String& text2, LONGLONG reference)
{
    IObjectFactory* factory = nullptr;
    try {
        factory = ObjectFactoryAccessor::Get();
    } catch (...) {
        OWL::LogCaught("Asking the framework for its object factory");
    }
    if (!factory)
        return false;
    const unsigned long settingsType = SafeTypeId<&kFormulaCalcGUID, 1>();
    if (!settingsType)
        return false;
    ComRef<IUnknown> persist;
    factory->CreateInstance(nullptr, settingsType, IID_IPersistObject, persist.OutVoid());
    auto settings = Query<IHostFormulaSettings>(persist.Get());
    if (!settings)
        return false;
    settings->SetTexts(text.GetInterface(), text2.GetInterface(), 0);

    const ComRef<IHostChannelList> list = ChannelList(document);
    // Failures before this point leave the present calculation attached, which is why the settings
    // are prepared first.
    if (list) {
        ComRef<IUnknown> target;
        list->GetChannel(reference, target.Out());
        // This Detach is the calculation's own method, called through the reference; it does not
        // give up the reference.
        if (auto old = Query<ICalculation>(target.Get()))
            old->Detach();
    }
    ComRef<ICalculationClass> calcClass;
    if (FAILED(factory->GetObject(classId, IID_ICalculationClass, calcClass.OutVoid())) || !calcClass)
        return false;
    ComRef<IUnknown> created;
    if (FAILED(calcClass->CreateCalculation(reference, list.Get(), created.Out())) || !created)
        return false;
    auto calculation = Query<ICalculation>(created.Get());
    // Only S_OK counts, so a calculation that answers S_FALSE to its settings is reported as not
    // installed.
    return calculation && calculation->SetSettings(settings.Get(), 0xFFFF) == S_OK;
}

// Reads a text and its prefix code from the source; flags select title or unit. unit is emptied
// first, so false always leaves it blank. A source that gives a text object without a string still
// returns true.
bool ReadChannelTitle(IHostTextSource* source, LONG flags, KVT::PrefixedUnit& unit)
{
    unit = KVT::PrefixedUnit();
    if (!source)
        return false;
    ComRef<IHostUnitText> text;
    source->GetText(flags, text.Out());
    if (!text)
        return false;
    // Prefix code used when the host writes none.
    LONG code = 1;
    OWL::TBstrHandle raw;
    text->GetPrefixCode(&code);
    text->GetText(raw.Out());
    unit = KVT::PrefixedUnit(raw ? std::wstring(raw.Get(), SysStringLen(raw.Get())) : std::wstring(), code);
    return true;
}

bool GetChannelTitle(IUnknown* data, int32_t channel, int32_t record, KVT::PrefixedUnit& unit)
{
    auto records = Query<IHostRecordData>(data);
    ComRef<IHostTextSource> source;
    // The title for all records is asked for only when the record's own lookup fails, not when it
    // is empty.
    if (records && FAILED(records->GetChannelText(kHostTextTitle, record, channel, source.Out())))
        records->GetChannelText(kHostTextTitle, kHostAllRecordsTitle, channel, source.Out());
    return ReadChannelTitle(source.Get(), kHostTextTitle, unit);
}

bool GetChannelUnitsText(IUnknown* data, int32_t channel, int32_t record, KVT::PrefixedUnit& unit, bool title)
{
    // One flag selects the text both in the lookup and in the reading, so the two must agree.
    const LONG flags = title ? kHostTextTitle : kHostTextUnits;
    auto records = Query<IHostRecordData>(data);
    ComRef<IHostTextSource> source;
    if (records && FAILED(records->GetChannelText(flags, record, channel, source.Out())))
        records->GetChannelText(flags, kHostAllRecordsUnits, channel, source.Out());
    return ReadChannelTitle(source.Get(), flags, unit);
}

namespace {

// Whether the channel's text (title or unit, without a prefix) in some record differs from
// record 0's.
bool ChannelTextVariesByRecord(int32_t channel, IUnknown* data, bool title)
{
    auto records = Query<IHostRecordData>(data);
    LONG count = 0;
    if (!records || FAILED(records->GetRecordCount(0, &count)) || count <= 0)
        return false;
    KVT::PrefixedUnit first;
    GetChannelUnitsText(data, channel, 0, first, title);
    // Starts at 1 because record 0 is the reference, so a single record never varies. A record
    // without its own text gets the one for all records, so channels with only a common text
    // compare equal.
    for (LONG record = 1; record < count; ++record) {
        KVT::PrefixedUnit other;
        GetChannelUnitsText(data, channel, record, other, title);
        if (other.GetUnit() != first.GetUnit())
            return true;
    }
    return false;
}

} // namespace

bool ChannelTitleVariesByRecord(int32_t channel, IUnknown* data)
{
    return ChannelTextVariesByRecord(channel, data, true);
}

// Returns no text: it tells whether the channel's unit text, not its title, differs between
// records.
bool GetChannelTitleOrName(int32_t channel, IUnknown* data)
{
    return ChannelTextVariesByRecord(channel, data, false);
}

bool IsHostFlagSet(IUnknown* document)
{
    auto doc = Query<IHostDataDocument>(document);
    if (!doc)
        return false;
    // Stays 0, and so reads as not set, if the host writes nothing.
    short value = 0;
    doc->GetFlag(0, &value);
    return value != 0;
}

KVT::String ChannelLabel(int32_t channel)
{
    // Channels count from 0 and labels from 1: channel 0 is ch1. The addition is done in 64 bits
    // so that the largest int32 does not overflow.
    return KVT::String((L"ch" + std::to_wstring(static_cast<long long>(channel) + 1)).c_str());
}

bool GetValueText(KVT::String& text, IUnknown* document, LONGLONG reference)
{
    // Cleared first and filled only on success, so a failed lookup never leaves an old text
    // behind.
    text = KVT::String();
    const auto info = Query<IHostDocumentInfo>(document);
    if (!info)
        return false;
    KVT::String got;
    HRESULT hr;
    {
        // The inner block ends the out parameter's life before got is read.
        KVT::StringOutParam out(got);
        hr = info->GetKeyText(0, reference, out);
    }
    if (FAILED(hr))
        return false;
    text = got;
    return true;
}

KVT::String ChannelReferenceText(IUnknown* object, LONGLONG reference)
{
    // Only the low byte of the kind decides. An object reference whose object offers document info
    // gets the host's text, even if empty; everything else gets a label made from its index.
    if ((ReferenceKind(reference) & 0xFF) == kRefKindObject) {
        if (auto info = Query<IHostDocumentInfo>(object)) {
            KVT::String text;
            {
                KVT::StringOutParam out(text);
                info->GetKeyText(0, reference, out);
            }
            return text;
        }
    }
    return ChannelLabel(ReferenceIndex(reference));
}

// Collects references written as ch or channel plus a number, and notes an r or v directly before
// the c. "rch2+vch10" gives channel 1 with r and channel 9 with v; "ch0" gives channel -1.
void ParseChannelReferences(const KVT::String& text, std::vector<ParsedChannelReference>& references)
{
    references.clear();
    const int length = text.Length();
    const wchar_t* s = text.CStr();
    // The bound leaves room for the h and at least one digit, so s[c + 1] and s[c + 2] are always
    // inside the text.
    for (int c = text.Find(L'c'); c >= 0 && c < length - 2; c = text.Find(L'c', c + 1)) {
        const bool r = c > 0 && s[c - 1] == L'r';
        const bool v = c > 0 && s[c - 1] == L'v';
        if (s[c + 1] != L'h')
            continue;
        int at = c + 2;
        // "channel" counts only with something after it.
        if (length - c > 7 && std::char_traits<wchar_t>::compare(s + c, kChannelWord, 7) == 0)
            at = c + 7;
        // Rejects a word without a number, such as "channel" followed by a space.
        if (at >= length || s[at] < L'0' || s[at] > L'9')
            continue;
        long long number = 0;
        bool overflow = false;
        for (; at < length && s[at] >= L'0' && s[at] <= L'9'; ++at) {
            number = number * 10 + (s[at] - L'0');
            if (number > std::numeric_limits<int32_t>::max()) {
                overflow = true;
                // Clamping keeps the 64-bit sum from overflowing on a long run of digits while the
                // rest of them is still consumed.
                number = std::numeric_limits<int32_t>::max();
            }
        }
        // A number too large for a channel names no channel.
        if (overflow)
            continue;
        // Written numbers start at 1 and stored channels at 0. The largest number accepted,
        // 2147483647, becomes 2147483646.
        references.push_back({static_cast<int32_t>(number - 1), r, v});
    }
    // Drops repeats but keeps the order of first appearance, which sorting would lose.
    std::vector<ParsedChannelReference> unique;
    for (const auto& ref : references)
        if (std::find(unique.begin(), unique.end(), ref) == unique.end())
            unique.push_back(ref);
    references.swap(unique);
}

namespace {

// Makes or removes the link between a channel and a calculation object. Linking and unlinking
// build the same record, so that what one enters the other can name. Nothing happens without
// document info, and the host's result is not reported.
void CallLink(IUnknown* source, int32_t objectId, int32_t channel, bool link)
{
    auto info = Query<IHostDocumentInfo>(source);
    if (!info)
        return;
    const HostLinkRecord record{MakeChannelReference(objectId, kRefKindObject), kCalcEventLinkType, 0};
    const LONGLONG channelRef = MakeChannelReference(channel, kRefKindChannel);
    if (link)
        info->Link(0, channelRef, &record);
    else
        info->Unlink(0, channelRef, &record);
}

} // namespace

void LinkCalcChannel(IUnknown* source, int32_t objectId, int32_t channel)
{
    CallLink(source, objectId, channel, true);
}

void UnlinkCalcChannel(IUnknown* source, int32_t objectId, int32_t channel)
{
    CallLink(source, objectId, channel, false);
}

std::wstring FormatDouble(double value, int32_t precision)
{
    // Handled apart so that these values have fixed spellings instead of the stream library's.
    if (std::isnan(value))
        return L"NaN";
    if (std::isinf(value))
        return value > 0 ? L"infinity" : L"-infinity";
    std::wostringstream out;
    // The classic locale keeps the decimal point and leaves out digit grouping, whatever the
    // user's settings.
    out.imbue(std::locale::classic());
    // Precision counts significant digits, not decimals: 1234.5678 gives 1234.57 at 6 and 1.23e+03
    // at 3.
    out.precision(precision);
    out << value;
    return out.str();
}

// Finds the detection service through the document's child object of the matching type; null when
// the type id, the child or the interface is not available.
IVYDetectionService* GetDocumentAttachedService(IUnknown* document)
{
    auto children = Query<IHostDocumentChildren>(document);
    if (!children)
        return nullptr;
    // Kept once found; a framework not reachable yet is asked again next time.
    const unsigned long typeId = SafeTypeId<&kVYDetectionDocumentGUID, 0>();
    if (!typeId)
        return nullptr;
    ComRef<IUnknown> holder;
    children->GetChildObject(typeId, 0, holder.Out());
    if (!holder)
        return nullptr;
    IVYDetectionService* service = nullptr;
    // The pointer returned carries the reference this query added, so it outlives holder.
    if (FAILED(holder->QueryInterface(IID_IVYDetectionService, reinterpret_cast<void**>(&service))))
        return nullptr;
    return service;
}
