// Little-endian binary reader over a narrow stream buffer. Everything it reads
// comes from stored files, so every count is checked before it sizes anything,
// and a failed read leaves the caller's variable as it was.
#pragma once

#include "base/BinStream.h"
#include "base/String.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/IBinInStream.h"

#include <cstdint>
#include <streambuf>

namespace KVT {

struct WindowPlacement;

// Optional object tied to a stream's lifetime; released when the stream closes (held in a
// ComRef, which needs no more of it than Release).
struct BinStreamCompanion
{
    virtual void Reserved() = 0;
    virtual void Release() = 0;
};

class BinIStream : public IBinInStream, public BinStream
{
public:
    // Header word: 0x55VVAAAA, VV the format version.
    static constexpr uint32_t kHeaderMask = 0xFF00FFFFu;
    static constexpr uint32_t kHeaderTag = 0x5500AAAAu;
    // Version from which string records carry a marker and a check.
    static constexpr uint32_t kMarkedStringVersion = 10;
    static constexpr uint32_t kOldStringMaxBytes = 64000;
    // Largest string record accepted, in characters (NUL included).
    static constexpr int32_t kMaxStringUnits = 16777216;

    explicit BinIStream(std::streambuf* buffer, bool ownsBuffer = false);
    ~BinIStream() override;

    // Reads the header word and sets the version; a stream without one is
    // version 1 and is read again from its first byte.
    void ReadHeader();
    uint32_t GetStreamVersion() const { return mVersion; }

    // The head of a string record: what a reader may judge before any of the text is read.
    struct StringHead
    {
        int32_t marker = 0; // negative: UTF-16 units follow, else bytes of ANSI text
        int64_t count = 0;  // units or bytes, the closing NUL included
        int32_t check = 0;  // -count in a whole record of the marked form
        bool Wide() const { return marker < 0; }
    };

    // Reads a string record. Returns false and leaves text unchanged when the
    // stream is or becomes bad. Throws XKVT kResultStringLength (and leaves the
    // stream bad) for a record whose length is inconsistent.
    bool ReadString(String& text);
    // ReadString in two steps, for a reader that bounds the text by what it may mean before it
    // is read. The head: false when the stream is or becomes bad; nothing is judged.
    bool ReadStringHead(StringHead& head);
    // Whether the head adds up: the count matches its check word (a marked record), or stays
    // within the older form's limit.
    bool IsConsistent(const StringHead& head) const;
    // The text that a consistent head announces; false (text unchanged) when it is not all
    // there or the stream is bad.
    bool ReadStringBody(const StringHead& head, String& text);

    // The read position in bytes from the start of the stream, or -1 when the buffer cannot
    // tell; the state is left as it is.
    int64_t GetOffset() const;
    void ReadWindowPlacement(WindowPlacement& placement);

    // Reads a value of fixed size; on failure the value is left as it was.
    template <class T> bool Read(T& value)
    {
        static_assert(sizeof(T) <= kMaxValueSize);
        return ReadRaw(&value, sizeof(T));
    }

    // IBinInStream
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE GetStatus() override;
    HRESULT STDMETHODCALLTYPE GetPosition(int32_t* position) override;
    HRESULT STDMETHODCALLTYPE SetPosition(uint32_t position) override;
    HRESULT STDMETHODCALLTYPE ReadByte(uint8_t* value) override;
    HRESULT STDMETHODCALLTYPE ReadShort(int16_t* value) override;
    HRESULT STDMETHODCALLTYPE ReadLong(int32_t* value) override;
    HRESULT STDMETHODCALLTYPE ReadFloat(float* value) override;
    HRESULT STDMETHODCALLTYPE ReadDouble(double* value) override;
    HRESULT STDMETHODCALLTYPE ReadBytes(char* data, uint32_t count) override;
    HRESULT STDMETHODCALLTYPE Reserved12() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved13() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved14() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved15() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved16() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved17() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ReadString(IAutoKVTString** text) override;
    HRESULT STDMETHODCALLTYPE GetVersion(int32_t* version) override;
    HRESULT STDMETHODCALLTYPE ReadUShort(uint16_t* value) override;
    HRESULT STDMETHODCALLTYPE ReadULong(uint32_t* value) override;
    HRESULT STDMETHODCALLTYPE ReadLongLong(int64_t* value) override;
    HRESULT STDMETHODCALLTYPE ReadULongLong(uint64_t* value) override;

protected:
    template <class T> HRESULT ReadSlot(T* value)
    {
        if (!value)
            return E_POINTER;
        return AtBoundary([&] {
            Read(*value);
            return Status();
        });
    }
    // Reads a string body when the buffer cannot tell how much is left.
    bool ReadUnknownSizeBody(int64_t bytes, String& text, bool wide);
    // The length of the text of a UTF-16 record of count units.
    static int64_t RecordUnits(const wchar_t* units, int64_t count);

    uint32_t mVersion = 0;
    ComRef<BinStreamCompanion> mCompanion;
};

} // namespace KVT
