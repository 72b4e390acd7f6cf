// Damaged and hostile settings streams: counts, lengths and channel numbers from the data file
// never size an allocation or drive a loop on their own, reading stops at the first bad read,
// and whatever the stream holds, the settings keep a group for the source channel only among
// the channels that may exist.
#include "base/tests/support/AllocationWatch.h"
#include "document/NXSetting_VYDetSet.h"
#include "document/SettingIds.h"
#include "document/tests/OpenedDocument.h"
#include "document/tests/PersistTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <vector>

namespace PersistTests {

namespace {

struct HostileCase
{
    const char* name;
    HRESULT result;
    // Bytes of the stream; badFrom is set to the offset after which nothing may be read, when the
    // stream turns unreadable before its end.
    std::function<void(StoredBytes&, uint64_t& badFrom)> write;
};

// The rest of a whole stream after the channel groups.
StoredBytes& AfterChannels(StoredBytes& b)
{
    return EmptyTableTail(b.I32(347).I32(787));
}

// Channel group records that set 1006.
StoredBytes& ChannelGroup(StoredBytes& b, int32_t channel, const wchar_t* height)
{
    return b.I32(channel).I32(1).I32(1).Entry(NX::Doc::Id::kMinPeakHeight, height);
}

// A whole stream whose channel 0 group sets one setting to a text.
std::function<void(StoredBytes&, uint64_t&)> WholeWithText(int32_t id, std::wstring text)
{
    return [id, text](StoredBytes& b, uint64_t&) {
        UpToChannels(b, 1).I32(0).I32(1).I32(1).Entry(id, text);
        AfterChannels(b);
    };
}

// A string record head in place of the first global entry's text, then padding that a reader
// going on would have to fetch.
std::function<void(StoredBytes&, uint64_t&)> BadRecord(int32_t n, int32_t check, size_t following)
{
    return [=](StoredBytes& b, uint64_t& badFrom) {
        UpToGlobalCount(b).I32(1).I32(0).I32(NX::Doc::Id::kAnalysisType).Record(n, check);
        badFrom = b.Size();
        b.Zeros(following);
    };
}

std::wstring Garbage(size_t length)
{
    std::wstring text;
    for (size_t i = 0; i < length; ++i)
        text.push_back(static_cast<wchar_t>(L'!' + (i * 7919) % 90));
    return text;
}

const HostileCase kHostileCases[] = {
    {"channel-group count 0x7FFFFFFF", E_FAIL,
     [](StoredBytes& b, uint64_t&) { ChannelGroup(UpToChannels(b, 0x7FFFFFFF), 0, L"0.5"); }},
    {"settings count 0x7FFFFFFF", E_FAIL,
     [](StoredBytes& b, uint64_t&) {
         UpToGlobalCount(b).I32(0x7FFFFFFF).Entry(NX::Doc::Id::kAnalysisType, L"3");
     }},
    {"channel settings count 0x7FFFFFFF", E_FAIL,
     [](StoredBytes& b, uint64_t&) {
         UpToChannels(b, 1).I32(0).I32(1).I32(0x7FFFFFFF).Entry(NX::Doc::Id::kMinPeakHeight, L"0.5");
     }},
    {"older-layout count 0x7FFFFFFE", E_FAIL,
     [](StoredBytes& b, uint64_t&) {
         UpToChannels(b, 0).I32(347).I32(787).U32(2).U32(0).U32(1337).I32(0x7FFFFFFE).I32(1).I32(2).I32(3);
     }},
    {"string length 0x7FFFFFFF", E_FAIL, BadRecord(0x7FFFFFFF, -0x7FFFFFFF, 4096)},
    {"negative string length", E_FAIL, BadRecord(-5, 5, 4096)},
    {"string check word wrong", E_FAIL, BadRecord(5, -4, 4096)},
    {"string beyond the remaining bytes", E_FAIL, BadRecord(1000, -1000, 100)},
    {"channel -1", E_FAIL,
     [](StoredBytes& b, uint64_t&) {
         AfterChannels(ChannelGroup(ChannelGroup(UpToChannels(b, 2), -1, L"9"), 0, L"0.5"));
     }},
    {"channel 33", E_FAIL,
     [](StoredBytes& b, uint64_t&) {
         AfterChannels(ChannelGroup(ChannelGroup(UpToChannels(b, 2), 33, L"9"), 0, L"0.5"));
     }},
    {"channel 0x7FFFFFFF", E_FAIL,
     [](StoredBytes& b, uint64_t&) {
         AfterChannels(ChannelGroup(ChannelGroup(UpToChannels(b, 2), 0x7FFFFFFF, L"9"), 0, L"0.5"));
     }},
    {"value text nan", E_FAIL, WholeWithText(NX::Doc::Id::kMinPeakHeight, L"nan")},
    {"value text 1e999", E_FAIL, WholeWithText(NX::Doc::Id::kMinPeakHeight, L"1e999")},
    {"detection set text nan", S_OK, WholeWithText(NX::Doc::Id::kDetectionSet, L"nan")},
    {"detection set text 1e999", S_OK, WholeWithText(NX::Doc::Id::kDetectionSet, L"1e999")},
    {"long garbage detection set text", S_OK, WholeWithText(NX::Doc::Id::kDetectionSet, Garbage(60000))},
    {"table state of a later version", E_FAIL,
     [](StoredBytes& b, uint64_t& badFrom) {
         UpToChannels(b, 0).I32(347).I32(787).U32(3);
         badFrom = b.Size();
         b.U32(0).U32(1337).I32(-1).I32(2).I32(-1).I32(-1).I32(787).Zeros(4096);
     }},
};

} // namespace

class PersistHostileTest : public ::testing::Test
{
protected:
    // The process's parameter table is built once, on first use; not by a load.
    void SetUp() override { NX::Doc::ParamTable::Shared(); }

    ComRef<Host::DataDocument> document = DocumentTests::MakeHostDocument(true);
    IUnknown* host = DocumentTests::HostDocument(document);
};

TEST_F(PersistHostileTest, EveryHostileStreamEndsCleanlyWithinBoundsAndLeavesEveryNumberAnswered)
{
    for (const HostileCase& c : kHostileCases) {
        StoredBytes b = StreamHead();
        uint64_t badFrom = kReadsToTheEnd;
        c.write(b, badFrom);
        WatchedStream stream(b.bytes, badFrom);

        PersistedDocument d(host);
        HRESULT hr = S_OK;
        size_t largest = 0;
        {
            TestSupport::AllocationWatch watch;
            hr = d.persist.Load(&stream);
            largest = watch.Largest();
        }
        EXPECT_EQ(c.result, hr) << c.name;
        EXPECT_LT(largest, AllocationBound(b.Size())) << c.name;
        EXPECT_EQ(0, stream.lateReads) << c.name;

        const NX::Doc::SettingsCollection& s = d.Settings();
        const int32_t source = s.GetCurrentChannel();
        for (uint32_t i = 0; i < s.GetChannelCount(); ++i) {
            const int32_t channel = s.GetChannelAt(i)->mChannel;
            EXPECT_TRUE((channel >= 0 && channel <= 32) || channel == source) << c.name << ": " << channel;
        }
        EXPECT_EQ(-1, FirstUnansweredId(s)) << c.name;
    }
}

// A group for a channel that cannot exist is refused with its number (the settings of the
// groups after it would otherwise be lost without a word); a text that is no number is refused
// with what the setting takes, and the setting keeps its value.
TEST_F(PersistHostileTest, WhatTheReadableHostileStreamsLeave)
{
    std::wstring said;
    const auto load = [&](PersistedDocument& d, const char* name) {
        said.clear();
        KVT::SetBootLogSink(
            [](void* context, const wchar_t* text) { *static_cast<std::wstring*>(context) += text; }, &said);
        for (const HostileCase& c : kHostileCases) {
            if (std::string(c.name) != name)
                continue;
            StoredBytes b = StreamHead();
            uint64_t badFrom = kReadsToTheEnd;
            c.write(b, badFrom);
            MemoryStream in(b.bytes);
            EXPECT_EQ(c.result, d.persist.Load(in.Get())) << name;
        }
        KVT::SetBootLogSink(nullptr, &said);
    };

    const std::pair<const char*, const wchar_t*> channels[] = {
        {"channel -1", L"Stored channel group -1: setting 2001 names the channels 0 to 32"},
        {"channel 33", L"Stored channel group 33: setting 2001 names the channels 0 to 32"},
        {"channel 0x7FFFFFFF", L"Stored channel group 2147483647: setting 2001 names the channels 0 to 32"},
    };
    for (const auto& [name, text] : channels) {
        PersistedDocument d(host);
        load(d, name);
        EXPECT_EQ(text, said) << name;
        EXPECT_EQ(L"3", TextOf(d.Settings(), NX::Doc::Id::kAnalysisType)) << name;
    }

    for (const char* name : {"value text nan", "value text 1e999"}) {
        PersistedDocument d(host);
        load(d, name);
        EXPECT_NE(std::wstring::npos, said.find(L"Invalid Height"))
            << name << ": " << testing::PrintToString(said);
        EXPECT_EQ(L"0.03", TextOf(d.Settings(), NX::Doc::Id::kMinPeakHeight)) << name;
    }

    // The extension refuses texts that are not its own: its object is left without a threshold.
    for (const char* name :
         {"detection set text nan", "detection set text 1e999", "long garbage detection set text"}) {
        PersistedDocument d(host);
        load(d, name);
        ASSERT_NE(nullptr, d.Settings().GetDetectionSet()) << name;
        EXPECT_FALSE(d.Settings().Find(NX::Doc::Id::kDetectionSet)->IsValid()) << name;
    }
}

// Running out of memory anywhere inside a load never lets an exception out of the interface: the
// load ends with E_FAIL, or goes on where the host's extension refused an object of its own.
TEST_F(PersistHostileTest, AFailedAllocationAnywhereInALoadEndsItCleanly)
{
    StoredBytes b = StreamHead();
    UpToChannels(b, 2);
    ChannelGroup(ChannelGroup(b, 0, L"0.5"), 5, L"0.25");
    AfterChannels(b);

    size_t allocations = 0;
    {
        PersistedDocument d(host);
        MemoryStream in(b.bytes);
        TestSupport::AllocationWatch watch;
        ASSERT_EQ(S_OK, d.persist.Load(in.Get()));
        allocations = watch.Count();
    }
    ASSERT_GT(allocations, 0u);
    size_t failedLoads = 0;
    for (size_t n = 0; n < allocations; ++n) {
        PersistedDocument d(host);
        MemoryStream in(b.bytes);
        HRESULT hr = S_OK;
        {
            TestSupport::AllocationWatch watch;
            watch.FailAfter(n);
            EXPECT_NO_THROW(hr = d.persist.Load(in.Get())) << n;
            EXPECT_TRUE(watch.Failed()) << n;
        }
        // The extension's objects are the host's: it may refuse one and the load goes on.
        EXPECT_TRUE(hr == E_FAIL || hr == S_OK) << n;
        failedLoads += hr == E_FAIL;
        EXPECT_EQ(hr == S_OK, d.persist.IsLoaded()) << n;
    }
    EXPECT_GT(failedLoads, 0u);
}

} // namespace PersistTests
