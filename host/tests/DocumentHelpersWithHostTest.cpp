#include "host/data/DataDocument.h"
#include "host/tests/HostEnvironment.h"
#include "hostclient/DocumentHelpers.h"
#include "hostclient/TypeIdClass.h"
#include "hostclient/TypeIds.h"

#include <gtest/gtest.h>

namespace {

ComRef<Host::DataDocument> Document(double secondsPerTick, size_t ticks, size_t records = 1)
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

IUnknown* Unknown(Host::DataDocument* doc) { return static_cast<IHostDataDocument*>(doc); }

TEST(DocumentHelpersWithHost, MaxChannelCountIsTheLargestOfThree)
{
    const struct
    {
        LONG counts[3];
        int32_t expected;
    } cases[] = {{{8, 32, 12}, 32}, {{32, 8, 12}, 32}, {{8, 12, 32}, 32}, {{1, 2, 3}, 3}, {{-4, 0, -1}, 0}};
    auto doc = Document(0.001, 10);
    for (const auto& c : cases) {
        doc->SetChannelCounts(c.counts[0], c.counts[1], c.counts[2]);
        EXPECT_EQ(GetMaxChannelCount(Unknown(doc.Get())), c.expected);
    }
}

TEST(DocumentHelpersWithHost, PreviewRangeOfASelectionTakesItsSpanFromTheLadder)
{
    const struct
    {
        double secondsPerTick;
        double span;
    } cases[] = {{1.0, 5.0}, {1000.0, 2000.0}, {0.1, 1.0}};
    for (const auto& c : cases) {
        auto doc = Document(c.secondsPerTick, 1000, 2);
        const HostPosition from{0, 1}, to{1000, 1};
        ASSERT_EQ(doc->GetSelectionObjectImpl().SetSelection(0, &from, &to), S_OK);
        int32_t record = -1;
        LONGLONG start = -1, end = -1;
        double span = 0.0;
        GetPreviewRange(Unknown(doc.Get()), record, start, end, span);
        EXPECT_EQ(record, 1);
        EXPECT_EQ(start, MakeHostPosition(1, 0));
        EXPECT_EQ(end, MakeHostPosition(1, 1000));
        EXPECT_EQ(span, c.span) << c.secondsPerTick;
    }
}

TEST(DocumentHelpersWithHost, PreviewRangeWithoutSelectionIsTheViewsRange)
{
    auto doc = Document(0.001, 100, 3);
    const unsigned long infoType = GetHostPropertyId2();
    // A view range ending beyond the data ends at the data's end; the view's span is kept.
    auto info = ComRef<Host::RecordInfo>::Adopt(new Host::RecordInfo({10, 2}, {500, 9}, 20.0));
    doc->AddChild(infoType, info.Get());
    int32_t record = -1;
    LONGLONG start = 0, end = 0;
    double span = 0;
    GetPreviewRange(Unknown(doc.Get()), record, start, end, span);
    EXPECT_EQ(record, 2);
    EXPECT_EQ(start, MakeHostPosition(2, 10));
    EXPECT_EQ(end, MakeHostPosition(2, 100));
    EXPECT_EQ(span, 20.0);

    // A span below -0.5 is no span; neither is a document without record info.
    auto negative = Document(0.001, 100);
    negative->AddChild(infoType, ComRef<Host::RecordInfo>::Adopt(new Host::RecordInfo({0, 0}, {5, 0}, -1.0)).Get());
    GetPreviewRange(Unknown(negative.Get()), record, start, end, span);
    EXPECT_EQ(span, 1.0);
    EXPECT_EQ(end, MakeHostPosition(0, 5));
    auto bare = Document(0.001, 100);
    bare->SetHasSelectionObject(false);
    GetPreviewRange(Unknown(bare.Get()), record, start, end, span);
    EXPECT_EQ(span, 1.0);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, MakeHostPosition(0, 100));
}

TEST(DocumentHelpersWithHost, ChannelTextsUnitsAndValueRange)
{
    Host::Recording r;
    r.channels.push_back({L"Vm", Host::SplitUnit(L"mV"), 2.0, 1.0});
    r.AddRecord(0.001, 0.0).samples[0] = {-2.0f, 5.0f, 1.0f};
    auto file = ComRef<Host::DataFile>::Adopt(new Host::DataFile(std::move(r)));
    auto doc = ComRef<Host::DataDocument>::Adopt(new Host::DataDocument(file));
    IUnknown* data = static_cast<IHostRecordData*>(file.Get());

    EXPECT_EQ(GetChannelText(Unknown(doc.Get()), MakeChannelReference(0, kRefKindChannel), 0), L"Vm");
    KVT::PrefixedUnit unit;
    ASSERT_TRUE(GetChannelUnitsText(data, 0, 0, unit, false));
    EXPECT_EQ(unit.GetText(), L"mV");
    EXPECT_EQ(unit.GetPrefixCode(), 7);
    ASSERT_TRUE(GetChannelTitle(data, 0, 0, unit));
    EXPECT_EQ(unit.GetText(), L"Vm");
    // A record the data does not have falls back to the every-record title.
    ASSERT_TRUE(GetChannelUnitsText(data, 0, 5, unit, true));
    EXPECT_EQ(unit.GetText(), L"Vm");
    EXPECT_FALSE(GetChannelUnitsText(data, 3, 0, unit, false));
    EXPECT_EQ(unit, KVT::PrefixedUnit());
    EXPECT_FALSE(ChannelTitleVariesByRecord(0, data));

    double maximum = 0, minimum = 0;
    EXPECT_TRUE(GetChannelValueRange(Unknown(doc.Get()), 0, 0, maximum, minimum));
    EXPECT_DOUBLE_EQ(maximum, 12.0);
    EXPECT_DOUBLE_EQ(minimum, -2.0);
    EXPECT_FALSE(GetChannelValueRange(Unknown(doc.Get()), 4, 0, maximum, minimum));
}

TEST(DocumentHelpersWithHost, FlagLinksReferenceTextsAndAttachedService)
{
    auto doc = Document(0.001, 10);
    EXPECT_FALSE(IsHostFlagSet(Unknown(doc.Get())));
    doc->SetFlag(true);
    EXPECT_TRUE(IsHostFlagSet(Unknown(doc.Get())));

    doc->SetObjectText(77, L"Formula A");
    EXPECT_EQ(ChannelReferenceText(Unknown(doc.Get()), MakeChannelReference(77, kRefKindObject)), L"Formula A");
    EXPECT_EQ(ChannelReferenceText(Unknown(doc.Get()), MakeChannelReference(1, kRefKindChannel)), L"ch2");

    LinkCalcChannel(Unknown(doc.Get()), 77, 1);
    LinkCalcChannel(Unknown(doc.Get()), 78, 1);
    ASSERT_EQ(doc->Links(1).size(), 2u);
    EXPECT_EQ(doc->Links(1)[0].object, MakeChannelReference(77, kRefKindObject));
    EXPECT_EQ(doc->Links(1)[0].type, kCalcEventLinkType);
    EXPECT_EQ(doc->Links(1)[0].reserved, 0u);
    UnlinkCalcChannel(Unknown(doc.Get()), 77, 1);
    ASSERT_EQ(doc->Links(1).size(), 1u);
    EXPECT_EQ(doc->Links(1)[0].object, MakeChannelReference(78, kRefKindObject));

    // The channel has no calculation in the stand-in's data.
    EXPECT_FALSE(FindChannelCalc(Unknown(doc.Get()), MakeChannelReference(0, kRefKindChannel), 1));

    EXPECT_EQ(GetDocumentAttachedService(Unknown(doc.Get())), nullptr);
    class Service : public Host::ComObject<IUnknown>
    {
    protected:
        void* FindInterface(REFIID iid) override
        {
            return iid == IID_IAttachedDocumentService ? Identity() : ComObject::FindInterface(iid);
        }
    };
    auto service = ComRef<Service>::Adopt(new Service);
    doc->AddChild(TypeIdClass<&kAttachedServiceHolderGUID, 0>::GetTypeId(), service.Get());
    ComRef<IUnknown> found = ComRef<IUnknown>::Adopt(GetDocumentAttachedService(Unknown(doc.Get())));
    EXPECT_EQ(found.Get(), static_cast<IUnknown*>(service.Get()));
}

}  // namespace
