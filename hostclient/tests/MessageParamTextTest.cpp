/*
 * Checks parameter text on its own and then the call text and description made from it. The first
 * tests call the splitting and parsing functions directly; the fixture tests give the same kind of
 * text to a class object root and read what it sent to a RecordingWriter. The root is built with a
 * fixed id, so no class object is registered here. The log grows with each write and is cleared
 * before every case.
 */
#include "base/XKVT.h"
#include "hostclient/MessageParamText.h"
#include "hostclient/MsgIdMessageClassObjectRootImpl.h"
#include "hostclient/tests/RecordingWriter.h"

#include <gtest/gtest.h>

#include <oleauto.h>

#include <string>
#include <vector>

using namespace TestSupport;
using KVT::String;

namespace {

// Turns the pieces into std::wstring so that a whole result can be compared at once. Passing false
// hands over empty group marks, and braces then have no effect.
std::vector<std::wstring> Split(const wchar_t* text, bool grouped = true)
{
    std::vector<std::wstring> out;
    for (const String& piece : KVT::SplitGrouped(text, grouped ? L"{{" : L"", grouped ? L"}}" : L""))
        out.push_back(piece.ToWString());
    return out;
}

// Two commas make three pieces even if one is empty, while empty text makes none. Commas inside a
// group do not separate: {{0,0}} is a single piece, "0, 0". Braces come off only when a group was
// really joined, so {{x}} passes through whole.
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
    // Here {{3}} is plain text, and the blank after the first comma stays with its piece.
    EXPECT_EQ(Split(L"1, 2,{{3}}", false), (std::vector<std::wstring>{L"1", L" 2", L"{{3}}"}));
    // Scanning goes on behind each match, so ";;;" gives ",;" and not ",,".
    EXPECT_EQ(KVT::ReplaceAll(L"a;;;b;;", L";;", L",").ToWString(), L"a,;b,");
}

// Escapes let a comma appear inside a piece, and they differ by place: ";" in a name, ";;" in a
// value. They are resolved after the split, or "a;;b" would break into two pieces. A type name
// that is not known makes the parameter plain instead of failing.
TEST(MessageParamTextTest, ParsesTriplesWithEscapesAndTypeNames)
{
    const auto params =
        KVT::ParseMessageParams(L"string,Title,a;;b,BOOL,Show;Now,1,Rect,R,{{1,2}},int,N,a;b");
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

// Two or four pieces cannot form triples. In the group cases the marks must sit exactly at the
// ends of a piece, so an x before the opening or after the closing braces is an error with its own
// message.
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
            ADD_FAILURE() << "accepted " << String(c.text).ToNarrow();
        } catch (const XKVT& error) {
            EXPECT_EQ(error.GetCode(), E_INVALIDARG);
            // The narrow text after the check is printed only on failure, to show which message
            // came instead.
            EXPECT_NE(error.GetText().Find(c.message), -1) << String(error.GetText()).ToNarrow();
        }
    }
}

// Each test gets a fresh class root and an empty log, so switches set on the writer do not carry
// over to the next test.
class MessageTextTest : public ::testing::Test
{
protected:
    KVT::MsgIdMessageClassObjectRootImpl mClass{
        0x00120003L, L"NX_Test", L"Norvex", L"Tests the message texts.", 0, 0, L""};
    RecordingWriter writer;
};

// The number after "write" comes from the top flag bits and shows the kind of write: 2 for the
// Begin line, 0 for the rest of the block, 1 for all lines when block comments are off. The type
// after each value tells how it is passed: the rect is 4, the string 2, and a string replaced by
// its variable 1.
TEST_F(MessageTextTest, WritesTheCallAndItsBlockForm)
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
         {L"write 2 ' Begin NX_Test\n", L"write 0 array Values <1>< 2>< 3>",
          L"write 0 Doc.NX_Test([Values=ref_Values:3])", L"write 0 ' End NX_Test\n\n"}},
        {L"rect,Area,{{0,0,10,10}},string,Label Name,x",
         KVT::kMessageTextNoBlockComments,
         {L"write 1 array Area <0>< 0>< 10>< 10>", L"write 1 Label = x:2",
          L"write 1 Doc.NX_Test([Area=ref_Area:4][Label Name=Label:1])"}},
    };
    for (const auto& c : cases) {
        writer.log.clear();
        EXPECT_EQ(mClass.MessageFromText(c.params, &writer, c.flags), S_OK);
        EXPECT_EQ(writer.log, c.log) << String(c.params).ToNarrow();
    }

    // Without an assignment builder a plain parameter of the block form is left out.
    writer.giveAssignment = false;
    writer.log.clear();
    // The array forces the block form, in which S would need an assignment line first. With no
    // builder for it, S is missing from the call too, and the rest is still written.
    mClass.MessageFromText(L"safearray,V,{{1,2}},string,S,x", &writer, KVT::kMessageTextNoBlockComments);
    EXPECT_EQ(writer.log.back(), L"write 1 Doc.NX_Test([V=ref_V:3])");

    // Without a target nothing is written.
    writer.giveTarget = false;
    writer.log.clear();
    EXPECT_EQ(mClass.MessageFromText(L"", &writer, 0), S_OK);
    EXPECT_TRUE(writer.log.empty());
}

// The faults sit at different depths, in the piece count and in the group marks, and each must
// stop the work before the first write.
TEST_F(MessageTextTest, MalformedTextWritesNothingAndFailsWithItsMessage)
{
    for (const wchar_t* text : {L"a,b", L"safearray,V,{{1,2", L"rect,R,{{1,2}}3"}) {
        writer.log.clear();
        // Drops any error left on this thread, so each round proves that its own call set one.
        SetErrorInfo(0, nullptr);
        EXPECT_EQ(mClass.MessageFromText(text, &writer, 0), E_INVALIDARG);
        EXPECT_TRUE(writer.log.empty());
        IErrorInfo* info = nullptr;
        ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
        BSTR description = nullptr;
        info->GetDescription(&description);
        // Only the prefix is compared, since the rest of the description differs with the fault.
        EXPECT_EQ(std::wstring(description).rfind(L"Malformed message parameters: ", 0), 0u);
        SysFreeString(description);
        info->Release();
    }
}

// Types and values play no part here: of the two triples only the names are printed, one to a
// line.
TEST_F(MessageTextTest, DescribesTheClass)
{
    mClass.Describe(L"string,First;Name,x,int,Second,2", &writer, 0);
    EXPECT_EQ(writer.log, (std::vector<std::wstring>{
                              L"line Name:        NX_Test", L"line Description: Tests the message texts.",
                              L"line Parameters:  First,Name,", L"line              Second"}));
    KVT::MsgIdMessageClassObjectRootImpl bare(1L, L"NX_Bare", L"Norvex", L"", 0, 0, L"");
    writer.log.clear();
    // Nothing but the name is left to print, and that is still a success.
    EXPECT_EQ(bare.Describe(L"", &writer, 0), S_OK);
    EXPECT_EQ(writer.log, std::vector<std::wstring>{L"line Name:        NX_Bare"});
    EXPECT_EQ(bare.Describe(L"", nullptr, 0), S_OK);
}

} // namespace
