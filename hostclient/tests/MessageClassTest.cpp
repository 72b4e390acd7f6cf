/*
 * Checks the way from parameter text to written call text, and the class object that offers it for
 * one message id. Parameter text is a comma-separated run of type, name and value; it is split,
 * parsed into triples and then written through a host writer. RecordingWriter plays that host and
 * keeps each write as a line, so a test compares whole logs and clears the log between cases. The
 * later tests go through the COM face of gTestClass, one object shared by them all, to register
 * it, turn messages into text and create messages from automation arguments.
 */
#include "base/XKVT.h"
#include "hostclient/HostAccessors.h"
#include "hostclient/MessageAutomation.h"
#include "hostclient/MessageParamText.h"
#include "hostclient/MsgIdMessageClassObject.h"
#include "hostclient/TypeIdClass.h"
#include "hostclient/tests/TestFramework.h"

#include <gtest/gtest.h>

#include <oleauto.h>

#include <string>
#include <vector>

using namespace TestSupport;
using KVT::String;

namespace {

// Gives an interface string as a std::wstring for comparing, with null read as empty. The caller
// keeps its own reference and still has to release it.
std::wstring W(IAutoKVTString* text)
{
    return text ? String(text).ToWString() : std::wstring();
}

// Records every host call of the writing operations as one line each.
class RecordingWriter : public IMessageTextWriter
{
public:
    std::vector<std::wstring> log;
    // When false, GetTargetName still succeeds but hands out an empty name.
    bool giveTarget = true;
    // When false, GetAssignmentBuilder succeeds with a null builder, so the code under test must
    // check the pointer and not just the result.
    bool giveAssignment = true;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    // Fixed counts: the writer is a member of the fixture, so no Release may ever delete it.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE WriteText(const wchar_t* text, unsigned long flags) override
    {
        // Only the top four of the 32 flag bits are logged, as a small number: 0x20000000 shows as
        // 2.
        log.push_back(L"write " + std::to_wstring(flags >> 28) + L" " + text);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE WriteDescriptionLine(const wchar_t* text, unsigned long) override
    {
        log.push_back(std::wstring(L"line ") + text);
        return S_OK;
    }
    // Each builder is handed out with the one reference it was born with, and the caller's Release
    // deletes it.
    HRESULT STDMETHODCALLTYPE GetCallBuilder(long, ICallTextBuilder** builder) override
    {
        *builder = new Call(log);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetArrayBuilder(long, IArrayTextBuilder** builder) override
    {
        *builder = new Array(log);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetAssignmentBuilder(long, IAssignmentTextBuilder** builder) override
    {
        *builder = giveAssignment ? new Assignment() : nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTargetName(long, IAutoKVTString** name) override
    {
        *name = String(giveTarget ? L"Doc" : L"").GetInterfaceAddRef();
        return S_OK;
    }

private:
    // Gives the builders a real reference count, unlike the writer itself. The count is a plain
    // long, so a builder belongs to one thread.
    template <class I>
    struct Object : I
    {
        long refs = 1;
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
        ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
        ULONG STDMETHODCALLTYPE Release() override
        {
            // The count is copied first because the member is gone after the delete.
            const long left = --refs;
            if (!left)
                delete this;
            return left;
        }
        // Lets the delete in Release, made through this base, run the destructor of the derived
        // builder and free its strings.
        virtual ~Object() = default;
    };
    // Collects one call as text. Nothing reaches the log from here: the code under test has to
    // fetch the text and pass it to WriteText.
    struct Call : Object<ICallTextBuilder>
    {
        explicit Call(std::vector<std::wstring>& log) : log(log) {}
        HRESULT STDMETHODCALLTYPE Begin(IAutoKVTString* target, IAutoKVTString* name) override
        {
            text = W(target) + L"." + W(name) + L"(";
            return S_OK;
        }
        HRESULT STDMETHODCALLTYPE AddParameter(IAutoKVTString* name, IAutoKVTString* value, long type) override
        {
            // Name, value and type number all show in the result: Title, "a,b" and 2 become
            // [Title=a,b:2].
            text += L"[" + W(name) + L"=" + W(value) + L":" + std::to_wstring(type) + L"]";
            return S_OK;
        }
        // The closing bracket goes into the result only, so the stored text stays open and asking
        // twice gives the same answer.
        HRESULT STDMETHODCALLTYPE GetText(IAutoKVTString** out) override
        {
            *out = String(text + L")").GetInterfaceAddRef();
            return S_OK;
        }
        std::vector<std::wstring>& log;
        std::wstring text;
    };
    struct Array : Object<IArrayTextBuilder>
    {
        explicit Array(std::vector<std::wstring>& log) : log(log) {}
        HRESULT STDMETHODCALLTYPE SetName(IAutoKVTString* n) override
        {
            name = W(n);
            return S_OK;
        }
        HRESULT STDMETHODCALLTYPE AddElement(IAutoKVTString* e) override
        {
            // The angle brackets make blanks visible: the value "1, 2, 3" cut at its commas
            // arrives as <1>< 2>< 3>.
            elements += L"<" + W(e) + L">";
            return S_OK;
        }
        HRESULT STDMETHODCALLTYPE GetText(IAutoKVTString** out) override
        {
            *out = String(L"array " + name + L" " + elements).GetInterfaceAddRef();
            return S_OK;
        }
        // The name that the call line passes in place of the array itself, such as ref_Values.
        HRESULT STDMETHODCALLTYPE GetReference(IAutoKVTString** out) override
        {
            *out = String(L"ref_" + name).GetInterfaceAddRef();
            return S_OK;
        }
        std::vector<std::wstring>& log;
        std::wstring name, elements;
    };
    struct Assignment : Object<IAssignmentTextBuilder>
    {
        // Starts the text afresh, so it has to come before SetValue, which appends.
        HRESULT STDMETHODCALLTYPE SetTarget(long, IAutoKVTString* v) override
        {
            text = W(v);
            return S_OK;
        }
        HRESULT STDMETHODCALLTYPE SetValue(long, IAutoKVTString* value, long type) override
        {
            text += L" = " + W(value) + L":" + std::to_wstring(type);
            return S_OK;
        }
        HRESULT STDMETHODCALLTYPE GetText(long, IAutoKVTString** out) override
        {
            *out = String(text).GetInterfaceAddRef();
            return S_OK;
        }
        std::wstring text;
    };
};

// Runs SplitGrouped with the double braces as group marks, or with empty marks, which turn
// grouping off and leave braces as ordinary text.
std::vector<std::wstring> Split(const wchar_t* text, bool grouped = true)
{
    std::vector<std::wstring> out;
    for (const String& piece : KVT::SplitGrouped(text, grouped ? L"{{" : L"", grouped ? L"}}" : L""))
        out.push_back(piece.ToWString());
    return out;
}

// Empty text gives no pieces at all, but a comma at either end gives an empty piece there. A group
// that spans commas becomes one piece joined with ", " and loses its braces; {{x}} has no comma
// inside and keeps them. In {{a,}} the second part is empty, hence "a, " with the blank at its
// end.
TEST(MessageParamTextTest, SplitsAtCommasAndJoinsGroups)
{
    const struct
    {
        const wchar_t* text;
        std::vector<std::wstring> pieces;
    } cases[] = {
        {L"", {}},
        {L"a", {L"a"}},
        {L"a,", {L"a", L""}},
        {L",a", {L"", L"a"}},
        {L"safearray,Values,{{1,2,3}}", {L"safearray", L"Values", L"1, 2, 3"}},
        {L"string,A,{{x}}", {L"string", L"A", L"{{x}}"}},
        {L"r,{{0,0}},{{1,1}},z", {L"r", L"0, 0", L"1, 1", L"z"}},
        {L"x,{{a,}}", {L"x", L"a, "}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Split(c.text), c.pieces) << c.text;
    // Without grouping the text is cut at commas only, and the blank before the 2 is kept.
    EXPECT_EQ(Split(L"1, 2,{{3}}", false), (std::vector<std::wstring>{L"1", L" 2", L"{{3}}"}));
    // Matches are taken from the left without overlap: of the three semicolons the first two
    // become a comma and the third stays.
    EXPECT_EQ(KVT::ReplaceAll(L"a;;;b;;", L";;", L",").ToWString(), L"a,;b,");
}

// The text holds twelve pieces once the group is joined, so four triples. Type names match in any
// case, as BOOL and Rect show, and int, which has no kind of its own, becomes plain. In a name a
// single ";" reads as a comma; in a value it takes ";;".
TEST(MessageParamTextTest, ParsesTriplesWithEscapesAndTypeNames)
{
    const auto params = KVT::ParseMessageParams(L"string,Title,a;;b,BOOL,Show;Now,1,Rect,R,{{1,2}},int,N,a;b");
    ASSERT_EQ(params.size(), 4u);
    EXPECT_EQ(params[0].name.ToWString(), L"Title");
    EXPECT_EQ(params[0].value.ToWString(), L"a,b");
    EXPECT_EQ(params[0].type, KVT::kParamString);
    EXPECT_EQ(params[1].name.ToWString(), L"Show,Now");
    EXPECT_EQ(params[1].type, KVT::kParamBool);
    EXPECT_EQ(params[2].type, KVT::kParamRect);
    EXPECT_EQ(params[2].value.ToWString(), L"1, 2");
    EXPECT_EQ(params[3].type, KVT::kParamPlain);
    EXPECT_EQ(params[3].value.ToWString(), L"a;b"); // a single ";" stays
}

// The piece count must be a multiple of three, and a group must open at the start of a piece and
// close at the end of one. A single closing brace does not end a group, so {{1,2} counts as not
// closed.
TEST(MessageParamTextTest, RefusesMalformedTextWithItsMessage)
{
    const struct
    {
        const wchar_t* text;
        const wchar_t* message;
    } cases[] = {
        {L"a,b", L"whole triples"},
        {L"a,b,c,d", L"whole triples"},
        {L"safearray,V,{{1,2", L"not closed"},
        {L"safearray,V,{{1,2}", L"not closed"},
        {L"safearray,V,x{{1,2}}", L"does not begin"},
        {L"safearray,V,{{1,2}}x", L"does not end"},
    };
    for (const auto& c : cases) {
        try {
            KVT::ParseMessageParams(c.text);
            // Reached only when nothing was thrown. It records the failure without leaving the
            // loop, so the other cases still run.
            ADD_FAILURE() << "accepted " << String(c.text).ToNarrow();
        } catch (const XKVT& error) {
            EXPECT_EQ(error.GetCode(), E_INVALIDARG);
            // Find gives -1 when the text is absent; the case lists just a part of the full
            // message.
            EXPECT_NE(error.GetText().Find(c.message), -1) << String(error.GetText()).ToNarrow();
        }
    }
}

// {6B0D9C55-5E1A-4C39-9A7C-0C4E2B8D1F10}
constexpr GUID kTestMsgGUID = {0x6B0D9C55, 0x5E1A, 0x4C39, {0x9A, 0x7C, 0x0C, 0x4E, 0x2B, 0x8D, 0x1F, 0x10}};
// {0D5E4C1B-7F43-4A21-8E5B-2C9F0A6D3B77}
constexpr GUID kTestViewGUID = {0x0D5E4C1B, 0x7F43, 0x4A21, {0x8E, 0x5B, 0x2C, 0x9F, 0x0A, 0x6D, 0x3B, 0x77}};

using TestMsgId = MsgIdClass<&kTestMsgGUID, 3>;
using TestViewTypeId = TypeIdClass<&kTestViewGUID, 2>;

// Lives at namespace scope, so it is constructed before the tests run. No test enlists it by hand,
// yet RegisterMessageClasses must pass it to the factory.
KVT::MsgIdMessageClassObject<TestMsgId> gTestClass(L"NX_Test", L"Norvex", L"Tests the message texts.");

class MessageClassTest : public ::testing::Test
{
protected:
    // Reaches for the shared framework ahead of each test body, before any message id is asked
    // for.
    void SetUp() override { TestFramework::Get(); }

    RecordingWriter writer;
};

// Simple parameters go straight into one call line. A safearray or rect needs the block form,
// where the array is written first and the call names it by reference. The flag in the last case
// drops the Begin and End lines and changes the top bits of the writes from 0 to 1. There the
// string also gets an assignment: "Label Name" is cut at the blank to the variable Label, written
// as "Label = x:2", and the call then passes Label with type 1.
TEST_F(MessageClassTest, WritesTheCallAndItsBlockForm)
{
    const struct
    {
        const wchar_t* params;
        unsigned long flags;
        std::vector<std::wstring> log;
    } cases[] = {
        {L"", 0, {L"write 0 Doc.NX_Test()"}},
        {L"string,Title,a;;b,bool,Show;Now,1", 0, {L"write 0 Doc.NX_Test([Title=a,b:2][Show,Now=1:5])"}},
        {L"safearray,Values,{{1,2,3}}",
         0,
         {L"write 2 ' Begin NX_Test\n", L"write 0 array Values <1>< 2>< 3>", L"write 0 Doc.NX_Test([Values=ref_Values:3])",
          L"write 0 ' End NX_Test\n\n"}},
        {L"rect,Area,{{0,0,10,10}},string,Label Name,x",
         KVT::kMessageTextNoBlockComments,
         {L"write 1 array Area <0>< 0>< 10>< 10>", L"write 1 Label = x:2",
          L"write 1 Doc.NX_Test([Area=ref_Area:4][Label Name=Label:1])"}},
    };
    for (const auto& c : cases) {
        writer.log.clear();
        EXPECT_EQ(gTestClass.MessageFromText(c.params, &writer, c.flags), S_OK);
        EXPECT_EQ(writer.log, c.log) << String(c.params).ToNarrow();
    }

    // Without an assignment builder a plain parameter of the block form is left out.
    writer.giveAssignment = false;
    writer.log.clear();
    gTestClass.MessageFromText(L"safearray,V,{{1,2}},string,S,x", &writer, KVT::kMessageTextNoBlockComments);
    // With block comments off no End line follows, so the call is the last entry. V is still there
    // by reference, and S is gone.
    EXPECT_EQ(writer.log.back(), L"write 1 Doc.NX_Test([V=ref_V:3])");

    // Without a target nothing is written.
    writer.giveTarget = false;
    writer.log.clear();
    // A missing target is no error: the call succeeds and the log stays empty.
    EXPECT_EQ(gTestClass.MessageFromText(L"", &writer, 0), S_OK);
    EXPECT_TRUE(writer.log.empty());
}

// The whole text is checked before the first write, so a bad one cannot leave half a block behind.
// The failure comes back as a result code, with its message in the thread's COM error object.
TEST_F(MessageClassTest, MalformedTextWritesNothingAndFailsWithItsMessage)
{
    for (const wchar_t* text : {L"a,b", L"safearray,V,{{1,2", L"rect,R,{{1,2}}3"}) {
        writer.log.clear();
        // Clears the thread's error object, so what is read below must come from this call and not
        // from the case before.
        SetErrorInfo(0, nullptr);
        EXPECT_EQ(gTestClass.MessageFromText(text, &writer, 0), E_INVALIDARG);
        EXPECT_TRUE(writer.log.empty());
        IErrorInfo* info = nullptr;
        // Takes the error object off the thread along with its reference, hence the Release at the
        // end of the loop. Without one set it would return S_FALSE.
        ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
        BSTR description = nullptr;
        info->GetDescription(&description);
        // Searching backwards from position 0 can match only at the start, which makes this a test
        // for the prefix.
        EXPECT_EQ(std::wstring(description).rfind(L"Malformed message parameters: ", 0), 0u);
        SysFreeString(description);
        info->Release();
    }
}

// Values line up in one column, 13 characters in. Parameters take a line each, with a comma after
// all but the last, and names go through the same escapes: First;Name prints as First,Name.
TEST_F(MessageClassTest, DescribesTheClass)
{
    // Seen as its base to reach the Describe that takes parameter text; the one on the COM face
    // takes a message.
    const KVT::MsgIdMessageClassObjectRootImpl& data = gTestClass;
    data.Describe(L"string,First;Name,x,int,Second,2", &writer, 0);
    EXPECT_EQ(writer.log, (std::vector<std::wstring>{L"line Name:        NX_Test", L"line Description: Tests the message texts.",
                                                     L"line Parameters:  First,Name,", L"line              Second"}));
    // With an empty description and no parameters those lines are left out, not written empty.
    KVT::MsgIdMessageClassObjectRootImpl bare(1L, L"NX_Bare", L"Norvex", L"", 0, 0, L"");
    writer.log.clear();
    EXPECT_EQ(bare.Describe(L"", &writer, 0), S_OK);
    EXPECT_EQ(writer.log, std::vector<std::wstring>{L"line Name:        NX_Bare"});
    // A null writer is accepted and succeeds.
    EXPECT_EQ(bare.Describe(L"", nullptr, 0), S_OK);
}

TEST_F(MessageClassTest, ClassObjectNamesItselfAndIsRegisteredWithTheFactory)
{
    IMsgIdMessageClassObject* face = gTestClass.GetClassObject();
    long id = 0;
    face->GetId(0, &id);
    EXPECT_EQ(static_cast<unsigned long>(id), TestMsgId::GetId());
    // The low word of the id is the 3 given to MsgIdClass.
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

    auto& framework = TestFramework::Get();
    // Emptied first, so an earlier registration cannot satisfy the checks below.
    framework.messageClasses.clear();
    EXPECT_EQ(KVT::RegisterMessageClasses(MessageFactoryAccessor::Get()), S_OK);
    ASSERT_FALSE(framework.messageClasses.empty());
    EXPECT_EQ(framework.messageClasses.front(), static_cast<IUnknown*>(face));

    writer.log.clear();
    // Without a message there are no parameters to list, which leaves the name and description
    // lines.
    EXPECT_EQ(face->Describe(0, &writer, 0), S_OK);
    EXPECT_EQ(writer.log.size(), 2u);
    // Describe makes do without a message, but reading one fails.
    EXPECT_EQ(face->ReadMessage(0, nullptr, nullptr, 0), E_FAIL);
}

// Follows one id the whole way round: message to text, text to triple, quoted value back to the
// id. ReadMessage has to write the same value that the parser finds in the text.
TEST_F(MessageClassTest, MessageTextRoundTripsThroughTheQuotedTypeText)
{
    IMsgIdMessageClassObject* face = gTestClass.GetClassObject();
    const unsigned long viewType = TestViewTypeId::GetTypeId();

    // A message with an id parameter writes it as its quoted type text ...
    TestMessage* message = TestMessage::Create(TestMsgId::GetId(), kMessageHasIdParam);
    message->SetIdParam(viewType);
    const String text = KVT::Automation::MessageParamsToText(message);
    EXPECT_EQ(text.ToWString().rfind(L"HUXId,ViewType,\"{", 0), 0u);
    writer.log.clear();
    EXPECT_EQ(face->ReadMessage(0, message, &writer, 0), S_OK);
    ASSERT_EQ(writer.log.size(), 1u);

    // ... which reads back as the same parameter and id.
    const auto params = KVT::ParseMessageParams(text);
    ASSERT_EQ(params.size(), 1u);
    EXPECT_EQ(params[0].name.ToWString(), L"ViewType");
    // HUXId is not a type name with a kind of its own, so the parameter is written as plain, type
    // 0.
    EXPECT_EQ(writer.log[0], L"write 0 Doc.NX_Test([ViewType=" + params[0].value.ToWString() + L":0])");
    EXPECT_EQ(KVT::Automation::IdFromQuotedTypeText(params[0].value), viewType);
    message->Release();

    // Without the flag the text is empty.
    TestMessage* plain = TestMessage::Create(TestMsgId::GetId(), 0);
    plain->SetIdParam(viewType);
    EXPECT_TRUE(KVT::Automation::MessageParamsToText(plain).IsEmpty());
    plain->Release();

    // A quoted text that is cut short or unquoted is refused.
    for (const wchar_t* bad : {L"", L"\"", L"\"{abc", L"abc\"", L"\"a\"b\""}) {
        try {
            KVT::Automation::IdFromQuotedTypeText(bad);
            ADD_FAILURE() << String(bad).ToNarrow();
        } catch (const XKVT& error) {
            EXPECT_EQ(error.GetCode(), E_INVALIDARG);
        }
    }
}

// A message takes at most one argument, by position. With none it carries the value 0; with one,
// the text is turned into a type id.
TEST_F(MessageClassTest, CreatesMessagesFromAutomationArguments)
{
    IMsgIdMessageClassObject* face = gTestClass.GetClassObject();
    const unsigned long viewType = TestViewTypeId::GetTypeId();
    const String quoted = KVT::Automation::QuotedTypeText(viewType);
    // An automation argument carries the type text without its quotes, so the first and last
    // characters are cut off.
    const String typeText = quoted.Substring(1, quoted.Length() - 2);

    IMessage* message = nullptr;
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    ASSERT_EQ(face->CreateMessage(0, &none, &message), S_OK);
    EXPECT_EQ(static_cast<TestMessage*>(message)->Value(), 0u);
    EXPECT_EQ(static_cast<TestMessage*>(message)->RefCount(), 1); // the caller's one reference
    message->Release();

    VARIANT args[2];
    VariantInit(&args[0]);
    VariantInit(&args[1]);
    V_VT(&args[0]) = VT_BSTR;
    // The variant owns this string from here on, and the VariantClear at the end frees it.
    V_BSTR(&args[0]) = typeText.ToBSTR();
    DISPPARAMS one = {args, nullptr, 1, 0};
    ASSERT_EQ(face->CreateMessage(0, &one, &message), S_OK);
    // Expects bit 32 set above the id in the low 32 bits, which needs a 64-bit ULONG_PTR.
    EXPECT_EQ(static_cast<TestMessage*>(message)->Value(), (static_cast<ULONG_PTR>(1) << 32) | viewType);
    unsigned long id = 0;
    message->GetMessageId(&id);
    EXPECT_EQ(id, TestMsgId::GetId());
    message->Release();

    DISPPARAMS two = {args, nullptr, 2, 0};
    EXPECT_EQ(face->CreateMessage(0, &two, &message), DISP_E_BADPARAMCOUNT);
    // The variable still held the message released above, so null here proves that a failing call
    // clears it.
    EXPECT_EQ(message, nullptr);
    DISPID named = 0;
    // The count of one would be fine, but an argument passed by name is refused.
    DISPPARAMS withName = {args, &named, 1, 1};
    EXPECT_EQ(face->CreateMessage(0, &withName, &message), DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(face->CreateMessage(0, nullptr, &message), DISP_E_BADPARAMCOUNT);
    VariantClear(&args[0]);
}

} // namespace
