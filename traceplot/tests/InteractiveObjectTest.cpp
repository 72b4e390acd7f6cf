// The interactive objects of a data pane: their order, the capture of mouse events by a group,
// the references the container keeps, and the shared lane arrays.
#include "traceplot/AssignableArray.h"
#include "traceplot/tests/DataPaneTestSupport.h"

#include <gtest/gtest.h>

using DataPaneTest::LoggingObject;

namespace {

// An object that also answers the second interface.
class ObjectWithExtra : public LoggingObject, public IInteractiveObjectExtra
{
public:
    using LoggingObject::LoggingObject;
    // Answers the extra interface itself and leaves the others to the base. The cast matters
    // because the second base lies at a different address within the object, so the plain this
    // pointer would give callers the wrong table.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (iid == IID_IInteractiveObjectExtra) {
            *object = static_cast<IInteractiveObjectExtra*>(this);
            AddRef();
            return S_OK;
        }
        return LoggingObject::QueryInterface(iid, object);
    }
    // Both bases declare AddRef and Release; these overrides serve the two of them with one count,
    // so a reference taken through either interface keeps the whole object alive.
    ULONG STDMETHODCALLTYPE AddRef() override { return LoggingObject::AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return LoggingObject::Release(); }
};

struct InteractiveObjectFixture : ::testing::Test
{
    DataPaneTest::RecordingDataPane pane;
    std::vector<std::string> log;

    // Returns a borrowed pointer: the local reference ends with the function and the one held by
    // the pane keeps the object alive. The check is an EXPECT because ASSERT macros need a
    // function that returns void.
    LoggingObject* Add(int id, int key, int group = 0, bool allowsOthers = true)
    {
        auto object = ComRef<LoggingObject>::Adopt(new LoggingObject(&log, id, group, allowsOthers));
        EXPECT_EQ(pane.AddObject(object.Get(), key, 0), S_OK);
        return object.Get();
    }
};

} // namespace

TEST_F(InteractiveObjectFixture, ObjectsAreCalledByKeyThenInTheOrderTheyCame)
{
    Add(1, 5);
    Add(2, 1);
    Add(3, 5);
    pane.OnLButtonUp(0, {10, 10});
    pane.OnMouseLeave();
    // Object 2 comes first through its lower key 1; objects 1 and 3 share key 5 and keep the order
    // in which they were added.
    EXPECT_EQ(log, (std::vector<std::string>{"up:2", "up:1", "up:3", "leave:2", "leave:1", "leave:3"}));
}

TEST_F(InteractiveObjectFixture, AnObjectThatAllowsNoOthersKeepsButtonDownAndMovesToItsGroup)
{
    Add(1, 0, 3);
    Add(2, 1, 7, false); // captures for group 7
    Add(3, 2, 7);
    Add(4, 3, 0);
    pane.OnLButtonDown(MK_LBUTTON, {5, 5});
    pane.OnMouseMove(MK_LBUTTON, {6, 5});
    pane.OnLButtonUp(0, {6, 5});
    pane.OnRButtonDown(0, {6, 5});
    // Object 1 has a lower key than the capturing object and is still skipped, so the capture is
    // settled before the first object is called. Group 0 gets no exemption: object 4 is left out
    // too.
    EXPECT_EQ(DataPaneTest::EntriesOf(log, "down"), (std::vector<std::string>{"down:2", "down:3"}));
    EXPECT_EQ(DataPaneTest::EntriesOf(log, "move"), (std::vector<std::string>{"move:2", "move:3"}));
    // Only the left button down and the moves are captured; the button up and the right button
    // reach all four objects.
    EXPECT_EQ(DataPaneTest::EntriesOf(log, "up"), (std::vector<std::string>{"up:1", "up:2", "up:3", "up:4"}));
    EXPECT_EQ(DataPaneTest::EntriesOf(log, "rdown").size(), 4u);
}

TEST_F(InteractiveObjectFixture, AddObjectTakeLeavesTheContainersReferences)
{
    auto* plain = new LoggingObject(&log, 1);
    IInteractiveObject* taken = plain;
    ASSERT_EQ(pane.AddObjectTake(&taken, 0, 0), S_OK);
    // The caller's reference passes to the container and the caller's pointer is cleared, so the
    // count stays at 1 and the caller has nothing to release.
    EXPECT_EQ(taken, nullptr);
    EXPECT_EQ(plain->References(), 1u);

    auto* extra = new ObjectWithExtra(&log, 2);
    taken = extra;
    ASSERT_EQ(pane.AddObjectTake(&taken, 0, 0), S_OK);
    EXPECT_EQ(extra->References(), 2u) << "the object and its second face";
    EXPECT_EQ(pane.GetObjectCount(), 2u);
    EXPECT_EQ(pane.AddObject(nullptr, 0, 0), E_POINTER);
}

TEST_F(InteractiveObjectFixture, NotifyIsTrueWhenAnyObjectAnswersTrueAndAllAreAsked)
{
    EXPECT_FALSE(pane.OnNotify(1, 2)) << "no objects";
    Add(1, 0);
    Add(2, 1);
    LoggingObject* last = Add(3, 2);
    EXPECT_FALSE(pane.OnNotify(1, 2));
    last->notifyAnswer = true;
    // Drops the entries of the first round, so that the log holds exactly one call for each
    // object.
    log.clear();
    EXPECT_TRUE(pane.OnNotify(1, 2));
    EXPECT_EQ(log, (std::vector<std::string>{"notify:1", "notify:2", "notify:3"}));
}

TEST(AssignableArray, AssignedArraysShareOneBlockUntilOneWrites)
{
    AssignableArrayInit<int, 1> first;
    EXPECT_EQ(first.GetCapacity(), 8);
    EXPECT_EQ(first.GetCount(), 0);
    // Ten elements exceed the initial capacity of 8, so the array also has to grow and keep its
    // contents.
    for (int i = 0; i < 10; ++i)
        first.Append(i * i);
    {
        AssignableArrayInit<int, 1> second;
        second = first;
        EXPECT_EQ(first.GetReferences(), 2);
        EXPECT_EQ(second.Data(), first.Data());
        EXPECT_EQ(second[9], 81);
        second.Set(0, -1);
        EXPECT_EQ(first[0], 0) << "a write takes a block of its own";
        EXPECT_EQ(first.GetReferences(), 1);
        // Shares the block again just before second goes out of scope, so that its destructor
        // releases a block which first still uses.
        second = first;
    }
    EXPECT_EQ(first.GetReferences(), 1) << "the other holder's release keeps the block";
    EXPECT_EQ(first[3], 9);
    first.SetCount(2);
    EXPECT_EQ(first.GetCount(), 2);
}
