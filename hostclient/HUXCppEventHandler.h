// Event handling for plain objects that are not host objects (views, panes): the object
// keeps its tables and sender here, and a reference-counted proxy is its COM face to the
// host. The proxy may outlive the object; it then finds nothing.
#pragma once

#include "base/CComObjectRoot.h"
#include "base/InterfaceArray.h"
#include "hostclient/HUXEventHandlerBase.h"
#include "hostclient/HUXMessageHandler.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/IHUXCommandHandler.h"

class HUXCppEventHandler;

class HUXProxyEventHandlerBase : public IHUXCommandHandler, public IObserver, public HUXMessageHandler
{
public:
    HUXProxyEventHandlerBase() = default;
    // Clears the link of an owner still attached and drops the observer face from the registry.
    ~HUXProxyEventHandlerBase() override;

    HUXCppEventHandler* GetOwner() const noexcept { return mOwner; }
    void SetOwner(HUXCppEventHandler* owner) noexcept { mOwner = owner; }

    // Without an owner no command is handled: S_FALSE.
    HRESULT STDMETHODCALLTYPE ExecuteCommand(unsigned long commandId) override;
    HRESULT STDMETHODCALLTYPE QueryCommand(unsigned long commandId, IHUXCommandState* state) override;
    HRESULT STDMETHODCALLTYPE OnCommandEvent(unsigned long commandId, unsigned long kind, void* argument,
                                             unsigned long value) override;

    HRESULT STDMETHODCALLTYPE RegisterWith(ISubject* subject) override;
    HRESULT STDMETHODCALLTYPE OnNotify(ISubject* subject, unsigned long eventId, ULONG_PTR extra,
                                       void* payload) override;

    // The filter, the owner's own sender refused, the owner's table, then the children.
    HRESULT STDMETHODCALLTYPE HandleMessage(IMessage* message) override;

private:
    HUXCppEventHandler* mOwner = nullptr;
};

class HUXProxyEventHandler : public HUXProxyEventHandlerBase, public KVT::CComObjectRoot
{
public:
    static ComRef<HUXProxyEventHandler> Create();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

private:
    // Starts with its maker's reference.
    HUXProxyEventHandler() { InternalAddRef(); }
};

class HUXCppEventHandler : public HUXEventHandlerBase, public HUXMessageSender
{
public:
    // Makes its proxy and attaches it.
    HUXCppEventHandler();
    ~HUXCppEventHandler() override;

    // Detaches the proxy attached before; keeps the new one, takes its root as the root of
    // this handler's sender and attaches it to every subject observed so far.
    // Any proxy object serves: a view object is the proxy of its window's handler.
    void AttachProxy(HUXProxyEventHandlerBase* proxy);
    // Attaches the proxy's observer face to the subject and remembers the subject (no reference).
    void AddSubject(ISubject* subject);

    // The proxy this handler made itself; null when another proxy object is attached.
    HUXProxyEventHandler* GetProxy() const noexcept
    {
        return dynamic_cast<HUXProxyEventHandler*>(GetAttachedProxy());
    }
    HUXProxyEventHandlerBase* GetAttachedProxy() const noexcept
    {
        return static_cast<HUXProxyEventHandlerBase*>(mProxy.Get());
    }
    // Called by a dying proxy: the reference held is spent already.
    void ForgetProxy() noexcept { mProxy.Detach(); }
    uint32_t GetSubjectCount() const noexcept { return mSubjects.GetCount(); }

private:
    // Counted through its command-handler face; always a HUXProxyEventHandlerBase.
    ComRef<IHUXCommandHandler> mProxy;
    WeakInterfaceArray<ISubject> mSubjects;
};
