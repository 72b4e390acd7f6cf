// The parameters that can carry a marker in the Analysis View, each with its own display
// switch (settings 2013 to 2022), their labels, and whether an event shows one.
#pragma once

#include "base/String.h"
#include "engine/EventFCalc.h"

#include <cstdint>
#include <vector>

namespace NX::Doc {

class EventPlotDocument;

class MarkerSet
{
public:
    explicit MarkerSet(EventPlotDocument& document);

    // The marker parameters in menu order.
    const std::vector<int32_t>& GetIds() const { return mIds; }
    // The display switch of a marker parameter; -1 for any other id.
    static int32_t SettingOf(int32_t paramId);

    // The switch is on, the parameter belongs to the analysis type and the event's value of
    // it is a number.
    bool IsShown(const NX::Enum::EventFCalc& event, int32_t paramId, int32_t settingId) const;
    // The current analysis type (setting 2000) reports the parameter.
    bool HasParam(int32_t paramId) const;
    // "Start", "Peak" and "End" for 0, 3 and 57; the type's short name for any other.
    KVT::String GetLabel(int32_t paramId) const;

private:
    std::vector<int32_t> mIds;
    EventPlotDocument& mDocument;
};

} // namespace NX::Doc
