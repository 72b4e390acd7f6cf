// The settings that hold for the whole data file: analysis type, source channel, region,
// views and the host formula objects (numbers 2000 to 2030).
#pragma once

#include "document/SettingsGroup.h"

namespace NX::Doc {

class GlobalSettings : public SettingsGroup
{
public:
    GlobalSettings();
};

} // namespace NX::Doc
