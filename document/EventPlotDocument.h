// What the Analysis View's event plot reads of its analysis document. The document answers
// in the module; tests answer with scripted event records.
#pragma once

#include "base/String.h"
#include "document/CycleDetector.h"

#include <cstdint>

namespace NX::Doc {

class SettingsCollection;

class EventPlotDocument
{
public:
    // The current event's record; null without a runner. A record whose block is
    // CycleDetector::kNoRecord is no event.
    virtual const StoredEvent* CurrentEvent() = 0;
    virtual SettingsCollection& Settings() = 0;
    // Seconds per tick of a block; 0 when the host cannot say.
    virtual double SecondsPerTick(int32_t block) = 0;
    // The data file's record access (IHostRecordData), not owned; may be null.
    virtual IUnknown* HostData() = 0;
    // CycleDetector::GetEventValue of the current event; false without a runner.
    virtual bool GetEventValue(KVT::String& text, int32_t paramId, double* value) = 0;
    // The source channel's unit and prefix code (NXDoc::GetSourceUnits).
    virtual void GetSourceUnits(KVT::String& unit, int32_t& prefixCode) = 0;

protected:
    ~EventPlotDocument() = default;
};

} // namespace NX::Doc
