// A host object of a document (stand-in interface and id): what IHostChannelList gives for
// an object reference {id, 4}. It also answers ICalculation while a calculation is installed
// on it.
#pragma once

#include "platform/hostapi/HostApiIid.h"
#include "platform/hostapi/IKVTString.h"

struct IHostCalcObject : public IUnknown
{
    // Slot 3: the object's reference {id, 4}.
    virtual HRESULT STDMETHODCALLTYPE GetReference(LONGLONG* reference) = 0;
    // Slot 4: its key text, by which expressions name it.
    virtual HRESULT STDMETHODCALLTYPE GetKeyText(IAutoKVTString** text) = 0;
    // Slot 5: its calculated channel, 0-based (vch1 is 0).
    virtual HRESULT STDMETHODCALLTYPE GetCalculatedChannel(LONG* index) = 0;
    // Slot 6: the expression in force and its unit text; S_FALSE (empty texts) before one.
    virtual HRESULT STDMETHODCALLTYPE GetExpression(IAutoKVTString** text, IAutoKVTString** units) = 0;
    // Slot 7: why the last expression given was refused, and at which character (0-based;
    // -1 when the fault has no place); S_FALSE (empty, -1) when it was taken.
    virtual HRESULT STDMETHODCALLTYPE GetError(IAutoKVTString** message, LONG* position) = 0;
    // Slot 8: the title set through IHostDocumentInfo.
    virtual HRESULT STDMETHODCALLTYPE GetTitle(IAutoKVTString** title) = 0;
};
NORVEX_HOSTAPI_IID(IHostCalcObject, 0x78EBA31E, 0x8389, 0x4E97, 0x93, 0x1F, 0x1E, 0x67, 0x81, 0x04, 0xE7,
                   0xFA)
