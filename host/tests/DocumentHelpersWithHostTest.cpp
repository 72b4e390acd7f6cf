/*
 * Runs the document helper functions against host documents built in memory. The tests build a
 * Recording, wrap it in a DataFile and that in a DataDocument, then hand the helper a bare
 * IUnknown, from which it finds the interfaces it needs. Some calls get the data file in place of
 * the document, which shows that those helpers work on either. The last test goes further and
 * installs formulas on created objects, reading the results back as samples. A range's end tick is
 * exclusive throughout, so it may equal the record's length.
 */
#include "host/data/DataDocument.h"
#include "host/tests/CalcHostSetup.h"
#include "host/tests/HostEnvironment.h"
#include "hostclient/DocumentHelpers.h"
#include "hostclient/TypeIdClass.h"
#include "hostclient/TypeIds.h"
#include "platform/hostapi/IHostCalcObject.h"
#include "platform/hostapi/IHostChannelList.h"
#include "platform/hostapi/IHostDocumentInfo.h"

#include <gtest/gtest.h>

namespace {

// Lays the records end to end: with 0.001 s ticks and 100 ticks, records 0, 1 and 2 start at 0,
// 0.1 and 0.2 s. Both channels are filled with zeros, so only lengths, names and units matter to
// the callers.
ComRef<Host::DataDocument> DocumentOfTicks(double secondsPerTick, size_t ticks, size_t records = 1)
{
    Host::Recording r;
    r.channels.push_back({L"Vm", Host::SplitUnit(L"mV")});
    r.channels.push_back({L"Im", Host::SplitUnit(L"pA")});
    for (size_t i = 0; i < records; ++i) {
        auto& record = r.AddRecord(secondsPerTick, static_cast<double>(i) * secondsPerTick * ticks);
        record.samples[0].assign(ticks, 0.0f);
        record.samples[1].assign(ticks, 0.0f);
    }
    auto file = ComRef<Host::DataFile>::Adopt(new Host::DataFile(std::move(r)));
    return ComRef<Host::DataDocument>::Adopt(new Host::DataDocument(file));
}

// The document implements several interfaces, each with its own IUnknown base, so a direct
// conversion would be ambiguous. Going through one of them settles which pointer the helpers get.
IUnknown* Unknown(Host::DataDocument* doc)
{
    return static_cast<IHostDataDocument*>(doc);
}

TEST(DocumentHelpersWithHost, MaxChannelCountIsTheLargestOfThree)
{
    // The largest value stands once in each of the three places, so a helper that skipped one
    // would be caught. In the last row no count is above 0, and the result is 0.
    const struct
    {
        LONG counts[3];
        int32_t expected;
    } cases[] = {{{8, 32, 12}, 32}, {{32, 8, 12}, 32}, {{8, 12, 32}, 32}, {{1, 2, 3}, 3}, {{-4, 0, -1}, 0}};
    auto doc = DocumentOfTicks(0.001, 10);
    for (const auto& c : cases) {
        doc->SetChannelCounts(c.counts[0], c.counts[1], c.counts[2]);
        EXPECT_EQ(GetMaxChannelCount(Unknown(doc.Get())), c.expected);
    }
}

TEST(DocumentHelpersWithHost, TheDocumentsNameIsTheOneItWasOpenedWith)
{
    auto doc = DocumentOfTicks(0.001, 100);
    EXPECT_EQ(L"", GetDocumentName(Unknown(doc.Get())).ToWString());
    EXPECT_EQ(L"", GetDocumentName(nullptr).ToWString());
    doc->SetName(L"ap.csv");
    EXPECT_EQ(L"ap.csv", GetDocumentName(Unknown(doc.Get())).ToWString());

    // A name passed in is freed; none comes back for an empty name.
    ComRef<ICustomDocument> named;
    ASSERT_EQ(S_OK, Unknown(doc.Get())->QueryInterface(IID_ICustomDocument, named.OutVoid()));
    BSTR name = ::SysAllocString(L"the caller's");
    EXPECT_EQ(S_OK, named->GetName(&name));
    EXPECT_STREQ(L"ap.csv", name);
    doc->SetName(L"");
    // The BSTR from the call before goes back in; the call frees it and leaves null, so no
    // SysFreeString is needed at the end.
    EXPECT_EQ(S_OK, named->GetName(&name));
    EXPECT_EQ(nullptr, name);
    EXPECT_EQ(E_NOTIMPL, named->Detach());
}

// The span is in ticks per pixel: the ladder takes the selection's length in ticks, whatever a
// tick lasts (a span from its length in seconds would open a 0.61 s selection at 10 kHz at one
// tick per pixel, on its first 40 ms).
TEST(DocumentHelpersWithHost, PreviewRangeOfASelectionTakesItsSpanInTicksFromTheLadder)
{
    const struct
    {
        double secondsPerTick;
        HostPosition from, to; // {tick, record}
        // Expected step of the ladder, in ticks per pixel. 1000 ticks give 5 whether a tick lasts
        // 0.1, 1 or 1000 s; 10300 - 4200 = 6100 ticks give 20. The rows with 8000 and 8001 ticks
        // mark an edge: the first still gets 20, the second 50.
        double span;
    } cases[] = {
        {1.0, {0, 1}, {1000, 1}, 5.0},       {1000.0, {0, 1}, {1000, 1}, 5.0},
        {0.1, {0, 1}, {1000, 1}, 5.0},       {0.0001, {4200, 0}, {10300, 0}, 20.0},
        {0.0001, {100, 0}, {8100, 0}, 20.0}, {0.0001, {200, 0}, {8201, 0}, 50.0},
        {0.001, {900, 0}, {700, 1}, 2.0}, // 100 + 700 ticks over two records
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.secondsPerTick);
        // The selections at 0.0001 s reach tick 10300 and need the longer records. In the other
        // rows 1000 is the record length, and the row across two records depends on it: 1000 - 900
        // = 100 ticks come from the first. The equality test on doubles works because both sides
        // come from the same literal.
        auto doc = DocumentOfTicks(c.secondsPerTick, c.secondsPerTick == 0.0001 ? 20000 : 1000, 2);
        ASSERT_EQ(doc->GetSelectionObjectImpl().SetSelection(0, &c.from, &c.to), S_OK);
        int32_t record = -1;
        LONGLONG start = -1, end = -1;
        double span = 0.0;
        GetPreviewRange(Unknown(doc.Get()), record, start, end, span);
        EXPECT_EQ(record, c.from.record);
        EXPECT_EQ(start, MakeHostPosition(c.from.record, c.from.tick));
        EXPECT_EQ(end, MakeHostPosition(c.to.record, c.to.tick));
        EXPECT_EQ(span, c.span) << c.from.tick << " to " << c.to.tick;
    }
}

TEST(DocumentHelpersWithHost, PreviewRangeWithoutSelectionIsTheViewsRange)
{
    auto doc = DocumentOfTicks(0.001, 100, 3);
    const unsigned long infoType = GetHostPropertyId2();
    // A view range ending beyond the data ends at the data's end; the view's span is kept.
    auto info = ComRef<Host::RecordInfo>::Adopt(new Host::RecordInfo({10, 2}, {500, 9}, 20.0));
    // The view asks for tick 10 of record 2 up to tick 500 of record 9. Only records 0 to 2 exist,
    // with 100 ticks each, so the end becomes tick 100 of record 2, one past its last sample.
    doc->AddChild(infoType, static_cast<IHostRecordInfo*>(info.Get()));
    int32_t record = -1;
    LONGLONG start = 0, end = 0;
    double span = 0;
    GetPreviewRange(Unknown(doc.Get()), record, start, end, span);
    EXPECT_EQ(record, 2);
    EXPECT_EQ(start, MakeHostPosition(2, 10));
    EXPECT_EQ(end, MakeHostPosition(2, 100));
    EXPECT_EQ(span, 20.0);

    // A span below -0.5 is no span; neither is a document without record info.
    auto negative = DocumentOfTicks(0.001, 100);
    negative->AddChild(
        infoType, static_cast<IHostRecordInfo*>(
                      ComRef<Host::RecordInfo>::Adopt(new Host::RecordInfo({0, 0}, {5, 0}, -1.0)).Get()));
    // Only the span of -1.0 is replaced, by 1.0; the range up to tick 5 still comes from the view.
    GetPreviewRange(Unknown(negative.Get()), record, start, end, span);
    EXPECT_EQ(span, 1.0);
    EXPECT_EQ(end, MakeHostPosition(0, 5));
    auto bare = DocumentOfTicks(0.001, 100);
    // With neither a selection nor a view range the whole first record is taken, ticks 0 to 100.
    bare->SetHasSelectionObject(false);
    GetPreviewRange(Unknown(bare.Get()), record, start, end, span);
    EXPECT_EQ(span, 1.0);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, MakeHostPosition(0, 100));

    // Without a channel-data object there are no positions, but the view's span still counts.
    auto noData = DocumentOfTicks(0.001, 100);
    noData->AddChild(infoType, static_cast<IHostRecordInfo*>(info.Get()));
    noData->SetHasChannelData(false);
    record = -1;
    start = end = -1;
    span = 0;
    GetPreviewRange(Unknown(noData.Get()), record, start, end, span);
    EXPECT_EQ(record, 0);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 0);
    EXPECT_EQ(span, 20.0);
}

TEST(DocumentHelpersWithHost, ChannelTextsUnitsAndValueRange)
{
    Host::Recording r;
    // The stored samples are raw: 1.0 is added and the sum multiplied by 2.0. The largest, 5,
    // reads as (5 + 1) * 2 = 12 and the smallest, -2, as (-2 + 1) * 2 = -2, which the range check
    // below expects. Multiplying first would give 11 and -3.
    r.channels.push_back({L"Vm", Host::SplitUnit(L"mV"), 2.0, 1.0});
    r.AddRecord(0.001, 0.0).samples[0] = {-2.0f, 5.0f, 1.0f};
    auto file = ComRef<Host::DataFile>::Adopt(new Host::DataFile(std::move(r)));
    auto doc = ComRef<Host::DataDocument>::Adopt(new Host::DataDocument(file));
    IUnknown* data = static_cast<IHostRecordData*>(file.Get());

    EXPECT_EQ(GetChannelText(Unknown(doc.Get()), MakeChannelReference(0, kRefKindChannel), 0), L"Vm");
    KVT::PrefixedUnit unit;
    // The last argument picks the text: false for the unit, true for the title. A unit carries its
    // prefix as a separate code, 7 for mV, and GetText puts prefix and base together again.
    ASSERT_TRUE(GetChannelUnitsText(data, 0, 0, unit, false));
    EXPECT_EQ(unit.GetText(), L"mV");
    EXPECT_EQ(unit.GetPrefixCode(), 7);
    ASSERT_TRUE(GetChannelTitle(data, 0, 0, unit));
    EXPECT_EQ(unit.GetText(), L"Vm");
    // A record the data does not have falls back to the every-record title.
    ASSERT_TRUE(GetChannelUnitsText(data, 0, 5, unit, true));
    EXPECT_EQ(unit.GetText(), L"Vm");
    EXPECT_FALSE(GetChannelUnitsText(data, 3, 0, unit, false));
    // A failed call clears the unit instead of leaving the title from the call before.
    EXPECT_EQ(unit, KVT::PrefixedUnit());
    EXPECT_FALSE(ChannelTitleVariesByRecord(0, data));

    double maximum = 0, minimum = 0;
    EXPECT_TRUE(GetChannelValueRange(Unknown(doc.Get()), 0, 0, maximum, minimum));
    EXPECT_DOUBLE_EQ(maximum, 12.0);
    EXPECT_DOUBLE_EQ(minimum, -2.0);
    EXPECT_FALSE(GetChannelValueRange(Unknown(doc.Get()), 4, 0, maximum, minimum));
}

TEST(DocumentHelpersWithHost, AChannelsUnitIsAskedPerRecord)
{
    Host::Recording r;
    r.channels.push_back({L"Im", Host::SplitUnit(L"mV")});
    r.channels.push_back({L"Vm", Host::SplitUnit(L"mV")});
    r.AddRecord(0.001, 0.0);
    // Record 1 measures channel 0 in another quantity, while record 2 changes channel 1 only from
    // mV to V. The last checks of this test depend on that difference.
    r.AddRecord(0.001, 1.0).SetUnit(0, Host::SplitUnit(L"pA"));
    r.AddRecord(0.001, 2.0).SetUnit(1, Host::SplitUnit(L"V"));
    auto file = ComRef<Host::DataFile>::Adopt(new Host::DataFile(std::move(r)));
    IUnknown* data = static_cast<IHostRecordData*>(file.Get());

    KVT::PrefixedUnit unit;
    ASSERT_TRUE(GetChannelUnitsText(data, 0, 1, unit, false));
    EXPECT_EQ(unit, KVT::PrefixedUnit(L"A", 4));
    ASSERT_TRUE(GetChannelUnitsText(data, 0, 2, unit, false));
    EXPECT_EQ(unit.GetText(), L"mV") << "a record without its own unit has the channel's";
    ASSERT_TRUE(GetChannelUnitsText(data, 0, kHostAllRecordsUnits, unit, false));
    EXPECT_EQ(unit.GetText(), L"mV");
    ASSERT_TRUE(GetChannelUnitsText(data, 0, 1, unit, true));
    EXPECT_EQ(unit.GetText(), L"Im") << "the title stays";

    // Goes by the base unit across the records: channel 0 has V and A, so it varies; channel 1 has
    // mV and V, which share the base V.
    EXPECT_TRUE(GetChannelTitleOrName(0, data));
    EXPECT_FALSE(GetChannelTitleOrName(1, data)) << "only the prefix differs";
    EXPECT_FALSE(ChannelTitleVariesByRecord(0, data));
}

TEST(DocumentHelpersWithHost, FlagLinksReferenceTextsAndAttachedService)
{
    auto doc = DocumentOfTicks(0.001, 10);
    EXPECT_FALSE(IsHostFlagSet(Unknown(doc.Get())));
    doc->SetFlag(true);
    EXPECT_TRUE(IsHostFlagSet(Unknown(doc.Get())));

    // The document answers for its data file's objects and links.
    ComRef<IHostDocumentInfo> info;
    ASSERT_EQ(doc->QueryInterface(IID_IHostDocumentInfo, info.OutVoid()), S_OK);
    LONGLONG first = kUnsetReference;
    ASSERT_EQ(info->CreateObject(0, 0, 0, nullptr, &first), S_OK);
    // Passes in a reference that is already set; the call must still make a new object and
    // overwrite it.
    LONGLONG second = first;
    ASSERT_EQ(info->CreateObject(0, 0, 0, nullptr, &second), S_OK);
    const LONG a = ReferenceIndex(first), b = ReferenceIndex(second);
    EXPECT_EQ(ChannelReferenceText(Unknown(doc.Get()), first), L"Formula1");
    EXPECT_EQ(ChannelReferenceText(static_cast<IHostDataFile*>(&doc->File()), second), L"Formula2");
    EXPECT_EQ(ChannelReferenceText(Unknown(doc.Get()), MakeChannelReference(1, kRefKindChannel)), L"ch2");
    // The host's title of an object, its key text while it has none.
    EXPECT_EQ(GetChannelText(Unknown(doc.Get()), first, 0), L"Formula1");
    ASSERT_EQ(
        info->SetTitle(0, KVT::String(L"Formula1").GetInterface(), KVT::String(L"Peaks").GetInterface()),
        S_OK);
    EXPECT_EQ(GetChannelText(Unknown(doc.Get()), first, 0), L"Peaks");

    // The links of channel 1, as the event comment source walks them.
    auto links = [&] {
        std::vector<HostLinkRecord> found;
        ComRef<IHostDocumentInfo> fileInfo;
        EXPECT_EQ(doc->File().QueryInterface(IID_IHostDocumentInfo, fileInfo.OutVoid()), S_OK);
        LONG count = 0;
        // The count is known only after the first GetLink, so the end test stands at the bottom.
        // With no links the first pass adds nothing and 1 >= 0 ends it; with two, the pass at i =
        // 1 is the last.
        for (LONG i = 0;; ++i) {
            HostLinkRecord record{kUnsetReference, 0, 0};
            if (fileInfo->GetLink(0, MakeChannelReference(1, kRefKindChannel), i, &record, &count) == S_OK)
                found.push_back(record);
            if (i + 1 >= count)
                break;
        }
        return found;
    };
    // Linked through the document, yet read back through the file in the lambda above, so the
    // links must arrive in the file.
    LinkCalcChannel(Unknown(doc.Get()), a, 1);
    LinkCalcChannel(Unknown(doc.Get()), b, 1);
    ASSERT_EQ(links().size(), 2u);
    EXPECT_EQ(links()[0].object, first);
    EXPECT_EQ(links()[0].type, kCalcEventLinkType);
    EXPECT_EQ(links()[0].reserved, 0u);
    UnlinkCalcChannel(Unknown(doc.Get()), a, 1);
    ASSERT_EQ(links().size(), 1u);
    EXPECT_EQ(links()[0].object, second);
    // The data file itself takes the same calls.
    UnlinkCalcChannel(static_cast<IHostDataFile*>(&doc->File()), b, 1);
    EXPECT_TRUE(links().empty());

    // The channel has no calculation in the stand-in's data.
    EXPECT_FALSE(FindChannelCalc(Unknown(doc.Get()), MakeChannelReference(0, kRefKindChannel), 1));

    // Made without the host's extensions: no detection service.
    EXPECT_EQ(GetDocumentAttachedService(Unknown(doc.Get())), nullptr);
}

// The self-checks' way: objects made through the data file's document information, then an
// expression put on each through the data file alone, with no document around it.
TEST(DocumentHelpersWithHost, InstallChannelCalcPutsFormulasOnObjectsOfTheDataFile)
{
    HostTests::PrepareCalcHost();
    Host::Recording r;
    r.channels.push_back({L"Vm", Host::SplitUnit(L"mV")});
    r.AddRecord(0.001, 0.0).samples[0] = {1, 2, 3, 4};
    auto file = ComRef<Host::DataFile>::Adopt(new Host::DataFile(std::move(r)));
    IUnknown* data = static_cast<IHostDataFile*>(file.Get());
    ComRef<IHostDocumentInfo> info;
    ASSERT_EQ(file->QueryInterface(IID_IHostDocumentInfo, info.OutVoid()), S_OK);
    LONGLONG reference = kUnsetReference;
    ASSERT_EQ(info->CreateObject(0, 0, 0, nullptr, &reference), S_OK);
    const unsigned long formulaCalc = TypeIdClass<&kFormulaCalcGUID, 0>::GetTypeId();

    // Fetches the object anew by its reference on each call, so it shows what the file holds now.
    // With no object the result is just a space and empty brackets.
    auto expression = [&] {
        ComRef<IUnknown> target;
        file->GetChannel(reference, target.Out());
        ComRef<IHostCalcObject> object;
        if (target)
            target->QueryInterface(IID_IHostCalcObject, object.OutVoid());
        KVT::String text, units;
        if (object) {
            KVT::StringOutParam outText(text), outUnits(units);
            object->GetExpression(outText, outUnits);
        }
        return text.ToWString() + L" [" + units.ToWString() + L"]";
    };
    // Asks for 8 samples where the record has 4; cutting the vector to the number read leaves 4.
    // If the reader cannot be opened the vector is empty.
    auto samples = [&] {
        LONG channel = -1;
        ComRef<IUnknown> target;
        file->GetChannel(reference, target.Out());
        ComRef<IHostCalcObject> object;
        target->QueryInterface(IID_IHostCalcObject, object.OutVoid());
        object->GetCalculatedChannel(&channel);
        ComRef<IEnumFloatEx> reader;
        std::vector<float> values(8);
        LONG read = 0;
        if (file->OpenSampleReader(4, channel, MakeHostPosition(0, 0), 8, 0, reader.Out()) == S_OK)
            reader->Read(8, values.data(), &read);
        values.resize(static_cast<size_t>(read));
        return values;
    };

    ASSERT_TRUE(InstallChannelCalc(data, formulaCalc, KVT::String(L"ch1*2"), KVT::String(L"mV"), reference));
    EXPECT_EQ(expression(), L"ch1*2 [mV]");
    // Small whole numbers are exact in float, so the vectors can be compared without a tolerance.
    EXPECT_EQ(samples(), (std::vector<float>{2, 4, 6, 8}));
    // A new expression takes over from the old one; one that does not bind is refused and
    // leaves it in force.
    EXPECT_TRUE(InstallChannelCalc(data, formulaCalc, KVT::String(L"ch1+1"), KVT::String(), reference));
    EXPECT_EQ(samples(), (std::vector<float>{2, 3, 4, 5}));
    EXPECT_FALSE(InstallChannelCalc(data, formulaCalc, KVT::String(L"ch1+"), KVT::String(), reference));
    EXPECT_EQ(expression(), L"ch1+1 []");
    // Through the document the same object is reached.
    auto doc = ComRef<Host::DataDocument>::Adopt(new Host::DataDocument(file));
    EXPECT_TRUE(
        InstallChannelCalc(Unknown(doc.Get()), formulaCalc, KVT::String(L"ch1-1"), KVT::String(), reference));
    EXPECT_EQ(samples(), (std::vector<float>{0, 1, 2, 3}));

    // A recorded channel takes no formula, nor does a class that is not registered, nor an
    // object with neither a document nor a channel list.
    EXPECT_FALSE(InstallChannelCalc(data, formulaCalc, KVT::String(L"ch1"), KVT::String(),
                                    MakeChannelReference(0, kRefKindChannel)));
    EXPECT_FALSE(InstallChannelCalc(data, 0x7FFC0000, KVT::String(L"ch1"), KVT::String(), reference));
    auto settingsOnly = ComRef<Host::RecordInfo>::Adopt(new Host::RecordInfo({0, 0}, {0, 0}, 1.0));
    EXPECT_FALSE(InstallChannelCalc(static_cast<IHostRecordInfo*>(settingsOnly.Get()), formulaCalc,
                                    KVT::String(L"ch1"), KVT::String(), reference));
    // The three refused calls must leave the formula ch1-1 in force: 1, 2, 3, 4 still read as 0,
    // 1, 2, 3.
    EXPECT_EQ(samples(), (std::vector<float>{0, 1, 2, 3}));
}

} // namespace
