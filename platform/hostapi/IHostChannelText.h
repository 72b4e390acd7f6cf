// Channel titles and units as the host's record data hands them out: a text source of a
// channel in a record, which gives a text object (title or unit, by flags), which gives
// the text and its SI prefix code. Interfaces and ids are the stand-in's.
#pragma once

#include "platform/hostapi/HostApiIid.h"

struct IHostUnitText : public IUnknown
{
    // Slot 3: the prefix code (1 none, 2 a, 3 f, 4 p, 5 n, 6 micro, 7 m, 9 k, 10 M, 11 G).
    virtual HRESULT STDMETHODCALLTYPE GetPrefixCode(LONG* code) = 0;
    // Slot 4: the text without its prefix; the caller frees it.
    virtual HRESULT STDMETHODCALLTYPE GetText(BSTR* text) = 0;
};
NORVEX_HOSTAPI_IID(IHostUnitText, 0x13ED954C, 0xA6C7, 0x4C94, 0xBC, 0xC4, 0xBF, 0xAE, 0xED, 0x67, 0x75, 0xBC)

// Flags of GetText: 0x40002000 asks for the title; 0x2001 for the unit.
inline constexpr LONG kHostTextTitle = 0x40002000;
inline constexpr LONG kHostTextUnits = 0x2001;

struct IHostTextSource : public IUnknown
{
    // Slot 3: the title (no prefix) or the unit (with its prefix) of the channel.
    virtual HRESULT STDMETHODCALLTYPE GetText(LONG flags, IHostUnitText** text) = 0;
};
NORVEX_HOSTAPI_IID(IHostTextSource, 0xF0649B44, 0x1106, 0x404A, 0x8E, 0xA0, 0x2D, 0x48, 0x54, 0x94, 0x67,
                   0x44)
