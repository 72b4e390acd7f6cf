/*
 * Stands in for the host's framework inside the test process. The first call of Get installs a
 * class object hook, after which requests for the framework class reach one static object and
 * other classes go on to COM. Observer calls share the registrations list, and the type index and
 * id text calls share the GUID table. Messages are dispatched directly to their target, and
 * notifications run before Notify returns.
 */
#include "hostclient/tests/TestFramework.h"

#include "hostclient/FrameworkCalls.h"
#include "platform/hostapi/FrameworkIds.h"

#include <cwchar>

namespace TestSupport {

TestMessage* TestMessage::Create(unsigned long id, unsigned long flags, ULONG_PTR value, void* data)
{
    auto* message = new TestMessage(id, flags, value, data);
    // This gives the caller its reference, which the caller has to release.
    message->AddRef();
    return message;
}

HRESULT TestMessage::QueryInterface(REFIID iid, void** object)
{
    // The id parameter interface is a second base with its own pointer, so it is answered here;
    // other requests go to the base class.
    if (object && iid == IID_IHUXIdParam) {
        *object = static_cast<IHUXIdParam*>(this);
        AddRef();
        return S_OK;
    }
    return SimpleUnknownImp1::QueryInterface(iid, object);
}

namespace {

HRESULT WINAPI GetTestClassObject(REFCLSID clsid, DWORD context, LPVOID info, REFIID iid, void** object)
{
    if (clsid == CLSID_HUXFrameWork)
        return TestFramework::Get().QueryInterface(iid, object);
    return CoGetClassObject(clsid, context, static_cast<COSERVERINFO*>(info), iid, object);
}

} // namespace

TestFramework& TestFramework::Get()
{
    // The initialiser runs once, on first use, so Get must be called before the tested code asks
    // for the framework. The object is never deleted, so pointers to it stay valid during
    // shutdown.
    static TestFramework* framework = [] {
        HostClient::GetFrameworkCalls().getClassObject = &GetTestClassObject;
        return new TestFramework();
    }();
    return *framework;
}

HRESULT TestFramework::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    // IUnknown is answered through one fixed base, as COM identity requires. No AddRef is needed,
    // since the framework's counts are constant.
    if (iid == IID_IUnknown || iid == IID_IObjectFactory)
        *object = static_cast<IObjectFactory*>(this);
    else if (iid == IID_IMessageDispatcher)
        *object = static_cast<IMessageDispatcher*>(this);
    else if (iid == IID_IObserverRegistry)
        *object = static_cast<IObserverRegistry*>(this);
    else if (iid == IID_ITypeRegistry)
        *object = static_cast<ITypeRegistry*>(this);
    else if (iid == IID_IMessageFactory)
        *object = static_cast<IMessageFactory*>(this);
    else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    return S_OK;
}

HRESULT TestFramework::GetObject(unsigned long id, REFIID iid, void** object)
{
    // The message service is handed out only here, and only when both the service id and the
    // interface match; QueryInterface does not offer it.
    if (id == kServiceMessage && iid == IID_IMessageService) {
        *object = static_cast<IMessageService*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT TestFramework::SendMessage(IMessage* message, IMessageHandler* target)
{
    // Counted before the handler runs, so a handler that sends another message already sees its
    // own dispatch in the total.
    ++dispatched;
    return target->HandleMessage(message);
}

HRESULT TestFramework::Attach(ISubject* subject, IObserver* observer)
{
    // Neither pointer gets a reference, so both objects must detach or be dropped before they go
    // away. Attaching a pair twice makes it notified twice.
    registrations.push_back({subject, observer, true, 0});
    return S_OK;
}

HRESULT TestFramework::Detach(ISubject* subject, IObserver* observer)
{
    // Removes every entry of the pair, including those made for a single event, and succeeds even
    // if there was none.
    std::erase_if(registrations, [&](const Registration& r) { return r.subject == subject && r.observer == observer; });
    return S_OK;
}

HRESULT TestFramework::Notify(ISubject* subject, unsigned long eventId, void* payload)
{
    // Works on a copy because an observer may attach or detach during OnNotify, which would
    // invalidate the loop's iterators. An observer removed during the round is still called, so it
    // has to live until Notify returns.
    const std::vector<Registration> now = registrations;
    for (const Registration& r : now)
        if (r.subject == subject && (r.allEvents || r.eventId == eventId))
            r.observer->OnNotify(subject, eventId, 0, payload);
    return S_OK;
}

HRESULT TestFramework::AttachForEvent(ISubject* subject, IObserver* observer, unsigned long eventId, ULONG_PTR)
{
    registrations.push_back({subject, observer, false, eventId});
    return S_OK;
}

HRESULT TestFramework::DropSubject(ISubject* subject)
{
    droppedSubjects.push_back(subject);
    std::erase_if(registrations, [&](const Registration& r) { return r.subject == subject; });
    return S_OK;
}

HRESULT TestFramework::DropObserver(IObserver* observer)
{
    droppedObservers.push_back(observer);
    std::erase_if(registrations, [&](const Registration& r) { return r.observer == observer; });
    return S_OK;
}

HRESULT TestFramework::GetTypeIndex(const GUID* type, unsigned short* index)
{
    // A GUID seen before keeps its index; a new one is appended. The first GUID gets 1 and the
    // second 2, so 0 never names a type.
    for (size_t i = 0; i < guids.size(); ++i)
        if (guids[i] == *type) {
            *index = static_cast<unsigned short>(i + 1);
            return S_OK;
        }
    guids.push_back(*type);
    *index = static_cast<unsigned short>(guids.size());
    return S_OK;
}

HRESULT TestFramework::GetTypeGuid(unsigned short index, GUID* type)
{
    if (index == 0 || index > guids.size())
        return E_INVALIDARG;
    *type = guids[index - 1];
    return S_OK;
}

HRESULT TestFramework::GetIdText(long, unsigned long id, BSTR* text)
{
    GUID type;
    // The high 16 bits hold the type index and the low 16 bits the number: 0x00020005 is number 5
    // of the second GUID.
    if (FAILED(GetTypeGuid(static_cast<unsigned short>(id >> 16), &type)))
        return E_INVALIDARG;
    // The text form of a GUID has 38 characters, and the terminating null makes 39.
    wchar_t guidText[40];
    StringFromGUID2(type, guidText, 40);
    wchar_t buffer[64];
    std::swprintf(buffer, 64, L"%ls:%lu", guidText, id & 0xFFFFUL);
    *text = SysAllocString(buffer);
    return S_OK;
}

HRESULT TestFramework::GetIdFromText(long, BSTR text, unsigned long* id)
{
    for (size_t i = 0; i < guids.size(); ++i) {
        // Searches by building the text of each candidate id, for numbers 0 to 15 only. Text with
        // number 16 or an unregistered GUID ends in E_INVALIDARG.
        for (unsigned long n = 0; n < 16; ++n) {
            const unsigned long candidate = (static_cast<unsigned long>(i + 1) << 16) | n;
            BSTR made = nullptr;
            GetIdText(0, candidate, &made);
            // A null BSTR is a valid empty string, and wcscmp cannot take a null pointer.
            const bool same = std::wcscmp(made, text ? text : L"") == 0;
            // Freed before the result is used, so the early return does not leak it.
            SysFreeString(made);
            if (same) {
                *id = candidate;
                return S_OK;
            }
        }
    }
    return E_INVALIDARG;
}

HRESULT TestFramework::RegisterMessageClass(long, IUnknown* messageClass)
{
    messageClasses.push_back(messageClass);
    return S_OK;
}

HRESULT TestFramework::GetMessageClassCount(long* count)
{
    *count = static_cast<long>(messageClasses.size());
    return S_OK;
}

HRESULT TestFramework::GetMessageClass(long index, IUnknown** messageClass)
{
    *messageClass = messageClasses.at(static_cast<size_t>(index));
    return S_OK;
}

HRESULT TestFramework::CreateMessage(unsigned long id, unsigned long flags, ULONG_PTR value, unsigned long,
                                     void* data, IMessage** message)
{
    *message = TestMessage::Create(id, flags, value, data);
    // Kept without a reference of its own, so it is valid only while the receiver of the message
    // holds it.
    lastCreated = *message;
    return S_OK;
}

} // namespace TestSupport
