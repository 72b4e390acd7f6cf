// Event comments: their colour and text from the event-draw class of their stream, their
// event position, the comment a source makes when it has no event, the holder, and the
// message that hands a comment to the host.
#include "document/DrevikDataChildData.h"
#include "document/EventCommentHolder.h"
#include "document/EventDataCommentTP.h"
#include "document/EventDrawClass.h"
#include "document/NXDoc.h"
#include "document/ShowComment2Msg.h"
#include "document/tests/DocumentTestHost.h"
#include "engine/EventPkStm.h"
#include "host/docview/DocumentSites.h"
#include "host/tests/DocViewServicesForTests.h"
#include "hostclient/EventDataCommentSource.h"
#include "hostclient/tests/Canvas.h"
#include "platform/hostapi/IHostDataFile.h"

#include <gtest/gtest.h>

namespace {

using NX::Enum::EventPkStm;

// Tick shared by the number that SetUp stores, the stimulus record and the position handed to
// Create. They must agree, because the number in a comment's text is looked up by position.
constexpr LONG kCommentStimulusTick = 2;
// A comment's own position: record 0 in the low word, the tick in the high one.
constexpr LONGLONG kCommentRecordFirst = static_cast<LONGLONG>(kCommentStimulusTick) << 32;

// The five classes in the framework, as the module registers them, once for the process.
void RegisterDrawClassesOnce()
{
    // The initialiser of the static runs on the first call alone, so later tests in the process
    // reuse the registered classes. Inside a lambda that returns bool the ASSERT macros do not
    // compile, hence EXPECT.
    static const bool registered = [] {
        for (const ComRef<IHUXClassObject>& drawClass : DrevikClient::MakeEventDrawClasses())
            EXPECT_EQ(S_OK,
                      HostTests::TheHost().GetFramework().Objects().RegisterClassObject(drawClass.Get()));
        return true;
    }();
    (void)registered;
}

// The framework's index for the event-draw type goes in the high 16 bits and the kind in the low
// 16: index 5 with kind 9 would give 0x00050009. The index is looked up, so no test depends on the
// order in which types were registered.
LONG DrawTypeOfKind(unsigned long kind)
{
    unsigned short index = 0;
    EXPECT_EQ(S_OK, HostTests::TheHost().GetFramework().Types().GetTypeIndex(&NX::NXEventDrawGUID, &index));
    return static_cast<LONG>((static_cast<unsigned long>(index) << 16) | kind);
}

// Gives each test its own host document whose analysis knows one event: number 2 at tick 2 of
// record 0. Make then builds a comment on channel 1 for the stimulus at that tick, and the type id
// chooses the draw class that colours and words it.
class EventComments : public testing::Test
{
protected:
    void SetUp() override
    {
        RegisterDrawClassesOnce();
        host = DocumentTests::MakeHostDocument(false);
        auto* child = NX::Doc::DrevikDataChildData::GetOrCreate(static_cast<IHostDataFile*>(&host->File()));
        ASSERT_NE(nullptr, child);
        child->ClearEventMaps();
        // KVTPosition takes the tick first and the record second, whereas MakeHostPosition in Make
        // takes the record first. Swapped here, the number would be filed under record 2 and the
        // lookup for record 0 would miss it.
        child->StoreEventNumber(KVTPosition{kCommentStimulusTick, 0}, 2);
        stimulus.Set(kCommentStimulusTick, 0.004, EventPkStm::kStimulus);
    }

    // Borrowed from the document's file without a reference of its own, so it is good for as long
    // as host is.
    IHostRecordData* RecordData() { return static_cast<IHostRecordData*>(&host->File()); }
    ComRef<DrevikClient::EventDataCommentTP> Make(LONG typeId, IHostRecordData* data)
    {
        // Create hands back one reference, which Adopt takes over without adding another; the
        // counts in the holder test rest on this. The stimulus is a fixture member and so outlives
        // the comments a test makes from it.
        IDrevikComment* made = DrevikClient::EventDataCommentTP::Create(
            data, &stimulus, 1, MakeHostPosition(0, kCommentStimulusTick), typeId);
        return ComRef<DrevikClient::EventDataCommentTP>::Adopt(
            static_cast<DrevikClient::EventDataCommentTP*>(static_cast<IDrevikCommentEx*>(made)));
    }

    ComRef<Host::DataDocument> host;
    EventPkStm stimulus;
};

TEST_F(EventComments, StimulusOfADetectorStreamIsOrangeWithItsNumberAndDrawsSo)
{
    ComRef<DrevikClient::EventDataCommentTP> comment = Make(DrawTypeOfKind(0), RecordData());
    // A COLORREF is 0x00BBGGRR, so 0x37B4FF is red FF, green B4, blue 37. The text counts from
    // one: the stored number 2 reads as Peak 3.
    EXPECT_EQ(0x37B4FFu, comment->GetColour());
    EXPECT_EQ(L"NX: Peak 3 stimulus", comment->GetText().ToWString());
    // reserved starts at -1 so that the 0 expected below shows the call wrote it.
    LONG type = 0, colour = 0, reserved = -1;
    ASSERT_EQ(S_OK, comment->GetDrawInfo(&type, &colour, &reserved));
    EXPECT_EQ(static_cast<LONG>(GetHostPropertyId18()), type);
    EXPECT_EQ(0x37B4FF, colour);
    EXPECT_EQ(0, reserved);
    LONG drawType = 0;
    // Two different types: GetDrawInfo gave a host property id, while GetDrawType gives back the
    // draw-class id that the comment was made with.
    ASSERT_EQ(S_OK, comment->GetDrawType(&drawType));
    EXPECT_EQ(DrawTypeOfKind(0), drawType);
    LONGLONG position = 0;
    LONG channel = -1, key = -1;
    ASSERT_EQ(S_OK, comment->GetComment(&position, &channel, &key, nullptr));
    EXPECT_EQ(kCommentRecordFirst, position);
    EXPECT_EQ(1, channel);

    // Its marker in a memory device context is filled with that colour.
    HostClientTests::Canvas canvas(60, 60);
    // The 30 and 10 here are the same numbers that CommentMarkerRect gets below; change them
    // together, or the pixel is looked for beside the marker. The marker's size follows the
    // canvas's dots per inch, so its middle row is computed and not written down.
    const CommentDrawInfo info{24, 30, 10, 50, 0, 0};
    ASSERT_EQ(S_OK, comment->Draw(canvas.DC(), canvas.DC(), &info));
    const RECT marker = CommentMarkerRect(30, 10, ::GetDeviceCaps(canvas.DC(), LOGPIXELSX));
    EXPECT_EQ(static_cast<COLORREF>(0x37B4FF), canvas.At(30, (marker.top + marker.bottom) / 2));
}

TEST_F(EventComments, WithoutADrawClassOrRecordDataTheCommentIsWhiteAndSaysNothing)
{
    struct Case
    {
        const char* name;
        LONG typeId;
        bool withData;
        COLORREF colour;
        const wchar_t* text;
    };
    // Colour and text have different needs. The first two rows have no draw class, since kinds end
    // at 4, and fall back to white and an empty text. The last row has its class, so the stimulus
    // colour stays, but without record data there is no text.
    const Case cases[] = {
        {"type id 0", 0, true, 0xFFFFFF, L""},
        {"no class under the id", DrawTypeOfKind(9), true, 0xFFFFFF, L""},
        {"no record data", DrawTypeOfKind(0), false, 0x37B4FF, L""},
    };
    for (const Case& c : cases) {
        ComRef<DrevikClient::EventDataCommentTP> comment =
            Make(c.typeId, c.withData ? RecordData() : nullptr);
        EXPECT_EQ(c.colour, comment->GetColour()) << c.name;
        EXPECT_EQ(c.text, comment->GetText().ToWString()) << c.name;
    }
}

TEST_F(EventComments, EventTagIsTheTickOfTheEventPosition)
{
    ComRef<DrevikClient::EventDataCommentTP> comment = Make(DrawTypeOfKind(0), RecordData());
    LONG tick = 0;
    ASSERT_EQ(S_OK, comment->GetEventTag(&tick));
    EXPECT_EQ(kCommentStimulusTick, tick);
    // Setting the tag replaces the tick alone: the position read back below is still in record 0,
    // now at tick 7.
    ASSERT_EQ(S_OK, comment->SetEventTag(7));
    ASSERT_EQ(S_OK, comment->GetEventTag(&tick));
    EXPECT_EQ(7, tick);
    LONGLONG position = 0;
    ASSERT_EQ(S_OK, comment->GetEventPosition(&position));
    EXPECT_EQ(MakeHostPosition(0, 7), position);
    EXPECT_EQ(E_INVALIDARG, comment->GetEventTag(nullptr));
    EXPECT_EQ(E_INVALIDARG, comment->GetEventPosition(nullptr));
    EXPECT_EQ(E_NOTIMPL, comment->GetRecordTick(&position));
    EXPECT_EQ(E_FAIL, comment->Reserved23());
}

TEST_F(EventComments, SourceWithoutEventsMakesNoComment)
{
    EventDataCommentSource source(RecordData(), 0, MakeChannelReference(0, kRefKindChannel), 0);
    // The address 0x1 is a marker that is compared and not dereferenced; finding it again shows
    // that the out pointer was left untouched. S_FALSE counts as success for SUCCEEDED, so a
    // caller has to compare with S_OK before it uses the pointer.
    IDrevikComment* comment = reinterpret_cast<IDrevikComment*>(0x1);
    EXPECT_EQ(S_FALSE, source.CreateComment(&comment));
    EXPECT_EQ(reinterpret_cast<IDrevikComment*>(0x1), comment);
    EXPECT_EQ(S_FALSE, source.CreateComment(nullptr));
}

TEST_F(EventComments, HolderTakesItsReferenceBeforeItLetsGo)
{
    ComRef<DrevikClient::EventDataCommentTP> comment = Make(0, RecordData());
    IDrevikComment* face = comment->GetFirstFace();
    // Release returns the count that remains, so an AddRef and Release pair reads it without
    // changing it.
    const auto count = [&] {
        face->AddRef();
        return face->Release();
    };
    {
        EventCommentHolder holder;
        holder = face;
        EXPECT_EQ(2u, count());
        // One reference is the test's and one the holder's, which makes 2. Taking without letting
        // go would show 3 here, and letting go without taking would show 1.
        holder = face; // the same comment again stays alive
        EXPECT_EQ(2u, count());
        holder.Reset();
        EXPECT_EQ(1u, count());
        EXPECT_FALSE(holder);
        // Filled once more so that the end of the scope, and not Reset, has to give the reference
        // back.
        holder = face;
    }
    EXPECT_EQ(1u, count());
}

// Adds nothing to the fixture; the name alone puts the message tests in a suite of their own.
class ShowCommentMessage : public EventComments
{
};

TEST_F(ShowCommentMessage, ReachesTheSiteFromItsSenderAndItsCloneKeepsTheComment)
{
    HostTests::DocViewServices();
    auto documentClass = ComRef<ICustomDocClass>::Adopt(NX::Doc::CreateNXDocClass());
    ComRef<ICustomDocument> document = host->OpenModuleDocument(documentClass.Get());
    ASSERT_TRUE(document);
    Host::DocumentSite* site = Host::DocumentSite::Of(document.Get());
    ASSERT_NE(nullptr, site);
    ComRef<NX::Doc::INXDocInterface> face;
    ASSERT_EQ(S_OK, document->QueryInterface(NX::Doc::IID_INXDocInterface, face.OutVoid()));
    NX::Doc::NXDoc& doc = *static_cast<NX::Doc::NXDoc*>(face.Get());
    ComRef<IMessageHandler> siteHandler;
    ASSERT_EQ(S_OK, static_cast<IUnknown*>(static_cast<ISubject*>(site))
                        ->QueryInterface(IID_IMessageHandler, siteHandler.OutVoid()));

    EventCommentHolder holder;
    // Detach gives up the reference that Make returned, GetFirstFace adds none, and Attach takes
    // it over, so the holder ends up owning the comment.
    holder.Attach(Make(DrawTypeOfKind(0), RecordData()).Detach()->GetFirstFace());
    auto message = ComRef<ShowComment2Msg>::Adopt(
        ShowComment2Msg::Create(holder.Get(), kShowCommentFlags | kShowCommentFlagExtra));
    // The site has to know the identity before Send, because the message names its sender during
    // delivery alone: the site's answer is true, while the same question asked after Send gets
    // false.
    site->CheckSender(doc.SenderIdentity());
    site->ClearKeptMessages();
    doc.Send(siteHandler.Get(), message.Get());
    site->CheckSender(nullptr);
    ASSERT_EQ(1u, site->SenderAnswers().size());
    EXPECT_EQ(VARIANT_TRUE, site->SenderAnswers()[0]);
    VARIANT_BOOL is = VARIANT_TRUE;
    ASSERT_EQ(S_OK, message->IsSender(doc.SenderIdentity(), &is));
    EXPECT_EQ(VARIANT_FALSE, is); // cleared once delivered
    ASSERT_EQ(1u, site->KeptMessages().size());

    unsigned long id = 0, flags = 0;
    long classId = 0;
    EXPECT_EQ(S_OK, message->GetMessageId(&id));
    EXPECT_EQ(0x800C005Au, id);
    EXPECT_EQ(S_OK, message->GetClassId(&classId));
    EXPECT_EQ(static_cast<long>(0x800C005A), classId);
    EXPECT_EQ(S_OK, message->GetFlags(&flags));
    // These are the flags of the message itself. The flags given to Create come from the method of
    // the same name on IShowComment2Message, checked on the clone below.
    EXPECT_EQ(1u, flags);

    // A clone taken by the host outlives the message, the kept copy and the holder.
    ComRef<IMessage> clone;
    ASSERT_EQ(S_OK, site->KeptMessages()[0]->Clone(clone.Out()));
    // Kept for comparing addresses and holds no reference, so it does nothing to keep the comment
    // alive.
    IDrevikComment* const shown = holder.Get();
    // After these three releases the clone has to hold the comment by a reference of its own for
    // the calls below to work.
    message = ComRef<ShowComment2Msg>();
    site->ClearKeptMessages();
    holder.Reset();
    ComRef<IShowComment2Message> show;
    ASSERT_EQ(S_OK, clone->QueryInterface(IID_IShowComment2Message, show.OutVoid()));
    LONG cloneFlags = 0;
    ASSERT_EQ(S_OK, show->GetFlags(&cloneFlags));
    EXPECT_EQ(static_cast<LONG>(0xE0000000), cloneFlags);
    ComRef<IDrevikComment> comment;
    ASSERT_EQ(S_OK, show->GetComment(comment.Out()));
    EXPECT_EQ(shown, comment.Get());
    LONGLONG position = 0;
    ASSERT_EQ(S_OK, comment->GetComment(&position, nullptr, nullptr, nullptr));
    EXPECT_EQ(kCommentRecordFirst, position);
    EXPECT_EQ(S_OK, show->GetComment(nullptr));

    // The face is let go before the document closes. doc refers to the same object without a
    // reference and must not be used from here on.
    face = ComRef<NX::Doc::INXDocInterface>();
    host->CloseModuleDocument(document.Get());
}

TEST_F(ShowCommentMessage, IsSenderAnswersForTheStoredSenderOnly)
{
    auto message = ComRef<ShowComment2Msg>::Adopt(ShowComment2Msg::Create(nullptr, kShowCommentFlags));
    // A sender is identified by its address, so two local variables serve as two senders.
    int sender = 0, other = 0;
    ASSERT_EQ(S_OK, message->SetSender(&sender));
    VARIANT_BOOL is = VARIANT_FALSE;
    ASSERT_EQ(S_OK, message->IsSender(&sender, &is));
    EXPECT_EQ(VARIANT_TRUE, is);
    ASSERT_EQ(S_OK, message->IsSender(&other, &is));
    EXPECT_EQ(VARIANT_FALSE, is);
    ComRef<IDrevikComment> none;
    // A message made without a comment still answers S_OK, so callers must test the pointer as
    // well as the result.
    EXPECT_EQ(S_OK, message->GetComment(none.Out()));
    EXPECT_FALSE(none);
    // The message carries a comment but is not one: asking it for the comment interface fails, and
    // GetComment is the way to it.
    void* unknown = nullptr;
    EXPECT_EQ(E_NOINTERFACE, message->QueryInterface(IID_IDrevikComment, &unknown));
}

} // namespace
