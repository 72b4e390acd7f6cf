// The Table View's two records in the analysis document's settings stream, read by the
// document's own readers with the views' Table View data behind them.
#include "base/tests/support/AllocationWatch.h"
#include "document/tests/OpenedDocument.h"
#include "document/tests/PersistTestSupport.h"
#include "tableview/TableViewMgr.h"
#include "views/DocViewFactory.h"
#include "views/TableViewData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <vector>

namespace PersistTests {

// The Table View's two records in the stream, read by the analysis document's own readers
// (the table view manager's state, the Table View data's column formats): hostile counts,
// versions and blocks cut short end the load with E_FAIL within bounds, and whatever was read
// leaves a table that answers.
class PersistHostileDocumentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        NX::Doc::ParamTable::Shared();
        ASSERT_TRUE(opened.IsOpen());
        doc = &opened.Doc();
    }

    // The document keeps the views' Table View data, as module registration has it.
    const bool factoryInstalled = (NX::InstallDocViewFactory(), true);
    DocumentTests::OpenedDocument opened{true};
    NX::Doc::NXDoc* doc = nullptr;
};

namespace {

// Everything up to the table view manager's state record.
StoredBytes& UpToTableState(StoredBytes& b)
{
    return UpToChannels(b, 0).I32(347).I32(787);
}

// A table state of two columns, then the column-format block's head.
StoredBytes& UpToColumnFormats(StoredBytes& b)
{
    return UpToTableState(b).U32(2).U32(2).U32(1).U32(0).U32(110).U32(90).U32(1337).I32(-1).I32(2);
}

struct TableRecordCase
{
    const char* name;
    HRESULT result;
    std::function<void(StoredBytes&, uint64_t& badFrom)> write;
};

const TableRecordCase kTableRecordCases[] = {
    {"column count 0x7FFFFFFF", E_FAIL,
     [](StoredBytes& b, uint64_t&) { UpToTableState(b).U32(2).U32(0x7FFFFFFF).U32(1).U32(0).U32(2); }},
    {"column count beyond the widths", E_FAIL,
     [](StoredBytes& b, uint64_t&) { UpToTableState(b).U32(2).U32(3).U32(0).U32(1).U32(2).U32(100); }},
    {"columns that are no order", E_FAIL,
     [](StoredBytes& b, uint64_t&) {
         UpToTableState(b).U32(2).U32(3).U32(7).U32(7).U32(7).U32(100).U32(100).U32(100).U32(1337);
         EmptyTableTail(b.I32(-1)); // what would follow does not make it good
     }},
    {"table state of a later version", E_FAIL,
     [](StoredBytes& b, uint64_t& badFrom) {
         UpToTableState(b).U32(3);
         badFrom = b.Size();
         b.U32(0).U32(1337).I32(-1).I32(2).I32(-1).I32(-1).I32(787).Zeros(4096);
     }},
    {"column formats cut after the first entry's second word", E_FAIL,
     [](StoredBytes& b, uint64_t&) { UpToColumnFormats(b).I32(5).I32(1); }},
    {"column formats without their end mark", E_FAIL,
     [](StoredBytes& b, uint64_t&) {
         UpToColumnFormats(b);
         for (int32_t id = 0; id < 2000; ++id)
             b.I32(id).I32(1).I32(4).I32(id);
     }},
    {"column formats of another version", E_FAIL,
     [](StoredBytes& b, uint64_t&) {
         UpToTableState(b).U32(2).U32(0).U32(1337).I32(-1).I32(99).I32(-1).I32(-1).I32(787);
     }},
    {"hostile figures, read as stored", S_OK,
     [](StoredBytes& b, uint64_t&) {
         UpToColumnFormats(b).I32(5).I32(1).I32(0x7FFFFFFF).I32(5).I32(-7).I32(1).I32(-100).I32(-7);
         b.I32(-1).I32(-1).I32(787);
     }},
};

} // namespace

TEST_F(PersistHostileDocumentTest, TheDocumentsTableRecordsEndHostileStreamsWithinBounds)
{
    NX::TableViewData* data = NX::TableViewData::Of(doc->EnsureTableViewData());
    ASSERT_NE(nullptr, data);
    TVF_TableViewMgr* manager = doc->GetTableViewMgr();
    ASSERT_NE(nullptr, manager);
    for (const TableRecordCase& c : kTableRecordCases) {
        SCOPED_TRACE(c.name);
        StoredBytes b = StreamHead();
        uint64_t badFrom = kReadsToTheEnd;
        c.write(b, badFrom);
        WatchedStream stream(b.bytes, badFrom);
        HRESULT hr = S_OK;
        size_t largest = 0;
        {
            TestSupport::AllocationWatch watch;
            hr = doc->GetPersist().Load(&stream);
            largest = watch.Largest();
        }
        EXPECT_EQ(c.result, hr);
        EXPECT_LT(largest, AllocationBound(b.Size()));
        EXPECT_EQ(0, stream.lateReads);
        // The order that the manager keeps is one, or none.
        std::vector<uint32_t> order = manager->GetColumnOrder();
        std::sort(order.begin(), order.end());
        for (size_t i = 0; i < order.size(); ++i)
            EXPECT_EQ(i, order[i]);
        // The table still answers: every column's text is formatted within what it can show.
        LONG columns = 0;
        ASSERT_EQ(S_OK, data->GetColumnCount(0, &columns));
        for (const auto& [id, format] : data->GetColumnFormats())
            EXPECT_FALSE(NX::TableViewData::FormatValue(format, 1.0 / 3.0).empty()) << id;
    }
    const std::map<int32_t, NX::TableViewData::ColumnFormat>& formats = data->GetColumnFormats();
    ASSERT_TRUE(formats.count(-7));
    EXPECT_EQ(-100, formats.at(-7).figures);

    // Out of memory anywhere in the readers: the load ends, nothing escapes it.
    StoredBytes b = StreamHead();
    uint64_t unused = kReadsToTheEnd;
    kTableRecordCases[std::size(kTableRecordCases) - 1].write(b, unused);
    size_t allocations = 0;
    {
        MemoryStream in(b.bytes);
        TestSupport::AllocationWatch watch;
        ASSERT_EQ(S_OK, doc->GetPersist().Load(in.Get()));
        allocations = watch.Count();
    }
    ASSERT_GT(allocations, 0u);
    for (size_t n = 0; n < allocations; ++n) {
        MemoryStream in(b.bytes);
        HRESULT hr = S_OK;
        {
            TestSupport::AllocationWatch watch;
            watch.FailAfter(n);
            EXPECT_NO_THROW(hr = doc->GetPersist().Load(in.Get())) << n;
        }
        EXPECT_TRUE(hr == E_FAIL || hr == S_OK) << n;
    }
}

} // namespace PersistTests
