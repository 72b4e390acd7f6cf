// Heap COM objects over the handler classes, with the call records the tests read.
#pragma once

#include "hostclient/HUXEventHandlerT.h"
#include "hostclient/HUXMessageHandler.h"
#include "hostclient/HUXSubject.h"
#include "hostclient/SimpleUnknownImp1.h"
#include "platform/hostapi/IHUXIdParam.h"

#include <functional>
#include <string>
#include <vector>

namespace TestSupport {

// A message with an optional id parameter (kMessageHasIdParam).
class TestMessage : public SimpleUnknownImp1<IMessage, 0>, public IHUXIdParam
{
public:
    TestMessage(unsigned long id, unsigned long flags, ULONG_PTR value, void* data)
        : mId(id), mFlags(flags), mValue(value), mData(data)
    {
    }
    // With one reference for the caller.
    static TestMessage* Create(unsigned long id, unsigned long flags, ULONG_PTR value = 0,
                               void* data = nullptr)
    {
        // The constructor does not count the creator, so the AddRef that follows supplies the
        // caller's reference.
        auto* message = new TestMessage(id, flags, value, data);
        message->AddRef();
        return message;
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        // SimpleUnknownImp1 is set up for IMessage, so the second interface is answered here, with
        // a reference as COM expects.
        if (object && iid == IID_IHUXIdParam) {
            *object = static_cast<IHUXIdParam*>(this);
            AddRef();
            return S_OK;
        }
        return SimpleUnknownImp1::QueryInterface(iid, object);
    }
    // Both interfaces use the one inherited count, so a Release through either can end the
    // message.
    ULONG STDMETHODCALLTYPE AddRef() override { return SimpleUnknownImp1::AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return SimpleUnknownImp1::Release(); }
    HRESULT STDMETHODCALLTYPE Load(IBinInStream*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Save(IBinOutStream*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetClassId(long* id) override
    {
        *id = static_cast<long>(mId);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetMessageId(unsigned long* id) override
    {
        *id = mId;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetFlags(unsigned long* flags) override
    {
        *flags = mFlags;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(IMessage**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetData(void** data) override
    {
        *data = mData;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetSender(void* sender) override
    {
        mSender = sender;
        return S_OK;
    }
    // Without the first test, a null sender would match a message whose sender was never set.
    HRESULT STDMETHODCALLTYPE IsSender(void* sender, VARIANT_BOOL* is) override
    {
        *is = sender && sender == mSender ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetId(unsigned long* id) override
    {
        *id = mIdParam;
        return S_OK;
    }

    void SetIdParam(unsigned long id) { mIdParam = id; }
    ULONG_PTR Value() const { return mValue; }
    void* Sender() const { return mSender; }
    // Lets a test check that the code under test has balanced its references.
    LONG RefCount() const { return GetRefCount(); }

private:
    unsigned long mId;
    unsigned long mFlags;
    ULONG_PTR mValue;
    void* mData;
    void* mSender = nullptr;
    unsigned long mIdParam = 0;
};

// IUnknown for a handler class; starts with one reference for the creator.
template <class Base> class RefCounted : public Base
{
public:
    using Base::Base;

    // Offers only the interfaces that Base really has. The output is cleared first, so a failed
    // request leaves null, and the reference is added only after a match.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        // The check happens at compile time because the cast would not compile for a base without
        // this interface.
        if constexpr (std::is_base_of_v<IMessageHandler, Base>) {
            if (iid == IID_IUnknown || iid == IID_IMessageHandler)
                *object = static_cast<IMessageHandler*>(this);
        }
        // For a class that is both handler and subject, this overrides the IUnknown answer from
        // above. The choice is the same on every call, which keeps the COM identity stable.
        if constexpr (std::is_base_of_v<ISubject, Base>) {
            if (iid == IID_IUnknown || iid == IID_ISubject)
                *object = static_cast<ISubject*>(this);
        }
        if constexpr (std::is_base_of_v<IHUXCommandHandler, Base>) {
            if (iid == IID_IHUXCommandHandler)
                *object = static_cast<IHUXCommandHandler*>(this);
            if (iid == IID_IObserver)
                *object = static_cast<IObserver*>(this);
        }
        if (!*object)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++mRefs); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The result is kept in a local because the member no longer exists after the delete.
        const long left = --mRefs;
        if (left == 0)
            delete this;
        return static_cast<ULONG>(left);
    }
    long Refs() const { return mRefs; }

private:
    // Already one at construction, so the creator releases without a prior AddRef, unlike with a
    // TestMessage made by its constructor. The count is not atomic.
    long mRefs = 1;
};

// A plain handler that logs what reaches it and may act while it takes a message.
class LogNode : public HUXMessageHandler
{
public:
    // The log is held by reference and must outlive the node, since the destructor still writes to
    // it.
    LogNode(std::string name, std::vector<std::string>& log) : mName(std::move(name)), mLog(log) {}
    // Entries such as "~a" show when a node was destroyed and in what order.
    ~LogNode() override { mLog.push_back("~" + mName); }

    HRESULT STDMETHODCALLTYPE HandleMessage(IMessage* message) override
    {
        // A refused message returns 0 and leaves no trace in the log, so a name in the log means
        // that the node took the message.
        if (!AcceptsMessage(message))
            return 0;
        mLog.push_back(mName);
        // Runs after the name is logged and before the children are called, so it can change the
        // tree in the middle of a dispatch. The node itself must survive it, as its members are
        // read next.
        if (onMessage)
            onMessage();
        // Returns before the children are asked, so their names are missing from the log when this
        // node claims the message.
        if (claims)
            return 1;
        return HandleMessageByChildren(message);
    }
    HRESULT STDMETHODCALLTYPE SetParent(IMessageHandler* parent) override
    {
        // Logged before the base class acts, so this entry comes ahead of any that the change of
        // parent causes. A null parent gives "a.noparent" for node a.
        mLog.push_back(mName + (parent ? ".parent" : ".noparent"));
        return HUXMessageHandler::SetParent(parent);
    }

    // Read after onMessage has run, so the callback can still decide whether this message is
    // claimed.
    bool claims = false;
    std::function<void()> onMessage;

private:
    std::string mName;
    std::vector<std::string>& mLog;
};

using LogNodeRef = RefCounted<LogNode>;

} // namespace TestSupport
