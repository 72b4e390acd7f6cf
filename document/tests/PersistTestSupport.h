// What the tests of the document's settings stream share: an owner that keeps the Table
// View's two records the way the table view manager and the Table View data write and read
// them, one document's persistence over a stand-in host document, a builder of stream bytes,
// and a test stream that notices reads that come after the reader has gone bad.
#pragma once

#include "base/StorageBinIStreamLite.h"
#include "base/XKVT.h"
#include "base/tests/BinStreamTestStream.h"
#include "document/DrevikDataChildData.h"
#include "document/GlobalSettings.h"
#include "document/IPersistSettingsOwner.h"
#include "document/PersistSettings.h"
#include "document/SettingIds.h"
#include "document/SettingsCollection.h"
#include "document/tests/DocumentTestHost.h"
#include "platform/hostapi/ComRef.h"

#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace PersistTests {

// The table view manager's state record and the Table View data's column formats.
class TableOwner : public NX::Doc::IPersistSettingsOwner
{
public:
    static constexpr uint32_t kStateVersion = 2;
    static constexpr uint32_t kStateEndMark = 1337;

    struct Format
    {
        int32_t figures;
        int32_t column;
        bool operator==(const Format&) const = default;
    };

    bool registered = false;
    // Data column of each display position, and the stored width (width + 10) of each.
    std::vector<uint32_t> order;
    std::vector<uint32_t> widths;
    // By parameter id.
    std::map<int32_t, Format> formats;

    // The recording's channels; 0: unknown.
    int32_t channels = 0;

    bool IsPersistRegistered() const override { return registered; }
    int32_t GetChannelCount() const override { return channels; }
    const NX::Doc::ParamTable& GetParamTable() const override { return NX::Doc::ParamTable::Shared(); }

    void SaveTableState(KVT::BinOStream& out) override
    {
        out.Write(kStateVersion);
        out.Write(static_cast<uint32_t>(order.size()));
        for (uint32_t column : order)
            out.Write(column);
        for (uint32_t width : widths)
            out.Write(width);
        out.Write(kStateEndMark);
    }

    HRESULT LoadTableState(KVT::BinIStream& in) override
    {
        uint32_t version = 0;
        in.Read(version);
        if (version > kStateVersion)
            throw XKVT(KVT::kResultNewerVersion);
        order.clear();
        widths.clear();
        uint32_t n = 0;
        in.Read(n);
        // Grown by what arrives, never sized by the stored count.
        ReadValues(in, n, order);
        if (version > 1 && n > 0)
            ReadValues(in, n, widths);
        uint32_t end = 0;
        in.Read(end);
        return end == kStateEndMark ? S_OK : E_FAIL;
    }

    void SaveColumnFormats(KVT::BinOStream& out) override
    {
        for (const auto& [id, format] : formats) {
            out.Write(id);
            out.Write(int32_t(1));
            out.Write(format.figures);
            out.Write(format.column);
        }
        out.Write(int32_t(-1));
        out.Write(int32_t(-1));
    }

    bool LoadColumnFormats(KVT::BinIStream& in) override
    {
        int32_t id = 0;
        if (!in.Read(id))
            return false;
        while (id != -1) {
            int32_t one = 0;
            Format format{};
            if (!(in.Read(one) && in.Read(format.figures) && in.Read(format.column)))
                return false;
            formats[id] = format;
            if (!in.Read(id))
                return false;
        }
        int32_t closing = 0;
        return in.Read(closing) && closing == -1;
    }

private:
    static void ReadValues(KVT::BinIStream& in, uint32_t n, std::vector<uint32_t>& values)
    {
        for (uint32_t i = 0; i < n && in.IsGood(); ++i) {
            uint32_t value = 0;
            if (in.Read(value))
                values.push_back(value);
        }
    }
};

// The persistence of one analysis document: the owner, the data file's child data and the
// stream object over them.
struct PersistedDocument
{
    explicit PersistedDocument(IUnknown* hostDocument)
        : child(ComRef<NX::Doc::DrevikDataChildData>::Adopt(new NX::Doc::DrevikDataChildData())),
          persist(owner, hostDocument, child.Get())
    {
    }

    NX::Doc::SettingsCollection& Settings() { return persist.GetSettings(); }

    TableOwner owner;
    ComRef<NX::Doc::DrevikDataChildData> child;
    NX::Doc::PersistSettings persist;
};

// Stream bytes, little-endian, in the stored forms.
class StoredBytes
{
public:
    StoredBytes& I32(int32_t v) { return Raw(&v, sizeof v); }
    StoredBytes& U32(uint32_t v) { return Raw(&v, sizeof v); }
    // A string record of the current version: marker, n, -n, the units and their NUL.
    StoredBytes& Text(const std::wstring& text)
    {
        const auto n = static_cast<int32_t>(text.size() + 1);
        return Record(n, -n).Raw(text.c_str(), 2 * static_cast<size_t>(n));
    }
    // The head of a string record with any length and check word.
    StoredBytes& Record(int32_t n, int32_t check) { return U32(0x80000001u).I32(n).I32(check); }
    StoredBytes& Zeros(size_t n) { return bytes.append(n, '\0'), *this; }
    StoredBytes& Raw(const void* data, size_t n)
    {
        bytes.append(static_cast<const char*>(data), n);
        return *this;
    }
    // A setting entry of a group record.
    StoredBytes& Entry(int32_t id, const std::wstring& text) { return I32(0).I32(id).Text(text).I32(777); }

    size_t Size() const { return bytes.size(); }

    std::string bytes;
};

// Header of version 21 and the layout version.
inline StoredBytes StreamHead(int32_t version = 1)
{
    StoredBytes b;
    b.U32(0x5515AAAAu).I32(version);
    return b;
}

// Two placement records without a rectangle.
inline StoredBytes& NoPlacements(StoredBytes& b)
{
    return b.I32(1).I32(0).I32(777).I32(1).I32(0).I32(777);
}

// Everything after the first end mark with an empty table and no column formats.
inline StoredBytes& EmptyTableTail(StoredBytes& b)
{
    return b.U32(2).U32(0).U32(1337).I32(-1).I32(2).I32(-1).I32(-1).I32(787);
}

// What a test stream gives when it stays readable to its end.
constexpr uint64_t kReadsToTheEnd = std::numeric_limits<uint64_t>::max();

// Up to the global group's settings count.
inline StoredBytes& UpToGlobalCount(StoredBytes& b)
{
    return NoPlacements(b).I32(1).I32(347).I32(1);
}

// Stored texts by setting number.
using StoredTexts = std::map<int32_t, std::wstring>;

// A whole group record as a saved file holds it: every setting of the group in its order, with
// its default text unless texts gives another.
inline StoredBytes& WholeGroup(StoredBytes& b, const NX::Doc::SettingsGroup& group,
                               const StoredTexts& texts = {})
{
    b.I32(1).I32(static_cast<int32_t>(group.GetCount()));
    for (const NX::Doc::NXSetting* s : group) {
        const auto given = texts.find(s->mId);
        b.Entry(s->mId, given != texts.end() ? given->second : s->GetText(true).ToWString());
    }
    return b;
}
inline StoredBytes& WholeGlobalGroup(StoredBytes& b, const StoredTexts& texts = {})
{
    return WholeGroup(b, NX::Doc::GlobalSettings(), texts);
}
// Of the group's channel: I32(channel) comes first.
inline StoredBytes& WholeChannelGroup(StoredBytes& b, const StoredTexts& texts = {})
{
    return WholeGroup(b, NX::Doc::Settings1(NX::Doc::ParamTable::Shared()), texts);
}

// Up to the settings' opening mark.
inline StoredBytes& UpToSettings(StoredBytes& b)
{
    return NoPlacements(b).I32(1).I32(347);
}

// A whole global group that sets the analysis type, then n channel groups.
inline StoredBytes& UpToChannels(StoredBytes& b, int32_t n)
{
    return WholeGlobalGroup(UpToSettings(b), {{NX::Doc::Id::kAnalysisType, L"3"}}).I32(n);
}

// The largest single allocation that loading a stream of that length may make: what a stream of
// any length needs (a group's settings), plus twice its bytes (a text and its one copy).
inline size_t AllocationBound(size_t streamLength)
{
    return 2048 + 2 * streamLength;
}

// An OLE memory stream over the bytes.
class MemoryStream
{
public:
    explicit MemoryStream(const std::string& bytes = {}) : mStream(bin_stream_test::NewMemoryStream(bytes)) {}

    IStream* Get() const { return mStream.Get(); }
    std::string Content() const { return bin_stream_test::StreamBytes(mStream.Get()); }

private:
    ComRef<IStream> mStream;
};

// A test stream that counts the reads that reach it once the reader must have stopped: after
// a read that found the end, or starting past badFrom (the offset at which the stream's
// content turns unreadable).
class WatchedStream : public bin_stream_test::ScriptedStream
{
public:
    explicit WatchedStream(const std::string& bytes, uint64_t badFrom = std::numeric_limits<uint64_t>::max())
        : ScriptedStream(bytes), mBadFrom(badFrom)
    {
    }

    int lateReads = 0;

    HRESULT STDMETHODCALLTYPE Read(void* data, ULONG size, ULONG* read) override
    {
        LARGE_INTEGER zero{};
        ULARGE_INTEGER here{};
        Inner()->Seek(zero, STREAM_SEEK_CUR, &here);
        if (mEnded || here.QuadPart > mBadFrom)
            ++lateReads;
        ULONG got = 0;
        const HRESULT hr = ScriptedStream::Read(data, size, &got);
        if (read)
            *read = got;
        if (got == 0 && size > 0)
            mEnded = true;
        return hr;
    }

private:
    uint64_t mBadFrom;
    bool mEnded = false;
};

// Every setting number of the catalogue, global and per channel.
inline std::vector<int32_t> CatalogueIds()
{
    std::vector<int32_t> ids;
    for (const NX::Doc::NXSetting* s : NX::Doc::GlobalSettings())
        ids.push_back(s->mId);
    for (const NX::Doc::NXSetting* s : NX::Doc::Settings1(NX::Doc::ParamTable::Shared()))
        ids.push_back(s->mId);
    return ids;
}

// The first number of the catalogue that Find does not answer, or -1.
inline int32_t FirstUnansweredId(const NX::Doc::SettingsCollection& settings)
{
    for (const int32_t id : CatalogueIds())
        if (!settings.Find(id))
            return id;
    return -1;
}

inline std::wstring TextOf(const NX::Doc::SettingsCollection& settings, int32_t id)
{
    const NX::Doc::NXSetting* setting = settings.Find(id);
    return setting ? setting->GetText(true).ToWString() : L"<missing>";
}

inline void SetText(NX::Doc::SettingsCollection& settings, int32_t id, const wchar_t* text)
{
    NX::Doc::NXSetting* setting = settings.Find(id);
    ASSERT_NE(nullptr, setting) << id;
    setting->FromText(KVT::String(text), true);
}

} // namespace PersistTests
