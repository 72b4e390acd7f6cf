// The Table View's data source in the module: the analysis document's runner, its settings
// and the host's progress display.
#pragma once

#include "views/TableViewSource.h"

namespace NX::Doc {
class NXDoc;
}

namespace NX {

class DocTableViewSource : public TableViewSource
{
public:
    // The document outlives its table data.
    explicit DocTableViewSource(NX::Doc::NXDoc& document) : mDocument(document) {}

    int32_t CollectDisplayedParams() override;
    const std::vector<int32_t>& GetDisplayedParams() const override;
    uint64_t GetEventCount() const override;
    void GetEventValue(KVT::String& text, int32_t paramId, uint64_t n, double* value) const override;
    void GetParamHeading(KVT::String& text, int32_t paramId) const override;
    bool IsSummaryShown() const override;
    ComRef<IHostProgress> OpenProgress(const wchar_t* title) override;
    int64_t GetEventRecord(uint64_t n) const override;
    double GetRecordStartSeconds(int64_t record) const override;
    double GetParamSecondsPerUnit(int32_t paramId) const override;
    void HoldSourceUnits(bool hold) override;

private:
    NX::Doc::NXDoc& mDocument;
    std::vector<int32_t> mNone;
};

} // namespace NX
