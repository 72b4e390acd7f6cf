// Base of the module's view classes: the host's view-class faces, the framework part the
// class aggregates (made by the framework's generic class object), the open-view count and
// the command list of its views.
#pragma once

#include "base/CComObjectRoot.h"
#include "base/String.h"
#include "hostclient/HUXCommands.h"
#include "hostclient/INXDocInterface.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/IDocView.h"

// {EACFDC6A-C7D8-4EDD-A70A-0AB9E2396396}: the category of the module's view classes.
inline constexpr GUID kNorvexViewCategory = {
    0xEACFDC6A, 0xC7D8, 0x4EDD, {0xA7, 0x0A, 0x0A, 0xB9, 0xE2, 0x39, 0x63, 0x96}};

class OwlDocViewClassBase : public IDocViewClass, public KVT::CComObjectRoot
{
public:
    // viewGuid names the view; the class id is its type index << 16 | 1. An empty display
    // text shows the name. Starts with its maker's reference.
    OwlDocViewClassBase(const KVT::String& name, const GUID* viewGuid, const GUID* category,
                        unsigned long classValue, const KVT::String& displayText);
    ~OwlDocViewClassBase() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return InternalAddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return ReleaseHeapObject(); }

    HRESULT STDMETHODCALLTYPE GetClassId(unsigned long* classId) override;
    HRESULT STDMETHODCALLTYPE GetCategory(const GUID** category) override;
    HRESULT STDMETHODCALLTYPE GetName(BSTR* name) override;
    HRESULT STDMETHODCALLTYPE IsCategory(const GUID* category) override;
    HRESULT STDMETHODCALLTYPE GetClassName(BSTR* name) override;
    HRESULT STDMETHODCALLTYPE GetModuleHandle(HINSTANCE* module) override;
    HRESULT STDMETHODCALLTYPE GetClassValue(unsigned long* value) override;
    HRESULT STDMETHODCALLTYPE InitCommands() override;
    HRESULT STDMETHODCALLTYPE GetDocumentInterfaces(IEnumInterface** ids) override;
    HRESULT STDMETHODCALLTYPE AddView(IDocView2* view) override;
    HRESULT STDMETHODCALLTYPE RemoveView(IDocView2* view) override;
    HRESULT STDMETHODCALLTYPE GetViewCount(ULONG_PTR argument, unsigned long* count) override;
    HRESULT STDMETHODCALLTYPE CreateCommands(IHUXCommandHandler* handler) override;

    IUnknown* GetSite() const noexcept { return mSite.Get(); }
    const HUXCommandListField& GetCommandList() const noexcept { return mCommandList; }
    const KVT::String& GetNameText() const noexcept { return mName; }
    unsigned long GetOpenViews() const noexcept { return mOpenViews; }

protected:
    HUXCommandListField mCommandList;
    KVT::String mName;
    KVT::String mDisplayName;
    ComRef<IUnknown> mSite;
    const GUID* mViewGuid;
    const GUID* mCategory;
    unsigned long mClassValue;
    unsigned long mOpenViews = 0;
    unsigned long mClassId = 0;
    bool mClassIdKnown = false;
};
