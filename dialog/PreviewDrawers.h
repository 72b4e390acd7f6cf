// The unit mappers and the event drawer of the detection previews: the source trace keeps its
// channel's units, the detection function's trace shows the units the sibling extension gives
// for them, and the formula object's events are marked over the pane.
#pragma once

#include "platform/hostapi/IVYDetectionSettings.h"
#include "traceplot/EventDrawer.h"
#include "traceplot/UnitMapper.h"

namespace NX {

class SourceMapper : public DrevikDraw::UnitMapper
{
public:
    using UnitMapper::UnitMapper;

    void MapUnits(KVT::String& out, const KVT::String& source, int prefixIn, int* outPrefix) override;
};

// The units of the detection function for the source's units; "?" without detection settings.
class PPPNUN : public DrevikDraw::UnitMapper
{
public:
    // settings: not counted; the preview's settings copy keeps it alive longer than the drawer.
    PPPNUN(LONG sourceChannel, LONG requestFlags, IVYDetectionSettings* settings)
        : UnitMapper(sourceChannel, requestFlags), mSettings(settings)
    {
    }

    void MapUnits(KVT::String& out, const KVT::String& source, int prefixIn, int* outPrefix) override;

private:
    IVYDetectionSettings* mSettings;
};

class EventDrawer : public DrevikDraw::EventDrawer
{
public:
    explicit EventDrawer(LONGLONG eventObject) : DrevikDraw::EventDrawer(0, eventObject) {}
};

} // namespace NX
