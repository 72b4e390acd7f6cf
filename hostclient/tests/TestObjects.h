// Heap COM objects over the handler classes, with the call records the tests read.
#pragma once

#include "hostclient/HUXEventHandlerT.h"
#include "hostclient/HUXMessageHandler.h"
#include "hostclient/HUXSubject.h"

#include <functional>
#include <string>
#include <vector>

namespace TestSupport {

// IUnknown for a handler class; starts with one reference for the creator.
template <class Base>
class RefCounted : public Base
{
public:
    using Base::Base;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if constexpr (std::is_base_of_v<IMessageHandler, Base>) {
            if (iid == IID_IUnknown || iid == IID_IMessageHandler)
                *object = static_cast<IMessageHandler*>(this);
        }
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
        const long left = --mRefs;
        if (left == 0)
            delete this;
        return static_cast<ULONG>(left);
    }
    long Refs() const { return mRefs; }

private:
    long mRefs = 1;
};

// A plain handler that logs what reaches it and may act while it takes a message.
class LogNode : public HUXMessageHandler
{
public:
    LogNode(std::string name, std::vector<std::string>& log) : mName(std::move(name)), mLog(log) {}
    ~LogNode() override { mLog.push_back("~" + mName); }

    HRESULT STDMETHODCALLTYPE HandleMessage(IMessage* message) override
    {
        if (!AcceptsMessage(message))
            return 0;
        mLog.push_back(mName);
        if (onMessage)
            onMessage();
        if (claims)
            return 1;
        return HandleMessageByChildren(message);
    }
    HRESULT STDMETHODCALLTYPE SetParent(IMessageHandler* parent) override
    {
        mLog.push_back(mName + (parent ? ".parent" : ".noparent"));
        return HUXMessageHandler::SetParent(parent);
    }

    bool claims = false;
    std::function<void()> onMessage;

private:
    std::string mName;
    std::vector<std::string>& mLog;
};

using Node = RefCounted<LogNode>;

} // namespace TestSupport
