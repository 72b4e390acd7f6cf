// What the Table View's data reads of the analysis: the displayed parameters, the detected
// events' values and headings, whether the summary is shown, and a progress display. The
// document's runner answers in the module; tests answer with scripted events.
#pragma once

#include "base/String.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/IHostProgress.h"

#include <cstdint>
#include <limits>
#include <vector>

namespace NX {

class TableViewSource
{
public:
    virtual ~TableViewSource() = default;

    // Rebuilds the displayed parameter list for the current analysis type; its length.
    virtual int32_t CollectDisplayedParams() = 0;
    // The list as last built, in column order.
    virtual const std::vector<int32_t>& GetDisplayedParams() const = 0;
    virtual uint64_t GetEventCount() const = 0;
    // Parameter 58 (TimeDate): its text and no number; any other: an empty text and the value.
    virtual void GetEventValue(KVT::String& text, int32_t paramId, uint64_t n, double* value) const = 0;
    // Short name, then " (unit)" when the parameter has a unit.
    virtual void GetParamHeading(KVT::String& text, int32_t paramId) const = 0;
    // The Bool setting 2002.
    virtual bool IsSummaryShown() const = 0;
    // An opened progress display with the title, or null when none can be made.
    virtual ComRef<IHostProgress> OpenProgress(const wchar_t* title) = 0;

    // For an export: the record (from 0) of event n, -1 when it has none; seconds per unit in
    // which a parameter's values are shown (1 for s, 0.001 for ms), 0 for one that is not a
    // time; while held, values need not ask the host for the source's unit each time.
    virtual int64_t GetEventRecord(uint64_t) const { return -1; }
    virtual double GetParamSecondsPerUnit(int32_t) const { return 0.0; }
    virtual void HoldSourceUnits(bool) {}
    // Where a record (from 0) starts in the file's own time base, in seconds; NaN when the
    // source does not know (the export then has no column for it).
    virtual double GetRecordStartSeconds(int64_t) const;
};

inline double TableViewSource::GetRecordStartSeconds(int64_t) const
{
    return std::numeric_limits<double>::quiet_NaN();
}

} // namespace NX
