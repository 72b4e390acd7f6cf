// What the framework part that a module document aggregates (its site) offers the document
// beyond the faces it answers for it: the host context in which the document lives, and the
// persistence of the document's streams in the host's data file. Interface ids and slot
// orders are the stand-in's; the arguments are those the module passes.
#pragma once

#include "platform/hostapi/HostApiIid.h"

#include <ocidl.h>
#include <oaidl.h>

struct IDocumentSite : public IUnknown
{
    // Slot 3: the host object in which the document lives, with a reference; the two values
    // are the framework's, as it passed them with its document-ready event.
    virtual HRESULT STDMETHODCALLTYPE GetHostContext(IUnknown** context, ULONG first, ULONG second) = 0;
};
NORVEX_HOSTAPI_IID(IDocumentSite, 0x66B4B884, 0xA45E, 0x41DB, 0xB7, 0xEF, 0xBB, 0x69, 0x39, 0xB9, 0xC8, 0x55)

struct IDocumentPersistenceSite : public IUnknown
{
    // Slot 3: the host saves the stream with the data file of hostDocument from now on (and
    // hands it back when the file is opened again); key gets the name it is kept under.
    // The stream lives as long as the document that added it.
    virtual HRESULT STDMETHODCALLTYPE AddStream(IUnknown* hostDocument, LONG reserved,
                                                IPersistStreamInit* stream, LONG reserved2, LONG reserved3,
                                                BSTR* key) = 0;
};
NORVEX_HOSTAPI_IID(IDocumentPersistenceSite, 0xF652ABAC, 0x799A, 0x4994, 0x87, 0xB6, 0xBA, 0xC3, 0x83, 0x0E,
                   0xC6, 0xFD)
