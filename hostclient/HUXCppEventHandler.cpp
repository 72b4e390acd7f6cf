/*
 * Connects a plain C++ owner to the host through a reference-counted proxy. Host calls arrive at
 * the proxy, which forwards them to the owner's tables while mOwner is set. The owner holds a
 * counted reference to the proxy and the proxy a bare pointer back, so whichever goes first must
 * cut the other's link: the owner with SetOwner(nullptr), the proxy with ForgetProxy.
 */
#include "hostclient/HUXCppEventHandler.h"

#include "hostclient/HostAccessors.h"

#include <new>
#include <utility>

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
    // Without an owner the notification is dropped but still answered with S_OK, unlike the
    // commands above.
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
        // With this flag, a message sent by the owner's own sender stops here: neither the owner's
        // table nor the children see it.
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

ComRef<HUXProxyEventHandler> HUXProxyEventHandler::Create()
{
    // The constructor has already counted one reference; Adopt takes that one over, where a
    // further AddRef would leave the proxy alive for good.
    return ComRef<HUXProxyEventHandler>::Adopt(new HUXProxyEventHandler());
}

HRESULT HUXProxyEventHandler::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    // The proxy has several COM bases, each with its own IUnknown. COM compares identity by that
    // pointer, so IUnknown must always be answered through the same base.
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
    // The local reference keeps the proxy alive until AttachProxy has stored its own.
    const auto proxy = HUXProxyEventHandler::Create();
    AttachProxy(proxy.Get());
}

HUXCppEventHandler::~HUXCppEventHandler()
{
    if (HUXProxyEventHandlerBase* proxy = GetAttachedProxy()) {
        // The reference moves to held, which outlives the SetOwner call. If it is the last one,
        // the proxy dies at the end of this block with no owner left to call back.
        const ComRef<IHUXCommandHandler> held = std::move(mProxy);
        proxy->SetOwner(nullptr);
    }
    mSubjects.RemoveAll();
    HUXMessageSender::Reset();
}

void HUXCppEventHandler::AttachProxy(HUXProxyEventHandlerBase* proxy)
{
    if (HUXProxyEventHandlerBase* old = GetAttachedProxy()) {
        const ComRef<IHUXCommandHandler> held = std::move(mProxy);
        old->SetOwner(nullptr);
    }
    if (proxy) {
        mProxy = ComRef<IHUXCommandHandler>(proxy);
        proxy->SetOwner(this);
        ComRef<IMessageHandler> root;
        proxy->GetRootHandler(root.Out());
        SetRoot(root.Get(), true);
        // Catches up on subjects added earlier, including those added while no proxy was attached.
        // AddSubject also stores null pointers, hence the check.
        for (uint32_t i = 0; i < mSubjects.GetCount(); ++i)
            if (ISubject* subject = mSubjects.GetAt(i))
                subject->Attach(static_cast<IObserver*>(proxy));
    }
}

void HUXCppEventHandler::AddSubject(ISubject* subject)
{
    if (mProxy && subject)
        subject->Attach(static_cast<IObserver*>(GetAttachedProxy()));
    mSubjects.Append(subject);
}
