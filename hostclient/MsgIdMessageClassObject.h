// The module's message class objects: static objects that name a message, describe it,
// make messages of its id and write messages as text. Each links itself into the module's
// list of message classes, which is registered with the framework's message factory.
#pragma once

#include "base/CComObjectRoot.h"
#include "hostclient/MsgIdMessageClassObjectRootImpl.h"
#include "platform/hostapi/IMessageFactory.h"
#include "platform/hostapi/IMsgIdMessageClassObject.h"

namespace KVT {

template <int N> class MsgIdMessageClassObjectRoot;

template <>
class MsgIdMessageClassObjectRoot<0>
    : public MsgIdMessageClassObjectRootImpl, public IMsgIdMessageClassObject, public CComObjectRoot
{
public:
    // Links itself at the head of the list.
    MsgIdMessageClassObjectRoot(IdGetter id, const String& name, const String& owner,
                                const String& description, long createFlags = 0, long reserved = 0,
                                const String& fixedText = String());
    ~MsgIdMessageClassObjectRoot() override;

    // The list, most recently built first.
    static MsgIdMessageClassObjectRoot* GetHead() noexcept;
    MsgIdMessageClassObjectRoot* GetNext() const noexcept { return mNext; }
    IMsgIdMessageClassObject* GetClassObject() noexcept { return this; }

    // Statics: counted, never deleted.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE GetId(long, long* id) override;
    HRESULT STDMETHODCALLTYPE GetName(long, BSTR* name) override;
    HRESULT STDMETHODCALLTYPE GetOwner(long, BSTR* owner) override;
    HRESULT STDMETHODCALLTYPE GetDescription(long, IAutoKVTString** description) override;
    HRESULT STDMETHODCALLTYPE GetTrue(long, VARIANT_BOOL* value) override;
    HRESULT STDMETHODCALLTYPE GetFalse(long, VARIANT_BOOL* value) override;
    // No argument: payload 0; one argument naming a type: that id with 1 in the high word.
    HRESULT STDMETHODCALLTYPE CreateMessage(long, DISPPARAMS* params, IMessage** message) override;
    HRESULT STDMETHODCALLTYPE ReadMessage(long, IMessage* message, IMessageTextWriter* writer,
                                          long flags) override;
    HRESULT STDMETHODCALLTYPE DefaultParameters(long, IMessageTextWriter* writer, long flags) override;
    HRESULT STDMETHODCALLTYPE Describe(long, IMessageTextWriter* writer, long flags) override;

private:
    void Unlink() noexcept;

    MsgIdMessageClassObjectRoot* mNext = nullptr;
};

template <class IdClass> class MsgIdMessageClassObject : public MsgIdMessageClassObjectRoot<0>
{
public:
    MsgIdMessageClassObject(const String& name, const String& owner, const String& description,
                            long createFlags = 0, long reserved = 0, const String& fixedText = String())
        : MsgIdMessageClassObjectRoot<0>(&IdClass::GetId, name, owner, description, createFlags, reserved,
                                         fixedText)
    {
    }
};

// Registers every message class of the list with the framework's message factory (flags 0),
// from the head, fetching the factory anew through its accessor for each, as the module's
// registration does. A refused class does not stop the others; an accessor that cannot reach
// the framework ends the registration with its error. Nothing is thrown.
HRESULT RegisterMessageClasses() noexcept;

} // namespace KVT
