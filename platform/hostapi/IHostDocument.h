// The host's documents: the framework part of a document, the host's data document and
// the host part of a document class.
#pragma once

#include "platform/hostapi/HostApiIid.h"
#include "platform/hostapi/HostDataTypes.h"
#include "platform/hostapi/IHostPropertyValues.h"

struct IHostDocument : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE Reserved3() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved4() = 0;
    // Slot 5: the document's host part (titles, printing, help), with a reference.
    virtual HRESULT STDMETHODCALLTYPE GetHostDocumentPart(IUnknown** part) = 0;
    NORVEX_HOSTAPI_RESERVED(6)
    NORVEX_HOSTAPI_RESERVED(7)
    NORVEX_HOSTAPI_RESERVED(8)
    NORVEX_HOSTAPI_RESERVED(9)
    NORVEX_HOSTAPI_RESERVED(10)
    NORVEX_HOSTAPI_RESERVED(11)
    NORVEX_HOSTAPI_RESERVED(12)
    NORVEX_HOSTAPI_RESERVED(13)
    NORVEX_HOSTAPI_RESERVED(14)
    NORVEX_HOSTAPI_RESERVED(15)
    NORVEX_HOSTAPI_RESERVED(16)
    NORVEX_HOSTAPI_RESERVED(17)
    NORVEX_HOSTAPI_RESERVED(18)
    NORVEX_HOSTAPI_RESERVED(19)
    NORVEX_HOSTAPI_RESERVED(20)
    NORVEX_HOSTAPI_RESERVED(21)
    NORVEX_HOSTAPI_RESERVED(22)
    NORVEX_HOSTAPI_RESERVED(23)
    NORVEX_HOSTAPI_RESERVED(24)
    // Slot 25: the index-th child object of a type id (an extension's document by its
    // class id, the analysis manager), with a reference; S_FALSE and null for none.
    virtual HRESULT STDMETHODCALLTYPE GetChildObject(unsigned long typeId, LONG index, IUnknown** child) = 0;
};
NORVEX_HOSTAPI_IID(IHostDocument, 0xE32C13E1, 0xDB8C, 0x4126, 0xB5, 0x39, 0x45, 0xD2, 0xCC, 0xEC, 0xD7, 0x8F)

// The host document's own face, which a module document hands out to the host.
struct IHostDocumentHost : public IUnknown
{
};
NORVEX_HOSTAPI_IID(IHostDocumentHost, 0x34DBBBC8, 0xCF57, 0x46A1, 0x8F, 0xFC, 0xA8, 0xD1, 0xFD, 0x2C, 0xFF,
                   0x64)

// The host part of a document class (it may also handle commands).
struct IHostDocumentClass : public IUnknown
{
};
NORVEX_HOSTAPI_IID(IHostDocumentClass, 0x66934B6B, 0xB5FD, 0x435E, 0xB7, 0x9F, 0x3C, 0xAF, 0x97, 0x32, 0xD6,
                   0xDF)

// Faces of the data document's sub-objects that a child document asks for by id.
// The sub-object of slot 21 answers the document's property values.
inline constexpr IID IID_HostDocumentSlot21Face = IID_IHostPropertyValues;
// {E7F6E4CD-609B-45BC-8CF5-E8973C0B42E4}: the sub-object of slot 8.
inline constexpr IID IID_HostDocumentSlot8Face = {
    0xE7F6E4CD, 0x609B, 0x45BC, {0x8C, 0xF5, 0xE8, 0x97, 0x3C, 0x0B, 0x42, 0xE4}};

// The host's data document over a data file. Its getters hand out sub-objects without a
// reference: the document keeps them alive while it lives. Slots the module does not call
// are reserved.
#define NORVEX_DOCVIEW_RESERVED(slot) NORVEX_HOSTAPI_RESERVED(slot)
struct IHostDrevikDocument : public IUnknown
{
    NORVEX_DOCVIEW_RESERVED(3)
    NORVEX_DOCVIEW_RESERVED(4)
    NORVEX_DOCVIEW_RESERVED(5)
    NORVEX_DOCVIEW_RESERVED(6)
    NORVEX_DOCVIEW_RESERVED(7)
    virtual IUnknown* STDMETHODCALLTYPE GetPropertyObject() = 0; // 8
    // Slot 9: the data source that event getters read (which 0: the data file's own).
    virtual IUnknown* STDMETHODCALLTYPE GetDataSource(LONG which) = 0;
    // Slot 10: the code with which the data file formats times (IHostDataFile::FormatTime).
    virtual HRESULT STDMETHODCALLTYPE GetTimeFormat(LONG* code) = 0;
    // Slot 11: the host redraws the channels and their calculations (flags 0).
    virtual HRESULT STDMETHODCALLTYPE RefreshChannels(LONG flags) = 0;
    // Slot 12: the sampling-state object (IHostSamplingState), or null.
    virtual IUnknown* STDMETHODCALLTYPE GetSamplingState() = 0;
    // Slots 13 and 14: updates of the document's windows are held from the first BeginUpdate
    // to its matching EndUpdate (flags 0).
    virtual HRESULT STDMETHODCALLTYPE BeginUpdate() = 0;
    virtual HRESULT STDMETHODCALLTYPE EndUpdate(LONG flags) = 0;
    NORVEX_DOCVIEW_RESERVED(15)
    virtual IUnknown* STDMETHODCALLTYPE GetDataFile() = 0; // 16
    // Slot 17 (the stand-in's place): the colour in which the host draws a channel's trace;
    // E_INVALIDARG for no such channel.
    virtual HRESULT STDMETHODCALLTYPE GetChannelColour(LONG channel, COLORREF* colour) = 0;
    NORVEX_DOCVIEW_RESERVED(18)
    NORVEX_DOCVIEW_RESERVED(19)
    NORVEX_DOCVIEW_RESERVED(20)
    virtual IUnknown* STDMETHODCALLTYPE GetSelectionObject() = 0; // 21
    NORVEX_DOCVIEW_RESERVED(22)
    NORVEX_DOCVIEW_RESERVED(23)
    NORVEX_DOCVIEW_RESERVED(24)
    NORVEX_DOCVIEW_RESERVED(25)
    NORVEX_DOCVIEW_RESERVED(26)
    NORVEX_DOCVIEW_RESERVED(27)
    NORVEX_DOCVIEW_RESERVED(28)
    NORVEX_DOCVIEW_RESERVED(29)
    NORVEX_DOCVIEW_RESERVED(30)
    NORVEX_DOCVIEW_RESERVED(31)
    NORVEX_DOCVIEW_RESERVED(32)
    NORVEX_DOCVIEW_RESERVED(33)
    NORVEX_DOCVIEW_RESERVED(34)
    NORVEX_DOCVIEW_RESERVED(35)
    NORVEX_DOCVIEW_RESERVED(36)
    NORVEX_DOCVIEW_RESERVED(37)
    NORVEX_DOCVIEW_RESERVED(38)
    NORVEX_DOCVIEW_RESERVED(39)
    NORVEX_DOCVIEW_RESERVED(40)
    NORVEX_DOCVIEW_RESERVED(41)
    NORVEX_DOCVIEW_RESERVED(42)
    NORVEX_DOCVIEW_RESERVED(43)
    NORVEX_DOCVIEW_RESERVED(44)
    NORVEX_DOCVIEW_RESERVED(45)
    NORVEX_DOCVIEW_RESERVED(46)
    NORVEX_DOCVIEW_RESERVED(47)
    NORVEX_DOCVIEW_RESERVED(48)
    NORVEX_DOCVIEW_RESERVED(49)
    virtual IUnknown* STDMETHODCALLTYPE GetSubObject50() = 0; // 50
    virtual IUnknown* STDMETHODCALLTYPE GetSubObject51() = 0; // 51
    virtual IUnknown* STDMETHODCALLTYPE GetSubObject52() = 0; // 52
    NORVEX_DOCVIEW_RESERVED(53)
    NORVEX_DOCVIEW_RESERVED(54)
    NORVEX_DOCVIEW_RESERVED(55)
    NORVEX_DOCVIEW_RESERVED(56)
    NORVEX_DOCVIEW_RESERVED(57)
    NORVEX_DOCVIEW_RESERVED(58)
    NORVEX_DOCVIEW_RESERVED(59)
    NORVEX_DOCVIEW_RESERVED(60)
    NORVEX_DOCVIEW_RESERVED(61)
    NORVEX_DOCVIEW_RESERVED(62)
    NORVEX_DOCVIEW_RESERVED(63)
    NORVEX_DOCVIEW_RESERVED(64)
    virtual IUnknown* STDMETHODCALLTYPE GetSubObject65(long which) = 0; // 65
};
#undef NORVEX_DOCVIEW_RESERVED
NORVEX_HOSTAPI_IID(IHostDrevikDocument, 0xD1234F54, 0x2210, 0x444B, 0xB3, 0xF1, 0xB5, 0x97, 0x89, 0x80, 0x39,
                   0x17)

// Whether the host is sampling into the document's data file.
struct IHostSamplingState : public IUnknown
{
    // Slot 3: which 0; *sampling a 16-bit boolean.
    virtual HRESULT STDMETHODCALLTYPE GetState(LONG which, short* sampling) = 0;
};
NORVEX_HOSTAPI_IID(IHostSamplingState, 0x0E6B7F31, 0x52C4, 0x4A8E, 0x9D, 0x17, 0x6B, 0x3A, 0xC2, 0x58, 0xE4,
                   0x90)

// The document's property service: the face of the data document's property object (slot 8)
// through which host properties are read by the keys of the property-key service.
struct IHostDocumentProperties : public IUnknown
{
    // Slot 3: the boolean property of the key (an IHostPropertyKey); S_FALSE and false when
    // the document does not hold it.
    virtual HRESULT STDMETHODCALLTYPE GetBool(IUnknown* key, short* value) = 0;
};
NORVEX_HOSTAPI_IID(IHostDocumentProperties, 0xE7F6E4CD, 0x609B, 0x45BC, 0x8C, 0xF5, 0xE8, 0x97, 0x3C, 0x0B,
                   0x42, 0xE4)

// The host's views of a document: the object of the host-property id 2 among the host
// document's children answers it.
struct IHostViewPosition : public IUnknown
{
    // Slot 3: the views show the time (seconds, as IHostDataFile::GetTimeOfPosition gives it);
    // flags 1 centres it.
    virtual HRESULT STDMETHODCALLTYPE ShowPosition(double time, LONG flags) = 0;
};
NORVEX_HOSTAPI_IID(IHostViewPosition, 0x7C2D91A4, 0x3E05, 0x4F6B, 0xA8, 0x4E, 0x15, 0xD9, 0x60, 0x2B, 0x7F,
                   0x3C)

// The only bit of a document's flags that goes on to its site.
inline constexpr unsigned long kDocumentSiteFlags = 0x40000000u;

// The framework's makers of the parts that documents and document classes aggregate.
struct IDocumentSiteFactory : public IUnknown
{
    // Slot 3: the site of a document: its inner unknown, aggregated by outer.
    virtual HRESULT STDMETHODCALLTYPE CreateSite(IUnknown* documentClass, IUnknown* hostObject,
                                                 IUnknown* outer, unsigned long flags, IUnknown** site) = 0;
};
NORVEX_HOSTAPI_IID(IDocumentSiteFactory, 0x5B89E62A, 0x396E, 0x4C03, 0xB7, 0x87, 0xD2, 0x13, 0x18, 0x13, 0x8F,
                   0x60)

struct IDocClassSiteFactory : public IUnknown
{
    // Slot 3: the site of a document class, aggregated by outer.
    virtual HRESULT STDMETHODCALLTYPE CreateSite(IUnknown** site, IUnknown* outer, unsigned long flags) = 0;
};
NORVEX_HOSTAPI_IID(IDocClassSiteFactory, 0xA245240E, 0x9FB4, 0x42EE, 0x95, 0x4B, 0x0E, 0xC8, 0xFC, 0x5C, 0xC1,
                   0xF3)
