// Base of the module's document classes: the host's document-class face, the framework part
// the class aggregates, its command handling and the command list it builds.
#pragma once

#include "base/CComObjectRoot.h"
#include "base/XKVT.h"
#include "base/InterfaceArray.h"
#include "base/String.h"
#include "hostclient/HUXCommands.h"
#include "hostclient/HUXDocument.h"
#include "hostclient/HUXEventHandlerT.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/ICustomDocument.h"
#include "platform/hostapi/IHostDocument.h"

class HUXDocumentClassBase : public ICustomDocClass, public HUXEventHandlerT<1>, public KVT::CComObjectRoot
{
public:
    // siteFlags: only the low 8 bits go to the framework. Starts with its maker's reference.
    HUXDocumentClassBase(const KVT::String& name, const GUID* classGuid, const GUID* category,
                         unsigned long classId, unsigned long classValue, unsigned long siteFlags);
    ~HUXDocumentClassBase() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return InternalAddRef(); }
    // The count is marked as being destroyed before the object goes.
    ULONG STDMETHODCALLTYPE Release() override { return ReleaseHeapObject(); }

    // IHUXClassObject
    HRESULT STDMETHODCALLTYPE GetClassId(unsigned long* classId) override;
    HRESULT STDMETHODCALLTYPE GetCategory(const GUID** category) override;
    HRESULT STDMETHODCALLTYPE GetName(BSTR* name) override;
    HRESULT STDMETHODCALLTYPE IsCategory(const GUID* category) override;
    // ICustomDocClass; CreateDocument and Initialise come from the concrete class.
    HRESULT STDMETHODCALLTYPE GetClassName(BSTR* name) override;
    HRESULT STDMETHODCALLTYPE GetClassValue(unsigned long* value) override;
    HRESULT STDMETHODCALLTYPE Reserved10() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE InitCommands(ULONG_PTR hostValue, ULONG_PTR unused) override;
    HRESULT STDMETHODCALLTYPE Reserved12() override { return 0; }
    HRESULT STDMETHODCALLTYPE GetClassGuid(const GUID** guid) override;

    // The framework part takes a command first; the class's table sees what it leaves.
    HRESULT STDMETHODCALLTYPE ExecuteCommand(unsigned long commandId) override;
    HRESULT STDMETHODCALLTYPE QueryCommand(unsigned long commandId, IHUXCommandState* state) override;
    HRESULT STDMETHODCALLTYPE OnCommandEvent(unsigned long commandId, unsigned long kind, void* argument,
                                             unsigned long value) override;

    IUnknown* GetSite() const noexcept { return mSite.Get(); }
    IHostDocumentClass* GetHostDocumentClass() const noexcept { return mHostDocumentClass; }
    const HUXCommandListField& GetCommandList() const noexcept { return mCommandList; }
    const KVT::String& GetNameText() const noexcept { return mName; }

protected:
    // The framework part's own command handler, or null (never this class's own face).
    IHUXCommandHandler* FrameworkCommandHandler();

    IHostDocumentClass* mHostDocumentClass = nullptr; // unowned, a face of the site
    ComRef<IUnknown> mSite;
    HUXCommandListField mCommandList;
    InterfaceArray<IHUXCommand> mCommands;
    KVT::String mName;
    const GUID* mClassGuid;
    const GUID* mCategory;
    unsigned long mClassId;
    unsigned long mClassValue;
};

// A document class over a document type D, constructed as D(hostObject, documentClass, flags).
// D supplies the commands of its class: static void InitialiseCommands(HUXCommandListField&,
// InterfaceArray<IHUXCommand>&).
template <class D> class HUXDocumentClass : public HUXDocumentClassBase
{
public:
    using HUXDocumentClassBase::HUXDocumentClassBase;

    HRESULT STDMETHODCALLTYPE CreateDocument(IUnknown*, IUnknown* hostObject, unsigned long flags,
                                             ICustomDocument** document) override
    {
        if (!document)
            return E_POINTER;
        *document = nullptr;
        return KVT::CallAtBoundary([&] {
            *document = static_cast<ICustomDocument2*>(
                HUXDocument::Create<D>(hostObject, static_cast<ICustomDocClass*>(this), flags));
        });
    }

    HRESULT STDMETHODCALLTYPE Initialise(IHUXCommandHandler* handler, ULONG_PTR hostValue) override
    {
        return KVT::CallAtBoundary([&] {
            mCommandList = CreateCommandList(*mClassGuid, handler, hostValue);
            D::InitialiseCommands(mCommandList, mCommands);
        });
    }
};
