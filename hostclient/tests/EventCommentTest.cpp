/*
 * Checks a comment object through its calls: where its marker lies and is hit, which record and
 * tick it reports, how it sorts against others and what it paints, and also the frames of the
 * flash animation. While a position provider is attached, its record replaces the comment's own,
 * and the ordering uses it too. Drawing is judged by counting grey and dark pixels on a Canvas, in
 * regions derived from the marker rectangle so that they follow the dpi of the device context.
 */
#include "hostclient/CommentFlash.h"
#include "hostclient/EventCommentBase.h"
#include "hostclient/tests/Canvas.h"
#include "hostclient/tests/TestComment.h"
#include "platform/hostapi/ComRef.h"

#include <gtest/gtest.h>

#include <string>

using HostClientTests::Canvas;
using HostClientTests::FakePositionProvider;
using HostClientTests::TestComment;

namespace {

using CommentRef = ComRef<TestComment>;

CommentRef MakeComment(LONG drawType = 0, LONG channel = 0)
{
    return CommentRef::Adopt(TestComment::Make(drawType, channel));
}

// The ASSERT leaves only this helper, not the calling test, so a failure here is recorded and the
// test runs on. `s` ends with the call, so the comment has to keep the text alive itself.
void SetText(TestComment& comment, const wchar_t* text)
{
    KVT::String s(text);
    ASSERT_EQ(S_OK, comment.SetText(s.GetInterface()));
}

LONG Width(const RECT& r)
{
    return r.right - r.left;
}
LONG Height(const RECT& r)
{
    return r.bottom - r.top;
}

bool IsGrey(COLORREF c)
{
    return c == RGB(0xC0, 0xC0, 0xC0);
}
// All three parts must be low, so neither the red marker fill nor the 0xC0 grey of the guide
// counts, while black outline and label pixels do.
bool IsDark(COLORREF c)
{
    return GetRValue(c) < 0x80 && GetGValue(c) < 0x80 && GetBValue(c) < 0x80;
}

} // namespace

TEST(EventCommentMarker, RectangleGrowsWithDpiFromNinetySix)
{
    struct Case
    {
        int dpi;
        LONG size;
    };
    // The sizes fit 2 * trunc(3 * dpi / 96) + 1, with a dpi below 96 taken as 96. For 191, 3 * 191
    // / 96 is 5.97, cut to 5, which gives 11; 192 reaches 6 and gives 13. The pairs 120 and 128,
    // and 191 and 192, sit on either side of a step.
    const Case cases[] = {{72, 7}, {96, 7}, {120, 7}, {128, 9}, {144, 9}, {191, 11}, {192, 13}};
    for (const Case& c : cases) {
        const RECT r = CommentMarkerRect(50, 20, c.dpi);
        EXPECT_EQ(c.size, Width(r)) << c.dpi;
        EXPECT_EQ(c.size, Height(r)) << c.dpi;
        // The size is always odd, so x is the exact middle column: 50 - 3 = 47 for a marker of 7.
        EXPECT_EQ(50 - (c.size - 1) / 2, r.left) << c.dpi;
        EXPECT_EQ(20, r.top) << c.dpi;
    }
}

TEST(EventCommentMarker, GetMarkerRectUsesTheReferenceContextsDpi)
{
    Canvas canvas(40, 40);
    CommentRef comment = MakeComment();
    // After the first number come x, the marker's top, the trace's y, the alternative y and the
    // draw flags, in the order the drawing fixture fills them.
    const CommentDrawInfo info{24, 10, 5, 30, 0, 0};
    RECT r{};
    comment->GetMarkerRect(canvas.DC(), canvas.DC(), info, &r);
    const int dpi = ::GetDeviceCaps(canvas.DC(), LOGPIXELSX);
    const RECT expected = CommentMarkerRect(10, 5, dpi);
    EXPECT_TRUE(::EqualRect(&expected, &r));
    // The literal 7 holds only at 96 dpi; on another screen the comparison with CommentMarkerRect
    // has to do.
    if (dpi == 96) {
        EXPECT_EQ(7, Width(r));
        EXPECT_EQ(7, Height(r));
    }
    RECT bounds{};
    comment->GetBoundsRect(canvas.DC(), canvas.DC(), info, &bounds);
    EXPECT_TRUE(::EqualRect(&expected, &bounds));
}

// A hit gives S_OK and code 4, a miss S_FALSE and code 0. As usual for a RECT, right and bottom
// lie outside: (right - 1, bottom - 1) still hits, while x = right misses. The code pointer may be
// null on a miss.
TEST(EventCommentMarker, HitTestAnswersInsideTheMarkerOnly)
{
    Canvas canvas(40, 40);
    CommentRef comment = MakeComment();
    const CommentDrawInfo info{24, 20, 10, 30, 0, 0};
    RECT r{};
    comment->GetMarkerRect(canvas.DC(), canvas.DC(), info, &r);
    LONG code = -1;
    EXPECT_EQ(S_OK, comment->HitTest(canvas.DC(), &info, POINT{20, 10}, 0, &code));
    EXPECT_EQ(4, code);
    EXPECT_EQ(S_OK, comment->HitTest(canvas.DC(), &info, POINT{r.right - 1, r.bottom - 1}, 0, &code));
    EXPECT_EQ(S_FALSE, comment->HitTest(canvas.DC(), &info, POINT{r.right, 10}, 0, &code));
    EXPECT_EQ(0, code);
    EXPECT_EQ(S_FALSE, comment->HitTest(canvas.DC(), &info, POINT{20, 9}, 0, nullptr));
}

// The object has two interface faces but one COM identity: asking either face for IUnknown must
// give the first face, or callers could not tell that both belong to one object. Each successful
// QueryInterface adds a reference, which the test releases.
TEST(EventComment, FacesAndUnsupportedSlots)
{
    CommentRef comment = MakeComment();
    IDrevikCommentEx* first = comment->GetFirstFace();
    void* out = nullptr;
    for (const IID& iid : {IID_IUnknown, IID_IDrevikComment, IID_IDrevikCommentEx}) {
        ASSERT_EQ(S_OK, first->QueryInterface(iid, &out));
        EXPECT_EQ(static_cast<void*>(first), out);
        static_cast<IUnknown*>(out)->Release();
    }
    ASSERT_EQ(S_OK, first->QueryInterface(IID_IKVTComment, &out));
    IKVTComment* second = static_cast<IKVTComment*>(out);
    EXPECT_EQ(comment->GetSecondFace(), second);
    ASSERT_EQ(S_OK, second->QueryInterface(IID_IUnknown, &out));
    EXPECT_EQ(static_cast<void*>(first), out);
    static_cast<IUnknown*>(out)->Release();
    second->Release();
    // `out` still holds the old pointer here, so the null check shows that a refused request
    // clears it.
    EXPECT_EQ(E_NOINTERFACE, first->QueryInterface(IID_ICommentPopupWindow, &out));
    EXPECT_EQ(nullptr, out);

    EXPECT_EQ(E_FAIL, first->Reserved21());
    EXPECT_EQ(E_FAIL, first->Reserved22());
    comment->SetFillColour(RGB(10, 20, 30));
    EXPECT_EQ(RGB(10, 20, 30), comment->GetFillColour(false));
    // With true the answer is black, whatever colour was set.
    EXPECT_EQ(0u, comment->GetFillColour(true));
}

TEST(EventComment, PositionFollowsTheProviderWhileAttached)
{
    CommentRef comment = MakeComment(5, 2);
    // The comment's own record, 9, differs from the provider's, 3, so the results show which of
    // the two was used.
    comment->SetRecord(9);
    comment->SetTickOffset(-4);
    auto provider = ComRef<FakePositionProvider>::Adopt(new FakePositionProvider);

    LONGLONG position = 0;
    ASSERT_EQ(S_OK, comment->GetRecordTick(&position));
    EXPECT_EQ(9, HostPositionTick(position));    // record first
    EXPECT_EQ(-4, HostPositionRecord(position)); // then the tick offset

    ASSERT_EQ(S_OK, comment->SetPositionProvider(provider.Get()));
    LONG channel = 0, key = -1;
    ASSERT_EQ(S_OK, comment->GetComment(&position, &channel, &key, static_cast<IAutoKVTString**>(nullptr)));
    EXPECT_EQ(3, HostPositionTick(position));
    EXPECT_EQ(2, channel);
    EXPECT_EQ(0, key);
    ASSERT_EQ(S_OK, comment->GetTickPosition(&position));
    EXPECT_EQ(MakeHostPosition(3, -4), position);
    LONG tag = 0;
    EXPECT_EQ(S_OK, comment->GetFirstFace()->GetEventTag(&tag));
    // The tick offset is added to the provider's tick: 1000 - 4 = 996.
    EXPECT_EQ(996, tag);
    ASSERT_EQ(S_OK, comment->GetAbsolutePosition(&position));
    EXPECT_EQ(MakeHostPosition(7, 996), position);
    EXPECT_EQ(S_OK, comment->GetAbsolutePosition(nullptr)); // an out value not asked for is skipped
    LONGLONG wide = 0;
    ASSERT_EQ(S_OK, comment->GetWideTick(&wide));
    // 0x100000000 - 4 is 4294967292, too large for a signed 32-bit LONG, so the offset must be
    // added in 64 bits; a result cut to LONG would read -4.
    EXPECT_EQ(0x100000000LL - 4, wide);
    LONG tick = 0;
    ASSERT_EQ(S_OK, comment->GetSecondFace()->GetComment(&tick, nullptr, nullptr, nullptr));
    EXPECT_EQ(996, tick);
    ICommentPositionProvider* got = nullptr;
    ASSERT_EQ(S_OK, comment->GetPositionProvider(&got));
    EXPECT_EQ(provider.Get(), got);
    got->Release();

    // Detaching keeps the provider's record.
    ASSERT_EQ(S_OK, comment->SetPositionProvider(nullptr));
    // This change must no longer show: the comment now has a record of 3 of its own, which has
    // also replaced the 9 set at the start.
    provider->record = 12;
    ASSERT_EQ(S_OK, comment->GetComment(&position, nullptr, nullptr, static_cast<IAutoKVTString**>(nullptr)));
    EXPECT_EQ(3, HostPositionTick(position));
    EXPECT_EQ(S_FALSE, comment->GetPositionProvider(&got));
    EXPECT_EQ(nullptr, got);
}

// Without a provider there is no base for the offset of 30, so the queries fail. They differ in
// what they leave behind: GetEventTag writes -1, while the absolute and wide queries leave the out
// value as it was. GetComment on the second face still succeeds and reports the missing tick as
// -1.
TEST(EventComment, PositionQueriesWithoutProviderFail)
{
    CommentRef comment = MakeComment();
    comment->SetTickOffset(30);
    LONG tag = 0;
    EXPECT_EQ(E_FAIL, comment->GetFirstFace()->GetEventTag(&tag));
    EXPECT_EQ(-1, tag);
    LONGLONG position = 0x1234;
    EXPECT_EQ(E_FAIL, comment->GetAbsolutePosition(&position));
    EXPECT_EQ(0x1234, position);
    LONGLONG wide = 0x5678;
    EXPECT_EQ(E_FAIL, comment->GetWideTick(&wide));
    EXPECT_EQ(0x5678, wide);
    LONG tick = 0;
    EXPECT_EQ(S_OK, comment->GetSecondFace()->GetComment(&tick, nullptr, nullptr, nullptr));
    EXPECT_EQ(-1, tick);
}

TEST(EventComment, TextIsSharedAndHandedOutWithAReference)
{
    CommentRef comment = MakeComment();
    KVT::String text(L"NX: Peak 3");
    ASSERT_EQ(S_OK, comment->SetText(text.GetInterface()));
    // Equal pointers, not just equal text, show that the comment shares the buffer instead of
    // copying it.
    EXPECT_EQ(text.CStr(), comment->GetText().CStr());
    KVT::String got;
    {
        KVT::StringOutParam out(got);
        ASSERT_EQ(S_OK, comment->GetSecondFace()->GetComment(nullptr, nullptr, nullptr, out.Out()));
    }
    EXPECT_EQ(text, got);
}

TEST(EventCommentOrder, IsLessAndIsEqualCompareTheKeysInOrder)
{
    struct Keys
    {
        LONG record, tick, secondary, drawType, channel;
        const wchar_t* text;
    };
    struct Case
    {
        Keys a, b;
        // S_OK stands for true and S_FALSE for false. Both count as success for SUCCEEDED, so
        // callers must compare with S_OK itself.
        HRESULT aLessB, bLessA, equal;
    };
    const Keys base{1, 100, 0, 5, 2, L"abc"};
    auto with = [&](auto change) {
        Keys k = base;
        change(k);
        return k;
    };
    // Each row differs from `base` in the keys under test. A record of -1 read as unsigned is
    // 0xFFFFFFFF and sorts after 1, whereas a channel of -1 stays signed and sorts before 2. In
    // the text rows "Zbc" comes before "abc" because Z is 0x5A and a is 0x61, and U+00E9 comes
    // after z, 0x7A, which a language-aware comparison would order differently.
    const Case cases[] = {
        {base, base, S_FALSE, S_FALSE, S_OK},
        {base, with([](Keys& k) { k.record = 2; }), S_OK, S_FALSE, S_FALSE},
        // Record and tick compare unsigned.
        {with([](Keys& k) { k.record = -1; }), base, S_FALSE, S_OK, S_FALSE},
        {with([](Keys& k) { k.tick = -5; }), base, S_FALSE, S_OK, S_FALSE},
        // The record decides before the tick.
        {with([](Keys& k) { k.tick = 999; }), with([](Keys& k) {
             k.record = 2;
             k.tick = 0;
         }),
         S_OK, S_FALSE, S_FALSE},
        // Secondary key signed, draw type unsigned, channel signed.
        {with([](Keys& k) { k.secondary = -1; }), base, S_OK, S_FALSE, S_FALSE},
        {with([](Keys& k) { k.drawType = -1; }), base, S_FALSE, S_OK, S_FALSE},
        {with([](Keys& k) { k.channel = -1; }), base, S_OK, S_FALSE, S_FALSE},
        {with([](Keys& k) {
             // The secondary key decides first, so the much lower channel does not bring this
             // comment forward.
             k.secondary = 1;
             k.channel = -9;
         }),
         base, S_FALSE, S_OK, S_FALSE},
        // Text last: ordinal code units, a proper prefix first.
        {with([](Keys& k) { k.text = L"ab"; }), base, S_OK, S_FALSE, S_FALSE},
        {with([](Keys& k) { k.text = L"Zbc"; }), base, S_OK, S_FALSE, S_FALSE},
        {with([](Keys& k) { k.text = L"\u00E9"; }), with([](Keys& k) { k.text = L"z"; }), S_FALSE, S_OK,
         S_FALSE},
        {with([](Keys& k) { k.text = L""; }), base, S_OK, S_FALSE, S_FALSE},
    };
    auto make = [](const Keys& k) {
        CommentRef c = MakeComment(k.drawType, k.channel);
        c->SetRecord(k.record);
        c->SetTickOffset(k.tick);
        c->SetSecondaryKey(k.secondary);
        SetText(*c.Get(), k.text);
        return c;
    };
    int index = 0;
    for (const Case& c : cases) {
        CommentRef a = make(c.a);
        CommentRef b = make(c.b);
        EXPECT_EQ(c.aLessB, a->IsLess(b.Get())) << "case " << index;
        EXPECT_EQ(c.bLessA, b->IsLess(a.Get())) << "case " << index;
        EXPECT_EQ(c.equal, a->IsEqual(b.Get())) << "case " << index;
        EXPECT_EQ(c.equal, b->IsEqual(a.Get())) << "case " << index;
        // A comment must equal itself and not be less than itself, or sorting with IsLess would
        // have no consistent order.
        EXPECT_EQ(S_OK, a->IsEqual(a.Get())) << "case " << index;
        EXPECT_EQ(S_FALSE, a->IsLess(a.Get())) << "case " << index;
        ++index;
    }
}

TEST(EventCommentOrder, ProviderRecordTakesPartInTheOrder)
{
    CommentRef a = MakeComment();
    CommentRef b = MakeComment();
    a->SetRecord(5);
    b->SetRecord(1);
    auto provider = ComRef<FakePositionProvider>::Adopt(new FakePositionProvider);
    provider->record = 5;
    b->SetPositionProvider(provider.Get());
    EXPECT_EQ(S_OK, a->IsEqual(b.Get()));
    // The new record takes effect without attaching the provider again, so the order of two
    // comments can change while they sit in a sorted list. The own record of `b`, 1, plays no
    // part.
    provider->record = 6;
    EXPECT_EQ(S_OK, a->IsLess(b.Get()));
    b->SetPositionProvider(nullptr);
}

class EventCommentDrawing : public ::testing::Test
{
protected:
    static constexpr int kX = 100;
    static constexpr int kTop = 20;
    static constexpr int kTrace = 150;

    void SetUp() override
    {
        comment = MakeComment();
        comment->SetFillColour(RGB(255, 0, 0));
        // A label needs label flags other than 0 as well as text and the draw flag, so the fixture
        // supplies the first two and each test chooses the last.
        comment->SetLabelFlags(1);
        SetText(*comment.Get(), L"NX: Peak 12");
        marker = CommentMarkerRect(kX, kTop, ::GetDeviceCaps(canvas.DC(), LOGPIXELSX));
    }

    HRESULT Draw(ULONG flags, LONG alternativeY = 0)
    {
        const CommentDrawInfo info{24, kX, kTop, kTrace, alternativeY, flags};
        return comment->Draw(canvas.DC(), canvas.DC(), &info);
    }
    // Looks at the single column kX and starts below the marker, so the marker's own pixels are
    // not counted.
    int GuidePixels() const { return canvas.Count(kX, marker.bottom, kX + 1, canvas.Height(), IsGrey); }
    // Dark pixels left of the marker, where the rotated label runs.
    int LabelPixels() const { return canvas.Count(0, 0, marker.left, canvas.Height(), IsDark); }

    Canvas canvas{200, 200};
    CommentRef comment;
    RECT marker{};
};

TEST_F(EventCommentDrawing, DrawsLabelGuideAndMarker)
{
    ASSERT_EQ(S_OK, Draw(kCommentDrawLabel | kCommentDrawGuide));
    // The circle: black outline, filled with the fill colour.
    EXPECT_EQ(RGB(255, 0, 0), canvas.At(kX, (marker.top + marker.bottom) / 2));
    EXPECT_EQ(RGB(0, 0, 0), canvas.At(kX, marker.top));
    // The dotted guide from the marker down to the trace, and nothing below it.
    const int guide = GuidePixels();
    EXPECT_GT(guide, 20);
    // At 96 dpi the marker ends at 27, so a solid line down to 150 would fill about 123 pixels;
    // the dots must stay below that.
    EXPECT_LT(guide, kTrace - marker.bottom); // dotted, not solid
    EXPECT_EQ(0, canvas.Count(kX, kTrace + 1, kX + 1, canvas.Height(), IsGrey));
    // The label runs upwards from the trace, left of the marker's vertical and above the trace.
    EXPECT_GT(LabelPixels(), 10);
    EXPECT_EQ(0, canvas.Count(0, kTrace + 1, kX, canvas.Height(), IsDark));
    EXPECT_EQ(0, canvas.Count(marker.right, 0, canvas.Width(), canvas.Height(), IsDark));
    // Grey on the whole canvas less grey in the guide's column must be 0, so no guide pixel lies
    // beside the column.
    EXPECT_EQ(0, canvas.Count(0, 0, canvas.Width(), canvas.Height(), IsGrey) - guide);
}

TEST_F(EventCommentDrawing, FlagsChooseWhatIsDrawn)
{
    ASSERT_EQ(S_OK, Draw(0));
    EXPECT_EQ(0, GuidePixels());
    EXPECT_EQ(0, LabelPixels());
    EXPECT_EQ(RGB(255, 0, 0), canvas.At(kX, (marker.top + marker.bottom) / 2));

    // Drawing adds to what is already there, so the canvas is cleared before the second set of
    // flags is judged.
    canvas.Fill(RGB(255, 255, 255));
    ASSERT_EQ(S_OK, Draw(kCommentDrawGuide2 | kCommentFillBlack));
    EXPECT_GT(GuidePixels(), 20);
    EXPECT_EQ(RGB(0, 0, 0), canvas.At(kX, (marker.top + marker.bottom) / 2));
}

TEST_F(EventCommentDrawing, NoLabelWithoutTextOrLabelFlags)
{
    SetText(*comment.Get(), L"");
    ASSERT_EQ(S_OK, Draw(kCommentDrawLabel));
    EXPECT_EQ(0, LabelPixels());

    // The text is put back so that the label flags are the only reason left for the missing label.
    SetText(*comment.Get(), L"NX: Peak 12");
    comment->SetLabelFlags(0);
    ASSERT_EQ(S_OK, Draw(kCommentDrawLabel));
    EXPECT_EQ(0, LabelPixels());
}

TEST_F(EventCommentDrawing, AlternativeYOfZeroMovesOnlyTheLabel)
{
    // The label starts at y = -1 and so runs off the top; the guide still ends at the trace.
    ASSERT_EQ(S_OK, Draw(kCommentDrawLabel | kCommentDrawGuide | kCommentUseAlternativeY, 0));
    EXPECT_EQ(0, LabelPixels());
    EXPECT_GT(canvas.Count(kX, kTrace - 20, kX + 1, kTrace + 1, IsGrey), 5);

    // A positive alternative y moves both.
    canvas.Fill(RGB(255, 255, 255));
    ASSERT_EQ(S_OK, Draw(kCommentDrawLabel | kCommentDrawGuide | kCommentUseAlternativeY, 90));
    // Row 90 is the new end, so nothing of the guide or label may appear from row 91 on, although
    // the trace is still at 150.
    EXPECT_EQ(0, canvas.Count(kX, 91, kX + 1, canvas.Height(), IsGrey));
    EXPECT_GT(LabelPixels(), 10);
    EXPECT_EQ(0, canvas.Count(0, 91, kX, canvas.Height(), IsDark));
}

TEST(CommentFlash, FramesMoveEachEdgeATenthOfTheWay)
{
    const RECT from{0, 0, 100, 100};
    const RECT to{40, 40, 60, 60};
    struct Case
    {
        int i;
        RECT expected;
    };
    // An edge lies at from + (to - from) * i / 10. In frame 5 the left edge is 0 + 40 * 5 / 10 =
    // 20 and the right edge 100 - 40 * 5 / 10 = 80; frame 9 is still a tenth short of the target.
    const Case cases[] = {{0, {0, 0, 100, 100}}, {5, {20, 20, 80, 80}}, {9, {36, 36, 64, 64}}};
    for (const Case& c : cases) {
        const RECT r = CommentFlash::FrameRect(from, to, c.i);
        EXPECT_TRUE(::EqualRect(&c.expected, &r)) << c.i;
    }
    // Truncation towards zero.
    const RECT r = CommentFlash::FrameRect(RECT{0, 0, 0, 0}, RECT{-15, -15, 15, 15}, 1);
    // 15 * 1 / 10 is 1.5, so the edges move by 1 in both directions; rounding down would put the
    // left edge at -2.
    EXPECT_EQ(-1, r.left);
    EXPECT_EQ(1, r.right);
}

TEST(CommentFlash, EveryFrameIsErasedWithoutTrace)
{
    struct Case
    {
        LONG mode;
        RECT from, to;
        POINT offset;
    };
    const Case cases[] = {
        {CommentFlash::kModeEllipse, {20, 20, 140, 140}, {75, 75, 85, 85}, {0, 0}}, // shrinking
        {CommentFlash::kModeEllipse, {75, 75, 85, 85}, {10, 10, 150, 150}, {0, 0}}, // growing
        {CommentFlash::kModeEllipse, {60, 60, 70, 70}, {0, 0, 120, 120}, {15, 20}}, // growing, offset
        {CommentFlash::kModeRectangle, {20, 20, 140, 140}, {75, 75, 85, 85}, {3, 4}},
    };
    int index = 0;
    for (const Case& c : cases) {
        Canvas canvas(170, 170);
        // An uneven background makes a wrong or partial restore visible, where a plain colour
        // could hide it.
        canvas.FillPattern();
        const auto original = canvas.Snapshot();
        {
            CommentFlash::Painter painter(canvas.DC(), c.mode, c.from, c.to, c.offset);
            for (int i = 0; i < CommentFlash::kFrameCount; ++i) {
                painter.Draw(i);
                EXPECT_NE(original, canvas.Snapshot()) << "case " << index << " frame " << i;
                painter.Erase(i);
                // Stops at the first leftover pixel, since the later frames would be compared
                // against a canvas that is already spoilt.
                ASSERT_EQ(original, canvas.Snapshot()) << "case " << index << " frame " << i;
            }
        }
        ++index;
    }
}

TEST(EventCommentPopup, RefusedByTheLabelFlag)
{
    CommentRef comment = MakeComment();
    comment->SetLabelFlags(kCommentNoPopup);
    // A marker value that is never dereferenced: it shows that a refused popup leaves the out
    // pointer unwritten, so the caller must go by S_FALSE and not by a null pointer.
    auto* untouched = reinterpret_cast<ICommentPopupWindow*>(0x1234);
    ICommentPopupWindow* popup = untouched;
    const RECT anchor{10, 10, 17, 17};
    EXPECT_EQ(S_FALSE, comment->ShowCommentPopup(nullptr, nullptr, nullptr, &popup, 0, &anchor));
    EXPECT_EQ(untouched, popup);
}
