// The host's faces of a module document and of a module document class.
#pragma once

#include "platform/hostapi/IHUXClassObject.h"
#include "platform/hostapi/IKVTString.h"

struct IHUXCommandHandler;

struct ICustomDocument : public IUnknown
{
    // Slot 3: in/out; a BSTR passed in is freed, none comes back for an empty name.
    virtual HRESULT STDMETHODCALLTYPE GetName(BSTR* name) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsAlive(VARIANT_BOOL* alive) = 0; // 4
    // Slot 5: the host lets go of the document's tree.
    virtual HRESULT STDMETHODCALLTYPE Detach() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetExtension(IUnknown** extension) = 0; // 6
    virtual HRESULT STDMETHODCALLTYPE GetFlags(unsigned long* flags) = 0;     // 7
    // Slot 8: the host document's own face, with a reference.
    virtual HRESULT STDMETHODCALLTYPE GetHostInterface(IUnknown** host) = 0;
    // Slot 9: a part of the document by index and kind; value gets 0.
    virtual HRESULT STDMETHODCALLTYPE GetSubObject(unsigned long index, unsigned long kind,
                                                   unsigned long* value, IUnknown** object) = 0;
};
NORVEX_HOSTAPI_IID(ICustomDocument, 0x5C75F4F0, 0x5F4B, 0x408C, 0xB1, 0x80, 0x18, 0x43, 0x8B, 0xC9, 0x78,
                   0x5A)

struct ICustomDocument2 : public ICustomDocument
{
    virtual HRESULT STDMETHODCALLTYPE SetText(IKVTString* text) = 0;          // 10
    virtual HRESULT STDMETHODCALLTYPE GetText(IKVTString** text) = 0;         // 11
    virtual HRESULT STDMETHODCALLTYPE GetUserValue(unsigned long* value) = 0; // 12
    virtual HRESULT STDMETHODCALLTYPE SetUserValue(unsigned long value) = 0;  // 13
    // Slot 14: the document sits on its data file now.
    virtual HRESULT STDMETHODCALLTYPE Attached() = 0;
    // Slots 15 to 17: notices of the host that the framework answers with S_OK.
    virtual HRESULT STDMETHODCALLTYPE OnHostNotice15() = 0;
    virtual HRESULT STDMETHODCALLTYPE OnHostNotice16() = 0;
    virtual HRESULT STDMETHODCALLTYPE OnHostNotice17() = 0;
};
NORVEX_HOSTAPI_IID(ICustomDocument2, 0x0E8489AC, 0xBFD3, 0x45F1, 0x8A, 0x99, 0x89, 0x29, 0x03, 0xA2, 0x4B,
                   0x5C)

struct ICustomDocClass : public IHUXClassObject
{
    virtual HRESULT STDMETHODCALLTYPE GetClassName(BSTR* name) = 0;            // 7, in/out
    virtual HRESULT STDMETHODCALLTYPE GetClassValue(unsigned long* value) = 0; // 8
    // Slot 9: a new document for the host object, with a reference.
    virtual HRESULT STDMETHODCALLTYPE CreateDocument(IUnknown* argument, IUnknown* hostObject,
                                                     unsigned long flags, ICustomDocument** document) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved10() = 0;
    virtual HRESULT STDMETHODCALLTYPE InitCommands(ULONG_PTR hostValue, ULONG_PTR unused) = 0; // 11
    virtual HRESULT STDMETHODCALLTYPE Reserved12() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetClassGuid(const GUID** guid) = 0;                              // 13
    virtual HRESULT STDMETHODCALLTYPE Initialise(IHUXCommandHandler* handler, ULONG_PTR hostValue) = 0; // 14
};
NORVEX_HOSTAPI_IID(ICustomDocClass, 0xBF46B170, 0xE194, 0x4C9F, 0x99, 0x9F, 0xFA, 0x0F, 0x07, 0x88, 0x1A,
                   0x95)

// {54231B1D-5BE7-4B10-93CF-9D25CC8F9C00}: an interface the framework site offers that a
// module document never lets through.
inline constexpr IID IID_DocumentRefusedInterface = {
    0x54231B1D, 0x5BE7, 0x4B10, {0x93, 0xCF, 0x9D, 0x25, 0xCC, 0x8F, 0x9C, 0x00}};
