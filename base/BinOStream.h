// Little-endian binary writer over a narrow stream buffer: header word, values,
// string records and window placements in the module's stored byte forms.
#pragma once

#include "base/BinIStream.h"
#include "base/BinStream.h"
#include "base/String.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/IBinOutStream.h"

#include <cstdint>
#include <streambuf>

namespace KVT {

struct WindowPlacement;

// One object serves both as a directly used writer and as an IBinOutStream. The direct methods
// report failure through the state, the interface methods through their HRESULT.
class BinOStream : public IBinOutStream, public BinStream
{
public:
    // The format version this module writes.
    static constexpr uint32_t kCurrentVersion = 21;
    // As a signed 32-bit value this is negative, which is what makes BinIStream::StringHead::Wide
    // choose UTF-16 for the body.
    static constexpr uint32_t kStringMarker = 0x80000001u;

    // A null buffer is accepted: the stream starts bad and the writes do nothing. With ownsBuffer
    // set, the buffer must come from new, as it is deleted with the stream.
    explicit BinOStream(std::streambuf* buffer, bool ownsBuffer = false);
    ~BinOStream() override;

    void WriteHeader(uint32_t version = kCurrentVersion);
    void WriteString(const String& text);
    void WriteWindowPlacement(const WindowPlacement& placement);

    // Stores the bytes of the object as they lie in memory, so the argument's type decides the
    // width of the field. Pass a type of fixed size, such as int32_t, and nothing that holds
    // pointers or padding.
    template <class T> bool Write(const T& value) { return WriteRaw(&value, sizeof(T)); }

    // IBinOutStream
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    // No references are counted: Release does not destroy the stream, so its owner has to outlive
    // the users of the interface.
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE GetStatus() override;
    HRESULT STDMETHODCALLTYPE GetPosition(int32_t* position) override;
    HRESULT STDMETHODCALLTYPE SetPosition(uint32_t position) override;
    HRESULT STDMETHODCALLTYPE Reserved6() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE WriteByte(int32_t value) override;
    HRESULT STDMETHODCALLTYPE WriteShort(int32_t value) override;
    HRESULT STDMETHODCALLTYPE WriteLong(int32_t value) override;
    HRESULT STDMETHODCALLTYPE WriteFloat(float value) override;
    HRESULT STDMETHODCALLTYPE WriteDouble(double value) override;
    HRESULT STDMETHODCALLTYPE WriteBytes(const char* data, uint32_t count) override;
    HRESULT STDMETHODCALLTYPE Reserved13() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved14() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved15() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved16() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved17() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved18() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE WriteString(IKVTString* text) override;
    HRESULT STDMETHODCALLTYPE WriteLongLong(int64_t value) override;
    HRESULT STDMETHODCALLTYPE Flush() override;
    // Moves back to the start of the stream and lets the companion go.
    HRESULT STDMETHODCALLTYPE Close() override;

protected:
    // The template argument fixes the stored width, which is why WriteShort casts before it calls
    // this.
    template <class T> HRESULT WriteSlot(const T& value)
    {
        return AtBoundary([&] {
            Write(value);
            return Status();
        });
    }

    ComRef<BinStreamCompanion> mCompanion;
};

} // namespace KVT
