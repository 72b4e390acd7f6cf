/*
 * Supplies the table data with what the document's runner and settings hold, keeping no event
 * values of its own. The runner is fetched anew on a call and may be absent; the counts are then
 * 0, the texts empty and a record is -1, so the table shows an empty grid instead of failing.
 * Changes to the document therefore need no notice to this object.
 */
#include "views/DocTableViewSource.h"

#include "document/CycleDetector.h"
#include "document/NXDoc.h"
#include "document/SettingIds.h"
#include "document/SettingsCollection.h"

namespace NX {

int32_t DocTableViewSource::CollectDisplayedParams()
{
    Doc::CycleDetector* runner = mDocument.GetCycleDetector();
    return runner ? runner->CollectDisplayedParams() : 0;
}

// The empty list is a member because the result is a reference, which must outlive the call.
const std::vector<int32_t>& DocTableViewSource::GetDisplayedParams() const
{
    const Doc::CycleDetector* runner = mDocument.GetCycleDetector();
    return runner ? runner->GetDisplayedParams() : mNone;
}

uint64_t DocTableViewSource::GetEventCount() const
{
    const Doc::CycleDetector* runner = mDocument.GetCycleDetector();
    return runner ? runner->GetEventCount() : 0;
}

void DocTableViewSource::GetEventValue(KVT::String& text, int32_t paramId, uint64_t n, double* value) const
{
    if (const Doc::CycleDetector* runner = mDocument.GetCycleDetector())
        runner->GetEventValue(text, paramId, n, value);
    else
        text = KVT::String();
}

void DocTableViewSource::GetParamHeading(KVT::String& text, int32_t paramId) const
{
    if (const Doc::CycleDetector* runner = mDocument.GetCycleDetector())
        runner->GetParamHeading(text, paramId);
    else
        text = KVT::String();
}

bool DocTableViewSource::IsSummaryShown() const
{
    return mDocument.GetSettings().GetBool(Doc::Id::kShowSummary);
}

// The runner takes 32-bit record numbers. One outside 0 to INT32_MAX gets the base class's answer,
// not a cut-off number.
double DocTableViewSource::GetRecordStartSeconds(int64_t record) const
{
    const Doc::CycleDetector* runner = mDocument.GetCycleDetector();
    if (!runner || record < 0 || record > INT32_MAX)
        return TableViewSource::GetRecordStartSeconds(record);
    return runner->GetRecordStartSeconds(static_cast<int32_t>(record));
}

// The runner's mark for no record becomes -1, which the export writes as empty cells.
int64_t DocTableViewSource::GetEventRecord(uint64_t n) const
{
    const Doc::CycleDetector* runner = mDocument.GetCycleDetector();
    if (!runner || n >= runner->GetEventCount())
        return -1;
    const int32_t record = runner->GetEvent(n).mRecord;
    return record == Doc::CycleDetector::kNoRecord ? -1 : record;
}

double DocTableViewSource::GetParamSecondsPerUnit(int32_t paramId) const
{
    const Doc::CycleDetector* runner = mDocument.GetCycleDetector();
    return runner ? runner->GetParamSecondsPerUnit(paramId) : 0.0;
}

void DocTableViewSource::HoldSourceUnits(bool hold)
{
    if (Doc::CycleDetector* runner = mDocument.GetCycleDetector())
        runner->HoldSourceUnits(hold);
}

// The creation's result is not passed on, so a caller must be ready for a null pointer.
ComRef<IHostProgress> DocTableViewSource::OpenProgress(const wchar_t* title)
{
    ComRef<IHostProgress> progress;
    Doc::CreateHostProgress(progress, title, L"", nullptr, L"");
    return progress;
}

} // namespace NX
