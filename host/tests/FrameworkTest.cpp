// The stand-in framework's services, reached as the module reaches them.
#include "base/String.h"
#include "host/com/ComObject.h"
#include "host/tests/HostEnvironment.h"
#include "hostclient/FrameworkServiceAccessor.h"
#include "hostclient/HostAccessors.h"
#include "platform/hostapi/IHUXClassObject.h"
#include "platform/hostapi/IKVTString.h"
#include "platform/hostapi/IUnitTest.h"

#include <gtest/gtest.h>

#include "platform/hostapi/ComRef.h"

#include <string>
#include <vector>

namespace {

// {6F1C2A10-3B4D-4E5F-8A9B-0C1D2E3F4A5B}, {6F1C2A11-...}: types only these tests use.
constexpr GUID kTypeA = {0x6F1C2A10, 0x3B4D, 0x4E5F, {0x8A, 0x9B, 0x0C, 0x1D, 0x2E, 0x3F, 0x4A, 0x5B}};
// Differs from kTypeA only in the last digit of the first field, so the registry has to compare
// whole GUIDs to keep the two apart.
constexpr GUID kTypeB = {0x6F1C2A11, 0x3B4D, 0x4E5F, {0x8A, 0x9B, 0x0C, 0x1D, 0x2E, 0x3F, 0x4A, 0x5B}};

TEST(TypeRegistry, GivesEachGuidOneIndexAndMapsBack)
{
    ITypeRegistry* registry = TypeRegistryAccessor::Get();
    ASSERT_NE(nullptr, registry);
    unsigned short a = 0, a2 = 0, b = 0;
    ASSERT_EQ(S_OK, registry->GetTypeIndex(&kTypeA, &a));
    ASSERT_EQ(S_OK, registry->GetTypeIndex(&kTypeB, &b));
    // Asking for kTypeA again after kTypeB has come in between shows that the index is looked up,
    // not simply handed out as the next number.
    ASSERT_EQ(S_OK, registry->GetTypeIndex(&kTypeA, &a2));
    EXPECT_EQ(a, a2);
    EXPECT_NE(a, b);
    // The index becomes the high word of object ids, so index 0 would give ids that carry no type
    // at all.
    EXPECT_NE(0, a);
    EXPECT_LT(a, 0x8000); // fixed framework ids keep the top bit to themselves

    GUID back{};
    ASSERT_EQ(S_OK, registry->GetTypeGuid(b, &back));
    EXPECT_TRUE(back == kTypeB);
    // 0x7FFE lies in the range allowed for indexes but has not been given out. The test relies on
    // far fewer types being registered.
    EXPECT_EQ(E_INVALIDARG, registry->GetTypeGuid(0x7FFE, &back));
}

TEST(TypeRegistry, IdTextRoundTrips)
{
    ITypeRegistry* registry = TypeRegistryAccessor::Get();
    ASSERT_NE(nullptr, registry);
    unsigned short a = 0;
    ASSERT_EQ(S_OK, registry->GetTypeIndex(&kTypeA, &a));
    // The index goes in the high word and the number 12 in the low word. In the text form the GUID
    // stands for the index and the low word follows the colon in decimal.
    const unsigned long typeId = (static_cast<unsigned long>(a) << 16) | 12;

    struct Case
    {
        unsigned long id;
        const wchar_t* text;
    };
    // The two cases cover both text forms: an id under a registered type is written as GUID and
    // number, an id with the top bit set as eight hex digits.
    const Case cases[] = {{typeId, L"{6F1C2A10-3B4D-4E5F-8A9B-0C1D2E3F4A5B}:12"},
                          {0x80170004, L"0x80170004"}};
    for (const Case& c : cases) {
        // GetIdText hands over a BSTR that the caller owns, so each pass frees it after parsing it
        // back.
        BSTR text = nullptr;
        ASSERT_EQ(S_OK, registry->GetIdText(0, c.id, &text));
        EXPECT_STREQ(c.text, text);
        unsigned long id = 0;
        EXPECT_EQ(S_OK, registry->GetIdFromText(0, text, &id));
        EXPECT_EQ(c.id, id);
        SysFreeString(text);
    }

    // In order: no text, a prefix without digits, nine hex digits where 32 bits hold eight, a
    // number without a prefix, nothing after the colon, 70000 where the low word ends at 65535,
    // and a letter that is no hex digit.
    for (const wchar_t* bad : {L"", L"0x", L"0x123456789", L"12", L"{6F1C2A10-3B4D-4E5F-8A9B-0C1D2E3F4A5B}:",
                               L"{6F1C2A10-3B4D-4E5F-8A9B-0C1D2E3F4A5B}:70000", L"0x12G4"}) {
        BSTR text = SysAllocString(bad);
        // The 77 is a marker: a text that is refused must leave the caller's id as it was.
        unsigned long id = 77;
        // The cast prints the address of the text, because a narrow stream does not print wide
        // characters as text.
        EXPECT_EQ(E_INVALIDARG, registry->GetIdFromText(0, text, &id)) << static_cast<const void*>(bad);
        EXPECT_EQ(77u, id);
        SysFreeString(text);
    }
}

// An object that can live inside another: its inner IUnknown is its own, the others delegate
// to the outer object.
class Counter final : public IUnknown
{
public:
    explicit Counter(IUnknown* outer) : mOuter(outer ? outer : &mInner), mInner(*this) {}
    virtual ~Counter() = default;
    // Goes up when an inner IUnknown is constructed and down on its last Release, so a test can
    // see whether an object was leaked or deleted.
    static inline int sAlive = 0;

    IUnknown* Inner() { return &mInner; }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        return mOuter->QueryInterface(iid, object);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return mOuter->AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return mOuter->Release(); }

private:
    // Holds the real reference count of the Counter around it. The outer methods above only pass
    // calls on, so the life of the object ends here and nowhere else.
    class InnerUnknown : public IUnknown
    {
    public:
        explicit InnerUnknown(Counter& self) : mSelf(self) { ++sAlive; }
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
        {
            // Only IUnknown is answered here. The out pointer is cleared on refusal, as COM
            // requires.
            if (iid != IID_IUnknown)
                return *object = nullptr, E_NOINTERFACE;
            *object = this;
            // The pointer just handed out is a new reference that its receiver must release.
            AddRef();
            return S_OK;
        }
        ULONG STDMETHODCALLTYPE AddRef() override { return ++mRefs; }
        ULONG STDMETHODCALLTYPE Release() override
        {
            // The count is copied first because the delete below destroys the Counter and, with
            // it, this member object and mRefs. Nothing after the delete may touch a member.
            const ULONG left = --mRefs;
            if (left == 0) {
                --sAlive;
                delete &mSelf;
            }
            return left;
        }

    private:
        Counter& mSelf;
        // Starts at 1, the reference of whoever made the object. A single Release without further
        // AddRef calls therefore deletes it.
        ULONG mRefs = 1;
    };

    // Not counted: under COM aggregation the outer object owns the inner one, and a counted
    // reference back would keep both alive for good.
    IUnknown* mOuter;
    InnerUnknown mInner;
};

// A class object for Counter that the test registers with the factory. It keeps the outer pointer
// of the latest CreateInstance call, so the test can check that the factory passed it through
// unchanged.
class CounterClass : public Host::ComObject<IGenericClassObject>
{
public:
    explicit CounterClass(unsigned long classId) : mClassId(classId) {}
    IUnknown* lastOuter = nullptr;

    HRESULT STDMETHODCALLTYPE GetClassId(unsigned long* classId) override
    {
        return *classId = mClassId, S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetCategory(const GUID** category) override
    {
        return *category = nullptr, S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetName(BSTR* name) override
    {
        return *name = SysAllocString(L"Counter"), S_OK;
    }
    HRESULT STDMETHODCALLTYPE IsCategory(const GUID*) override { return S_FALSE; }
    // The object is made before the interface id is looked at. For any id but IUnknown the inner
    // Release takes the count from 1 to 0 and deletes it again, and the caller gets a null
    // pointer.
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override
    {
        lastOuter = outer;
        auto* made = new Counter(outer);
        *object = made->Inner(); // the inner IUnknown; only IUnknown is asked for here
        return iid == IID_IUnknown ? S_OK : (made->Inner()->Release(), *object = nullptr, E_NOINTERFACE);
    }

protected:
    // The base template is given only IGenericClassObject, so a query for its base interface
    // IHUXClassObject is answered here. Other ids go on to ComObject.
    void* FindInterface(REFIID iid) override
    {
        if (iid == IID_IHUXClassObject)
            return static_cast<IHUXClassObject*>(this);
        return ComObject::FindInterface(iid);
    }

private:
    unsigned long mClassId;
};

TEST(ObjectFactory, FindsServicesAndRegisteredClassesAndMakesInstances)
{
    IObjectFactory* factory = ObjectFactoryAccessor::Get();
    ASSERT_NE(nullptr, factory);

    ComRef<IMessageService> messages;
    EXPECT_EQ(S_OK, factory->GetObject(kServiceMessage, IID_IMessageService,
                                       reinterpret_cast<void**>(messages.Out())));
    EXPECT_NE(nullptr, messages.Get());
    // Starts as a pointer that is not null, so the check below proves that a failed GetObject
    // clears it.
    void* none = reinterpret_cast<void*>(1);
    EXPECT_TRUE(FAILED(factory->GetObject(0x8000FFFE, IID_IUnknown, &none)));
    EXPECT_EQ(nullptr, none);

    unsigned short index = 0;
    ASSERT_EQ(S_OK, TypeRegistryAccessor::Get()->GetTypeIndex(&kTypeB, &index));
    // The low word 0 is the class registered here. The last call of this test sets it to 1 to get
    // an id under the same type that has no class.
    const unsigned long classId = static_cast<unsigned long>(index) << 16;
    ComRef<CounterClass> counterClass;
    // Adopt takes over the reference that new created, so no extra Release is needed.
    counterClass = ComRef<CounterClass>::Adopt(new CounterClass(classId));
    ASSERT_EQ(S_OK, factory->RegisterClassObject(counterClass.Get()));

    ComRef<IHUXClassObject> found;
    ASSERT_EQ(S_OK, factory->GetObject(classId, IID_IHUXClassObject, reinterpret_cast<void**>(found.Out())));
    EXPECT_EQ(static_cast<IHUXClassObject*>(counterClass.Get()), found.Get());

    // Aggregated: the outer object gets the inner IUnknown; any other id is refused.
    ComRef<IUnknown> outer;
    outer = ComRef<IUnknown>::Adopt(new Host::ComObject<IUnknown>);
    IUnknown* inner = nullptr;
    // CounterClass itself would answer E_NOINTERFACE for this id. The code expected here is
    // another one, so it has to come from the factory.
    EXPECT_EQ(CLASS_E_NOAGGREGATION, factory->CreateInstance(outer.Get(), classId, IID_IHUXClassObject,
                                                             reinterpret_cast<void**>(&inner)));
    ASSERT_EQ(S_OK,
              factory->CreateInstance(outer.Get(), classId, IID_IUnknown, reinterpret_cast<void**>(&inner)));
    EXPECT_EQ(outer.Get(), counterClass->lastOuter);
    // Exactly one object is alive, so the refused call before left none behind.
    EXPECT_EQ(1, Counter::sAlive);
    // The test holds the only reference to the inner object, and releasing it is enough to delete
    // the Counter. The outer object's count plays no part in this.
    inner->Release();
    EXPECT_EQ(0, Counter::sAlive);
    EXPECT_EQ(REGDB_E_CLASSNOTREG,
              factory->CreateInstance(nullptr, classId | 1, IID_IUnknown, reinterpret_cast<void**>(&inner)));
}

// A message handler that keeps what reached it.
class RecordingHandler : public Host::ComObject<IMessageHandler>
{
public:
    std::vector<unsigned long> ids;
    std::vector<void*> data;
    // One entry for each message, at the same position as in ids and data: whether the message
    // named the handler's sender as its own while it was being delivered.
    std::vector<bool> stampedBy;
    // Has to be set before a message is sent, since HandleMessage compares against it at delivery.
    void* sender = nullptr;

    HRESULT STDMETHODCALLTYPE HandleMessage(IMessage* message) override
    {
        unsigned long id = 0;
        void* payload = nullptr;
        VARIANT_BOOL isSender = VARIANT_FALSE;
        message->GetMessageId(&id);
        message->GetData(&payload);
        message->IsSender(sender, &isSender);
        ids.push_back(id);
        data.push_back(payload);
        stampedBy.push_back(isSender == VARIANT_TRUE);
        // A value other than S_OK, so the test can tell that SendMessage returns the handler's own
        // answer.
        return 1;
    }
    HRESULT STDMETHODCALLTYPE AddChildHandler(IMessageHandler*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RemoveChildHandler(IMessageHandler*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetParent(IMessageHandler*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetRootHandler(IMessageHandler**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE FilterMessage(IMessage*, unsigned long, unsigned long) override { return S_OK; }
};

TEST(Messages, MadeByTheServiceAndDeliveredToTheTargetHandler)
{
    IMessageService* service = MessageServiceAccessor::Get();
    IMessageDispatcher* dispatcher = MessageDispatcherAccessor::Get();
    ASSERT_NE(nullptr, service);
    ASSERT_NE(nullptr, dispatcher);

    struct Key
    {
        unsigned long id;
        unsigned long flags;
        int value;
    } key{0x80010000, 8, 42};
    ComRef<IMessage> message;
    // The message carries the address of key.value, and the handler is later expected to have
    // received that same address. So key has to live as long as the message is in use.
    ASSERT_EQ(S_OK, service->CreateMessage(key.id, key.flags, 0, 0, &key.value, message.Out()));
    unsigned long flags = 0;
    message->GetFlags(&flags);
    EXPECT_EQ(8u, flags);

    ComRef<RecordingHandler> target;
    target = ComRef<RecordingHandler>::Adopt(new RecordingHandler);
    // Only the address matters; it serves as the sender's identity and the value is never read.
    int stamp = 0;
    target->sender = &stamp;
    message->SetSender(&stamp);
    EXPECT_EQ(1, dispatcher->SendMessage(message.Get(), target.Get()));
    // Taking the sender away after delivery must not change what the handler has recorded, but
    // IsSender must answer false from now on.
    message->SetSender(nullptr);

    ASSERT_EQ(1u, target->ids.size());
    EXPECT_EQ(0x80010000u, target->ids[0]);
    EXPECT_EQ(&key.value, target->data[0]);
    EXPECT_TRUE(target->stampedBy[0]);
    // Starts as true so that the expected false must have been written by IsSender.
    VARIANT_BOOL isSender = VARIANT_TRUE;
    message->IsSender(&stamp, &isSender);
    EXPECT_EQ(VARIANT_FALSE, isSender);

    ComRef<IMessage> copy;
    // The clone is a message in its own right and reaches the same handler, which brings its list
    // to two entries.
    ASSERT_EQ(S_OK, message->Clone(copy.Out()));
    EXPECT_EQ(1, dispatcher->SendMessage(copy.Get(), target.Get()));
    EXPECT_EQ(2u, target->ids.size());
    EXPECT_EQ(E_POINTER, dispatcher->SendMessage(message.Get(), nullptr));
}

// Serves only as an identity for the registry. The registry keeps the lists of observers itself,
// so none of these methods has to work.
class Subject : public Host::ComObject<ISubject>
{
public:
    HRESULT STDMETHODCALLTYPE Notify(unsigned long, void*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Attach(IObserver*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Detach(IObserver*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE AttachForEvent(IObserver*, unsigned long, ULONG_PTR) override
    {
        return E_NOTIMPL;
    }
};

class Observer : public Host::ComObject<IObserver>
{
public:
    // One notification as it arrived. The pointers are kept for comparing only and hold no
    // reference.
    struct Heard
    {
        ISubject* subject;
        unsigned long id;
        ULONG_PTR extra;
        void* payload;
    };
    std::vector<Heard> heard;
    // When set, each notification this observer gets makes it drop that other observer from the
    // registry.
    IObserver* dropOnNotify = nullptr;

    HRESULT STDMETHODCALLTYPE RegisterWith(ISubject*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnNotify(ISubject* subject, unsigned long id, ULONG_PTR extra,
                                       void* payload) override
    {
        heard.push_back(Heard{subject, id, extra, payload});
        // This calls back into the registry while its Notify is still running, so the registry
        // must cope with its list changing under it.
        if (dropOnNotify)
            ObserverRegistryAccessor::Get()->DropObserver(dropOnNotify);
        return S_OK;
    }
};

TEST(ObserverRegistry, NotifiesTheObserversOfTheEvent)
{
    IObserverRegistry* registry = ObserverRegistryAccessor::Get();
    ASSERT_NE(nullptr, registry);
    ComRef<Subject> subject, other;
    subject = ComRef<Subject>::Adopt(new Subject);
    other = ComRef<Subject>::Adopt(new Subject);
    ComRef<Observer> all, one;
    all = ComRef<Observer>::Adopt(new Observer);
    one = ComRef<Observer>::Adopt(new Observer);

    EXPECT_EQ(S_OK, registry->Attach(subject.Get(), all.Get()));
    // This observer hears event 7 only, and the 99 comes back to it as extra with each
    // notification. The plain Attach above hears every event, with extra 0.
    EXPECT_EQ(S_OK, registry->AttachForEvent(subject.Get(), one.Get(), 7, 99));
    int payload = 5;
    // Of the three calls, the first reaches both observers, the second only the one attached for
    // everything, and the third neither, because its subject has no observers. That makes two
    // entries for all and one for one.
    registry->Notify(subject.Get(), 7, &payload);
    registry->Notify(subject.Get(), 8, nullptr);
    registry->Notify(other.Get(), 7, nullptr);

    ASSERT_EQ(2u, all->heard.size());
    EXPECT_EQ(7u, all->heard[0].id);
    EXPECT_EQ(0u, all->heard[0].extra);
    EXPECT_EQ(&payload, all->heard[0].payload);
    EXPECT_EQ(static_cast<ISubject*>(subject.Get()), all->heard[0].subject);
    EXPECT_EQ(8u, all->heard[1].id);
    ASSERT_EQ(1u, one->heard.size());
    EXPECT_EQ(99u, one->heard[0].extra);

    long count = 0;
    registry->GetObserverCount(subject.Get(), &count);
    EXPECT_EQ(2, count);

    // An observer dropped while a notification is on its way hears nothing more.
    all->dropOnNotify = one.Get();
    // The observer named all was attached first and is told first, so it drops the other before
    // its turn comes. Its own list grows from 2 to 3 while the other stays at 1.
    registry->Notify(subject.Get(), 7, nullptr);
    EXPECT_EQ(1u, one->heard.size());
    EXPECT_EQ(3u, all->heard.size());

    registry->Detach(subject.Get(), all.Get());
    // Nobody is left to hear this: one was dropped and all has just been detached, so the count
    // stays at 3.
    registry->Notify(subject.Get(), 7, nullptr);
    EXPECT_EQ(3u, all->heard.size());
    registry->Attach(subject.Get(), all.Get());
    // Dropping the subject removes its observers with it, so the count falls to 0 without a Detach
    // for each.
    registry->DropSubject(subject.Get());
    registry->GetObserverCount(subject.Get(), &count);
    EXPECT_EQ(0, count);
}

TEST(PropertyKeys, CarryIdChannelAndIndex)
{
    IPropertyKeyService* keys = PropertyKeyServiceAccessor::Get();
    ASSERT_NE(nullptr, keys);
    ComRef<IHostPropertyKey> plain, indexed;
    ASSERT_EQ(S_OK, keys->CreateKey(0x800C0044, 3, 0, plain.Out()));
    ASSERT_EQ(S_OK, keys->CreateIndexedKey(0x800C0009, 1, 4, 0, indexed.Out()));
    unsigned long id = 0;
    long channel = 0, index = 0;
    plain->GetKey(&id, &channel, &index);
    EXPECT_EQ(0x800C0044u, id);
    EXPECT_EQ(3, channel);
    // A key made without an index reports -1, which keeps it apart from an indexed key with index
    // 0.
    EXPECT_EQ(-1, index);
    indexed->GetKey(&id, &channel, &index);
    EXPECT_EQ(0x800C0009u, id);
    EXPECT_EQ(4, index);
}

TEST(HostApplication, AnswersLanguageVisibilityAndKeepsMessageBoxesQuiet)
{
    IHostApplication* app = HostAppAccessor::Get();
    ASSERT_NE(nullptr, app);
    EXPECT_EQ(static_cast<IHostApplication*>(&HostTests::TheHost().GetApplication()), app);

    unsigned long language = 0;
    ASSERT_EQ(S_OK, app->GetLanguageId(&language));
    EXPECT_EQ(0x0409u, language);

    ComRef<IHostPropertyStore> store;
    ASSERT_EQ(S_OK, app->GetPropertyStore(store.Out()));
    const KVT::String key(kHostApplicationVisibleKey);
    unsigned char visible = 0;
    EXPECT_EQ(S_OK, store->GetBool(key.GetInterface(), &visible));
    EXPECT_EQ(1, visible);
    HostTests::TheHost().GetApplication().SetVisible(false);
    EXPECT_EQ(S_OK, store->GetBool(key.GetInterface(), &visible));
    EXPECT_EQ(0, visible);
    // The host is shared by all tests of the process, so the visible state is put back.
    HostTests::TheHost().GetApplication().SetVisible(true);
    unsigned char preset = 1;
    // A missing key answers S_FALSE and leaves the caller's value alone. SUCCEEDED is true for
    // S_FALSE, so a caller must compare with S_OK or set a default beforehand.
    EXPECT_EQ(S_FALSE, store->GetBool(KVT::String(L"kvt\\no\\such").GetInterface(), &preset));
    EXPECT_EQ(1, preset);

    int button = 0;
    EXPECT_EQ(S_OK, app->MessageBox(nullptr, L"Text", L"Caption", MB_YESNO, &button));
    // The box offers yes and no, yet the answer is IDOK: the test environment has switched on
    // automatic answers, and no box waits for a person.
    EXPECT_EQ(IDOK, button);
    const auto messages = HostTests::TheHost().GetApplication().Messages();
    // An assertion, not an expectation, because back() on an empty list is undefined.
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(L"Caption", messages.back().caption);

    EXPECT_EQ(S_OK, app->ShowHelp(L"nx_tableview", L"NorvexHelp"));
    EXPECT_EQ(L"NorvexHelp", HostTests::TheHost().GetApplication().HelpRequests().back().helpKey);
}

// The least a self-check answers: no sub-tests.
class EmptySelfCheck : public Host::ComObject<IUnitTest>
{
public:
    HRESULT STDMETHODCALLTYPE GetTestCount(int* count) override { return *count = 0, S_OK; }
    // With a test count of 0 no index is valid, so the methods that take one refuse it.
    HRESULT STDMETHODCALLTYPE RunTest(unsigned) override { return E_INVALIDARG; }
    HRESULT STDMETHODCALLTYPE GetTestName(unsigned, IAutoKVTString**) override { return E_INVALIDARG; }
    HRESULT STDMETHODCALLTYPE GetResult(short*, IAutoKVTString**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Initialise() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetOwner(IAutoKVTString**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTestValue(unsigned, double*) override { return E_INVALIDARG; }
};

TEST(UnitTestRegistry, KeepsTheTestsItIsGivenAndRefusesOtherObjects)
{
    IUnitTestRegistry* tests = UnitTestRegistryAccessor::Get();
    ASSERT_NE(nullptr, tests);
    // The registry is shared by the whole process and may already hold tests, so the checks
    // compare with this count and not with a fixed number.
    long before = 0;
    tests->GetTestCount(&before);
    ComRef<IUnknown> test;
    // The cast goes through IUnitTest so that the pointer handed over is the one GetTest is
    // expected to give back.
    test = ComRef<IUnknown>::Adopt(static_cast<IUnitTest*>(new EmptySelfCheck));
    EXPECT_EQ(S_OK, tests->RegisterTest(test.Get()));
    long after = 0;
    tests->GetTestCount(&after);
    EXPECT_EQ(before + 1, after);
    ComRef<IUnknown> back;
    // Indexes start at 0 and a new test goes to the end, so it is found at after - 1.
    ASSERT_EQ(S_OK, tests->GetTest(after - 1, back.Out()));
    EXPECT_EQ(test.Get(), back.Get());

    // An object that is no self-check is not kept, and keeps only its own reference.
    ComRef<IUnknown> other;
    other = ComRef<IUnknown>::Adopt(new Host::ComObject<IUnknown>);
    EXPECT_EQ(E_NOINTERFACE, tests->RegisterTest(other.Get()));
    tests->GetTestCount(&after);
    EXPECT_EQ(before + 1, after);
    // The answer 2 is the test's own reference plus this one. A reference kept by the registry
    // after refusing the object would make it 3. The Release below takes the extra one back.
    EXPECT_EQ(2u, other->AddRef());
    other->Release();
}

} // namespace
