// The host's writer of message texts: the text that repeats a message and the description
// of a message class. It hands out the builders of calls, arrays and assignments.
#pragma once

#include "platform/hostapi/IArrayTextBuilder.h"
#include "platform/hostapi/IAssignmentTextBuilder.h"
#include "platform/hostapi/ICallTextBuilder.h"

struct IMessageTextWriter : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE WriteText(const wchar_t* text, unsigned long flags) = 0;            // 3
    virtual HRESULT STDMETHODCALLTYPE WriteDescriptionLine(const wchar_t* text, unsigned long flags) = 0; // 4
    virtual HRESULT STDMETHODCALLTYPE GetCallBuilder(long reserved, ICallTextBuilder** builder) = 0;      // 5
    virtual HRESULT STDMETHODCALLTYPE GetArrayBuilder(long reserved, IArrayTextBuilder** builder) = 0;    // 6
    virtual HRESULT STDMETHODCALLTYPE GetAssignmentBuilder(long reserved,
                                                           IAssignmentTextBuilder** builder) = 0; // 7
    // The name of the object on which the message acts.
    virtual HRESULT STDMETHODCALLTYPE GetTargetName(long reserved, IAutoKVTString** name) = 0; // 8
};
// The interface id is the stand-in's own.
NORVEX_HOSTAPI_IID(IMessageTextWriter, 0x46E1B7C9, 0x83D2, 0x4F05, 0xB6, 0x9A, 0x2C, 0x05, 0x7E, 0x41, 0xD8,
                   0x93)
