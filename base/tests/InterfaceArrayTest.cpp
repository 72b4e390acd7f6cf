// Interface arrays hold exactly one reference per element and give each back once.
#include "base/InterfaceArray.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A stack COM object that counts its references and logs every Release.
class Counted : public IUnknown
{
public:
    // The count starts at 1 for the test's own reference, so a count of 1 at the end means that an
    // array gave back exactly what it took. A null log turns logging off.
    Counted(int id, std::vector<int>* log) : id(id), log(log) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        if (log)
            log->push_back(id);
        // Reaching 0 deletes nothing, because the objects live on the stack.
        return --refs;
    }
    int id;
    std::vector<int>* log;
    ULONG refs = 1;
};

TEST(InterfaceArray, AppendAddsAReferenceAndTheArrayGivesItBack)
{
    std::vector<int> log;
    Counted a(1, &log), b(2, &log), c(3, &log);
    {
        InterfaceArray<IUnknown> list;
        list.Append(&a);
        list.Append(nullptr);
        list.Append(&b);
        list.Append(&c);
        list.Append(&a);
        EXPECT_EQ(a.refs, 3u);
        EXPECT_EQ(b.refs, 2u);
        EXPECT_EQ(list.GetCount(), 5u);
        // A null element takes up a place, so b comes after a and the null, at index 2.
        EXPECT_EQ(list.IndexOf(&b), 2u);
        EXPECT_TRUE(log.empty());
    }
    EXPECT_EQ(log, (std::vector<int>{1, 3, 2, 1})); // last to first, the null skipped
    EXPECT_EQ(a.refs, 1u);
    EXPECT_EQ(b.refs, 1u);
    EXPECT_EQ(c.refs, 1u);
}

TEST(InterfaceArray, GrowsFromEightByHalves)
{
    Counted a(1, nullptr);
    InterfaceArray<IUnknown> list;
    EXPECT_EQ(list.GetCapacity(), 8u);
    std::vector<uint32_t> capacities;
    for (int i = 0; i < 13; ++i) {
        // The array grows on the append that finds it full: the ninth takes it from 8 to 8 + 4 =
        // 12, the thirteenth from 12 to 12 + 6 = 18.
        list.Append(&a);
        capacities.push_back(list.GetCapacity());
    }
    EXPECT_EQ(capacities[7], 8u);
    EXPECT_EQ(capacities[8], 12u);
    EXPECT_EQ(capacities[12], 18u);
    // One reference of the test and 13 of the array: growing moves the elements without counting
    // them again.
    EXPECT_EQ(a.refs, 14u);
    list.RemoveAll();
    EXPECT_EQ(a.refs, 1u);
    EXPECT_EQ(list.GetCount(), 0u);
}

TEST(InterfaceArray, RemoveAtReleasesOnlyThatElement)
{
    std::vector<int> log;
    Counted a(1, &log), b(2, &log), c(3, &log);
    InterfaceArray<IUnknown> list;
    for (Counted* p : {&a, &b, &c})
        list.Append(p);

    list.RemoveAt(1);
    EXPECT_EQ(log, std::vector<int>{2});
    EXPECT_EQ(b.refs, 1u);
    ASSERT_EQ(list.GetCount(), 2u);
    EXPECT_EQ(list[0], &a);
    EXPECT_EQ(list[1], &c);

    list.RemoveAt(2); // past the end: nothing
    EXPECT_EQ(log.size(), 1u);
    EXPECT_EQ(list.GetCount(), 2u);

    list.Attach(&b); // takes over a reference the caller gave up
    // Attach counted nothing, so the array now owns the test's only reference. This call takes a
    // new one for the test, and RemoveAll then brings b from 2 back to 1.
    b.AddRef();
    list.RemoveAll();
    // The first 2 is from RemoveAt; RemoveAll then adds 2, 3, 1, last to first.
    EXPECT_EQ(log, (std::vector<int>{2, 2, 3, 1}));
    EXPECT_EQ(b.refs, 1u);
}

TEST(InterfaceArray, WeakArrayHoldsNoReferences)
{
    std::vector<int> log;
    Counted a(1, &log);
    {
        WeakInterfaceArray<IUnknown> list;
        EXPECT_EQ(list.GetCapacity(), 8u);
        list.Append(&a);
        list.Append(&a);
        EXPECT_TRUE(list.RemoveAt(0));
        // The second entry for the same object has moved down to the front.
        EXPECT_EQ(list.IndexOf(&a), 0u);
    }
    EXPECT_EQ(a.refs, 1u);
    EXPECT_TRUE(log.empty());
}

// A C++ object whose interface face does not start at the object's address.
struct IObserved : IUnknown
{
    virtual int Tag() = 0;
};
// Comes first among the bases of Pane and has data of its own, which pushes the IObserved part
// away from the start of the object.
struct Padding
{
    virtual ~Padding() = default;
    double unused[3] = {};
};
class Pane : public Padding, public IObserved
{
public:
    explicit Pane(int tag) : tag(tag) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    int Tag() override { return tag; }
    int tag;
    ULONG refs = 1;
};

TEST(InterfaceArray, CppObjectsAreHeldThroughTheirInterfaceAndShareOnCopy)
{
    Pane p1(1), p2(2);
    {
        InterfaceArrayCppWithClone<Pane, IObserved> panes;
        panes.Append(&p1);
        panes.Append(&p2);
        // The array holds interface pointers, so it has to adjust the address on the way back to
        // Pane; a plain reinterpretation would give a different pointer.
        EXPECT_EQ(panes[1], &p2);
        EXPECT_EQ(panes[0]->Tag(), 1);
        EXPECT_EQ(panes.IndexOf(&p2), 1u);
        {
            InterfaceArrayCppWithClone<Pane, IObserved> copy(panes);
            EXPECT_EQ(copy[0], &p1);
            EXPECT_EQ(copy[1], &p2);
            // One reference each for the test, for panes and for copy. The copy gives its own back
            // at the end of the block.
            EXPECT_EQ(p1.refs, 3u);
        }
        EXPECT_EQ(p1.refs, 2u);
        panes.RemoveAt(0);
        EXPECT_EQ(p1.refs, 1u);
        EXPECT_EQ(p2.refs, 2u);
    }
    EXPECT_EQ(p2.refs, 1u);
}

} // namespace
