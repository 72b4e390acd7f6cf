/*
 * Answers the event plot's questions by asking the analysis document afresh on each call. Nothing
 * is kept here, so the answers follow whichever event is current.
 */
#include "document/DocEventPlotData.h"

#include "document/NXDoc.h"
#include "platform/hostapi/IHostRecordData.h"

namespace NX::Doc {

const StoredEvent* DocEventPlotData::CurrentEvent()
{
    if (!mDocument.GetCycleDetector())
        return nullptr;
    // Null means only that there is no runner; a missing event can't show up as null, since this
    // is the address of a reference.
    return &mDocument.GetEventRecord(mDocument.GetCurrentEvent());
}

SettingsCollection& DocEventPlotData::Settings()
{
    return mDocument.GetSettings();
}

double DocEventPlotData::SecondsPerTick(int32_t block)
{
    ComRef<IHostRecordData> data;
    if (IUnknown* access = HostData())
        access->QueryInterface(IID_IHostRecordData, data.OutVoid());
    // Stays 0.0 when host data, its interface or the call itself fails.
    double seconds = 0.0;
    if (!data || FAILED(data->GetSecondsPerTick(0, block, &seconds)))
        return 0.0;
    return seconds;
}

IUnknown* DocEventPlotData::HostData()
{
    return mDocument.GetRecordData();
}

bool DocEventPlotData::GetEventValue(KVT::String& text, int32_t paramId, double* value)
{
    CycleDetector* runner = mDocument.GetCycleDetector();
    if (!runner)
        return false;
    runner->GetEventValue(text, paramId, mDocument.GetCurrentEvent(), value);
    return true;
}

void DocEventPlotData::GetSourceUnits(KVT::String& unit, int32_t& prefixCode)
{
    mDocument.GetSourceUnits(unit, prefixCode);
}

} // namespace NX::Doc
