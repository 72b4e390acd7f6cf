// Words for a user who sets a setting by number (the main job's --set and stored settings):
// what the setting is, with its unit, and which values it takes; and the settings that decide
// what an analysis type detects, with their values in the source channel's units.
#pragma once

#include "base/PrefixedUnit.h"
#include "document/NXSetting.h"
#include "document/ParamTable.h"

#include <cstdint>
#include <string>

namespace NX::Doc {

class SettingsCollection;

// "minimum peak height (V, an SI value)"; a display switch is named by its parameter's short
// name for the analysis type.
std::wstring SettingName(int32_t id, const ParamTable& table, int32_t analysisType);

// "a number of 0 or more", "a multiple of 10 from 0 to 100", "1 or 0 (true or false)"; the
// source channel (2001) by the recording's channel count when that is known (above 0).
std::wstring AcceptedValues(const NXSetting& setting, int32_t channelCount);

// What a user is told of a value that the setting refuses, given by number or stored: the
// settings dialog's message ("Invalid Height: ...") where it says what the setting takes,
// else "setting 1011 (first APD ...) takes a multiple of 10 from 0 to 100 (%)".
std::wstring SettingRefusal(const NXSetting& setting, const SettingsCollection& settings,
                            int32_t channelCount);

// True when the settings dialog's message for the setting tells a user which values it takes;
// false for the ones that say nothing of the kind ("invalid text", or the internal one of the
// stimulus method, whose control cannot hold a wrong value).
bool HasUserSettingMessage(int32_t id);

// "Action Potential (type 5): minimum peak height 30 mV (setting 1006), ..." for the analysis
// type of the settings; heights in source, the source channel's unit.
std::wstring DescribeDetectionSettings(const SettingsCollection& settings, const KVT::PrefixedUnit& source);

} // namespace NX::Doc
