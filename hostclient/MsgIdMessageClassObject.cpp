/*
 * Links the module's message class objects into one list and answers the host's calls on them. A
 * constructor puts its object at the head, the destructor takes it out, and RegisterMessageClasses
 * walks from the head and hands the objects to the framework's factory. The interface methods turn
 * the data kept by the base class into COM out parameters; the writing methods hand parameter text
 * to the base class, which does the writing. Work that may throw runs inside CallAtBoundary, so
 * that callers get an HRESULT.
 */
#include "hostclient/MsgIdMessageClassObject.h"
#include "platform/owl/UniqueHandle.h"

#include "base/XKVT.h"
#include "hostclient/FrameworkServiceAccessor.h"
#include "hostclient/HostAccessors.h"
#include "hostclient/MessageAutomation.h"
#include "platform/hostapi/ComRef.h"

#include <oleauto.h>

namespace KVT {

namespace {

MsgIdMessageClassObjectRoot<0>*& Head() noexcept
{
    // Constant-initialised, so the head is a valid null before any static constructor runs; class
    // objects in different source files can link themselves in whatever order they are built.
    static MsgIdMessageClassObjectRoot<0>* head = nullptr;
    return head;
}

// A text as a BSTR out parameter: the old one freed, an empty text null.
HRESULT TextToBSTR(const String& text, BSTR* out)
{
    if (!out)
        return S_OK;
    // The old value is freed, so *out must hold null or a valid BSTR on entry.
    OWL::ReplaceBstr(out);
    if (text.IsEmpty())
        return S_OK;
    *out = text.ToBSTR();
    return *out ? S_OK : E_OUTOFMEMORY;
}

// The data record of a message made by a class object: the classes have no data.
struct EmptyRecord
{
    long unused = 0;
};

} // namespace

MsgIdMessageClassObjectRoot<0>::MsgIdMessageClassObjectRoot(IdGetter id, const String& name,
                                                            const String& owner, const String& description,
                                                            long createFlags, long reserved,
                                                            const String& fixedText)
    : MsgIdMessageClassObjectRootImpl(id, name, owner, description, createFlags, reserved, fixedText)
{
    // The old head is read before it is overwritten: building A, then B, gives B -> A.
    mNext = Head();
    Head() = this;
}

MsgIdMessageClassObjectRoot<0>::~MsgIdMessageClassObjectRoot()
{
    Unlink();
}

void MsgIdMessageClassObjectRoot<0>::Unlink() noexcept
{
    // link is the address of the pointer that leads to the current node, so removing the head
    // needs no special case. With C -> B -> A, unlinking B moves link from Head() to C's mNext,
    // which then receives A. An object that is not in the list changes nothing.
    for (MsgIdMessageClassObjectRoot** link = &Head(); *link; link = &(*link)->mNext) {
        if (*link == this) {
            *link = mNext;
            break;
        }
    }
    mNext = nullptr;
}

MsgIdMessageClassObjectRoot<0>* MsgIdMessageClassObjectRoot<0>::GetHead() noexcept
{
    return Head();
}

HRESULT MsgIdMessageClassObjectRoot<0>::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IMsgIdMessageClassObject) {
        *object = static_cast<IMsgIdMessageClassObject*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG MsgIdMessageClassObjectRoot<0>::AddRef()
{
    return InternalAddRef();
}

ULONG MsgIdMessageClassObjectRoot<0>::Release()
{
    return InternalRelease();
}

HRESULT MsgIdMessageClassObjectRoot<0>::GetId(long, long* id)
{
    return CallAtBoundary([&] {
        if (!id)
            return E_POINTER;
        *id = GetMessageId();
        return S_OK;
    });
}

HRESULT MsgIdMessageClassObjectRoot<0>::GetName(long, BSTR* name)
{
    return CallAtBoundary([&] { return TextToBSTR(MsgIdMessageClassObjectRootImpl::GetName(), name); });
}

HRESULT MsgIdMessageClassObjectRoot<0>::GetOwner(long, BSTR* owner)
{
    return CallAtBoundary([&] { return TextToBSTR(MsgIdMessageClassObjectRootImpl::GetOwner(), owner); });
}

HRESULT MsgIdMessageClassObjectRoot<0>::GetDescription(long, IAutoKVTString** description)
{
    if (!description)
        return E_POINTER;
    *description = MsgIdMessageClassObjectRootImpl::GetDescription().GetInterfaceAddRef();
    return S_OK;
}

HRESULT MsgIdMessageClassObjectRoot<0>::GetTrue(long, VARIANT_BOOL* value)
{
    if (!value)
        return E_POINTER;
    *value = VARIANT_TRUE;
    return S_OK;
}

HRESULT MsgIdMessageClassObjectRoot<0>::GetFalse(long, VARIANT_BOOL* value)
{
    if (!value)
        return E_POINTER;
    *value = VARIANT_FALSE;
    return S_OK;
}

HRESULT MsgIdMessageClassObjectRoot<0>::CreateMessage(long, DISPPARAMS* params, IMessage** message)
{
    return CallAtBoundary([&]() -> HRESULT {
        if (!message)
            return E_POINTER;
        *message = nullptr;
        if (!params || params->cNamedArgs != 0 || params->cArgs > 1)
            return DISP_E_BADPARAMCOUNT;
        // The 1 above the low 32 bits keeps an argument of id 0 (payload 0x100000000) apart from
        // no argument (payload 0). The shift needs a 64-bit ULONG_PTR.
        ULONG_PTR payload = 0;
        if (params->cArgs == 1) {
            if (!params->rgvarg)
                return DISP_E_BADPARAMCOUNT;
            OWL::TVariant argument;
            if (const HRESULT copied = VariantCopy(argument.Ptr(), &params->rgvarg[0]); FAILED(copied))
                return copied;
            const unsigned long id = Automation::IdFromVariant(argument.Get());
            payload = (static_cast<ULONG_PTR>(1) << 32) | id;
        }
        IMessageService* service = MessageServiceAccessor::Get();
        if (!service)
            return E_FAIL;
        // Static, so its address stays valid after this call should the message keep it; all
        // messages made here share the one record.
        static EmptyRecord record;
        const HRESULT made = service->CreateMessage(static_cast<unsigned long>(GetMessageId()),
                                                    static_cast<unsigned long>(GetCreateFlags()), payload, 0,
                                                    &record, message);
        // The pointer decides, not the code: a success code without a message becomes E_FAIL.
        if (!*message)
            return FAILED(made) ? made : E_FAIL;
        // The caller must hold one reference; take one only when the service left none (the
        // probe's reference stays with the caller then, and goes again otherwise).
        auto probe = ComRef<IMessage>::Adopt(*message);
        // AddRef returns the new count. A message left at 0 gives 1, and Detach leaves that
        // reference to the caller; one left at 1 gives 2, and probe's destructor takes it back to
        // 1.
        if (probe->AddRef() < 2)
            probe.Detach();
        return S_OK;
    });
}

HRESULT MsgIdMessageClassObjectRoot<0>::ReadMessage(long, IMessage* message, IMessageTextWriter* writer,
                                                    long flags)
{
    return CallAtBoundary([&]() -> HRESULT {
        if (!writer)
            return E_FAIL;
        const String text = Automation::MessageParamsToText(message);
        return MessageFromText(text, writer, static_cast<unsigned long>(flags));
    });
}

HRESULT MsgIdMessageClassObjectRoot<0>::DefaultParameters(long, IMessageTextWriter* writer, long flags)
{
    return CallAtBoundary([&]() -> HRESULT {
        // A fixed text is written as it stands, without parsing and without asking the writer for
        // its target name.
        if (!GetFixedText().IsEmpty()) {
            if (!writer)
                return E_FAIL;
            return writer->WriteText(GetFixedText().CStr(), static_cast<unsigned long>(flags));
        }
        // MessageParamsToText receives this null message, so it has to accept one.
        return ReadMessage(0, nullptr, writer, flags);
    });
}

HRESULT MsgIdMessageClassObjectRoot<0>::Describe(long, IMessageTextWriter* writer, long flags)
{
    return CallAtBoundary([&] {
        // The empty parameter text ends the description before its "Parameters:" lines.
        return MsgIdMessageClassObjectRootImpl::Describe(String(), writer, static_cast<unsigned long>(flags));
    });
}

HRESULT RegisterMessageClasses() noexcept
{
    for (auto* node = MsgIdMessageClassObjectRoot<0>::GetHead(); node; node = node->GetNext()) {
        // Only the accessor throws: a framework out of reach is out of reach for every class.
        const HRESULT result = CallAtBoundary([&] {
            // The lambda returns nothing, so the factory's answer is dropped and a null factory
            // merely passes over this node; result is a failure only when something was thrown.
            if (IMessageFactory* factory = MessageFactoryAccessor::Get())
                factory->RegisterMessageClass(0, node->GetClassObject());
        });
        if (FAILED(result))
            return result;
    }
    return S_OK;
}

} // namespace KVT
