// The document's reference levels as its property values and its views' display settings:
// what each key and query answers, and what the host refuses.
#include "base/String.h"
#include "host/data/DataDocument.h"
#include "host/framework/PropertyKeyService.h"
#include "platform/hostapi/IDrevikRecordDrawer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Fixture with a two-channel, one-record file, a document over it and that document's property
// interface. The tests change settings on document and read them back through values, so both have
// to stand for the same object.
struct DocumentLevelsTest : ::testing::Test
{
    // Two channels.
    ComRef<Host::DataFile> file = [] {
        Host::Recording recording;
        recording.channels = {{L"Vm", Host::SplitUnit(L"mV")}, {L"I", Host::SplitUnit(L"pA")}};
        recording.AddRecord(0.001, 0.0).samples[0].assign(10, 0.0f);
        return ComRef<Host::DataFile>::Adopt(new Host::DataFile(std::move(recording)));
    }();
    // Members are initialised in the order they are declared, so file has to stay above document,
    // whose initialiser uses it.
    ComRef<Host::DataDocument> document = ComRef<Host::DataDocument>::Adopt(new Host::DataDocument(file));
    ComRef<IHostPropertyValues> values;

    void SetUp() override
    {
        // The setup sits in SetUp and not in a constructor because ASSERT_EQ returns from the
        // function on failure, which needs a void function.
        ASSERT_EQ(document->QueryInterface(IID_IHostPropertyValues, values.OutVoid()), S_OK);
        ComRef<IUnknown> identity;
        ASSERT_EQ(values->QueryInterface(IID_IUnknown, identity.OutVoid()), S_OK);
        // COM identity: asking for IUnknown through any interface of an object has to give the
        // same pointer. The inner cast names the interface whose IUnknown is meant.
        EXPECT_EQ(identity.Get(), static_cast<IUnknown*>(static_cast<IHostDataDocument*>(document.Get())));
    }

    // Builds a key for one read and passes the record's own size. A nonzero size replaces it,
    // which lets a test claim a size that does not fit the key.
    template <class Record>
    HRESULT Read(unsigned long id, long channel, long index, Record& out, ULONG size = 0)
    {
        auto key = ComRef<Host::PropertyKey>::Adopt(new Host::PropertyKey(id, channel, index));
        return values->ReadValue(key.Get(), size ? size : sizeof(Record), &out);
    }
};

} // namespace

TEST_F(DocumentLevelsTest, TheLevelsOfAChannelAsTheUserSetThem)
{
    // Nothing set: both levels off, not set, grey; no fills.
    HostLevelLine line{1, 1, 0};
    // line starts as 1, 1, 0, each field unlike the value expected below, so the checks pass only
    // if the read has written all three.
    ASSERT_EQ(Read(kPropertyLevelLine, 1, 2, line), S_OK);
    EXPECT_EQ(line.enabled, 0);
    EXPECT_EQ(line.lineShown, 0);
    EXPECT_EQ(line.colour, RGB(137, 137, 137));
    HostLevelValue value{0.0, nullptr, nullptr};
    ASSERT_EQ(Read(kPropertyLevelValue, 1, 1, value), S_OK);
    // An unset level reads as NaN, which compares unequal even to itself, so the check needs isnan
    // instead of EXPECT_EQ.
    EXPECT_TRUE(std::isnan(value.value));
    EXPECT_EQ(value.text, nullptr);
    EXPECT_EQ(value.prefix, nullptr);

    // A reference into the document's own levels: the assignments below change the document
    // directly, and the next reads have to see them. Channels count from 0 and levels from 1, so
    // this is the second channel's second level.
    Host::ReferenceLevel& level = document->GetReferenceLevels().Level(1, 2);
    level.on = true;
    level.colour = RGB(1, 2, 3);
    level.value = 2e-12;
    level.text = L"holding";
    level.prefix = L"p";
    document->GetReferenceLevels().Fills(1).below = true;

    ASSERT_EQ(Read(kPropertyLevelLine, 1, 2, line), S_OK);
    // On reads as -1, the COM form of true, not 1. Switching the level on leaves lineShown at 0,
    // as the two are separate settings.
    EXPECT_EQ(line.enabled, -1);
    EXPECT_EQ(line.lineShown, 0);
    EXPECT_EQ(line.colour, RGB(1, 2, 3));
    ASSERT_EQ(Read(kPropertyLevelValue, 1, 2, value), S_OK);
    EXPECT_EQ(value.value, 2e-12);
    // The texts are the reader's references.
    KVT::String text, prefix;
    // Attach takes over the reference that the read handed out, so the String's destructor
    // releases it. Making a copy would leave that first reference held.
    text.Attach(value.text);
    prefix.Attach(value.prefix);
    EXPECT_EQ(text.ToWString(), L"holding");
    EXPECT_EQ(prefix.ToWString(), L"p");
    HostLevelFills fills{};
    // The fills belong to a channel and not to one of its levels, so their key carries index -1.
    ASSERT_EQ(Read(kPropertyLevelFills, 1, -1, fills), S_OK);
    EXPECT_EQ(fills.below, -1);
    EXPECT_EQ(fills.above, 0);
    EXPECT_EQ(fills.betweenColour, RGB(177, 254, 197));
    // The other channel and the other level are untouched.
    ASSERT_EQ(Read(kPropertyLevelLine, 0, 2, line), S_OK);
    // line still held -1 from the read of channel 1, level 2, so the 0 is this key's own answer.
    EXPECT_EQ(line.enabled, 0);
    ASSERT_EQ(Read(kPropertyLevelLine, 1, 1, line), S_OK);
    EXPECT_EQ(line.enabled, 0);
}

TEST_F(DocumentLevelsTest, KeysOutsideTheLevelsAreRefused)
{
    // Each row departs from a readable key in one respect, so a failure points at a single check.
    // Channel 2 is the first past the end, as the file has channels 0 and 1.
    struct Case
    {
        const char* label;
        unsigned long id;
        long channel;
        long index;
        ULONG size;
        // A known id with a bad size, channel or index gives E_INVALIDARG; an id that is no level
        // key gives the not-found code instead.
        HRESULT expected;
    };
    const Case cases[] = {
        {"a record of another size", kPropertyLevelLine, 0, 1, sizeof(HostLevelFills), E_INVALIDARG},
        {"no level 3", kPropertyLevelLine, 0, 3, sizeof(HostLevelLine), E_INVALIDARG},
        {"the fills are not indexed", kPropertyLevelFills, 0, 1, sizeof(HostLevelFills), E_INVALIDARG},
        {"a channel past the file's", kPropertyLevelValue, 2, 1, sizeof(HostLevelValue), E_INVALIDARG},
        {"a negative channel", kPropertyLevelLine, -1, 1, sizeof(HostLevelLine), E_INVALIDARG},
        {"no level key", 0x800C0087, 0, 1, sizeof(HostLevelLine), HRESULT_FROM_WIN32(ERROR_NOT_FOUND)},
    };
    for (const Case& c : cases) {
        HostLevelFills out{};
        // EXPECT_EQ lets the loop go on after a failure, and the label tells which row failed.
        EXPECT_EQ(Read(c.id, c.channel, c.index, out, c.size), c.expected) << c.label;
    }
    HostLevelLine line{};
    // Calls ReadValue directly because Read makes a key every time and so cannot pass null.
    EXPECT_EQ(values->ReadValue(nullptr, sizeof(line), &line), E_POINTER);
}

TEST_F(DocumentLevelsTest, DisplaySettingsAnswerForTheFilesChannelsOnly)
{
    IHostDisplaySettings& display = document->GetDisplaySettingsObject();
    short shown = 0;
    COLORREF colour = 0;
    int style = -1;
    // The three outputs start at values other than the expected ones, so a call that returned S_OK
    // without filling them would fail below.
    ASSERT_EQ(display.GetGrid(nullptr, &shown, &colour, &style), S_OK);
    EXPECT_EQ(shown, -1);
    EXPECT_EQ(colour, Host::DisplaySettings::kGridColour);
    EXPECT_EQ(style, 0);
    short separators = 0;
    ASSERT_EQ(display.GetRecordSeparators(nullptr, &separators), S_OK);
    EXPECT_EQ(separators, -1);
    ASSERT_EQ(display.GetChannelColour(0, 0, &colour), S_OK);
    EXPECT_EQ(colour, Host::DisplaySettings::kBackground);

    // The trace colour is the document's channel colour.
    document->SetChannelColour(1, RGB(9, 8, 7));
    // The key packs selector bits together with the channel, and the lookup has to find channel 1
    // in spite of them.
    ASSERT_EQ(display.GetChannelColour(kDisplayColourByKey, MakeDrawerChannel(1, 0xC0000000u), &colour),
              S_OK);
    EXPECT_EQ(colour, RGB(9, 8, 7));
    ASSERT_EQ(document->GetChannelColour(1, &colour), S_OK);
    EXPECT_EQ(colour, RGB(9, 8, 7));

    LONG value = -1;
    int width = 0;
    EXPECT_EQ(display.GetChannelValue(kDisplayTraceStyle, 1, &value), S_OK);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(display.GetPenWidth(1, &width), S_OK);
    EXPECT_EQ(width, 1);
    // Channel 2 is one past the last, while the next line pairs a valid channel with a value kind
    // that is refused.
    EXPECT_EQ(display.GetChannelValue(kDisplayTraceStyle, 2, &value), E_INVALIDARG);
    EXPECT_EQ(display.GetChannelValue(3, 0, &value), E_INVALIDARG);
    EXPECT_EQ(display.GetPenWidth(-1, &width), E_INVALIDARG);
    EXPECT_EQ(display.GetChannelColour(kDisplayColourByKey, MakeDrawerChannel(2, 0), &colour), E_INVALIDARG);
    EXPECT_EQ(display.GetChannelColour(kDisplayColourByKey, MakeDrawerChannel(0, kDrawerSelectorHostObject),
                                       &colour),
              E_INVALIDARG)
        << "a host object has no colour of its own";
    // The setters report a refusal by returning false, unlike the getters above, which return
    // E_INVALIDARG. A pen width of 0 is refused even for a channel that exists.
    EXPECT_FALSE(document->GetDisplaySettingsObject().SetPenWidth(0, 0));
    EXPECT_FALSE(document->GetDisplaySettingsObject().SetTraceStyle(5, 1));
}
