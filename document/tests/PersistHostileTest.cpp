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

#include <shlwapi.h>

#include <algorithm>
#include <cstring>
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
    return WholeChannelGroup(b.I32(channel), {{NX::Doc::Id::kMinPeakHeight, height}});
}

// A whole stream whose channel 0 group sets one setting to a text.
std::function<void(StoredBytes&, uint64_t&)> WholeWithText(int32_t id, std::wstring text)
{
    return [id, text](StoredBytes& b, uint64_t&) {
        WholeChannelGroup(UpToChannels(b, 1).I32(0), {{id, text}});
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
    {"detection set text nan", E_FAIL, WholeWithText(NX::Doc::Id::kDetectionSet, L"nan")},
    {"detection set text 1e999", E_FAIL, WholeWithText(NX::Doc::Id::kDetectionSet, L"1e999")},
    {"long garbage detection set text", E_FAIL, WholeWithText(NX::Doc::Id::kDetectionSet, Garbage(60000))},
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
        {"channel -1", L": stored channel group -1: setting 2001 names the channels 0 to 32"},
        {"channel 33", L": stored channel group 33: setting 2001 names the channels 0 to 32"},
        {"channel 0x7FFFFFFF", L": stored channel group 2147483647: setting 2001 names the channels 0 to 32"},
    };
    for (const auto& [name, text] : channels) {
        PersistedDocument d(host);
        load(d, name);
        EXPECT_EQ(0u, said.find(L"at byte ")) << name;
        EXPECT_NE(std::wstring::npos, said.find(text)) << name << ": " << testing::PrintToString(said);
        EXPECT_EQ(L"3", TextOf(d.Settings(), NX::Doc::Id::kAnalysisType)) << name;
    }

    for (const char* name : {"value text nan", "value text 1e999"}) {
        PersistedDocument d(host);
        load(d, name);
        EXPECT_NE(std::wstring::npos, said.find(L"Invalid Height"))
            << name << ": " << testing::PrintToString(said);
        EXPECT_EQ(L"0.03", TextOf(d.Settings(), NX::Doc::Id::kMinPeakHeight)) << name;
    }

    // A text the extension does not read is a detection set of another kind: refused with its
    // setting, as --set refuses it, and the document keeps the set it had.
    for (const char* name :
         {"detection set text nan", "detection set text 1e999", "long garbage detection set text"}) {
        PersistedDocument d(host);
        load(d, name);
        EXPECT_NE(std::wstring::npos, said.find(L"setting 1010 (")) << name;
        ASSERT_NE(nullptr, d.Settings().GetDetectionSet()) << name;
        EXPECT_TRUE(d.Settings().Find(NX::Doc::Id::kDetectionSet)->IsValid()) << name;
    }
}

namespace {

// A file stream that counts the bytes read through it.
class CountingStream : public IStream
{
public:
    explicit CountingStream(ComRef<IStream> inner) : mInner(std::move(inner)) {}
    uint64_t read = 0;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (iid != IID_IUnknown && iid != IID_ISequentialStream && iid != IID_IStream)
            return E_NOINTERFACE;
        *out = static_cast<IStream*>(this);
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; } // lives on the test's stack
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE Read(void* data, ULONG size, ULONG* done) override
    {
        ULONG got = 0;
        const HRESULT hr = mInner->Read(data, size, &got);
        read += got;
        if (done)
            *done = got;
        return hr;
    }
    HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG*) override { return STG_E_ACCESSDENIED; }
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* now) override
    {
        return mInner->Seek(move, origin, now);
    }
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return STG_E_ACCESSDENIED; }
    HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Revert() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD flags) override { return mInner->Stat(stat, flags); }
    HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }

private:
    ComRef<IStream> mInner;
};

// The bytes of a document's saved settings with one 32-bit word changed, written to a scratch
// file that is then extended to size bytes: a hole that costs no disk, read as zeros.
std::wstring SparseSettingsFile(const std::string& saved, size_t word, int32_t value, uint64_t size)
{
    std::string bytes = saved;
    std::memcpy(&bytes[word], &value, sizeof value);
    wchar_t folder[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    const std::wstring path = std::wstring(folder) + L"norvex-sparse-settings.bin";
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    EXPECT_NE(INVALID_HANDLE_VALUE, file);
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    LARGE_INTEGER end;
    end.QuadPart = static_cast<LONGLONG>(size);
    EXPECT_TRUE(SetFilePointerEx(file, end, nullptr, FILE_BEGIN));
    EXPECT_TRUE(SetEndOfFile(file));
    CloseHandle(file);
    return path;
}

} // namespace

// Saved settings whose Table View column count (4 GiB file) or older column-format count (8 GiB
// file) was damaged to 2^31 - 1, the rest of the file a hole of zeros: refused after reading a
// few kilobytes, with a few allocations, not after reading gigabytes one value at a time.
TEST_F(PersistHostileTest, HugeCountsBeforeGigabytesOfHoleAreRefusedAtOnce)
{
    // The analysis document itself: its table view manager reads the Table View state.
    DocumentTests::OpenedDocument opened(true);
    ASSERT_TRUE(opened.IsOpen());
    NX::Doc::PersistSettings& persist = opened.Doc().GetPersist();
    MemoryStream out;
    ASSERT_EQ(S_OK, persist.Save(out.Get(), FALSE));
    const std::string bytes = out.Content();
    // The Table View state follows the settings' closing mark and the first end mark.
    const std::string before =
        bin_stream_test::Int32(347) + bin_stream_test::Int32(787) + bin_stream_test::Int32(2);
    const size_t state = bytes.rfind(before);
    ASSERT_NE(std::string::npos, state);
    const size_t count = state + before.size();
    // An empty table: its end mark, then the column formats' marker.
    const size_t marker = count + 8;
    ASSERT_EQ(bin_stream_test::Int32(-1), bytes.substr(marker, 4));

    const struct
    {
        const char* name;
        size_t word;
        uint64_t size;
        const wchar_t* said;
    } cases[] = {
        {"Table View columns, 4 GiB", count, 4ull << 30,
         L"The stored Table View state counts 2147483647 columns"},
        {"older column formats, 8 GiB", marker, 8ull << 30,
         L"the stored column formats of an older layout count 2147483647 values"},
    };
    for (const auto& c : cases) {
        const std::wstring path = SparseSettingsFile(bytes, c.word, 0x7FFFFFFF, c.size);
        ComRef<IStream> file;
        ASSERT_EQ(S_OK, SHCreateStreamOnFileEx(path.c_str(), STGM_READ | STGM_SHARE_DENY_WRITE,
                                               FILE_ATTRIBUTE_NORMAL, FALSE, nullptr, file.Out()));
        CountingStream counted(file);
        std::wstring said;
        KVT::SetBootLogSink(
            [](void* context, const wchar_t* text) { *static_cast<std::wstring*>(context) += text; }, &said);
        HRESULT hr = S_OK;
        size_t total = 0;
        {
            TestSupport::AllocationWatch watch;
            hr = persist.Load(&counted);
            total = watch.Total();
        }
        KVT::SetBootLogSink(nullptr, &said);
        file.Reset();
        DeleteFileW(path.c_str());
        EXPECT_EQ(E_FAIL, hr) << c.name;
        EXPECT_NE(std::wstring::npos, said.find(c.said)) << c.name << ": " << testing::PrintToString(said);
        EXPECT_LT(counted.read, 1u << 20) << c.name;
        EXPECT_LT(total, 100u << 20) << c.name;
    }
}

namespace {

// The offset of a saved entry of setting id (its leading word), or npos.
size_t EntryAt(const std::string& bytes, int32_t id)
{
    return bytes.find(bin_stream_test::Int32(0) + bin_stream_test::Int32(id) +
                      bin_stream_test::Int32(static_cast<int32_t>(0x80000001u)));
}

void PutWord(std::string& bytes, size_t at, int32_t value)
{
    std::memcpy(&bytes[at], &value, sizeof value);
}

// The saved bytes with setting id's text replaced (its record written anew).
std::string WithText(std::string bytes, int32_t id, const std::wstring& text)
{
    const size_t record = EntryAt(bytes, id) + 12;
    int32_t units = 0;
    std::memcpy(&units, &bytes[record], sizeof units);
    StoredBytes replaced;
    replaced.Text(text);
    bytes.replace(record - 4, 12 + 2 * static_cast<size_t>(units), replaced.bytes);
    return bytes;
}

// The saved bytes up to setting id's text record, whose head announces n units: the rest of the
// file (2n bytes and more) is left to a hole of zeros.
std::string TextHeadOf(std::string bytes, int32_t id, int32_t n)
{
    const size_t record = EntryAt(bytes, id) + 12;
    PutWord(bytes, record, n);
    PutWord(bytes, record + 4, -n);
    return bytes.substr(0, record + 8);
}

struct DamagedFile
{
    std::string name;
    std::string bytes;
    uint64_t size;                  // with a hole of zeros after the bytes, when larger
    std::vector<std::wstring> said; // in the one refusal, in this order
};

} // namespace

// Saved settings damaged as a disk, a copy or another program damages them: every one is refused
// with one reason that names what is damaged, where, and what a saved file holds there, after
// reading at most a few kilobytes and allocating a little, however large the file.
TEST_F(PersistHostileTest, DamagedSavedSettingsAreRefusedNamingWhatAndWhere)
{
    using namespace NX::Doc;
    PersistedDocument original(host);
    SettingsCollection& settings = original.Settings();
    settings.AddChannel(0, -1, host);
    SetText(settings, Id::kAnalysisType, L"5");
    SetText(settings, Id::kTickSourceObject, L"1");
    SetText(settings, Id::kDetectorObject, L"2");
    SetText(settings, Id::kCalculationObject, L"3");
    MemoryStream out;
    ASSERT_EQ(S_OK, original.persist.Save(out.Get(), FALSE));
    const std::string saved = out.Content();
    const size_t typeEntry = EntryAt(saved, Id::kAnalysisType);
    ASSERT_NE(std::string::npos, typeEntry);
    constexpr int32_t kUnits = 1 << 24; // the stream reader's own bound
    constexpr uint64_t kHole = 2ull * kUnits + 4096;

    std::vector<DamagedFile> files;
    auto add = [&](std::string name, std::string bytes, std::vector<std::wstring> said, uint64_t size = 0) {
        files.push_back({std::move(name), std::move(bytes), size, std::move(said)});
    };
    // The analysis type's number changed: no setting of the group.
    for (const int32_t id : {0, 1, 32768, 0x7FFFFFFF, -1}) {
        std::string bytes = saved;
        PutWord(bytes, typeEntry + 4, id);
        add("type id " + std::to_string(id), bytes,
            {L"at byte " + std::to_wstring(typeEntry) + L": the global settings hold a setting " +
             std::to_wstring(id) + L", which is none of theirs (the global settings are 2000 to 2030)"});
    }
    // Texts of 2^24 units, the rest of the file a hole: refused by what the setting can hold, or
    // at the unknown number, before any of the text is read.
    add("1006 of 2^24 units", TextHeadOf(saved, Id::kMinPeakHeight, kUnits),
        {L"the value of setting 1006 in the settings of channel 0 is 16777215 characters long",
         L"no value of setting 1006 (minimum peak height) needs more than 24"},
        kHole);
    add("1010 of 2^24 units", TextHeadOf(saved, Id::kDetectionSet, kUnits),
        {L"setting 1010 in the settings of channel 0 is 16777215 characters long", L"needs more than 1024"},
        kHole);
    {
        std::string bytes = TextHeadOf(saved, Id::kAnalysisType, kUnits);
        PutWord(bytes, typeEntry + 4, 5000);
        add("unknown id with 2^24 units", bytes, {L"the global settings hold a setting 5000"}, kHole);
    }
    // Formula objects that coincide.
    add("2025 = 2023", WithText(saved, Id::kCalculationObject, L"1"),
        {L"settings 2023 and 2025 both name host formula object 1"});
    add("2024 = 2023", WithText(saved, Id::kDetectorObject, L"1"),
        {L"settings 2023 and 2024 both name host formula object 1"});
    add("2023 = 2024", WithText(saved, Id::kTickSourceObject, L"2"),
        {L"settings 2023 and 2024 both name host formula object 2"});
    add("2023 = 2025", WithText(saved, Id::kTickSourceObject, L"3"),
        {L"settings 2023 and 2025 both name host formula object 3"});
    // A setting missing, one stored twice, a group of a later version.
    {
        std::string bytes = saved;
        const size_t at = EntryAt(bytes, Id::kShowLatestRow);
        const size_t next = EntryAt(bytes, Id::kPlotDomainLow);
        bytes.erase(at, next - at);
        PutWord(bytes, typeEntry - 4, 30); // the global group's count, before its first entry
        add("2026 missing", bytes, {L"the global settings lack setting 2026, which a saved file holds"});
        std::string twice = saved;
        PutWord(twice, at + 4, Id::kAnalysisType);
        add("2000 twice", twice, {L"the global settings hold setting 2000 a second time"});
        std::string later = saved;
        PutWord(later, typeEntry - 8, 2); // the global group's version
        add("group version 2", later, {L"the global settings are of version 2; the versions are 0 and 1"});
    }
    // The source channel out of its range: in the words of the same value given by number.
    add("2001 = -1", WithText(saved, Id::kSourceChannel, L"-1"),
        {L"the global settings: 2001=-1: setting 2001 (source channel, from 0) takes"});
    add("2001 = 33", WithText(saved, Id::kSourceChannel, L"33"), {L"2001=33: setting 2001"});
    // A NUL inside a value is shown, not taken for its end.
    add("1006 with a NUL", WithText(saved, Id::kMinPeakHeight, std::wstring(L"0.5\0x", 5)),
        {L"the settings of channel 0: 1006=0.5\\0x: Invalid Height"});
    // Cut short, a mark and a check word damaged.
    add("cut at byte 300", saved.substr(0, 300),
        {L"the file ends at byte 300, within the last word of entry 9 "
         L"of the global settings"});
    add("cut before the end mark", saved.substr(0, saved.size() - 4),
        {L"the file ends at byte " + std::to_wstring(saved.size() - 4) +
         L", where the last end mark 787 was "
         L"expected"});
    {
        std::string bytes = saved;
        PutWord(bytes, bytes.size() - 4, 786);
        add("end mark 786", bytes,
            {L"at byte " + std::to_wstring(saved.size() - 4) +
             L": the last end mark 787 was expected; 786 was found"});
        std::string check = saved;
        const size_t record = EntryAt(check, Id::kRegionStartRecord) + 8;
        PutWord(check, record + 8, -5);
        add("check word", check,
            {L"at byte " + std::to_wstring(record) +
             L": the value of setting 2005 in the global settings is no "
             L"text record: its length 3 and its check word -5 do not agree"});
    }

    for (const DamagedFile& f : files) {
        SCOPED_TRACE(f.name);
        const std::wstring path = SparseSettingsFile(f.bytes, 0, static_cast<int32_t>(0x5515AAAAu),
                                                     std::max<uint64_t>(f.size, f.bytes.size()));
        ComRef<IStream> file;
        ASSERT_EQ(S_OK, SHCreateStreamOnFileEx(path.c_str(), STGM_READ | STGM_SHARE_DENY_WRITE,
                                               FILE_ATTRIBUTE_NORMAL, FALSE, nullptr, file.Out()));
        CountingStream counted(file);
        std::vector<std::wstring> lines;
        KVT::SetBootLogSink(
            [](void* context, const wchar_t* text) {
                static_cast<std::vector<std::wstring>*>(context)->push_back(text);
            },
            &lines);
        PersistedDocument d(host);
        HRESULT hr = S_OK;
        size_t total = 0;
        LARGE_INTEGER start{}, end{}, frequency{};
        QueryPerformanceFrequency(&frequency);
        QueryPerformanceCounter(&start);
        {
            TestSupport::AllocationWatch watch;
            hr = d.persist.Load(&counted);
            total = watch.Total();
        }
        QueryPerformanceCounter(&end);
        KVT::SetBootLogSink(nullptr, &lines);
        file.Reset();
        DeleteFileW(path.c_str());
        EXPECT_EQ(E_FAIL, hr);
        ASSERT_EQ(1u, lines.size()) << testing::PrintToString(lines);
        size_t from = 0;
        for (const std::wstring& text : f.said) {
            const size_t at = lines[0].find(text, from);
            EXPECT_NE(std::wstring::npos, at) << testing::PrintToString(text) << "\n"
                                              << testing::PrintToString(lines[0]);
            from = at == std::wstring::npos ? from : at + text.size();
        }
        EXPECT_LT(counted.read, 64u << 10);
        EXPECT_LT(total, 100u << 20);
        RecordProperty(f.name + " microseconds",
                       std::to_string((end.QuadPart - start.QuadPart) * 1000000 / frequency.QuadPart));
        RecordProperty(f.name + " allocated bytes", std::to_string(total));
    }
    // The refused value, as it was stored, for a caller that tells it in its own words.
    PersistedDocument d(host);
    MemoryStream in(WithText(saved, Id::kMinPeakHeight, std::wstring(L"0.5\0x", 5)));
    EXPECT_EQ(E_FAIL, d.persist.Load(in.Get()));
    ASSERT_TRUE(d.persist.GetRefusedValue());
    EXPECT_EQ(Id::kMinPeakHeight, d.persist.GetRefusedValue()->id);
    EXPECT_EQ(std::wstring(L"0.5\0x", 5), d.persist.GetRefusedValue()->value);
    // The saved file itself loads, and a later load forgets the refusal.
    MemoryStream whole(saved);
    EXPECT_EQ(S_OK, d.persist.Load(whole.Get()));
    EXPECT_FALSE(d.persist.GetRefusedValue());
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
