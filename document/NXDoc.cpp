/*
 * Ties the analysis document to its host: it answers for the COM faces, sets up and releases what
 * the analysis needs on the data file, and routes host commands, events and messages to their
 * handlers. Attached prepares the settings, runner, table objects and formula objects; Detach
 * removes the formula objects and the runner while the data file is still reachable. The runner,
 * table data, table view manager and batch-job face are made on demand and then kept. The settings
 * stream calls back here for the Table View's two records, which must be written and read in
 * matching form even when there is no table.
 */
#include "document/NXDoc.h"

#include "base/XKVT.h"
#include "document/DrevikDataChildData.h"
#include "document/NXDocBatchJob.h"
#include "document/SettingIds.h"
#include "document/SettingsCollection.h"
#include "hostclient/TypeIds.h"
#include "platform/hostapi/IHostDataFile.h"
#include "platform/hostapi/IHostRecordData.h"
#include "tableview/ITableStoredRowInfo.h"
#include "tableview/TableViewMgr.h"

namespace NX::Doc {

namespace {

// {391EE90A-F407-4C18-B361-C54DF1F768FC}: the category of the document class.
constexpr GUID kNXDocCategory = {
    0x391EE90A, 0xF407, 0x4C18, {0xB3, 0x61, 0xC5, 0x4D, 0xF1, 0xF7, 0x68, 0xFC}};
constexpr unsigned long kNXDocClassValue = 1;
// Messages match on all of their id.
constexpr std::uint16_t kMatchWholeId = 0xFFFF;

// The end of an empty list of column formats, and the size of an entry.
constexpr int32_t kColumnFormatsEnd = -1;
constexpr int32_t kColumnFormatFields = 4;

// A null data file, or one without the interface, leaves the reference empty, and GetOrCreate is
// then called with null.
DrevikDataChildData* ChildDataOf(IUnknown* dataFile)
{
    ComRef<IHostDataFile> file;
    if (dataFile)
        dataFile->QueryInterface(IID_IHostDataFile, file.OutVoid());
    return DrevikDataChildData::GetOrCreate(file.Get());
}

} // namespace

// The base is built first, so the data document and data file can be asked for while mPersist is
// initialised. mPersist is the first member and receives *this before the others exist, so its
// constructor must not call back into them. The dialog run and view factory are read once here;
// installing others later does not change this document.
NXDoc::NXDoc(IUnknown* hostObject, IUnknown* documentClass, unsigned long flags)
    : DrevikChildDocument(hostObject, documentClass, flags),
      mPersist(*this, GetDataDocument(), ChildDataOf(GetDataFile())), mParams(ParamTable::Shared()),
      mSettingsDialogRun(GetDefaultSettingsDialogRun()), mViewFactory(GetDocViewFactory()),
      mPlotSource(std::make_unique<EventPlotSource>(mPlotData))
{
    mName = L"Norvex Document";
}

// Defined here, where NXDocBatchJob is a complete type, because the unique_ptr member needs that
// to delete it.
NXDoc::~NXDoc() = default;

// Each cast picks the interface's own base pointer, since with several bases the faces have
// different addresses. The fallback returns directly and so skips the AddRef at the end.
HRESULT NXDoc::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    if (iid == IID_INXDocInterface)
        *object = static_cast<INXDocInterface*>(this);
    else if (iid == IID_IOnlineDataSink)
        // The sink face that GetSubObject hands out answers for itself.
        *object = static_cast<IOnlineDataSink*>(this);
    else if (iid == IID_INXBatchJob) {
        // The job object belongs to the document through mBatchJob. The reference taken below is
        // counted on the document, which must therefore stay alive as long as the face is used.
        if (!mBatchJob)
            mBatchJob = std::make_unique<NXDocBatchJob>(*this);
        *object = static_cast<INXBatchJob*>(mBatchJob.get());
    } else
        return InternalQueryInterface(iid, object);
    AddRef();
    return S_OK;
}

HRESULT NXDoc::Detach()
{
    // The result is not looked at, so a failure reported here does not keep the runner and the
    // base from being let go.
    KVT::CallAtBoundary([&] { DeleteFormulaObjects(); });
    // The runner reads through the data document, which the document lets go of now.
    mRunner.reset();
    return DrevikChildDocument::Detach();
}

HRESULT NXDoc::GetSubObject(unsigned long index, unsigned long kind, unsigned long* value, IUnknown** object)
{
    if (value)
        *value = 0;
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // S_FALSE passes a SUCCEEDED test, so a caller has to check the returned pointer, which is
    // null here.
    if (index != 0 || kind != 2)
        return S_FALSE;
    *object = static_cast<IOnlineDataSink*>(this);
    AddRef();
    return S_OK;
}

HRESULT NXDoc::Attached()
{
    // Restore runs this again, so the steps must bear repeating: the runner, table data and
    // manager are reused once made, and only missing formula objects are created.
    return KVT::CallAtBoundary([&] {
        SettingsCollection& settings = GetSettings();
        IUnknown* const dataDocument = GetDataDocument();
        // A channel slot may have no settings group; such slots are skipped.
        for (uint32_t i = 0; i < settings.GetChannelCount(); ++i)
            if (Settings1* group = settings.GetChannelAt(i))
                group->AttachDetectionSet(dataDocument);
        settings.AddChannel(settings.GetCurrentChannel(), -1, dataDocument);
        UpdateOnlineAdvise();
        GetCycleDetector();
        EnsureTableViewData();
        GetTableViewMgr();
        CreateFormulaObjects();
    });
}

void NXDoc::StateEnabled(IHUXCommandState& state)
{
    state.SetEnabled(VARIANT_TRUE);
}

bool NXDoc::IsOnlineMode() const
{
    // GetSettings is not const, hence the cast; here the setting is only read.
    return const_cast<NXDoc*>(this)->GetSettings().GetBool(Id::kOnline);
}

bool NXDoc::HasAnalysis() const
{
    return const_cast<NXDoc*>(this)->GetSettings().GetBool(Id::kRegionAnalysed);
}

int32_t NXDoc::GetChannelCount() const
{
    ComRef<IHostRecordData> data;
    if (IUnknown* file = GetDataFile())
        file->QueryInterface(IID_IHostRecordData, data.OutVoid());
    LONG count = 0;
    // The count is ignored after a failed call, so whatever the host may have left in it is not
    // returned.
    if (!data || FAILED(data->GetChannelCount(&count)))
        return 0;
    return count;
}

void NXDoc::SaveTableState(KVT::BinOStream& out)
{
    GetTableViewMgr()->SaveState(0, &out);
}

HRESULT NXDoc::LoadTableState(KVT::BinIStream& in)
{
    // Other failures go back as the result and leave the decision to the caller.
    const HRESULT result = GetTableViewMgr()->LoadState(0, &in);
    // A record of a newer version stops the whole stream, as any newer part does.
    if (result == KVT::kResultNewerVersion)
        throw XKVT(result);
    return result;
}

TVF_TableViewMgr* NXDoc::GetTableViewMgr()
{
    // Adopt takes over the reference the new object starts with; a plain assignment would add a
    // second one and leak the object.
    if (!mTableViewMgr)
        mTableViewMgr = ComRef<TVF_TableViewMgr>::Adopt(
            new TVF_TableViewMgr(TVF_TableViewMgr::kDefaultColumnWidth, kTableColumnCount));
    return mTableViewMgr.Get();
}

IDocTableData* NXDoc::EnsureTableViewData()
{
    // The runner is asked for first because the table data works over it. If any part is lacking
    // the member stays null, and the next call tries again.
    if (!mTableData && GetCycleDetector() && mViewFactory)
        mTableData = mViewFactory->MakeTableData(*this);
    return mTableData.Get();
}

void NXDoc::GetTableViewData(ITableStoredRowInfo** rows)
{
    if (!rows)
        return;
    *rows = nullptr;
    // Detach resets the runner but not mTableData, so the data document is checked as well: a
    // detached document hands out null.
    if (GetDataDocument() && EnsureTableViewData())
        mTableData->QueryInterface(IID_ITableStoredRowInfo, reinterpret_cast<void**>(rows));
}

void NXDoc::SaveColumnFormats(KVT::BinOStream& out)
{
    if (IDocTableData* data = EnsureTableViewData()) {
        data->SaveColumnFormats(out);
        return;
    }
    // The pair -1, -1 is an empty list. It must be written even without a table, or the reader
    // would take whatever follows in the stream for column formats.
    out.Write(kColumnFormatsEnd);
    out.Write(kColumnFormatsEnd);
}

bool NXDoc::LoadColumnFormats(KVT::BinIStream& in)
{
    if (IDocTableData* data = EnsureTableViewData())
        return data->LoadColumnFormats(in);
    // Without a runner there is no table to keep them: entries of four values until the pair
    // -1, -1 are read past.
    while (in.IsGood()) {
        // Starting from 0 keeps a failed read from looking like the end mark. For the values 3, 0,
        // 90, 1, -1, -1 the first pass takes 3 and skips three values, and the second finds the
        // pair and returns true.
        int32_t first = 0;
        in.Read(first);
        if (first == kColumnFormatsEnd) {
            int32_t second = 0;
            in.Read(second);
            // A single -1 followed by another value is a damaged block and gives false.
            return in.IsGood() && second == kColumnFormatsEnd;
        }
        // Counts from 1 because the entry's first value has already been read.
        for (int32_t i = 1; i < kColumnFormatFields && in.IsGood(); ++i) {
            int32_t skipped = 0;
            in.Read(skipped);
        }
    }
    // Reached only when the stream fails before an end mark.
    return false;
}

// Rows in the order the host's table holds them.
HUX_DEFINE_EVENT_TABLE(
    NXDoc, HUXDocument, HUXObserverEntry<AdaptArgsU64>(&GetHostDocEventId44, &NXDoc::OnCommentSelected),
    HUXCommandEntry(&GetNXDocCommandId1, &NXDoc::ExecSettings),
    HUXCommandStateEntry(&GetNXDocCommandId1, &NXDoc::StateEnabled),
    HUXCommandEntry(&GetNXDocCommandId2, &NXDoc::ExecAnalysisView),
    HUXCommandStateEntry(&GetNXDocCommandId2, &NXDoc::StateEnabled),
    HUXCommandEntry(&GetNXDocCommandId12, &NXDoc::ExecTableView),
    HUXCommandStateEntry(&GetNXDocCommandId12, &NXDoc::StateEnabled),
    HUXCommandEntry(&GetNXDocCommandId6, &NXDoc::ExecOnlineMode),
    HUXCommandStateEntry(&GetNXDocCommandId6, &NXDoc::StateOnlineMode),
    HUXCommandEntry(&GetNXDocCommandId4, &NXDoc::ExecPeakMarkers),
    HUXCommandStateEntry(&GetNXDocCommandId4, &NXDoc::StatePeakMarkers),
    HUXCommandEntry(&GetNXDocCommandId9, &NXDoc::ExecAnalyze),
    HUXCommandStateEntry(&GetNXDocCommandId9, &NXDoc::StateAnalyze),
    HUXCommandEntry(&GetNXDocCommandId8, &NXDoc::ExecClearAnalysis),
    HUXCommandStateEntry(&GetNXDocCommandId8, &NXDoc::StateClearAnalysis),
    HUXCommandEntry(&GetNXDocCommandId10, &NXDoc::ExecHelp),
    HUXCommandStateEntry(&GetNXDocCommandId10, &NXDoc::StateEnabled),
    HUXCommandEntry(&GetNXDocCommandId7, &NXDoc::ExecReselect),
    HUXCommandStateEntry(&GetNXDocCommandId7, &NXDoc::StateReselect),
    HUXObserverEntry<AdaptArgsU32>(&GetHostChildEventId7,
                                   static_cast<void (NXDoc::*)(std::uint32_t)>(&NXDoc::ReportRegion)),
    HUXObserverEntry<AdaptArgsU32>(&GetHostChildEventId5,
                                   static_cast<void (NXDoc::*)(std::uint32_t)>(&NXDoc::Discard)),
    HUXObserverEntry<AdaptArgsU32>(&GetHostChildEventId6,
                                   static_cast<void (NXDoc::*)(std::uint32_t)>(&NXDoc::Restore)),
    HUXObserverEntry<AdaptArgsU32x3>(&GetHostFixedEventId, &NXDoc::OnDocumentReady),
    // The payload of host event 6 starts with the channel; the channel list after it is not read.
    HUXObserverEntry<AdaptArgsU32>(&GetHostDocEventId6, &NXDoc::OnChannelsChangedEvent),
    HUXObserverEntry<AdaptArgsNone>(&GetHostDocEventId4, &NXDoc::OnHostEvent4),
    HUXObserverEntry<AdaptArgsU64>(&GetHostDocEventId14, &NXDoc::OnDataRemoved),
    HUXObserverEntry<AdaptArgsU64>(&GetHostDocEventId16, &NXDoc::OnDataReplaced),
    HUXObserverEntry<AdaptArgsNone>(&GetHostDocEventId18, &NXDoc::HidePeakMarkers),
    HUXObserverEntry<AdaptArgsU32>(&GetHostDocEventId20, &NXDoc::OnChannelCleared),
    HUXObserverEntry<AdaptArgsU32>(&GetHostDocEventId22, &NXDoc::OnChannelCleared),
    HUXObserverEntry<AdaptArgsU32x3>(&GetHostDocEventId34, &NXDoc::OnChannelsChangedInView),
    HUXMessageEntry(&NXAnalyzeMsgId::GetId, kMatchWholeId, &NXDoc::MsgAnalyze),
    HUXMessageEntry(&NXCopyToDataSheetMsgId::GetId, kMatchWholeId, &NXDoc::MsgCopyToDataSheet),
    HUXMessageEntry(&NXClearAnalysisMsgId::GetId, kMatchWholeId, &NXDoc::MsgClearAnalysis))

ICustomDocClass* CreateNXDocClass()
{
    // Detach gives the new object's one reference to the caller, who has to release it.
    return ComRef<HUXDocumentClass<NXDoc>>::Adopt(
               new HUXDocumentClass<NXDoc>(KVT::String(L"Norvex Document"), &NX::NXDocGUID, &kNXDocCategory,
                                           GetNXDocTypeId(), kNXDocClassValue, 0))
        .Detach();
}

} // namespace NX::Doc
