// The analysis document's Table View data and batch-job face on the stand-in host: the data
// over the document's runner, its column formats in the document stream, settings from text
// and their check, and the export.
#include "document/INXBatchJob.h"
#include "module/tests/chain/RunOnHost.h"
#include "views/TableViewData.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

using ChainTests::RunOnHost;
using ChainTests::SyntheticNamed;
namespace Id = NX::Doc::Id;

ComRef<NX::Doc::INXBatchJob> BatchJob(RunOnHost& run)
{
    ComRef<NX::Doc::INXBatchJob> job;
    EXPECT_EQ(S_OK, run.document->QueryInterface(NX::Doc::IID_INXBatchJob, job.OutVoid()));
    return job;
}

struct SetResult
{
    HRESULT hr;
    std::wstring caption;
    std::wstring text;
};

SetResult Set(NX::Doc::INXBatchJob& job, LONG id, const wchar_t* value)
{
    BSTR text = SysAllocString(value);
    BSTR caption = nullptr, message = nullptr;
    // Braced initialisers run left to right, so SetSetting has filled caption and message before
    // they are read here. A null string becomes an empty one, and the copies are made before the
    // BSTRs are freed.
    SetResult result{job.SetSetting(id, text, &caption, &message), caption ? caption : L"",
                     message ? message : L""};
    SysFreeString(text);
    SysFreeString(caption);
    SysFreeString(message);
    return result;
}

TEST(TableViewDataOnHost, DataFollowsTheDocumentsRunnerAndStream)
{
    RunOnHost run(SyntheticNamed(L"ap"));
    run.SetActionPotentials();
    ASSERT_TRUE(run.Doc().RunAnalysis(false, true));
    NX::TableViewData* data = NX::TableViewData::Of(run.Doc().EnsureTableViewData());
    ASSERT_NE(nullptr, data);
    EXPECT_EQ(data, run.Doc().EnsureTableViewData());

    ComRef<ITableStoredRowInfo> rows;
    run.Doc().GetTableViewData(rows.Out());
    ASSERT_TRUE(rows);
    LONG count = 0;
    ASSERT_EQ(S_OK, rows->GetRowCount(kTableMainGrid, &count));
    const uint64_t events = run.Runner().GetEventCount();
    // Event index 1 is read below, so at least two events are needed.
    ASSERT_GT(events, 1u);
    // One row more than the events: row 0 is the header.
    EXPECT_EQ(static_cast<LONG>(events + 1), count);
    LONG columns = 0;
    ASSERT_EQ(S_OK, data->GetColumnCount(0, &columns));
    const std::vector<int32_t>& params = run.Runner().GetDisplayedParams();
    // Column 0 holds the row number, so params[0] is shown in column 1.
    EXPECT_EQ(static_cast<LONG>(params.size() + 1), columns);
    // A cell is the runner's value in the column's format.
    KVT::String text;
    double value = 0.0;
    run.Runner().GetEventValue(text, params[0], 1, &value);
    // Column 1, row 2 is params[0] of event index 1, because the header takes row 0.
    ASSERT_TRUE(data->CellText(kTableMainGrid, MakeTableCell(1, 2), text));
    EXPECT_EQ(NX::TableViewData::FormatValue({4, params[0]}, value), text.ToWString());

    // The column formats go with the document's stream.
    data->FindColumnFormat(params[0]).figures = 7;
    ComRef<IStream> stream;
    ASSERT_EQ(S_OK, CreateStreamOnHGlobal(nullptr, TRUE, stream.Out()));
    ASSERT_EQ(S_OK, run.Doc().GetPersist().Save(stream.Get(), FALSE));
    // Changed after the save, so that finding 7 at the end can only come from the stream.
    data->FindColumnFormat(params[0]).figures = 2;
    const LARGE_INTEGER start{};
    // Saving leaves the position behind the written data; loading has to start from the beginning.
    ASSERT_EQ(S_OK, stream->Seek(start, STREAM_SEEK_SET, nullptr));
    ASSERT_EQ(S_OK, run.Doc().GetPersist().Load(stream.Get()));
    EXPECT_EQ(7, data->GetColumnFormats().at(params[0]).figures);
}

TEST(TableViewDataOnHost, BatchJobSetsChecksAndExports)
{
    RunOnHost run(SyntheticNamed(L"ap"));
    ComRef<NX::Doc::INXBatchJob> job = BatchJob(run);
    ASSERT_TRUE(job);
    NX::Doc::INXBatchJob& j = *job.Get();
    EXPECT_EQ(S_OK, j.KeepMessages(1));
    EXPECT_EQ(S_OK, Set(j, Id::kAnalysisType, L"3").hr);
    EXPECT_EQ(3, run.Settings().FindAs<NX::Doc::TSettingInt>(Id::kAnalysisType)->mValue);

    // Refused: the value keeps what it was, and the message is the settings dialog's.
    struct Case
    {
        LONG id;
        const wchar_t* text;
        const wchar_t* caption;
    };
    // The height is refused both for its range (-1) and for text that is not wholly a number, such
    // as 0.5x or nothing at all.
    const Case refused[] = {
        {Id::kMinPeakHeight, L"-1", L"Invalid Height"},
        {Id::kMinPeakHeight, L"abc", L"Invalid Height"},
        {Id::kMinPeakHeight, L"0.5x", L"Invalid Height"},
        {Id::kMinPeakHeight, L"", L"Invalid Height"},
        {Id::kStimulusMethod, L"3.5", L"Internal Error"},
        {Id::kShowSummary, L"yes", L"invalid caption"},
        {4321, L"1", L"Unknown Setting"},
    };
    // Read before the refusals, to compare with the value after them.
    const double height = run.Settings().FindAs<NX::Doc::TSettingDouble>(Id::kMinPeakHeight)->mValue;
    for (const Case& c : refused) {
        SCOPED_TRACE(testing::Message() << c.id << "=" << testing::PrintToString(std::wstring(c.text)));
        const SetResult r = Set(j, c.id, c.text);
        EXPECT_EQ(E_INVALIDARG, r.hr);
        EXPECT_EQ(c.caption, r.caption);
    }
    EXPECT_EQ(L"The Minimum Peak Height must be zero or larger.", Set(j, Id::kMinPeakHeight, L"-1").text);
    EXPECT_EQ(height, run.Settings().FindAs<NX::Doc::TSettingDouble>(Id::kMinPeakHeight)->mValue);

    EXPECT_EQ(S_OK, Set(j, Id::kMinPeakHeight, L"0.0005").hr);
    EXPECT_EQ(0.0005, run.Settings().FindAs<NX::Doc::TSettingDouble>(Id::kMinPeakHeight)->mValue);
    EXPECT_EQ(S_OK, Set(j, Id::kShowSummary, L"TRUE").hr);
    EXPECT_TRUE(run.Settings().GetBool(Id::kShowSummary));

    // The check names the first invalid setting of the type, and only of the type.
    LONG id = 0;
    BSTR caption = nullptr, text = nullptr;
    EXPECT_EQ(S_OK, j.CheckSettings(&id, &caption, &text));
    EXPECT_EQ(-1, id);
    // Written straight into the settings, since SetSetting would refuse -1.
    run.Settings().SetDouble(Id::kMinPeakHeight, -1.0);
    // S_FALSE is a success code, so a caller must compare with S_OK; SUCCEEDED would not notice
    // the invalid setting.
    EXPECT_EQ(S_FALSE, j.CheckSettings(&id, &caption, &text));
    EXPECT_EQ(Id::kMinPeakHeight, id);
    EXPECT_EQ(std::wstring(L"Invalid Height"), caption);
    SysFreeString(caption);
    SysFreeString(text);
    // Population Spike reads no minimum peak height.
    run.SetType(NX::Doc::kPopulationSpike);
    // The height is still -1 here, so S_OK comes from the changed type alone.
    EXPECT_EQ(S_OK, j.CheckSettings(&id, &caption, &text));

    // The export recomputes the summary first.
    run.SetActionPotentials();
    ASSERT_TRUE(run.Doc().RunAnalysis(false, true));
    wchar_t folder[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    // GetTempPathW ends the folder with a backslash, so the name is appended directly.
    const std::wstring path = std::wstring(folder) + L"norvex-batch-export.txt";
    BSTR pathText = SysAllocString(path.c_str());
    EXPECT_EQ(S_OK, j.ExportTable(pathText, NX::Doc::kBatchExportText));
    // 7 is no export format. The file is read only after this call, so the refusal must also leave
    // the first export in place.
    EXPECT_EQ(E_INVALIDARG, j.ExportTable(pathText, 7));
    SysFreeString(pathText);
    // Binary mode keeps CR LF as written, which the search below depends on.
    std::ifstream in(path.c_str(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // Closed first, because Windows does not delete a file while this stream holds it open.
    in.close();
    DeleteFileW(path.c_str());
    // A line starting with the label Count is a summary row, so the summary is in the file.
    EXPECT_NE(std::string::npos, bytes.str().find("\r\nCount\t"));

    // No message box while the job keeps them: a message is kept for the caller.
    BSTR lines = nullptr;
    LONG faults = -1;
    ASSERT_EQ(S_OK, j.TakeMessages(&lines, &faults));
    // The refusals above came back through each call's own caption and message, so none of them
    // was kept.
    EXPECT_EQ(nullptr, lines);
    EXPECT_EQ(0, faults);
    EXPECT_TRUE(RunOnHost::Boxes().Boxes().empty());
}

} // namespace
