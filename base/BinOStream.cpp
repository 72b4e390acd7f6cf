/*
 * Writes the binary forms that BinIStream reads back: the header word, plain values, marked string
 * records and window placements. The output goes through WriteRaw or straight to the buffer, and
 * once a write fails the later ones do nothing, so a caller may check the state once at the end.
 * The interface methods wrap the same writes and return the state as an HRESULT.
 */
#include "base/BinOStream.h"

#include "base/WindowPlacement.h"
#include "base/XKVT.h"

namespace KVT {

BinOStream::BinOStream(std::streambuf* buffer, bool ownsBuffer) : BinStream(buffer, ownsBuffer) {}

BinOStream::~BinOStream() = default;

void BinOStream::WriteHeader(uint32_t version)
{
    // Masking keeps the version inside its byte and off the tag bits: 21 gives 0x5515AAAA, while
    // 256 would be stored as 0.
    Write(BinIStream::kHeaderTag | ((version & 0xFFu) << 16));
}

void BinOStream::WriteString(const String& text)
{
    // The stored length counts the NUL.
    const int32_t n = text.Length() + 1;
    // "Hi" is stored as the marker, 3, -3 and 6 bytes of UTF-16. This form is written whatever
    // version the header got, but BinIStream expects it only from version 10 on.
    Write(kStringMarker);
    Write(n);
    Write(-n);
    if (IsGood() && n > 0)
        WriteRaw(text.CStr(), 2 * static_cast<std::streamsize>(n));
}

void BinOStream::WriteWindowPlacement(const WindowPlacement& placement)
{
    Write(int32_t(1));
    Write(int32_t(placement.hasRect ? 1 : 0));
    if (placement.hasRect) {
        // A copy, because the adjustment to the monitor must not change the caller's placement.
        // The record takes 28 bytes with a rectangle and 12 without.
        RECT rect = placement.rect;
        KeepRectOnMonitor(rect);
        Write(int32_t(rect.top));
        Write(int32_t(rect.left));
        Write(int32_t(rect.bottom));
        Write(int32_t(rect.right));
    }
    Write(int32_t(777));
}

HRESULT BinOStream::QueryInterface(REFIID, void** out)
{
    if (out)
        *out = nullptr;
    return E_NOTIMPL;
}

HRESULT BinOStream::GetStatus()
{
    return Status();
}

HRESULT BinOStream::GetPosition(int32_t* position)
{
    return TellPosition(std::ios_base::out, position);
}

HRESULT BinOStream::SetPosition(uint32_t position)
{
    return AtBoundary([&] {
        if (IsGood() &&
            mBuffer->pubseekoff(std::streamoff(position), std::ios_base::beg, std::ios_base::out) < 0)
            SetBad(kStateShort);
        return Status();
    });
}

HRESULT BinOStream::WriteByte(int32_t value)
{
    return AtBoundary([&] {
        // Stores the low 8 bits, so 0x1FF goes out as 0xFF. That byte is not mistaken for eof,
        // because sputc returns it as 255.
        if (IsGood() && std::char_traits<char>::eq_int_type(mBuffer->sputc(static_cast<char>(value)),
                                                            std::char_traits<char>::eof()))
            SetBad(kStateShort);
        return Status();
    });
}

HRESULT BinOStream::WriteShort(int32_t value)
{
    // Keeps the low 16 bits: 70000 is stored as 4464, in two bytes.
    return WriteSlot(static_cast<int16_t>(value));
}
HRESULT BinOStream::WriteLong(int32_t value)
{
    return WriteSlot(value);
}
HRESULT BinOStream::WriteFloat(float value)
{
    return WriteSlot(value);
}
HRESULT BinOStream::WriteDouble(double value)
{
    return WriteSlot(value);
}
HRESULT BinOStream::WriteLongLong(int64_t value)
{
    return WriteSlot(value);
}

HRESULT BinOStream::WriteBytes(const char* data, uint32_t count)
{
    if (!data && count)
        return E_POINTER;
    return AtBoundary([&] {
        WriteRaw(data, count);
        return Status();
    });
}

HRESULT BinOStream::WriteString(IKVTString* text)
{
    // The string is built inside the guarded call so that an exception from it also becomes a
    // result code.
    return AtBoundary([&] {
        // Our own representation is shared, any other copied; null is the empty text.
        const String copy(static_cast<IAutoKVTString*>(text));
        WriteString(copy);
        return Status();
    });
}

HRESULT BinOStream::Flush()
{
    return AtBoundary(
        [&] {
            // A failed sync and an exception both leave the flush state, not the one for short
            // writes.
            if (IsGood() && mBuffer && mBuffer->pubsync() == -1)
                SetBad(kStateNoBuffer);
            return Status();
        },
        kStateNoBuffer);
}

HRESULT BinOStream::Close()
{
    const HRESULT hr = AtBoundary([&] {
        if (IsGood() && mBuffer->pubseekoff(0, std::ios_base::beg, std::ios_base::out) < 0)
            SetBad(kStateShort);
        return Status();
    });
    // Runs even when the seek failed. The buffer itself stays attached; the base destructor
    // deletes it if it is owned.
    mCompanion.Reset();
    return hr;
}

} // namespace KVT
