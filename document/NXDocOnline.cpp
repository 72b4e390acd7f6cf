// Online mode: the document as its data file's online sink while setting 2009 is on, the
// analysis extended over each delivery of new samples in an open-ended region, and the host
// events that remove or replace data under the region.
#include "document/NXDoc.h"

#include "base/XKVT.h"
#include "document/SettingIds.h"
#include "document/SettingsCollection.h"
#include "hostclient/TypeIds.h"
#include "platform/hostapi/IHostDataFile.h"
#include "platform/hostapi/IEnumEventEx.h"
#include "platform/hostapi/IHostRecordData.h"
#include "tableview/TableViewMgr.h"

#include <algorithm>

namespace NX::Doc {

namespace {

constexpr UINT kDiscontinuousRegionString = 152;
// Written to both the end record and the end tick. RunAnalysis takes this pair as a region without
// an end and walks up to the latest position in the data.
constexpr LONG kOpenEnd = -1;
constexpr LONG kOnlineInterval = 200;
constexpr LONG kNoIntervalFor = static_cast<LONG>(0x80000000u);

// The record that sampling adds next: the number of records (0 when the host gives none).
LONG NextRecord(IUnknown* records)
{
    ComRef<IHostRecordData> data;
    if (records)
        records->QueryInterface(IID_IHostRecordData, data.OutVoid());
    LONG count = 0;
    if (!data || FAILED(data->GetRecordCount(0, &count)) || count < 0)
        return 0;
    // Records are numbered from 0, so the count is also the index of the next one: with records 0
    // to 2 present it is 3.
    return count;
}

} // namespace

// Follows the stored mode, so it has to run after the setting changed; SetOnlineMode therefore
// calls it last.
void NXDoc::UpdateOnlineAdvise()
{
    ComRef<IOnlineDataSource> source;
    if (IUnknown* file = GetDataFile())
        file->QueryInterface(IID_IOnlineDataSource, source.OutVoid());
    if (!source)
        return;
    if (IsOnlineMode())
        source->Advise(this);
    else
        source->Unadvise(this);
}

// Switches the region between an open end and a fixed one, then analyses it again. With store
// false the setting and the modified mark stay untouched, which suits callers that only reopen the
// region of a mode already on, such as ClearAnalysis and OnDataRemoved.
void NXDoc::SetOnlineMode(bool on, bool store)
{
    SettingsCollection& settings = GetSettings();
    if (on) {
        const HostPosition latest = LatestPosition();
        const LONG endRecord = settings.GetLongValue(Id::kRegionEndRecord);
        const LONG endTick = settings.GetLongValue(Id::kRegionEndTick);
        // The old region can simply grow if it ends exactly at the latest sample or is already
        // open. With the latest position at record 4, tick 500, an end at record 4, tick 300
        // leaves a gap and does not continue.
        const bool continues = (endRecord == latest.record && endTick == latest.tick) || endRecord < 0;
        if (!(continues && HasAnalysis())) {
            // Cancel leaves here before any setting is written, so the region and the mode stay as
            // they were.
            if (!continues && HasAnalysis() &&
                ShowMessage(kDiscontinuousRegionString, MB_ICONWARNING | MB_OKCANCEL) == IDCANCEL)
                return;
            // The new region starts with the next record to be sampled.
            settings.SetLong(Id::kRegionStartRecord, NextRecord(RecordAccess()));
            settings.SetLong(Id::kRegionStartTick, 0);
        }
        settings.SetLong(Id::kRegionEndRecord, kOpenEnd);
        settings.SetLong(Id::kRegionEndTick, kOpenEnd);
        PutSourceFormula();
        PutDetectorFormula();
        EnableAnalysisObject(true);
    } else if (HasAnalysis()) {
        // Leaving the mode closes the region at the last sample there is, so data added later is
        // not part of it.
        const HostPosition latest = LatestPosition();
        settings.SetLong(Id::kRegionEndRecord, latest.record);
        settings.SetLong(Id::kRegionEndTick, latest.tick);
    }
    if (store) {
        settings.SetBool(Id::kOnline, on);
        MarkModified();
    }
    if (!settings.GetBool(Id::kNoAnalysis)) {
        // A stored region that was not reset is analysed again over the same region.
        const int32_t ids[] = {Id::kRegionStartRecord, Id::kRegionStartTick, Id::kRegionEndRecord,
                               Id::kRegionEndTick};
        // ResetRegion writes 0 to all four values, so they are kept here and put back before the
        // run. RunAnalysis in turn reads the stored region before its own ClearResults can zero it
        // again.
        int32_t saved[4];
        for (int i = 0; i < 4; ++i)
            saved[i] = settings.GetLongValue(ids[i]);
        ResetRegion();
        for (int i = 0; i < 4; ++i)
            settings.SetLong(ids[i], saved[i]);
        RunAnalysis(true, true);
    }
    UpdateOnlineAdvise();
}

void NXDoc::ExecOnlineMode()
{
    SetOnlineMode(!IsOnlineMode(), true);
}

void NXDoc::StateOnlineMode(IHUXCommandState& state)
{
    // The command is disabled during sampling, so the user cannot switch the mode by it in the
    // middle of a recording.
    state.SetEnabled(IsSampling() ? VARIANT_FALSE : VARIANT_TRUE);
    state.SetCheck(IsOnlineMode() ? 1 : 0, 3);
}

// Both out pointers are optional, and the answer is the same in every state.
HRESULT NXDoc::GetOnlineInfo(LONGLONG* info, short* flag)
{
    if (info)
        *info = 0;
    if (flag)
        *flag = -1;
    return S_OK;
}

HRESULT NXDoc::OnSamplingStarted(LONG, LONG, LONG)
{
    return KVT::CallAtBoundary([&] {
        mSampling = true;
        if (!IsOnlineMode())
            return;
        SettingsCollection& settings = GetSettings();
        // The markers are unlinked before the expressions may change and linked again below if the
        // setting asks for them.
        HidePeakMarkers();
        settings.SetLong(Id::kRegionEndRecord, kOpenEnd);
        settings.SetLong(Id::kRegionEndTick, kOpenEnd);
        settings.SetBool(Id::kNoAnalysis, false);
        // Without an analysis to extend, the region begins at the record about to be sampled and
        // the three expressions are put in place for it.
        if (!HasAnalysis()) {
            settings.SetLong(Id::kRegionStartRecord, NextRecord(RecordAccess()));
            settings.SetLong(Id::kRegionStartTick, 0);
            PutSourceFormula();
            PutDetectorFormula();
            PutMeasureFormula();
            RefreshChannelCalcs();
            HostNotificationKey key;
            SendHostNotification(
                *GetHostDocEventId52(&key, static_cast<std::uint64_t>(MakeChannelReference(
                                               settings.GetLongValue(Id::kDetectorObject), kRefKindObject))));
        }
        if (settings.GetBool(Id::kShowPeakMarkers))
            ShowPeakMarkers();
        const CycleDetector* runner = GetCycleDetector();
        // The last event becomes current, so that OnDataAdded sees the user as following the
        // newest one: with 5 events this is index 4.
        mCurrentEvent = runner && runner->GetEventCount() > 0 ? runner->GetEventCount() - 1 : 0;
        if (NXDocView* view = GetView(0))
            view->RefreshView();
    });
}

HRESULT NXDoc::OnRecordStarted(ULONG, LONGLONG reference, double startTime, LONGLONG, LONGLONG, LONG,
                               short flag)
{
    mOnlineActive = flag != 0 ? -1 : 0;
    mInRecord = true;
    // Ticks are counted per record, so the count starts over with each one.
    mOnlineTicks = 0;
    ComRef<IHostDataFile> file;
    if (IUnknown* object = GetDataFile())
        object->QueryInterface(IID_IHostDataFile, file.OutVoid());
    LONG record = 0;
    // The record is first resolved to a key and the key then to an index. Both calls must return
    // exactly S_OK; another success code is treated as a failure too.
    if (!file || file->ResolveRecord(&mOnlineRecordKey, reference, startTime) != S_OK ||
        file->GetRecordIndex(mOnlineRecordKey, &record) != S_OK)
        return E_FAIL;
    mOnlineRecord = record;
    if (flag == 0 || !IsOnlineMode())
        return S_OK;
    return KVT::CallAtBoundary([&] {
        SettingsCollection& settings = GetSettings();
        if (!HasAnalysis()) {
            settings.SetLong(Id::kRegionStartRecord, mOnlineRecord);
            settings.SetLong(Id::kRegionStartTick, 0);
            settings.SetBool(Id::kRegionAnalysed, true);
        }
        // Preparing the detector waits for the first OnDataAdded of this record.
        mPreparePending = true;
    });
}

// Adds the delivery to the record's tick count and lets the detector read on to that point. The
// count also grows when the mode is off or no detector exists, so it remains the true length of
// the record so far.
HRESULT NXDoc::OnDataAdded(LONG count)
{
    return KVT::CallAtBoundary([&] {
        mOnlineTicks += static_cast<uint64_t>(std::max<LONG>(count, 0));
        CycleDetector* runner = GetCycleDetector();
        if (!mInRecord || !IsOnlineMode() || !mOnlineActive || !runner)
            return;
        if (mPreparePending) {
            runner->PrepareRecord(mOnlineRecord, 0, true);
            mPreparePending = false;
        }
        const uint64_t before = runner->GetEventCount();
        // The argument is a position in the record, not a step: deliveries of 200 and 300 ticks
        // give calls with 200 and then 500. The cap keeps the value within the largest offset a
        // record can have.
        runner->EnumerateTo(static_cast<int32_t>(std::min<uint64_t>(mOnlineTicks, kRecordEndOffset)));
        if (runner->GetEventCount() == before)
            return;
        // Following the last event: the first new one becomes current.
        if (before > 0 && mCurrentEvent == before - 1)
            mCurrentEvent = before;
        for (int kind : {1, 0})
            if (NXDocView* view = GetView(kind))
                view->RefreshView();
        // The newest rows in view; without a Table View window the manager has nothing to move.
        if (TVF_TableViewMgr* manager = GetTableViewMgr())
            manager->ShowRow(0, -1);
    });
}

HRESULT NXDoc::OnRecordEnded(LONG, LONG, LONG)
{
    // A delivery of 0 ticks makes the detector read up to the final count once more. It has to
    // come before mInRecord is cleared, as OnDataAdded does nothing outside a record.
    const HRESULT read = OnDataAdded(0);
    mInRecord = false;
    if (IsOnlineMode() && mOnlineActive)
        if (CycleDetector* runner = GetCycleDetector())
            runner->DropGetter();
    return read;
}

HRESULT NXDoc::OnSamplingStopped(short, LONG, LONG)
{
    return KVT::CallAtBoundary([&] {
        mSampling = false;
        // The channel calculations are refreshed once more now that the recording is complete.
        if (HasAnalysis() && IsOnlineMode())
            RefreshChannelCalcs();
    });
}

HRESULT NXDoc::GetOnlineInterval(LONG* ms)
{
    if (!ms)
        return E_POINTER;
    *ms = kOnlineInterval;
    return S_OK;
}

HRESULT NXDoc::GetOnlineIntervalFor(LONG, LONG, LONG, LONG* ms)
{
    if (!ms)
        return E_POINTER;
    *ms = kNoIntervalFor;
    return S_OK;
}

void NXDoc::OnDataRemoved(std::uint64_t position)
{
    SettingsCollection& settings = GetSettings();
    const LONG record = HostPositionRecord(static_cast<LONGLONG>(position));
    const LONG tick = HostPositionTick(static_cast<LONGLONG>(position));
    const LONG endRecord = settings.GetLongValue(Id::kRegionEndRecord);
    const LONG endTick = settings.GetLongValue(Id::kRegionEndTick);
    // A removal counts when it lies at or before the region's end; the start is not compared. With
    // the end at record 4, tick 500, positions (4, 500) and (2, 9000) clear the results and (4,
    // 501) does not.
    const bool underRegion =
        endRecord == kOpenEnd || record < endRecord || (record == endRecord && tick <= endTick);
    if (HasAnalysis() && underRegion) {
        mCurrentEvent = 0;
        ClearResults();
        RefreshChannelCalcs();
    }
    // ClearResults may have set the region to 0, so online mode opens it again; store is false
    // because the setting itself has not changed.
    if (IsOnlineMode())
        SetOnlineMode(true, false);
}

void NXDoc::OnDataReplaced(std::uint64_t position)
{
    OnDataRemoved(position);
    // OnDataRemoved keeps the markers when the position is behind the region, and the run it can
    // start may link them again, so they are taken off last.
    HidePeakMarkers();
}

} // namespace NX::Doc
