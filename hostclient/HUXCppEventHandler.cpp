#include "hostclient/HUXCppEventHandler.h"

#include "hostclient/HostAccessors.h"

#include <new>

// ---- the proxy ----

HUXProxyEventHandlerBase::~HUXProxyEventHandlerBase()
{
    if (HUXCppEventHandler* owner = mOwner) {
        mOwner = nullptr;
        owner->ForgetProxy();
    }
    // Whether or not its owner is still there, the observer face may still be registered
    // (the host may have registered it, or the owner went first): it leaves the registry
    // and with it every subject, which keep no observers of their own.
    if (IObserverRegistry* registry = ObserverRegistryOrNull())
        registry->DropObserver(static_cast<IObserver*>(this));
}

HRESULT HUXProxyEventHandlerBase::ExecuteCommand(unsigned long commandId)
{
    return mOwner ? mOwner->TableExecuteCommand(commandId) : S_FALSE;
}

HRESULT HUXProxyEventHandlerBase::QueryCommand(unsigned long commandId, IHUXCommandState* state)
{
    return mOwner ? mOwner->TableQueryCommand(commandId, state) : S_FALSE;
}

HRESULT HUXProxyEventHandlerBase::OnCommandEvent(unsigned long commandId, unsigned long kind, void* argument,
                                                 unsigned long value)
{
    return mOwner ? mOwner->TableCommandEvent(commandId, kind, argument, value) : S_FALSE;
}

HRESULT HUXProxyEventHandlerBase::RegisterWith(ISubject* subject)
{
    if (!mOwner)
        return S_FALSE;
    mOwner->TableRegisterWith(static_cast<IObserver*>(this), subject);
    return S_OK;
}

HRESULT HUXProxyEventHandlerBase::OnNotify(ISubject* subject, unsigned long eventId, ULONG_PTR, void* payload)
{
    if (mOwner)
        mOwner->TableNotify(subject, eventId, payload);
    return S_OK;
}

HRESULT HUXProxyEventHandlerBase::HandleMessage(IMessage* message)
{
    if (!AcceptsMessage(message))
        return 0;
    if (mOwner) {
        unsigned long flags = 0;
        message->GetFlags(&flags);
        if (flags & kMessageNotToSender) {
            VARIANT_BOOL isSender = VARIANT_FALSE;
            message->IsSender(mOwner->SenderIdentity(), &isSender);
            if (isSender != VARIANT_FALSE)
                return 0;
        }
        if (mOwner->DispatchMessage(message))
            return 1;
    }
    return HandleMessageByChildren(message);
}

HUXProxyEventHandler* HUXProxyEventHandler::Create()
{
    auto* proxy = new HUXProxyEventHandler();
    proxy->InternalAddRef();
    return proxy;
}

HRESULT HUXProxyEventHandler::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IHUXCommandHandler)
        *object = static_cast<IHUXCommandHandler*>(this);
    else if (iid == IID_IObserver)
        *object = static_cast<IObserver*>(this);
    else if (iid == IID_IMessageHandler)
        *object = static_cast<IMessageHandler*>(this);
    else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG HUXProxyEventHandler::AddRef()
{
    return InternalAddRef();
}

ULONG HUXProxyEventHandler::Release()
{
    return ReleaseHeapObject();
}

// ---- the owner ----

HUXCppEventHandler::HUXCppEventHandler()
{
    HUXProxyEventHandler* proxy = HUXProxyEventHandler::Create();
    AttachProxy(proxy);
    proxy->Release();
}

HUXCppEventHandler::~HUXCppEventHandler()
{
    if (HUXProxyEventHandlerBase* proxy = mProxy) {
        mProxy = nullptr;
        proxy->SetOwner(nullptr);
        static_cast<IHUXCommandHandler*>(proxy)->Release();
    }
    mSubjects.RemoveAll();
    HUXMessageSender::Reset();
}

void HUXCppEventHandler::AttachProxy(HUXProxyEventHandlerBase* proxy)
{
    if (HUXProxyEventHandlerBase* old = mProxy) {
        mProxy = nullptr;
        old->SetOwner(nullptr);
        static_cast<IHUXCommandHandler*>(old)->Release();
    }
    if (proxy) {
        static_cast<IHUXCommandHandler*>(proxy)->AddRef();
        mProxy = proxy;
        proxy->SetOwner(this);
        IMessageHandler* root = nullptr;
        proxy->GetRootHandler(&root);
        SetRoot(root, true);
        if (root)
            root->Release();
        for (uint32_t i = 0; i < mSubjects.GetCount(); ++i)
            if (ISubject* subject = mSubjects.GetAt(i))
                subject->Attach(static_cast<IObserver*>(proxy));
    }
}

void HUXCppEventHandler::AddSubject(ISubject* subject)
{
    if (mProxy && subject)
        subject->Attach(static_cast<IObserver*>(mProxy));
    mSubjects.Append(subject);
}
