// The table view manager without a window: its interfaces, its column order and widths, the
// state record it keeps in the document stream, and its answers while the table is empty.
#include "tableview/TableViewMgr.h"
#include "tableview/tests/FakeTableClient.h"

#include "base/BinIStream.h"
#include "base/BinOStream.h"
#include "base/XKVT.h"
#include "platform/hostapi/ComRef.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

using table_test::FakeTableClient;

// A state record of 4-byte little-endian words.
std::string Record(std::initializer_list<uint32_t> words)
{
    // The words are copied as they lie in memory, which is little-endian on Windows: {2, 0, 1337}
    // gives 12 bytes, ending in 39 05 00 00. A record holds the version, the column count, that
    // many order entries, in version 2 as many widths, and the end mark 1337.
    std::string bytes;
    for (uint32_t w : words)
        bytes.append(reinterpret_cast<const char*>(&w), sizeof w);
    return bytes;
}

class TableViewMgrTest : public testing::Test
{
protected:
    // Adopt takes over the reference the new object comes with, so mgr holds exactly one. The
    // counts expected in the interface test start from that.
    TableViewMgrTest() : mgr(ComRef<TVF_TableViewMgr>::Adopt(new TVF_TableViewMgr)) {}

    // Hands back the manager's result unchecked, since many tests expect a refusal. The stream
    // reads from the local buffer, so both last just for this call.
    HRESULT Load(const std::string& bytes)
    {
        std::stringbuf buffer(bytes, std::ios::in | std::ios::binary);
        KVT::BinIStream in(&buffer);
        return mgr->LoadState(0, &in);
    }
    std::string Save()
    {
        std::stringbuf buffer(std::ios::out | std::ios::binary);
        KVT::BinOStream out(&buffer);
        // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that
        // returns void.
        EXPECT_EQ(S_OK, mgr->SaveState(0, &out));
        return buffer.str();
    }
    // Indexed by display place, each entry naming a data column; Widths below is indexed by data
    // column instead.
    std::vector<uint32_t> Order() const { return mgr->GetColumnOrder(); }
    std::vector<int32_t> Widths() const { return mgr->GetStoredWidths(); }

    ComRef<TVF_TableViewMgr> mgr;
};

// Five columns in order, data column 2 stored 130 (a width of 120).
const std::string kFiveColumns = Record({2, 5, 0, 1, 2, 3, 4, 100, 100, 130, 100, 100, 1337});

TEST_F(TableViewMgrTest, FiveFacesOfOneObject)
{
    TVF_TableViewMgr* object = mgr.Get();
    // The casts matter: with several base interfaces each one has its own address inside the
    // object. IUnknown must come back as the ITableViewManager address, since COM tells objects
    // apart by that pointer.
    const struct
    {
        const IID* iid;
        void* face;
    } faces[] = {
        {&IID_IUnknown, static_cast<ITableViewManager*>(object)},
        {&IID_ITableViewManager, static_cast<ITableViewManager*>(object)},
        {&IID_ITableViewManagerMac, static_cast<ITableViewManagerMac*>(object)},
        {&IID_ITableViewMgrInternal, static_cast<ITableViewMgrInternal*>(object)},
        {&IID_ITableUserActionHandler, static_cast<ITableUserActionHandler*>(object)},
        {&IID_ITableDataManager, static_cast<ITableDataManager*>(object)},
    };
    for (const auto& f : faces) {
        void* got = nullptr;
        ASSERT_EQ(S_OK, mgr->QueryInterface(*f.iid, &got));
        EXPECT_EQ(f.face, got);
        // Each face counts on the object.
        EXPECT_EQ(3u, static_cast<IUnknown*>(got)->AddRef());
        static_cast<IUnknown*>(got)->Release();
        static_cast<IUnknown*>(got)->Release();
    }
    // Starts non-null, so the check below shows that a refused request clears the caller's
    // pointer.
    void* none = &none;
    EXPECT_EQ(E_NOINTERFACE, mgr->QueryInterface(IID_ITableStoredRowInfo, &none));
    EXPECT_EQ(nullptr, none);

    // A reference taken through a face keeps the object when the first one goes.
    ITableDataManager* data = nullptr;
    ASSERT_EQ(S_OK, mgr->QueryInterface(IID_ITableDataManager, reinterpret_cast<void**>(&data)));
    // Drops the fixture's reference, leaving the one held through data. The object must still
    // answer, and the last Release must then return 0.
    mgr.Reset();
    LONG style = 0;
    EXPECT_EQ(S_OK, data->GetCellStyle(8, 0, &style));
    EXPECT_EQ(0u, data->Release());
}

TEST_F(TableViewMgrTest, StateRecordsComeBackByteForByte)
{
    // All four records go into the same manager, so each load must fully replace the lists of the
    // one before. The last has a width of -5: loading neither refuses nor corrects it.
    for (const std::string& record :
         {kFiveColumns, Record({2, 0, 1337}), Record({2, 3, 2, 0, 1, 90, 110, 100, 1337}),
          Record({2, 1, 0, static_cast<uint32_t>(-5), 1337})}) {
        ASSERT_EQ(S_OK, Load(record));
        EXPECT_EQ(record, Save());
    }
    EXPECT_EQ((std::vector<uint32_t>{0}), Order());
    EXPECT_EQ((std::vector<int32_t>{-5}), Widths());

    // A new manager has no columns.
    mgr = ComRef<TVF_TableViewMgr>::Adopt(new TVF_TableViewMgr);
    // With no columns the record is still complete: version, a count of 0 and the end mark.
    EXPECT_EQ(Record({2, 0, 1337}), Save());
}

TEST_F(TableViewMgrTest, MovedColumnsKeepTheirWidths)
{
    ASSERT_EQ(S_OK, Load(kFiveColumns));
    // The column is taken out first and then put in so that it ends at place 3: 0 1 2 3 4 becomes
    // 0 2 3 1 4.
    EXPECT_EQ(S_OK, mgr->MoveColumn(0, 1, 3));
    EXPECT_EQ((std::vector<uint32_t>{0, 2, 3, 1, 4}), Order());
    // Just the order part differs from the loaded record. The 130 stays third among the widths
    // because it belongs to data column 2, which is now shown at place 1.
    EXPECT_EQ(Record({2, 5, 0, 2, 3, 1, 4, 100, 100, 130, 100, 100, 1337}), Save());

    // Refused moves change nothing.
    EXPECT_EQ(E_FAIL, mgr->MoveColumn(0, 5, 0));
    EXPECT_EQ(E_FAIL, mgr->MoveColumn(0, -1, 0));
    EXPECT_EQ(E_INVALIDARG, mgr->MoveColumn(0, 1, 5));
    EXPECT_EQ(E_INVALIDARG, mgr->MoveColumn(0, 1, -1));
    EXPECT_EQ((std::vector<uint32_t>{0, 2, 3, 1, 4}), Order());

    // The last place is still a place.
    EXPECT_EQ(S_OK, mgr->MoveColumn(0, 0, 4));
    EXPECT_EQ((std::vector<uint32_t>{2, 3, 1, 4, 0}), Order());
}

TEST_F(TableViewMgrTest, DisplayAndDataCells)
{
    // Display places 0 to 3 hold data columns 0, 3, 1 and 2. Data column 3 is therefore found at
    // place 1 and data column 2 at place 3; the row passes through as it is.
    ASSERT_EQ(S_OK, Load(Record({2, 4, 0, 3, 1, 2, 100, 100, 100, 100, 1337})));
    struct Case
    {
        uint32_t column;
        uint32_t row;
        ULONGLONG display;
    } cases[] = {
        {3, 7, MakeTableCell(1, 7)},
        {2, 1, MakeTableCell(3, 1)},
        {0, 9, MakeTableCell(0, 9)},
        {4, 7, 0}, // no such data column: the cell 0
    };
    for (const Case& c : cases) {
        // Starts at 1 so that the answer 0 for an unknown column must really have been written.
        // That case still returns S_OK, so a caller has to look at the cell and not at the result.
        ULONGLONG display = 1;
        EXPECT_EQ(S_OK, mgr->DataToDisplayCell(0, MakeTableCell(c.column, c.row), &display));
        EXPECT_EQ(c.display, display) << c.column;
    }
    // The table shows no data columns yet: display cells pass unchanged.
    ULONGLONG data = 0;
    // By the loaded order, display column 1 would be data column 3; here it stays 1.
    EXPECT_EQ(S_OK, mgr->DisplayToDataCell(0, MakeTableCell(1, 4), &data));
    EXPECT_EQ(MakeTableCell(1, 4), data);
    EXPECT_EQ(E_POINTER, mgr->DataToDisplayCell(0, 0, nullptr));
}

TEST_F(TableViewMgrTest, AnOlderRecordGivesEveryColumnTheDefaultWidth)
{
    // Version 1 has no widths: the end mark follows straight after the order entries. The missing
    // widths are filled in with the default, 100, and saving writes the record out as version 2.
    ASSERT_EQ(S_OK, Load(Record({1, 3, 2, 0, 1, 1337})));
    EXPECT_EQ((std::vector<uint32_t>{2, 0, 1}), Order());
    EXPECT_EQ((std::vector<int32_t>{100, 100, 100}), Widths());
    EXPECT_EQ(Record({2, 3, 2, 0, 1, 100, 100, 100, 1337}), Save());

    // The default width the client sets counts from then on, even without a window.
    EXPECT_EQ(E_FAIL, mgr->SetPos(0, 0, 0, 300, 200, 60, 120, 100));
    EXPECT_EQ(120, mgr->GetDefaultWidth());
    ASSERT_EQ(S_OK, Load(Record({1, 1, 0, 1337})));
    EXPECT_EQ((std::vector<int32_t>{120}), Widths());
}

TEST_F(TableViewMgrTest, ANewerRecordIsRefusedAndChangesNothing)
{
    // Loaded first so that there is something to lose. A newer version must leave these columns
    // alone, whereas the damaged records in the next test empty the lists.
    ASSERT_EQ(S_OK, Load(kFiveColumns));
    EXPECT_EQ(KVT::kResultNewerVersion, Load(Record({3, 1, 0, 100, 1337})));
    EXPECT_EQ(kFiveColumns, Save());
}

TEST_F(TableViewMgrTest, HostileRecordsEndCleanly)
{
    struct Case
    {
        const char* label;
        std::string record;
        std::vector<uint32_t> order; // what the lists hold after the refusal
        // Most damage is reported as E_FAIL; the huge count names its own result because it is
        // refused on the count itself.
        HRESULT result = E_FAIL;
    } cases[] = {
        {"empty stream", "", {}},
        {"huge count", Record({2, 0xFFFFFFFFu, 0, 1, 2, 100, 100, 1337}), {}, KVT::kResultTextOnly},
        {"count beyond the record", Record({2, 3, 0, 1}), {}},
        {"widths cut short", Record({2, 2, 1, 0, 100}), {}},
        {"no end mark", Record({2, 2, 1, 0, 100, 100}), {}},
        {"cut inside a word", Record({2, 2, 1, 0, 100, 100}) + "\x39\x05", {}},
        {"repeated entries", Record({2, 3, 0, 0, 1, 100, 100, 100, 1337}), {}},
        {"entry out of range", Record({2, 2, 0, 2, 100, 100, 1337}), {}},
        {"older record, repeated", Record({1, 2, 1, 1, 1337}), {}},
        // A complete record with another end mark keeps what it read.
        {"wrong end mark", Record({2, 2, 1, 0, 100, 100, 1336}), {1, 0}},
    };
    for (const Case& c : cases) {
        // Good columns are loaded before each case, so an empty list afterwards shows that the
        // refusal cleared them and not that nothing had been there.
        ASSERT_EQ(S_OK, Load(kFiveColumns));
        EXPECT_EQ(c.result, Load(c.record)) << c.label;
        EXPECT_EQ(c.order, Order()) << c.label;
        // Order and widths must have the same length even after a refusal, because a record has
        // one count for both.
        EXPECT_EQ(c.order.size(), Widths().size()) << c.label;
        // Whatever was refused, the manager writes a record it can read again.
        const std::string saved = Save();
        EXPECT_EQ(S_OK, Load(saved)) << c.label;
        EXPECT_EQ(saved, Save()) << c.label;
    }
}

// A count is bounded by the columns the client's table can have before it reads or sizes
// anything: one more is damage, however many bytes would follow it.
TEST_F(TableViewMgrTest, ACountBeyondTheTablesColumnsIsRefusedAtOnce)
{
    // The second argument is the largest column count the manager accepts. A count of exactly 3
    // loads; 4 does not.
    mgr = ComRef<TVF_TableViewMgr>::Adopt(new TVF_TableViewMgr(TVF_TableViewMgr::kDefaultColumnWidth, 3));
    ASSERT_EQ(S_OK, Load(Record({2, 3, 2, 0, 1, 100, 110, 120, 1337})));
    EXPECT_EQ((std::vector<uint32_t>{2, 0, 1}), Order());
    // One past the limit, and the largest positive 32-bit value.
    for (const uint32_t count : {4u, 0x7FFFFFFFu}) {
        std::string record = Record({2, count});
        // For a count of 4 the order, widths and end mark need 36 bytes, so 64 are enough and the
        // refusal cannot come from the stream running out. Had the zeros been read as entries, the
        // repeats would have given E_FAIL.
        record.append(64, '\0');
        EXPECT_EQ(KVT::kResultTextOnly, Load(record)) << count;
        EXPECT_TRUE(Order().empty()) << count;
    }
}

TEST_F(TableViewMgrTest, AnEmptyTableTellsTheClientNothing)
{
    ASSERT_EQ(S_OK, Load(Record({2, 3, 2, 0, 1, 100, 110, 120, 1337})));
    FakeTableClient client;
    client.columns = 1; // only the row-number column
    client.texts[MakeTableCell(2, 1)] = L"client";

    // Without a parent window, data manager or row info nothing is made.
    const HWND parent = ::GetDesktopWindow();
    // Each call leaves out one required argument. The desktop serves as a real parent in the other
    // two, so a missing parent cannot be what makes them fail.
    EXPECT_EQ(E_FAIL, mgr->CreateView(634, nullptr, nullptr, nullptr, &client, &client, &client, nullptr));
    EXPECT_EQ(E_FAIL, mgr->CreateView(634, parent, nullptr, nullptr, nullptr, &client, &client, nullptr));
    EXPECT_EQ(E_FAIL, mgr->CreateView(634, parent, nullptr, nullptr, &client, nullptr, &client, nullptr));

    for (ULONGLONG cell : {MakeTableCell(0, 0), MakeTableCell(1, 1), MakeTableCell(2, 5)}) {
        // Filled beforehand, so an empty text afterwards shows that the manager wrote its answer
        // and did not just return S_OK.
        KVT::String text(L"unchanged");
        {
            KVT::StringOutParam received(text);
            EXPECT_EQ(S_OK, mgr->GetCellText(8, cell, received.Out()));
        }
        EXPECT_TRUE(text.IsEmpty());
        LONG style = 0;
        EXPECT_EQ(S_OK, mgr->GetCellStyle(16, cell, &style));
        EXPECT_EQ(1, style);
        ULONGLONG data = 0;
        EXPECT_EQ(S_OK, mgr->DisplayToDataCell(8, cell, &data));
        EXPECT_EQ(cell, data);
    }

    const SelectionColumnRange range{1, 1, 3};
    // These notifications succeed but go no further: the client's counters checked below must both
    // still be 0. OnCellEdited is even given no text.
    EXPECT_EQ(S_OK, mgr->OnSelectionChanged(8, &range, 1));
    EXPECT_EQ(S_OK, mgr->OnCellAction(8, MakeTableCell(1, 1)));
    EXPECT_EQ(S_OK, mgr->OnCellEdited(8, MakeTableCell(1, 1), nullptr));
    EXPECT_EQ(S_OK, mgr->OnCellCommand(8, 2, MakeTableCell(1, 1), 0));
    EXPECT_EQ(S_OK, mgr->OnShowLatestRowToggled(8, VARIANT_TRUE));
    EXPECT_EQ(0, client.actions);
    EXPECT_EQ(0, client.calls);

    // Widths read as the default and setting one changes nothing.
    LONG width = 0;
    EXPECT_EQ(S_OK, mgr->GetColumnWidth(0, 2, &width));
    // The default, not a stored width: the loaded record holds 110 for data column 1 and 120 for
    // data column 2, so neither way of counting column 2 would give 100.
    EXPECT_EQ(100, width);
    // Returns S_OK although the 50 is dropped; the saved record below is the same as the one
    // loaded.
    EXPECT_EQ(S_OK, mgr->SetColumnWidth(0, 2, 50));
    EXPECT_EQ(Record({2, 3, 2, 0, 1, 100, 110, 120, 1337}), Save());
}

TEST_F(TableViewMgrTest, OperationsThatNeedTheWindowFailWithoutOne)
{
    const SelectionColumnRange cells{1, 1, 2};
    // Gives printout a non-null start value, so that the later null check proves CreatePrintout
    // cleared it. It points at a plain int and must not be called through.
    int notAPrintout = 0;
    IHUXPrintout* printout = reinterpret_cast<IHUXPrintout*>(&notAPrintout);
    // The calls in a braced list run from left to right, so the index printed on a failure is the
    // call's place in this list, counted from 0.
    const HRESULT results[] = {
        mgr->SetPos(0, 0, 0, 300, 200, 60, 100, 100),
        mgr->SyncColumnCount(0),
        mgr->ScrollToCell(0, MakeTableCell(1, 1)),
        mgr->SelectRows(0, 1, 2),
        mgr->SelectCells(0, &cells),
        mgr->Refresh(634),
        mgr->AddToDataSheet(0),
        mgr->ShowRow(8, -1),
        mgr->SetShowLatestRow(0, -1),
        mgr->ExportCSV(0, L"table.csv"),
        mgr->CreatePrintout(8, &printout),
    };
    for (size_t i = 0; i < std::size(results); ++i)
        EXPECT_EQ(E_FAIL, results[i]) << i;
    EXPECT_EQ(nullptr, printout);
    // The failed SetShowLatestRow must not have left its setting behind.
    EXPECT_FALSE(mgr->GetShowLatestRow());
    // Destroying a view that was not made succeeds, so cleanup code may call this without asking
    // first.
    EXPECT_EQ(S_OK, mgr->DestroyView());
    EXPECT_EQ(E_NOTIMPL, mgr->Reserved14());
}

} // namespace
