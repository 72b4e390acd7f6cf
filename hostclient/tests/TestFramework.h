// A small framework for the tests: dispatcher, observer registry, type registry, message
// factory and message service in one static object, reached through the accessors as the
// framework's class object. The accessors keep it for the rest of the run.
#pragma once

#include "hostclient/SimpleUnknownImp1.h"
#include "platform/hostapi/IHUXIdParam.h"
#include "platform/hostapi/IMessageDispatcher.h"
#include "platform/hostapi/IMessageFactory.h"
#include "platform/hostapi/IMessageService.h"
#include "platform/hostapi/IObjectFactory.h"
#include "platform/hostapi/IObserverRegistry.h"
#include "platform/hostapi/ITypeRegistry.h"

#include <string>
#include <vector>

namespace TestSupport {

// A message with an optional id parameter (kMessageHasIdParam).
class TestMessage : public SimpleUnknownImp1<IMessage, 0>, public IHUXIdParam
{
public:
    // Takes no reference for the creator; Create does that. The data pointer is kept as it is, so
    // what it points to must outlive its use through the message.
    TestMessage(unsigned long id, unsigned long flags, ULONG_PTR value, void* data)
        : mId(id), mFlags(flags), mValue(value), mData(data)
    {
    }
    static TestMessage* Create(unsigned long id, unsigned long flags, ULONG_PTR value = 0, void* data = nullptr);

    // Both bases bring in the IUnknown methods, so these overrides serve the two interfaces
    // together.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    // Forwards to the one count in SimpleUnknownImp1, so a reference taken through either
    // interface keeps the same object alive.
    ULONG STDMETHODCALLTYPE AddRef() override { return SimpleUnknownImp1::AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return SimpleUnknownImp1::Release(); }
    HRESULT STDMETHODCALLTYPE Load(IBinInStream*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Save(IBinOutStream*) override { return E_NOTIMPL; }
    // The class id and the message id are the same number, so a test cannot set them apart.
    HRESULT STDMETHODCALLTYPE GetClassId(long* id) override { *id = static_cast<long>(mId); return S_OK; }
    HRESULT STDMETHODCALLTYPE GetMessageId(unsigned long* id) override { *id = mId; return S_OK; }
    HRESULT STDMETHODCALLTYPE GetFlags(unsigned long* flags) override { *flags = mFlags; return S_OK; }
    HRESULT STDMETHODCALLTYPE Clone(IMessage**) override { return E_NOTIMPL; }
    // Gives out the stored pointer itself, not a copy; the message keeps no record of the data's
    // size or owner.
    HRESULT STDMETHODCALLTYPE GetData(void** data) override { *data = mData; return S_OK; }
    HRESULT STDMETHODCALLTYPE SetSender(void* sender) override { mSender = sender; return S_OK; }
    // A null sender never matches, not even when no sender has been set, because the first test
    // stops null from comparing equal to null.
    HRESULT STDMETHODCALLTYPE IsSender(void* sender, VARIANT_BOOL* is) override
    {
        *is = sender && sender == mSender ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetId(unsigned long* id) override { *id = mIdParam; return S_OK; }

    void SetIdParam(unsigned long id) { mIdParam = id; }
    ULONG_PTR Value() const { return mValue; }
    void* Sender() const { return mSender; }
    LONG RefCount() const { return mRefCount; }

private:
    unsigned long mId;
    unsigned long mFlags;
    ULONG_PTR mValue;
    void* mData;
    void* mSender = nullptr;
    // Stays 0 until SetIdParam is called, and GetId succeeds either way.
    unsigned long mIdParam = 0;
};

// One entry of the observer list, matched by pointer value. The pointers hold no references, and
// eventId counts only when allEvents is false; Attach stores 0 there.
struct Registration
{
    ISubject* subject;
    IObserver* observer;
    bool allEvents;
    unsigned long eventId;
};

// Joins the framework's interfaces in one object so that a test can inspect the effects of a call
// in public fields. The state lasts for the whole run, so a test has to clear what it relies on or
// compare with the values from before.
class TestFramework : public IObjectFactory,
                      public IMessageDispatcher,
                      public IObserverRegistry,
                      public ITypeRegistry,
                      public IMessageFactory,
                      public IMessageService
{
public:
    // The one framework of the run, installed as the framework's class object on first use.
    static TestFramework& Get();

    // Kept in order of attachment, which is also the order in which observers are notified.
    std::vector<Registration> registrations;
    // Grows by one with each DropSubject call, even if the subject had no registrations. Compare
    // these pointers only, as the subject may already be destroyed.
    std::vector<ISubject*> droppedSubjects;
    std::vector<IObserver*> droppedObservers;
    // Holds no references, so a registered class must stay alive as long as it can be fetched from
    // here.
    std::vector<IUnknown*> messageClasses;
    std::vector<GUID> guids; // index i + 1
    unsigned long dispatched = 0;
    // Replaced by each CreateMessage call, so a test should read it before the next message is
    // made.
    IMessage* lastCreated = nullptr;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    // The counts are constant because the object lives until the process ends; an unbalanced
    // Release has no effect on it.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    // Creation by class id is refused; tested code reaches the framework through the class object
    // hook and GetObject.
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown*, unsigned long, REFIID, void**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RegisterService(unsigned long, IUnknown*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetObject(unsigned long id, REFIID iid, void** object) override;
    HRESULT STDMETHODCALLTYPE RegisterClassObject(IUnknown*) override { return E_NOTIMPL; }

    // Calls the target at once on the caller's thread and returns its result unchanged. The target
    // must not be null.
    HRESULT STDMETHODCALLTYPE SendMessage(IMessage* message, IMessageHandler* target) override;

    HRESULT STDMETHODCALLTYPE Attach(ISubject* subject, IObserver* observer) override;
    HRESULT STDMETHODCALLTYPE Detach(ISubject* subject, IObserver* observer) override;
    HRESULT STDMETHODCALLTYPE Notify(ISubject* subject, unsigned long eventId, void* payload) override;
    // Removal for a single event is refused; Detach takes out the per-event entries along with the
    // others of the pair.
    HRESULT STDMETHODCALLTYPE DetachForEvent(ISubject*, IObserver*, unsigned long) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetObserverCount(ISubject*, long*) override { return E_NOTIMPL; }
    // The extra value is neither stored nor passed on to the observer.
    HRESULT STDMETHODCALLTYPE AttachForEvent(ISubject* subject, IObserver* observer, unsigned long eventId,
                                             ULONG_PTR extra) override;
    // Removes the subject's entries for all observers, whichever way they were attached.
    HRESULT STDMETHODCALLTYPE DropSubject(ISubject* subject) override;
    HRESULT STDMETHODCALLTYPE DropObserver(IObserver* observer) override;

    // A lookup also registers an unknown type, so indexes depend on the order in which types are
    // first asked for. Tests should not expect fixed numbers.
    HRESULT STDMETHODCALLTYPE GetTypeIndex(const GUID* type, unsigned short* index) override;
    // Never adds a type: index 0 and any index above the table's size give E_INVALIDARG and leave
    // the output untouched.
    HRESULT STDMETHODCALLTYPE GetTypeGuid(unsigned short index, GUID* type) override;
    // "{GUID}:n"; the reverse accepts only what the forward gives.
    HRESULT STDMETHODCALLTYPE GetIdText(long, unsigned long id, BSTR* text) override;
    // Compares the whole text exactly, and only for types that already have an index; the output
    // stays untouched on failure.
    HRESULT STDMETHODCALLTYPE GetIdFromText(long, BSTR text, unsigned long* id) override;

    // The flags are ignored, and registering a class twice makes it count twice.
    HRESULT STDMETHODCALLTYPE RegisterMessageClass(long flags, IUnknown* messageClass) override;
    HRESULT STDMETHODCALLTYPE GetMessageClassCount(long* count) override;
    HRESULT STDMETHODCALLTYPE GetMessageClass(long index, IUnknown** messageClass) override;

    // The new message comes with one reference for the caller. The reserved argument is ignored,
    // while value can be read back through Value.
    HRESULT STDMETHODCALLTYPE CreateMessage(unsigned long id, unsigned long flags, ULONG_PTR value,
                                            unsigned long reserved, void* data, IMessage** message) override;
};

} // namespace TestSupport
