/*
 * Checks one message class object end to end inside the running host: what it says of itself, its
 * registration with the host's factory, the text its messages are written as and read back from,
 * and the messages it creates from automation arguments. All tests share one global class object,
 * while each gets its own recording writer. Ids are taken from GetId and GetTypeId at run time and
 * compared with those, not with fixed numbers.
 */
#include "base/XKVT.h"
#include "host/framework/Message.h"
#include "hostclient/HostAccessors.h"
#include "hostclient/MessageAutomation.h"
#include "hostclient/MessageParamText.h"
#include "hostclient/MsgIdMessageClassObject.h"
#include "hostclient/TypeIdClass.h"
#include "host/tests/HostEnvironment.h"
#include "hostclient/tests/RecordingWriter.h"
#include "hostclient/tests/TestObjects.h"

#include <gtest/gtest.h>

#include <oleauto.h>

#include <string>
#include <vector>

using namespace TestSupport;
using KVT::String;

namespace {

// {6B0D9C55-5E1A-4C39-9A7C-0C4E2B8D1F10}
constexpr GUID kTestMsgGUID = {0x6B0D9C55, 0x5E1A, 0x4C39, {0x9A, 0x7C, 0x0C, 0x4E, 0x2B, 0x8D, 0x1F, 0x10}};
// {0D5E4C1B-7F43-4A21-8E5B-2C9F0A6D3B77}
constexpr GUID kTestViewGUID = {0x0D5E4C1B, 0x7F43, 0x4A21, {0x8E, 0x5B, 0x2C, 0x9F, 0x0A, 0x6D, 0x3B, 0x77}};

using TestMsgId = MsgIdClass<&kTestMsgGUID, 3>;
using TestViewTypeId = TypeIdClass<&kTestViewGUID, 2>;

// Global, so that it exists before RegisterMessageClasses runs; that call takes no argument and
// must find the object by itself. A second such object in this program would break the count of
// one new class expected below.
KVT::MsgIdMessageClassObject<TestMsgId> gTestClass(L"NX_Test", L"Norvex", L"Tests the message texts.");

class MessageClassTest : public ::testing::Test
{
protected:
    // Records what the class object writes; gtest builds a new fixture for each test, so no
    // entries carry over.
    RecordingWriter writer;
};

TEST_F(MessageClassTest, ClassObjectNamesItselfAndIsRegisteredWithTheFactory)
{
    IMsgIdMessageClassObject* face = gTestClass.GetClassObject();
    long id = 0;
    face->GetId(0, &id);
    EXPECT_EQ(static_cast<unsigned long>(id), TestMsgId::GetId());
    // The low 16 bits are the number given to TestMsgId, 3.
    EXPECT_EQ(id & 0xFFFF, 3);
    BSTR name = nullptr;
    face->GetName(0, &name);
    EXPECT_STREQ(name, L"NX_Test");
    face->GetOwner(0, &name); // frees the name first
    EXPECT_STREQ(name, L"Norvex");
    SysFreeString(name);
    IAutoKVTString* description = nullptr;
    face->GetDescription(0, &description);
    EXPECT_EQ(W(description), L"Tests the message texts.");
    description->Release();

    auto& factory = HostTests::TheHost().GetFramework().MessageClasses();
    long before = 0;
    factory.GetMessageClassCount(&before);
    EXPECT_EQ(KVT::RegisterMessageClasses(), S_OK);
    long after = 0;
    factory.GetMessageClassCount(&after);
    ASSERT_EQ(after, before + 1); // the one class of this program
    IUnknown* registered = nullptr;
    // The count taken before doubles as the index of the new entry: with 5 classes before, the new
    // one is at index 5.
    factory.GetMessageClass(before, &registered);
    IMsgIdMessageClassObject* asked = nullptr;
    registered->QueryInterface(IID_IMsgIdMessageClassObject, reinterpret_cast<void**>(&asked));
    EXPECT_EQ(asked, face);
    asked->Release();
    registered->Release();

    writer.log.clear();
    EXPECT_EQ(face->Describe(0, &writer, 0), S_OK);
    EXPECT_EQ(writer.log.size(), 2u);
    EXPECT_EQ(face->ReadMessage(0, nullptr, nullptr, 0), E_FAIL);
}

TEST_F(MessageClassTest, MessageTextRoundTripsThroughTheQuotedTypeText)
{
    IMsgIdMessageClassObject* face = gTestClass.GetClassObject();
    const unsigned long viewType = TestViewTypeId::GetTypeId();

    // A message with an id parameter writes it as its quoted type text ...
    TestMessage* message = TestMessage::Create(TestMsgId::GetId(), kMessageHasIdParam);
    message->SetIdParam(viewType);
    const String text = KVT::Automation::MessageParamsToText(message);
    // rfind from position 0 can match only at the start, so this tests the prefix and leaves the
    // id's own text open.
    EXPECT_EQ(text.ToWString().rfind(L"HUXId,ViewType,\"{", 0), 0u);
    writer.log.clear();
    EXPECT_EQ(face->ReadMessage(0, message, &writer, 0), S_OK);
    ASSERT_EQ(writer.log.size(), 1u);

    // ... which reads back as the same parameter and id.
    const auto params = KVT::ParseMessageParams(text);
    ASSERT_EQ(params.size(), 1u);
    EXPECT_EQ(params[0].name.ToWString(), L"ViewType");
    EXPECT_EQ(writer.log[0], L"write 0 Doc.NX_Test([ViewType=" + params[0].value.ToWString() + L":0])");
    // The parsed value still has its quotes, which IdFromQuotedTypeText insists on.
    EXPECT_EQ(KVT::Automation::IdFromQuotedTypeText(params[0].value), viewType);
    message->Release();

    // Without the flag the text is empty.
    TestMessage* plain = TestMessage::Create(TestMsgId::GetId(), 0);
    // The id is set all the same, so the empty text is due to the missing flag alone.
    plain->SetIdParam(viewType);
    EXPECT_TRUE(KVT::Automation::MessageParamsToText(plain).IsEmpty());
    plain->Release();

    // A quoted text that is cut short or unquoted is refused.
    for (const wchar_t* bad : {L"", L"\"", L"\"{abc", L"abc\"", L"\"a\"b\""}) {
        try {
            // Reached only when nothing was thrown; it records the failure and lets the loop go on
            // to the other texts.
            KVT::Automation::IdFromQuotedTypeText(bad);
            ADD_FAILURE() << String(bad).ToNarrow();
        } catch (const XKVT& error) {
            EXPECT_EQ(error.GetCode(), E_INVALIDARG);
        }
    }
}

TEST_F(MessageClassTest, CreatesMessagesFromAutomationArguments)
{
    IMsgIdMessageClassObject* face = gTestClass.GetClassObject();
    const unsigned long viewType = TestViewTypeId::GetTypeId();
    const String quoted = KVT::Automation::QuotedTypeText(viewType);
    // Drops the first and last character, the quotes: CreateMessage is given the bare type text.
    const String typeText = quoted.Substring(1, quoted.Length() - 2);

    IMessage* message = nullptr;
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    ASSERT_EQ(face->CreateMessage(0, &none, &message), S_OK);
    EXPECT_EQ(static_cast<Host::Message*>(message)->Value(), 0u);
    EXPECT_EQ(message->AddRef(), 2u); // the caller holds exactly one reference
    message->Release();
    message->Release();

    VARIANT args[2];
    VariantInit(&args[0]);
    VariantInit(&args[1]);
    V_VT(&args[0]) = VT_BSTR;
    V_BSTR(&args[0]) = typeText.ToBSTR();
    DISPPARAMS one = {args, nullptr, 1, 0};
    ASSERT_EQ(face->CreateMessage(0, &one, &message), S_OK);
    // The upper half holds 1 and the lower half the type id, so an id of 0x00010002 gives
    // 0x100010002. The shift needs a 64-bit ULONG_PTR.
    EXPECT_EQ(static_cast<Host::Message*>(message)->Value(), (static_cast<ULONG_PTR>(1) << 32) | viewType);
    unsigned long id = 0;
    message->GetMessageId(&id);
    EXPECT_EQ(id, TestMsgId::GetId());
    message->Release();

    DISPPARAMS two = {args, nullptr, 2, 0};
    EXPECT_EQ(face->CreateMessage(0, &two, &message), DISP_E_BADPARAMCOUNT);
    // The pointer still held the message released above, so null here shows that a refused call
    // clears it.
    EXPECT_EQ(message, nullptr);
    DISPID named = 0;
    // One argument is an accepted count, but here it is a named one, which is refused.
    DISPPARAMS withName = {args, &named, 1, 1};
    EXPECT_EQ(face->CreateMessage(0, &withName, &message), DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(face->CreateMessage(0, nullptr, &message), DISP_E_BADPARAMCOUNT);
    // Frees the type text's BSTR, which the calls above only borrowed; args[1] was never filled
    // and needs no clearing.
    VariantClear(&args[0]);
}

} // namespace
