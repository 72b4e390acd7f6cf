// The host's binary output stream interface: a little-endian writer handed to
// persistent objects while they save. Slot order is fixed by the host; the
// reserved slots keep the later ones in place. The interface id is never used.
#pragma once

#include <unknwn.h>

#include <cstdint>

struct IKVTString;

struct IBinOutStream : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE GetStatus() = 0;                    // 3
    virtual HRESULT STDMETHODCALLTYPE GetPosition(int32_t* position) = 0; // 4
    virtual HRESULT STDMETHODCALLTYPE SetPosition(uint32_t position) = 0; // 5
    virtual HRESULT STDMETHODCALLTYPE Reserved6() = 0;
    virtual HRESULT STDMETHODCALLTYPE WriteByte(int32_t value) = 0;                     // 7
    virtual HRESULT STDMETHODCALLTYPE WriteShort(int32_t value) = 0;                    // 8
    virtual HRESULT STDMETHODCALLTYPE WriteLong(int32_t value) = 0;                     // 9
    virtual HRESULT STDMETHODCALLTYPE WriteFloat(float value) = 0;                      // 10
    virtual HRESULT STDMETHODCALLTYPE WriteDouble(double value) = 0;                    // 11
    virtual HRESULT STDMETHODCALLTYPE WriteBytes(const char* data, uint32_t count) = 0; // 12
    virtual HRESULT STDMETHODCALLTYPE Reserved13() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved14() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved15() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved16() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved17() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved18() = 0;
    virtual HRESULT STDMETHODCALLTYPE WriteString(IKVTString* text) = 0; // 19
    virtual HRESULT STDMETHODCALLTYPE WriteLongLong(int64_t value) = 0;  // 20
    virtual HRESULT STDMETHODCALLTYPE Flush() = 0;                       // 21
    virtual HRESULT STDMETHODCALLTYPE Close() = 0;                       // 22
};
