/*
 * Decides which event parameters can be drawn as markers, under which switch and with what label.
 * The list of parameters is fixed, while the answers depend on the document's current settings and
 * analysis type, which are read afresh on each call.
 */
#include "document/MarkerSet.h"

#include "document/EventPlotDocument.h"
#include "document/SettingIds.h"
#include "document/SettingsCollection.h"

#include <cmath>
#include <iterator>

namespace NX::Doc {

MarkerSet::MarkerSet(EventPlotDocument& document)
    : mIds(std::begin(Id::kMarkerParams), std::end(Id::kMarkerParams)), mDocument(document)
{
}

int32_t MarkerSet::SettingOf(int32_t paramId)
{
    // The position in the array gives the switch, so reordering kMarkerParams would tie stored
    // switches to other parameters.
    for (size_t i = 0; i < std::size(Id::kMarkerParams); ++i)
        if (Id::kMarkerParams[i] == paramId)
            return Id::kFirstMarker + static_cast<int32_t>(i);
    return -1;
}

bool MarkerSet::IsShown(const NX::Enum::EventFCalc& event, int32_t paramId, int32_t settingId) const
{
    // The event's value is fetched only once the switch is on and the type has the parameter; NaN
    // and infinity then hide the marker.
    return mDocument.Settings().GetBool(settingId) && HasParam(paramId) &&
           std::isfinite(static_cast<double>(event.GetValue(paramId)));
}

bool MarkerSet::HasParam(int32_t paramId) const
{
    const SettingsCollection& settings = mDocument.Settings();
    return settings.GetParamTable().FindRow(settings.GetAnalysisType(), paramId) >= 0;
}

KVT::String MarkerSet::GetLabel(int32_t paramId) const
{
    switch (paramId) {
    case 0:
        return KVT::String(L"Start");
    case 3:
        return KVT::String(L"Peak");
    case 57:
        return KVT::String(L"End");
    default: {
        const SettingsCollection& settings = mDocument.Settings();
        return settings.GetParamTable().GetShortName(settings.GetAnalysisType(), paramId);
    }
    }
}

} // namespace NX::Doc
