// The host's binary input stream interface: a little-endian reader handed to
// persistent objects while they load. Slot order is fixed by the host; the
// reserved slots keep the later ones in place. The interface id is never used.
#pragma once

#include <unknwn.h>

#include <cstdint>

struct IAutoKVTString;

struct IBinInStream : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE GetStatus() = 0;                           // 3
    virtual HRESULT STDMETHODCALLTYPE GetPosition(int32_t* position) = 0;        // 4
    virtual HRESULT STDMETHODCALLTYPE SetPosition(uint32_t position) = 0;        // 5
    virtual HRESULT STDMETHODCALLTYPE ReadByte(uint8_t* value) = 0;              // 6
    virtual HRESULT STDMETHODCALLTYPE ReadShort(int16_t* value) = 0;             // 7
    virtual HRESULT STDMETHODCALLTYPE ReadLong(int32_t* value) = 0;              // 8
    virtual HRESULT STDMETHODCALLTYPE ReadFloat(float* value) = 0;               // 9
    virtual HRESULT STDMETHODCALLTYPE ReadDouble(double* value) = 0;             // 10
    virtual HRESULT STDMETHODCALLTYPE ReadBytes(char* data, uint32_t count) = 0; // 11
    virtual HRESULT STDMETHODCALLTYPE Reserved12() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved13() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved14() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved15() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved16() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved17() = 0;
    virtual HRESULT STDMETHODCALLTYPE ReadString(IAutoKVTString** text) = 0; // 18
    virtual HRESULT STDMETHODCALLTYPE GetVersion(int32_t* version) = 0;      // 19
    virtual HRESULT STDMETHODCALLTYPE ReadUShort(uint16_t* value) = 0;       // 20
    virtual HRESULT STDMETHODCALLTYPE ReadULong(uint32_t* value) = 0;        // 21
    virtual HRESULT STDMETHODCALLTYPE ReadLongLong(int64_t* value) = 0;      // 22
    virtual HRESULT STDMETHODCALLTYPE ReadULongLong(uint64_t* value) = 0;    // 23
};
