// The document's settings stream: a full stream comes back byte for byte through fresh
// objects, every cut of it fails cleanly, and the layout's marks, versions, placements and
// older forms are read as stored.
#include "document/NXSettingIO.h"
#include "document/SettingIds.h"
#include "document/tests/PersistTestSupport.h"
#include "hostclient/TypeIds.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace PersistTests {
using NX::Doc::SettingsCollection;

namespace {

// Later compared character for character with the text the loaded document gives back, so its
// keys, their order and the number formats must be spelled as the document writes them.
constexpr const wchar_t* kChannel5Detection =
    L"channel=5;mode=absolute;function=negative;threshold=0.002;negative=0;preset=0";

// Both placements, the global group, channel groups 0 and 5 with a 1010 text, a table of three
// columns and two column formats.
void FillFullDocument(PersistedDocument& d, IUnknown* host)
{
    // The eight coordinates of the two rectangles all differ, so a swapped field or a swapped pair
    // of records cannot go unnoticed.
    d.persist.mChannelCalcPlacement.hasRect = true;
    d.persist.mChannelCalcPlacement.rect = RECT{40, 30, 440, 330};
    d.persist.mSettingsDialogPlacement.hasRect = true;
    d.persist.mSettingsDialogPlacement.rect = RECT{100, 80, 700, 580};

    SettingsCollection& s = d.Settings();
    // Both groups must exist before the texts are set: SetText looks the setting up through the
    // collection and asserts that it was found.
    s.AddChannel(0, -1, host);
    s.AddChannel(5, -1, host);
    SetText(s, NX::Doc::Id::kStimulusMethod, L"3"); // channel 0's
    SetText(s, NX::Doc::Id::kAnalysisType, L"3");
    // The order matters here. Per-channel numbers are answered from the source channel's group, so
    // the stimulus method set above went to channel 0, while the peak height and the detection set
    // below go to channel 5.
    SetText(s, NX::Doc::Id::kSourceChannel, L"5");
    SetText(s, NX::Doc::Id::kPlotDomainHigh, L"1.5");
    SetText(s, NX::Doc::Id::kShowPeakMarkers, L"f");
    SetText(s, NX::Doc::Id::kMinPeakHeight, L"0.002");
    SetText(s, NX::Doc::Id::kDetectionSet, kChannel5Detection);
    SetText(s, 10, L"t");

    d.owner.order = {2, 0, 1};
    // One width for each entry of order: SaveTableState writes a single count, that of order, and
    // the loader reads that many widths. A list of another length would shift the end mark.
    d.owner.widths = {110, 130, 90};
    // Each entry is a parameter id with its figures and column. The map writes them in ascending
    // id, 3 before 58, so the same content gives the same bytes.
    d.owner.formats = {{3, {6, 3}}, {58, {4, 58}}};
}

} // namespace

class PersistSettingsTest : public ::testing::Test
{
protected:
    // Uses EXPECT_EQ because a fatal ASSERT needs a function that returns void. The document lives
    // only inside this call, so a test that loads the bytes shares nothing with it but the host.
    std::string SaveFull()
    {
        PersistedDocument d(host);
        FillFullDocument(d, host);
        MemoryStream stream;
        EXPECT_EQ(S_OK, d.persist.Save(stream.Get(), TRUE));
        return stream.Content();
    }

    // Must stay declared before host, which is initialised from it; members are initialised in the
    // order of declaration.
    ComRef<Host::DataDocument> document = DocumentTests::MakeHostDocument(true);
    IUnknown* host = DocumentTests::HostDocument(document);
};

TEST_F(PersistSettingsTest, FullStreamComesBackByteForByteThroughFreshObjects)
{
    const std::string saved = SaveFull();
    ASSERT_GE(saved.size(), 8u);
    // The header word 0x5515AAAA in little-endian order, then layout version 1. The length 8 is
    // given because the literal contains NULs; without it the string would end after the byte 01.
    EXPECT_EQ(std::string("\xAA\xAA\x15\x55\x01\x00\x00\x00", 8), saved.substr(0, 8));

    PersistedDocument fresh(host);
    MemoryStream in(saved);
    ASSERT_EQ(S_OK, fresh.persist.Load(in.Get()));
    EXPECT_TRUE(fresh.persist.IsLoaded());
    EXPECT_EQ(S_FALSE, fresh.persist.IsDirty());

    // What came back, before it is written again.
    SettingsCollection& s = fresh.Settings();
    ASSERT_EQ(2u, s.GetChannelCount());
    EXPECT_EQ(0, s.GetChannelAt(0)->mChannel);
    EXPECT_EQ(5, s.GetChannelAt(1)->mChannel);
    EXPECT_EQ(L"5", TextOf(s, NX::Doc::Id::kSourceChannel));
    EXPECT_EQ(L"0.002", TextOf(s, NX::Doc::Id::kMinPeakHeight));
    EXPECT_EQ(kChannel5Detection, TextOf(s, NX::Doc::Id::kDetectionSet));
    ASSERT_NE(nullptr, s.GetDetectionSet()); // the extension's object holds it
    EXPECT_EQ(L"f", TextOf(s, NX::Doc::Id::kShowPeakMarkers));
    // Asked of the group itself: the source channel is 5 now, so TextOf on the collection would
    // answer from channel 5's group.
    EXPECT_EQ(L"3", s.GetChannelAt(0)->Find(NX::Doc::Id::kStimulusMethod)->GetText().ToWString());
    EXPECT_TRUE(fresh.persist.mChannelCalcPlacement.hasRect);
    EXPECT_EQ(440, fresh.persist.mChannelCalcPlacement.rect.right);
    EXPECT_EQ(80, fresh.persist.mSettingsDialogPlacement.rect.top);
    EXPECT_EQ((std::vector<uint32_t>{2, 0, 1}), fresh.owner.order);
    EXPECT_EQ((std::vector<uint32_t>{110, 130, 90}), fresh.owner.widths);
    // The extra parentheses keep the commas inside the braces from being taken as separators of
    // macro arguments.
    EXPECT_EQ((std::map<int32_t, TableOwner::Format>{{3, {6, 3}}, {58, {4, 58}}}), fresh.owner.formats);

    MemoryStream again;
    ASSERT_EQ(S_OK, fresh.persist.Save(again.Get(), TRUE));
    // Covers what is not checked one by one above, such as the upper plot limit: a value that was
    // dropped, changed or reordered on loading would alter the second stream.
    EXPECT_EQ(saved, again.Content());

    MemoryStream header(saved);
    StorageBinIStreamLite reader(header.Get());
    EXPECT_EQ(21u, reader.GetStreamVersion());
}

TEST_F(PersistSettingsTest, EveryCutOfAFullStreamFailsCleanly)
{
    const std::string saved = SaveFull();
    // Stops one byte short of the whole, the only length that may succeed. Each cut gets its own
    // document, so nothing read from a longer or shorter piece carries over.
    for (size_t length = 0; length < saved.size(); ++length) {
        PersistedDocument d(host);
        MemoryStream in(saved.substr(0, length));
        // Starts as S_OK so that a Load that throws, and so assigns nothing, also fails the
        // comparison with E_FAIL.
        HRESULT hr = S_OK;
        EXPECT_NO_THROW(hr = d.persist.Load(in.Get())) << length;
        EXPECT_EQ(E_FAIL, hr) << length;
        EXPECT_FALSE(d.persist.IsLoaded()) << length;
    }
}

// The parts of the layout after the settings, and the placements, as stored variants of a
// stream whose global group sets the analysis type to 4.
TEST_F(PersistSettingsTest, MarksVersionsPlacementsAndOlderColumnLayouts)
{
    struct Case
    {
        const char* name;
        HRESULT result;
        // Writes both placement records, the part between the stream head and the settings.
        std::function<void(StoredBytes&)> placements;
        std::function<void(StoredBytes&)> tail; // everything after the first end mark
        // The mark that closes the settings part; only the case that tests this mark gives another
        // value.
        int32_t firstEnd = 787;
    };
    // Version 2, one column, its data column 0, its width 110 and the table's end mark, as
    // LoadTableState reads them.
    const auto table = [](StoredBytes& b) { b.U32(2).U32(1).U32(0).U32(110).U32(1337); };
    // The -1 stands where older layouts have a count, and 2 is the version. LoadColumnFormats then
    // reads id 7, the word 1, figures 5 and column 7; the next id, -1, ends its loop, and the last
    // -1 is the closing word it demands.
    const auto formats = [](StoredBytes& b) { b.I32(-1).I32(2).I32(7).I32(1).I32(5).I32(7).I32(-1).I32(-1); };
    const auto none = [](StoredBytes& b) { b.I32(1).I32(0).I32(777).I32(1).I32(0).I32(777); };
    // The older column layouts start with a count N and that many words. With N = 2, both 2 9 9 2
    // and 2 9 9 9 2 are accepted: N must come right after the words or one word later. 2 9 9 9 9
    // has it in neither place and fails. In the table of version 1 the end mark follows the order
    // directly; a reader that expected widths there would take 1337 for one.
    const Case cases[] = {
        {"whole", S_OK, none, [&](StoredBytes& b) { table(b), formats(b), b.I32(787); }},
        {"first end mark wrong", E_FAIL, none, [&](StoredBytes& b) { table(b), formats(b), b.I32(787); },
         786},
        {"second end mark wrong", E_FAIL, none, [&](StoredBytes& b) { table(b), formats(b), b.I32(788); }},
        {"table end mark wrong", E_FAIL, none,
         [&](StoredBytes& b) { b.U32(2).U32(0).U32(1336), formats(b), b.I32(787); }},
        {"table of version 1 has no widths", S_OK, none,
         [&](StoredBytes& b) { b.U32(1).U32(1).U32(0).U32(1337), formats(b), b.I32(787); }},
        {"column formats of version 3", E_FAIL, none,
         [&](StoredBytes& b) { table(b), b.I32(-1).I32(3).I32(-1).I32(-1).I32(787); }},
        {"column formats not closed", E_FAIL, none,
         [&](StoredBytes& b) {
             // The entries end properly with id -1, but the closing word is 0, so
             // LoadColumnFormats returns false.
             table(b), b.I32(-1).I32(2).I32(7).I32(1).I32(5).I32(7).I32(-1).I32(0).I32(787);
         }},
        {"older layout ending with N", S_OK, none,
         [&](StoredBytes& b) { table(b), b.I32(2).I32(9).I32(9).I32(2).I32(787); }},
        {"older layout with one more that is N", S_OK, none,
         [&](StoredBytes& b) { table(b), b.I32(2).I32(9).I32(9).I32(9).I32(2).I32(787); }},
        {"older layout without N at its end", E_FAIL, none,
         [&](StoredBytes& b) { table(b), b.I32(2).I32(9).I32(9).I32(9).I32(9).I32(787); }},
        {"count below -1 stands for no formats", S_OK, none,
         [&](StoredBytes& b) { table(b), b.I32(-2).I32(787); }},
        {"a placement of another version is one word and no error", S_OK,
         [](StoredBytes& b) { b.I32(2).I32(1).I32(0).I32(777); },
         [&](StoredBytes& b) { table(b), formats(b), b.I32(787); }},
        {"a placement with a bad end mark", E_FAIL,
         [](StoredBytes& b) { b.I32(1).I32(0).I32(776).I32(1).I32(0).I32(777); },
         [&](StoredBytes& b) { table(b), formats(b), b.I32(787); }},
    };
    for (const Case& c : cases) {
        StoredBytes b = StreamHead();
        c.placements(b);
        // The 1 says that settings follow and 347 opens them. After the global group come the
        // number of channel groups, here 0, and 347 again to close. WholeGlobalGroup returns the
        // builder it was given, so the chain goes on writing to b.
        WholeGlobalGroup(b.I32(1).I32(347), {{NX::Doc::Id::kAnalysisType, L"4"}})
            .I32(0)
            .I32(347)
            .I32(c.firstEnd);
        c.tail(b);

        PersistedDocument d(host);
        // Set before loading because the check at the end of the loop runs for all cases: neither
        // a record without a rectangle, nor one of another version, nor one with a bad end mark
        // may clear it.
        d.persist.mChannelCalcPlacement.hasRect = true;
        d.persist.mChannelCalcPlacement.rect = RECT{10, 10, 210, 110};
        MemoryStream in(b.bytes);
        // A bad placement mark makes the result E_FAIL, yet the analysis type stored behind it is
        // still expected below. Such a failure must be remembered while reading goes on, not end
        // the load on the spot.
        EXPECT_EQ(c.result, d.persist.Load(in.Get())) << c.name;
        EXPECT_EQ(c.result == S_OK, d.persist.IsLoaded()) << c.name;
        // Settings read before a failure stay.
        EXPECT_EQ(L"4", TextOf(d.Settings(), NX::Doc::Id::kAnalysisType)) << c.name;
        // A placement of another version leaves the remembered one.
        EXPECT_TRUE(d.persist.mChannelCalcPlacement.hasRect) << c.name;
    }
}

TEST_F(PersistSettingsTest, FirstLayoutVersionEndsAfterTheSettings)
{
    StoredBytes b = StreamHead(0);
    WholeGlobalGroup(UpToSettings(b), {{NX::Doc::Id::kAnalysisType, L"2"}});
    // No channel groups, the closing mark, then the end mark as the last word: this layout has
    // neither a table nor column formats.
    b.I32(0).I32(347).I32(787);
    PersistedDocument d(host);
    // LoadTableState clears order before it reads the columns, so a 4 that survives the load shows
    // that the owner was not called.
    d.owner.order = {4};
    MemoryStream in(b.bytes);
    EXPECT_EQ(S_OK, d.persist.Load(in.Get()));
    EXPECT_TRUE(d.persist.IsLoaded());
    EXPECT_EQ(L"2", TextOf(d.Settings(), NX::Doc::Id::kAnalysisType));
    EXPECT_EQ(std::vector<uint32_t>{4}, d.owner.order); // no table was asked for

    // Without the end mark it still fails.
    PersistedDocument cut(host);
    // The last four bytes are the end mark 787 and nothing else.
    MemoryStream short_(b.bytes.substr(0, b.Size() - 4));
    EXPECT_EQ(E_FAIL, cut.persist.Load(short_.Get()));
}

TEST_F(PersistSettingsTest, WithoutSettingsOnlyTheEndMarkIsNeeded)
{
    for (const int32_t end : {787, 786}) {
        StoredBytes b = StreamHead();
        // The 0 stands where other streams have 1 and says that no settings follow. The end mark
        // comes right after it, without the two 347 marks or a group between.
        NoPlacements(b).I32(0).I32(end);
        EmptyTableTail(b);
        PersistedDocument d(host);
        // Set beforehand to show that a load without stored settings leaves the present ones
        // alone, whether it succeeds or fails.
        SetText(d.Settings(), NX::Doc::Id::kAnalysisType, L"5");
        MemoryStream in(b.bytes);
        EXPECT_EQ(end == 787 ? S_OK : E_FAIL, d.persist.Load(in.Get())) << end;
        EXPECT_EQ(L"5", TextOf(d.Settings(), NX::Doc::Id::kAnalysisType)) << end;
    }
}

// A group of the first form held what it held: what it does not list keeps its default. (One of
// the current form holds every setting; one that does not is refused, PersistHostileTest.)
TEST_F(PersistSettingsTest, AStoredChannelGroupOfTheFirstFormGetsDefaultsForWhatItDoesNotList)
{
    StoredBytes b = StreamHead();
    WholeGlobalGroup(UpToSettings(b), {{NX::Doc::Id::kSourceChannel, L"5"}});
    // One channel group, for channel 5, of form 0 with a single entry. In a group of the current
    // form the third word would be 1, as WholeGroup writes it.
    b.I32(1).I32(5).I32(0).I32(1).Entry(NX::Doc::Id::kMinPeakHeight, L"0.25");
    b.I32(347).I32(787);
    EmptyTableTail(b);

    PersistedDocument d(host);
    MemoryStream in(b.bytes);
    ASSERT_EQ(S_OK, d.persist.Load(in.Get()));
    const SettingsCollection& s = d.Settings();
    ASSERT_EQ(1u, s.GetChannelCount());
    const NX::Doc::Settings1& group = *s.GetChannelAt(0);
    EXPECT_EQ(5, group.mChannel);
    // The extension's object was made for the group and knows its channel.
    ASSERT_NE(nullptr, s.GetDetectionSet());
    // A value no channel has, so a GetParam that writes nothing cannot pass the check.
    double channel = -1;
    s.GetDetectionSet()->GetParam(kVYParamChannel, &channel);
    EXPECT_EQ(5.0, channel);

    // A newly built group supplies the defaults. The comparison goes by position, so both lists
    // must have the same settings in the same order as GetAt.
    std::vector<std::wstring> expected =
        DocumentTests::TextsOf(NX::Doc::Settings1(NX::Doc::ParamTable::Shared()));
    std::vector<std::wstring> loaded = DocumentTests::TextsOf(group);
    ASSERT_EQ(expected.size(), loaded.size());
    for (size_t i = 0; i < loaded.size(); ++i) {
        const int32_t id = group.GetAt(i)->mId;
        if (id == NX::Doc::Id::kMinPeakHeight) {
            EXPECT_EQ(L"1006=0.25", loaded[i]);
        } else if (id != NX::Doc::Id::kDetectionSet && id != NX::Doc::Id::kTauMode) {
            // The object's own defaults; the tau mode is the first form's switch, converted.
            EXPECT_EQ(expected[i], loaded[i]);
        }
    }
}

// A stored source channel without a group of its own, beside a group of another channel, tells
// of a damaged channel number: the load is refused. It would leave every per-channel number
// unanswered; loading gives it a group with defaults, whether the rest of the stream is read
// or not.
TEST_F(PersistSettingsTest, ALoadedSourceChannelWithoutAGroupGetsOne)
{
    StoredBytes b = StreamHead();
    WholeGlobalGroup(UpToSettings(b), {{NX::Doc::Id::kSourceChannel, L"5"}});
    // The offset where the global group ends. Cut here, the stream names source channel 5 but
    // breaks off before the number of channel groups.
    const size_t afterGlobal = b.Size();
    WholeChannelGroup(b.I32(1).I32(0), {{NX::Doc::Id::kMinPeakHeight, L"0.25"}});
    b.I32(347).I32(787);
    EmptyTableTail(b);

    // Both lengths fail, for different reasons: the whole stream has a group for channel 0 but
    // none for 5, and the cut one ends too early. The repaired state must be the same in both.
    for (const size_t length : {b.Size(), afterGlobal}) {
        PersistedDocument d(host);
        MemoryStream in(b.bytes.substr(0, length));
        EXPECT_EQ(E_FAIL, d.persist.Load(in.Get()));
        const SettingsCollection& s = d.Settings();
        EXPECT_EQ(-1, FirstUnansweredId(s)) << "after " << length << " bytes";
        const NX::Doc::Settings1* group = s.FindChannel(5);
        ASSERT_NE(nullptr, group);
        // The default, and not the 0.25 stored for channel 0: the new group must not be a copy or
        // a renumbering of the stored one.
        EXPECT_EQ(L"0.03", group->Find(NX::Doc::Id::kMinPeakHeight)->GetText().ToWString());
        ASSERT_NE(nullptr, s.GetDetectionSet()); // with the extension's object for channel 5
        double channel = -1;
        s.GetDetectionSet()->GetParam(kVYParamChannel, &channel);
        EXPECT_EQ(5.0, channel);
    }
}

TEST_F(PersistSettingsTest, AGroupOfTheFirstFormTurnsTheTauSwitchIntoTheTauMode)
{
    for (const int32_t version : {0, 1}) {
        StoredBytes b = StreamHead();
        WholeGlobalGroup(UpToSettings(b)).I32(1).I32(0);
        // A group of the current form holds every setting; what the first held is not known.
        if (version == 0)
            b.I32(0).I32(1).Entry(NX::Doc::Id::kTauModeSwitch, L"f");
        else
            WholeChannelGroup(b, {{NX::Doc::Id::kTauModeSwitch, L"f"}});
        b.I32(347).I32(787);
        EmptyTableTail(b);
        PersistedDocument d(host);
        MemoryStream in(b.bytes);
        ASSERT_EQ(S_OK, d.persist.Load(in.Get()));
        // In the first form the switch f becomes mode 0. The current form stores the tau mode
        // itself, here with its default text, so the switch beside it has no effect and the mode
        // stays 1.
        EXPECT_EQ(version == 0 ? L"0" : L"1", TextOf(d.Settings(), NX::Doc::Id::kTauMode)) << version;
    }
}

TEST_F(PersistSettingsTest, DoublesKeepSixSignificantDigits)
{
    // 99999.5 has exactly six digits and survives; 1234567.8 is stored as 1.23457 million and
    // comes back as 1234570; 2e9 needs only one digit. The first pair names its type so that the
    // type of the list can be deduced.
    for (const auto& [value, back] : {std::pair{99999.5, 99999.5}, {1234567.8, 1234570.0}, {2e9, 2e9}}) {
        PersistedDocument d(host);
        d.Settings().SetDouble(NX::Doc::Id::kPlotRangeLow, value);
        MemoryStream stream;
        ASSERT_EQ(S_OK, d.persist.Save(stream.Get(), TRUE));

        PersistedDocument fresh(host);
        MemoryStream in(stream.Content());
        ASSERT_EQ(S_OK, fresh.persist.Load(in.Get()));
        EXPECT_EQ(back, fresh.Settings().Find(NX::Doc::Id::kPlotRangeLow)->AsDouble()) << value;
    }
}

TEST_F(PersistSettingsTest, SaveClearsTheDirtyFlagOnlyWhenAsked)
{
    PersistedDocument d(host);
    // IsDirty answers S_OK for changed and S_FALSE for unchanged. Both are success codes, so
    // SUCCEEDED cannot tell them apart and the tests compare the exact value.
    EXPECT_EQ(S_FALSE, d.persist.IsDirty());
    d.persist.SetModified(true);
    MemoryStream first;
    EXPECT_EQ(S_OK, d.persist.Save(first.Get(), FALSE));
    EXPECT_EQ(S_OK, d.persist.IsDirty());
    MemoryStream second;
    EXPECT_EQ(S_OK, d.persist.Save(second.Get(), TRUE));
    EXPECT_EQ(S_FALSE, d.persist.IsDirty());
    // The flag is no part of the stream, and saving changes nothing that a later save would write.
    EXPECT_EQ(first.Content(), second.Content());

    // A successful load clears it too.
    d.persist.SetModified(true);
    MemoryStream in(first.Content());
    EXPECT_EQ(S_OK, d.persist.Load(in.Get()));
    EXPECT_EQ(S_FALSE, d.persist.IsDirty());
}

// Nothing or only part of the stream written: the host must not take the settings as saved.
TEST_F(PersistSettingsTest, ASaveThatDoesNotWriteEverythingFailsAndStaysDirty)
{
    const std::pair<const char*, std::function<void(bin_stream_test::ScriptedStream&)>> cases[] = {
        {"status fails", [](bin_stream_test::ScriptedStream& s) { s.failStat = true; }},
        {"writes fail", [](bin_stream_test::ScriptedStream& s) { s.failWrite = true; }},
        {"writes take only part", [](bin_stream_test::ScriptedStream& s) { s.maxWrite = 100; }},
    };
    for (const auto& [name, prepare] : cases) {
        PersistedDocument d(host);
        FillFullDocument(d, host);
        // Set first, so that IsDirty shows whether the failed Save cleared the flag although it
        // was called with TRUE.
        d.persist.SetModified(true);
        bin_stream_test::ScriptedStream stream;
        prepare(stream);
        EXPECT_EQ(STG_E_CANTSAVE, d.persist.Save(&stream, TRUE)) << name;
        EXPECT_EQ(S_OK, d.persist.IsDirty()) << name;
    }
}

TEST_F(PersistSettingsTest, LoadFromAStreamWhoseStatusFailsChangesNoValue)
{
    // The content is a whole valid stream, so the failing status is the only reason to refuse it.
    // The count of 0 reads below shows that the load gives up before it takes a byte.
    bin_stream_test::ScriptedStream stream(SaveFull());
    stream.failStat = true;
    PersistedDocument d(host);
    SetText(d.Settings(), NX::Doc::Id::kAnalysisType, L"5");
    EXPECT_EQ(E_FAIL, d.persist.Load(&stream));
    EXPECT_EQ(0, stream.reads);
    EXPECT_EQ(L"5", TextOf(d.Settings(), NX::Doc::Id::kAnalysisType));
    EXPECT_FALSE(d.persist.IsLoaded());
}

TEST_F(PersistSettingsTest, InitNewResetsOnlyOnceHandedToTheHostOrLoaded)
{
    const std::string saved = SaveFull();
    // InitNew leaves a new document as it is and answers S_FALSE, so settings made before the host
    // has the object are kept. Once the owner reports it registered, or a load has succeeded,
    // InitNew resets it.
    for (const char* state : {"new", "registered", "loaded"}) {
        PersistedDocument d(host);
        // Compared through std::string because two char pointers would be compared by address, not
        // by text.
        if (state == std::string("loaded")) {
            MemoryStream in(saved);
            ASSERT_EQ(S_OK, d.persist.Load(in.Get()));
        } else {
            d.Settings().AddChannel(0, -1, host);
            SetText(d.Settings(), NX::Doc::Id::kAnalysisType, L"5");
        }
        d.owner.registered = state == std::string("registered");

        if (state == std::string("new")) {
            EXPECT_EQ(S_FALSE, d.persist.InitNew());
            EXPECT_EQ(L"5", TextOf(d.Settings(), NX::Doc::Id::kAnalysisType));
            EXPECT_EQ(1u, d.Settings().GetChannelCount());
            continue;
        }
        EXPECT_EQ(S_OK, d.persist.InitNew()) << state;
        // The loaded document had groups for channels 0 and 5, the registered one a group for
        // channel 0; the reset removes them and does not put a default group in their place.
        EXPECT_EQ(0u, d.Settings().GetChannelCount()) << state;
        EXPECT_EQ(DocumentTests::TextsOf(NX::Doc::GlobalSettings()),
                  DocumentTests::TextsOf(d.Settings().GetGlobal()))
            << state;
    }
}

TEST_F(PersistSettingsTest, TheInterfaceOfAnObjectThatLivesInItsDocument)
{
    PersistedDocument d(host);
    IPersistStreamInit* face = &d.persist;
    // The object is a member of PersistedDocument and lives as long as that does. AddRef and
    // Release answer 1 without counting, so the pointers queried below need no matching Release.
    EXPECT_EQ(1u, face->AddRef());
    EXPECT_EQ(1u, face->Release());

    void* out = nullptr;
    EXPECT_EQ(S_OK, face->QueryInterface(IID_IUnknown, &out));
    EXPECT_EQ(static_cast<IUnknown*>(face), out);
    EXPECT_EQ(S_OK, face->QueryInterface(IID_IPersistStreamInit, &out));
    EXPECT_EQ(face, out);
    // IPersistStreamInit derives from IPersist and not from IPersistStream, so this request must
    // be refused. out still holds the pointer from the query before, which makes the next check
    // prove that a refusal sets it to null.
    EXPECT_EQ(E_NOINTERFACE, face->QueryInterface(IID_IPersistStream, &out));
    EXPECT_EQ(nullptr, out);

    CLSID id{};
    EXPECT_EQ(S_OK, face->GetClassID(&id));
    EXPECT_EQ(NX::NXDocGUID, id);
    ULARGE_INTEGER size{};
    EXPECT_EQ(E_NOTIMPL, face->GetSizeMax(&size));
}

} // namespace PersistTests
