/*
 * Reads stored binary data from a stream buffer: fixed-size values, string records in two layouts
 * and window placements. ReadHeader has to come first, because mVersion stays 0 until then and the
 * string code picks the record layout by it. A string record goes through its head, a check of its
 * counts and then its body. The first failure sticks in the base class state, so later reads fail
 * as well, and the interface methods turn that state into an HRESULT.
 */
#include "base/BinIStream.h"

#include "base/WindowPlacement.h"
#include "base/XKVT.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace KVT {

namespace {

// This and the end mark have to match the literals 1 and 777 that BinOStream::WriteWindowPlacement
// stores.
constexpr int32_t kPlacementVersion = 1;
constexpr int32_t kPlacementEndMark = 777;

} // namespace

BinIStream::BinIStream(std::streambuf* buffer, bool ownsBuffer) : BinStream(buffer, ownsBuffer) {}

BinIStream::~BinIStream() = default;

void BinIStream::ReadHeader()
{
    if (!IsGood()) {
        mVersion = 0;
        return;
    }
    uint32_t word = 0;
    const bool read = Read(word);
    // The mask leaves out the version byte: 0x5515AAAA matches the tag and gives 0x15, version 21.
    if (read && (word & kHeaderMask) == kHeaderTag) {
        mVersion = (word >> 16) & 0xFFu;
        return;
    }
    mVersion = 1;
    if (!read)
        return;
    // No header: the word was data, read it again.
    if (mBuffer->pubseekoff(-4, std::ios_base::cur, std::ios_base::in) == std::streampos(-1))
        SetBad(kStateShort);
}

bool BinIStream::ReadString(String& text)
{
    // The head's result can be ignored here, since a failed read shows in IsGood and makes
    // ReadStringBody return false.
    StringHead head;
    ReadStringHead(head);
    // A record cut short is a short read; one that reads whole but does not add up is damage.
    if (IsGood() && !IsConsistent(head)) {
        // Set before the throw, so a caller that catches the exception cannot go on reading from
        // the middle of the record.
        SetBad(kStateShort);
        throw XKVT(kResultStringLength);
    }
    return ReadStringBody(head, text);
}

bool BinIStream::ReadStringHead(StringHead& head)
{
    head = StringHead{};
    if (mVersion >= kMarkedStringVersion) {
        int32_t n = 0;
        if (Read(head.marker) && Read(n))
            Read(head.check);
        head.count = n;
    } else {
        // Read as unsigned: 0xFFFFFFFF becomes 4294967295 and fails the size limit instead of
        // passing as -1. The marker stays 0, so this older form is byte text.
        uint32_t n = 0;
        Read(n);
        head.count = n;
    }
    return IsGood();
}

bool BinIStream::IsConsistent(const StringHead& head) const
{
    // The sum is taken in 64 bits and cannot overflow. Count 6 with check -6 passes, as does 0
    // with 0; a negative count fails even if its check word would cancel it.
    if (mVersion >= kMarkedStringVersion)
        return head.count >= 0 && head.count + head.check == 0;
    return head.count <= kOldStringMaxBytes;
}

bool BinIStream::ReadStringBody(const StringHead& head, String& text)
{
    if (!IsGood() || !IsConsistent(head))
        return false;
    const int64_t count = head.count;
    const bool wide = head.Wide();
    // With this limit the byte count stays at or below 33554432 and the casts to unsigned below
    // lose nothing.
    if (count > kMaxStringUnits) {
        SetBad(kStateShort);
        return false;
    }
    const int64_t bytes = wide ? 2 * count : count;
    const int64_t remaining = BytesRemaining();
    // BytesRemaining also returns -1 when it could not restore the read position, and then the
    // stream is bad. Without this test that case would be taken for a buffer of unknown size.
    if (!IsGood())
        return false;
    if (remaining >= 0 && remaining < bytes) {
        // Checked before anything is sized by the count.
        SetBad(kStateShort);
        return false;
    }
    if (remaining < 0)
        return ReadUnknownSizeBody(bytes, text, wide);

    // The units go into a local string that replaces text after the whole body has arrived, so a
    // short read leaves the caller's text alone.
    if (wide) {
        String read;
        wchar_t* units = read.GetBuffer(static_cast<unsigned>(count));
        if (!ReadInto(reinterpret_cast<char*>(units), static_cast<uint64_t>(bytes)))
            return false;
        read.SetBufferLength(static_cast<unsigned>(RecordUnits(units, count)));
        text = std::move(read);
        return true;
    }
    // One zero byte more than the record holds, so the text is terminated even if the record lacks
    // its own NUL.
    std::vector<char> narrow(static_cast<size_t>(count) + 1, '\0');
    if (!ReadInto(narrow.data(), static_cast<uint64_t>(bytes)))
        return false;
    text = String(narrow.data(), 1);
    return true;
}

int64_t BinIStream::GetOffset() const
{
    if (!mBuffer)
        return -1;
    const std::streamoff at = mBuffer->pubseekoff(0, std::ios_base::cur, std::ios_base::in);
    return at < 0 ? -1 : static_cast<int64_t>(at);
}

// The units 'a', 'b', 0 give 2, and so do 'a', 'b' without a terminator; a count of 0 gives 0 and
// reads no unit.
int64_t BinIStream::RecordUnits(const wchar_t* units, int64_t count)
{
    // Only a last unit of 0 is the terminator; NULs before it are text.
    return count > 0 && units[count - 1] == 0 ? count - 1 : count;
}

bool BinIStream::ReadUnknownSizeBody(int64_t bytes, String& text, bool wide)
{
    // The buffer cannot tell how much is left: read in small pieces and keep
    // only what actually arrived, so a damaged count never sizes an allocation.
    std::vector<char> data;
    char piece[4096];
    while (static_cast<int64_t>(data.size()) < bytes) {
        // 10000 bytes arrive as 4096, 4096 and 1808, and data grows after each successful piece.
        const int64_t step = std::min<int64_t>(sizeof piece, bytes - static_cast<int64_t>(data.size()));
        if (!ReadInto(piece, static_cast<uint64_t>(step)))
            return false;
        data.insert(data.end(), piece, piece + step);
    }
    if (wide) {
        const int64_t count = bytes / 2;
        String read;
        wchar_t* units = read.GetBuffer(static_cast<unsigned>(count));
        // An empty vector may return a null pointer, which memcpy must not be given even for 0
        // bytes.
        if (count > 0)
            std::memcpy(units, data.data(), static_cast<size_t>(bytes));
        read.SetBufferLength(static_cast<unsigned>(RecordUnits(units, count)));
        text = std::move(read);
    } else {
        data.push_back('\0');
        text = String(data.data(), 1);
    }
    return true;
}

void BinIStream::ReadWindowPlacement(WindowPlacement& placement)
{
    // A missing or different version ends the read with this flag false and the rest of the
    // placement untouched.
    placement.readError = false;
    int32_t version = 0;
    if (!Read(version) || version != kPlacementVersion)
        return;
    int32_t hasRect = 0;
    if (!Read(hasRect)) {
        placement.readError = true;
        return;
    }
    RECT rect{};
    if (hasRect != 0) {
        int32_t top = 0, left = 0, bottom = 0, right = 0;
        if (!(Read(top) && Read(left) && Read(bottom) && Read(right))) {
            // A rectangle cut short is no rectangle: keep the one we had.
            placement.readError = true;
            return;
        }
        // The record stores top, left, bottom, right, while RECT takes left, top, right, bottom.
        rect = RECT{left, top, right, bottom};
    }
    int32_t end = 0;
    // A wrong end mark is reported, yet a rectangle that was read in full is still taken over
    // below. A record without one leaves the earlier rect and hasRect in place.
    if (!Read(end) || end != kPlacementEndMark)
        placement.readError = true;
    if (hasRect != 0) {
        KeepRectOnMonitor(rect);
        placement.rect = rect;
        placement.hasRect = true;
    }
}

HRESULT BinIStream::QueryInterface(REFIID, void** out)
{
    if (out)
        *out = nullptr;
    return E_NOTIMPL;
}

HRESULT BinIStream::GetStatus()
{
    return Status();
}

HRESULT BinIStream::GetPosition(int32_t* position)
{
    return TellPosition(std::ios_base::in, position);
}

HRESULT BinIStream::SetPosition(uint32_t)
{
    return E_NOTIMPL;
}

HRESULT BinIStream::ReadByte(uint8_t* value)
{
    // ReadSlot answers a null pointer with E_POINTER before anything is consumed. Otherwise the
    // result reflects the stream's state, so an earlier failure also gives E_FAIL.
    return ReadSlot(value);
}
HRESULT BinIStream::ReadShort(int16_t* value)
{
    return ReadSlot(value);
}
HRESULT BinIStream::ReadLong(int32_t* value)
{
    return ReadSlot(value);
}
HRESULT BinIStream::ReadFloat(float* value)
{
    return ReadSlot(value);
}
HRESULT BinIStream::ReadDouble(double* value)
{
    return ReadSlot(value);
}
HRESULT BinIStream::ReadUShort(uint16_t* value)
{
    return ReadSlot(value);
}
HRESULT BinIStream::ReadULong(uint32_t* value)
{
    return ReadSlot(value);
}
HRESULT BinIStream::ReadLongLong(int64_t* value)
{
    return ReadSlot(value);
}
HRESULT BinIStream::ReadULongLong(uint64_t* value)
{
    return ReadSlot(value);
}

HRESULT BinIStream::ReadBytes(char* data, uint32_t count)
{
    // Null is accepted for a count of 0. After a short read, data may already hold part of the
    // bytes.
    if (!data && count)
        return E_POINTER;
    return AtBoundary([&] {
        ReadInto(data, count);
        return Status();
    });
}

HRESULT BinIStream::ReadString(IAutoKVTString** text)
{
    if (!text)
        return E_POINTER;
    // Declared outside the guarded call because the out parameter is set from it on failure too,
    // when it is still the string as constructed.
    String read;
    const HRESULT hr = AtBoundary([&] {
        ReadString(read);
        return Status();
    });
    *text = read.GetInterfaceAddRef();
    return hr;
}

HRESULT BinIStream::GetVersion(int32_t* version)
{
    // Gives 0 before ReadHeader has run, or if the stream was already bad then. A null pointer is
    // ignored and still yields S_OK.
    if (version)
        *version = static_cast<int32_t>(mVersion);
    return S_OK;
}

} // namespace KVT
