// Texts of the control bars' tooltips: strings of the module's table, loaded once per process
// with branding.
#pragma once

#include "base/ResourceString.h"
#include "hostclient/HUXCommands.h"

namespace DrevikDraw {

template <UINT Id> const KVT::String& ControlTip()
{
    static const KVT::String text = KVT::LoadResourceString(GetThisModuleInstance(), Id, true);
    return text;
}

} // namespace DrevikDraw
