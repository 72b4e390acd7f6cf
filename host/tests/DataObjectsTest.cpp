/*
 * Checks small COM-style data objects through their interfaces: the child list of a DataFile, the
 * stored selection and the progress displays. Each test creates its object with one reference,
 * drives it through calls that return an HRESULT and gives that reference up at the end. S_FALSE
 * marks a valid call that had nothing to find or remove, or that asks the caller to stop, so exact
 * codes are compared instead of mere success.
 */
#include "host/data/ChildDataList.h"
#include "host/data/DataFile.h"
#include "host/data/Progress.h"
#include "host/data/Selection.h"

#include <gtest/gtest.h>

using namespace Host;

namespace {

class Child : public ComObject<IDrevikDataChildData>
{
public:
    explicit Child(ULONG id) : mId(id) {}
    // Both start at -1, a value the notification in the test never passes, so a child that was not
    // told is noticed.
    LONG changedFirst = -1, changedEnd = -1;
    HRESULT STDMETHODCALLTYPE GetTypeId(ULONG* id) override { return *id = mId, S_OK; }
    HRESULT STDMETHODCALLTYPE Clone(LONG, LONG, LONG, IUnknown*, IDrevikDataChildData** child) override
    {
        return *child = new Child(mId), S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnRecordsChanged(LONG, LONG, LONG, LONG first, LONG end) override
    {
        changedFirst = first;
        changedEnd = end;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnRecordsMoved(LONG, LONG, LONG) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnChannelChanged(LONG, LONG, LONGLONG, LONG, LONG, LONG, LONG, LONG) override
    {
        return S_OK;
    }

private:
    ULONG mId;
};

} // namespace

TEST(ChildData, FindsByTypeIdAddsAndNotifies)
{
    DataFile* file = new DataFile;
    IHostChildDataList* list = nullptr;
    ASSERT_EQ(file->GetChildDataList(&list), S_OK);
    // The test keeps its own reference to both children until the end, so a can still be passed to
    // RemoveChild after it has left the list.
    Child* a = new Child(0x00050000);
    Child* b = new Child(0x00060000);
    EXPECT_EQ(list->AddChild(0, a), S_OK);
    EXPECT_EQ(list->AddChild(0, b), S_OK);
    EXPECT_EQ(list->AddChild(0, static_cast<IHostChildDataList*>(list)), E_INVALIDARG); // no child data
    IUnknown* found = nullptr;
    EXPECT_EQ(list->FindChild(0, 0x00060000, &found), S_OK);
    EXPECT_EQ(found, static_cast<IUnknown*>(b));
    found->Release();
    EXPECT_EQ(list->FindChild(0, 0x00070000, &found), S_FALSE);
    EXPECT_EQ(found, nullptr);

    file->GetChildData().NotifyRecordsChanged(2, 5);
    EXPECT_EQ(a->changedFirst, 2);
    EXPECT_EQ(b->changedEnd, 5);

    EXPECT_EQ(list->RemoveChild(0, a), S_OK);
    EXPECT_EQ(list->RemoveChild(0, a), S_FALSE);
    LONG count = 0;
    list->GetCount(&count);
    EXPECT_EQ(count, 1);
    a->Release();
    b->Release();
    list->Release();
    file->Release();
}

TEST(Selection, KeepsOrderedRangesOnly)
{
    Selection* s = new Selection;
    HostPosition start{INT_MAX, INT_MAX}, end{INT_MAX, INT_MAX};
    EXPECT_EQ(s->GetSelection(0, &start, &end), S_FALSE);
    EXPECT_EQ(start.tick, INT_MAX); // untouched without a selection
    // The record counts before the tick: a is tick 50 of record 1 and b is tick 10 of record 2, so
    // a comes first although its tick is larger.
    const HostPosition a{50, 1}, b{10, 2};
    EXPECT_EQ(s->SetSelection(0, &b, &a), E_INVALIDARG);
    EXPECT_EQ(s->SetSelection(0, &a, &b), S_OK);
    EXPECT_EQ(s->HasSelection(), S_OK);
    EXPECT_EQ(s->GetSelection(0, &start, &end), S_OK);
    EXPECT_EQ(start.tick, 50);
    EXPECT_EQ(end.record, 2);
    s->Clear();
    EXPECT_EQ(s->HasSelection(), S_FALSE);
    s->Release();
}

TEST(Progress, DisplaysRecordStepsCancelAtTheirMarkAndCloseWithTheirLastReference)
{
    auto service = ComRef<ProgressService>::Adopt(new ProgressService);
    service->SetCancelAt(50);
    IHostProgress* opened = nullptr;
    BSTR title = SysAllocString(L"Norvex");
    ASSERT_EQ(service->Open(1, title, nullptr, nullptr, 1, &opened), S_OK);
    SysFreeString(title);
    ASSERT_NE(nullptr, opened);
    EXPECT_NE(static_cast<IHostProgress*>(service.Get()), opened);
    BSTR text = SysAllocString(L"Block 1");
    opened->SetText(text);
    SysFreeString(text);
    EXPECT_EQ(opened->Step(49), S_OK);
    // Reaching the mark of 50 answers S_FALSE, and the step is logged all the same.
    EXPECT_EQ(opened->Step(50), S_FALSE);
    ASSERT_EQ(1u, service->Opened().size());
    const ProgressLog& log = *service->Opened()[0];
    EXPECT_EQ(log.title, L"Norvex");
    EXPECT_EQ(log.texts.All(), (std::vector<std::wstring>{L"", L"Block 1"}));
    EXPECT_EQ(log.steps, (std::vector<LONG>{49, 50}));
    EXPECT_TRUE(log.open);
    // This pair raises the count and lowers it again, so the display stays open until the next
    // Release drops the last reference. The log is read after that, so it has to outlive the
    // display.
    opened->AddRef();
    opened->Release();
    EXPECT_TRUE(log.open);
    opened->Release();
    EXPECT_FALSE(log.open);
}
