/*
 * Checks what a drawer stores and hands back: its channels, its record data, the current-record
 * mark and the state a clone takes over. The fixture wraps a file of one channel and one record in
 * a pixel map; giving a drawer that map is what leads it to the file, which logs the channel
 * questions that arrive. The last test uses no drawer and counts the references that map holders
 * take.
 */
#include "host/data/DataFile.h"
#include "host/data/RecordPixMap.h"
#include "traceplot/RecordDataPixMapHolders.h"
#include "traceplot/tests/TraceplotTestSupport.h"

#include <gtest/gtest.h>

using TraceplotTest::TestDrawer;

namespace {

// A data file that counts the channel-information questions it is asked and names record 1
// as the current one.
class CountingDataFile : public Host::DataFile
{
public:
    using Host::DataFile::DataFile;

    int infoCalls = 0;
    LONG lastFlags = 0;
    // Starts at -1 so that a question about channel 0 would show.
    LONG lastChannel = -1;

    // Succeeds without an object: the tests look at what was asked, not at the information.
    HRESULT STDMETHODCALLTYPE GetChannelInfo(LONG flags, ULONG, LONG channel, IUnknown** info) override
    {
        ++infoCalls;
        lastFlags = flags;
        lastChannel = channel;
        *info = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetCurrentRecord(LONG, LONG* record) override
    {
        *record = 1;
        return S_OK;
    }
};

struct DrawerBaseTest : ::testing::Test
{
    ComRef<CountingDataFile> file;
    ComRef<Host::RecordPixMap> map;

    DrawerBaseTest()
    {
        Host::Recording recording;
        recording.channels = {{L"Vm", Host::SplitUnit(L"mV")}};
        recording.AddRecord(0.001, 0.0).samples[0].assign(100, 0.0f);
        file = ComRef<CountingDataFile>::Adopt(new CountingDataFile(std::move(recording)));
        // Adopt takes over the new object's first reference without adding one; the reference
        // counts in the last test build on that.
        map = ComRef<Host::RecordPixMap>::Adopt(
            new Host::RecordPixMap(static_cast<IHostDataFile*>(file.Get())));
    }

    static ComRef<TestDrawer> Make(LONGLONG channel, LONGLONG second = kDrawerNoChannel)
    {
        return DrevikDraw::MakeDrawer<TestDrawer>(1, 513, nullptr, TraceplotTest::Picture::None, channel,
                                                  second);
    }
};

// A stand-in for the pane services: only its address matters to the drawers.
IDrawerDataPane* FakeDataPane()
{
    // Static, so the address stays valid after the return.
    static char place;
    return reinterpret_cast<IDrawerDataPane*>(&place);
}

} // namespace

TEST_F(DrawerBaseTest, SecondChannelFallsBackToTheChannel)
{
    const LONGLONG three = MakeDrawerChannel(3, 0x05);
    const LONGLONG five = MakeDrawerChannel(5, 0);
    // The second case has the no-channel index together with a selector of 7: the index alone
    // decides, so the first channel is returned. Only a second key with a real index, as in the
    // last case, comes back itself.
    const struct
    {
        LONGLONG second;
        LONGLONG expected;
    } cases[] = {
        {kDrawerNoChannel, three}, {MakeDrawerChannel(kDrawerNoChannelIndex, 7), three}, {five, five}};
    for (const auto& c : cases) {
        LONGLONG key = 0;
        ASSERT_EQ(Make(three, c.second)->GetSecondChannel(&key), S_OK);
        EXPECT_EQ(key, c.expected);
    }
}

TEST_F(DrawerBaseTest, ChannelInfoAsksTheHostOnlyForAChannel)
{
    auto none = Make(MakeDrawerChannel(-1, 0xC0000000u));
    ASSERT_EQ(none->SetRecordDataPixMap(0, map.Get()), S_OK);
    // Any non-null value, never followed: the null found after the call shows that the drawer
    // cleared it.
    IUnknown* info = reinterpret_cast<IUnknown*>(&none);
    EXPECT_EQ(none->GetChannelInfo(2, &info), S_FALSE);
    EXPECT_EQ(info, nullptr);
    EXPECT_EQ(file->infoCalls, 0);

    // A channel: the request flags carry the selector's low byte.
    auto two = Make(MakeDrawerChannel(2, 0x1234u));
    ASSERT_EQ(two->SetRecordDataPixMap(0, map.Get()), S_OK);
    EXPECT_EQ(two->GetChannelInfo(2, &info), S_OK);
    EXPECT_EQ(file->infoCalls, 1);
    // Of selector 0x1234 only 0x34 arrives, as the last byte of 0x80001034. The cast is needed
    // because the top bit makes the signed flags negative.
    EXPECT_EQ(static_cast<ULONG>(file->lastFlags), 0x80001034u);
    EXPECT_EQ(file->lastChannel, 2);
}

TEST_F(DrawerBaseTest, ANullMapKeepsTheRecordDataAndClearsTheCurrentMark)
{
    auto drawer = Make(MakeDrawerChannel(0, 0));
    ASSERT_EQ(drawer->SetRecordDataPixMap(0, map.Get()), S_OK);
    EXPECT_EQ(drawer->GetRecordData(), static_cast<IHostRecordData*>(file.Get()));
    // The offset comes first, then the record index: -5 and 1 are read back below.
    ASSERT_EQ(drawer->SetCurrentRecord(-5, 1), S_OK);
    EXPECT_TRUE(drawer->IsCurrentActive());
    EXPECT_TRUE(drawer->GetCurrentFlag());
    EXPECT_EQ(drawer->GetCurrentRecordIndex(), 1);
    EXPECT_EQ(drawer->GetCurrentOffset(), -5);

    ASSERT_EQ(drawer->SetRecordDataPixMap(0, nullptr), S_OK);
    EXPECT_EQ(drawer->GetPixMap(), nullptr);
    // The file set through the earlier map stays, while the current mark goes with the map.
    EXPECT_EQ(drawer->GetRecordData(), static_cast<IHostRecordData*>(file.Get()));
    EXPECT_FALSE(drawer->IsCurrentActive());
    EXPECT_FALSE(drawer->GetCurrentFlag());
}

TEST_F(DrawerBaseTest, ACloneHasNoMapDataOrPaneUntilAttachedAgain)
{
    auto drawer = Make(MakeDrawerChannel(4, 0), MakeDrawerChannel(6, 0));
    drawer->SetRecordDataPixMap(0, map.Get());
    drawer->SetDataPane(FakeDataPane());
    const OWL::TRect rect(1, 2, 3, 4);
    drawer->SetPaneRect(9, &rect);
    drawer->SetPaneIndex(0, 3);
    drawer->SetAxisMode(2);
    drawer->SetCurrentRecord(7, 0);

    ComRef<IDrevikRecordDrawer> copy;
    ASSERT_EQ(drawer->Clone(0, copy.Out()), S_OK);
    // Relies on Clone making an object of the drawer's own class.
    auto* clone = static_cast<TestDrawer*>(copy.Get());
    EXPECT_NE(clone, drawer.Get());
    // Map, data and pane are left out of the copy; the rectangle, pane value, index, axis mode,
    // offset and second channel below are carried over.
    EXPECT_EQ(clone->GetPixMap(), nullptr);
    EXPECT_EQ(clone->GetRecordData(), nullptr);
    EXPECT_EQ(clone->GetDataPane(), nullptr);
    EXPECT_EQ(clone->GetPaneRect(), rect);
    EXPECT_EQ(clone->GetPaneValue(), 9);
    EXPECT_EQ(clone->GetPaneIndex(), 3);
    EXPECT_EQ(clone->GetAxisMode(), 2);
    EXPECT_EQ(clone->GetCurrentOffset(), 7);
    LONGLONG key = 0;
    clone->GetSecondChannel(&key);
    EXPECT_EQ(key, MakeDrawerChannel(6, 0));
    // The caller holds the only reference.
    EXPECT_EQ(clone->AddRef(), 2u);
    clone->Release();
    EXPECT_EQ(drawer->Clone(0, nullptr), E_INVALIDARG);

    // Non-null at first, to show that a refused QueryInterface writes null, as COM requires.
    void* other = &key;
    EXPECT_EQ(drawer->QueryInterface(IID_IRecordDataPixMap, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
}

TEST_F(DrawerBaseTest, MapHoldersCountOneReferenceAndClearBeforeTheyRelease)
{
    ComRef<IRecordDataPixMap> holder;
    DrevikDraw::AssignRecordDataPixMap(holder, map.Get());
    // Assigning the same map again must not add a reference, or the count below would be 4.
    DrevikDraw::AssignRecordDataPixMap(holder, map.Get());
    EXPECT_EQ(map->AddRef(), 3u); // the test's, the holder's and this one
    map->Release();
    DrevikDraw::ResetRecordDataPixMap(holder);
    EXPECT_EQ(holder.Get(), nullptr);
    // The holder's reference is gone: the test's and this one remain.
    EXPECT_EQ(map->AddRef(), 2u);
    map->Release();
}
