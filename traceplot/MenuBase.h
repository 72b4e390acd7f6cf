// The menu of the zoom control's ratio button, built from the module's menu template.
#pragma once

#include "platform/owl/Menu.h"

namespace KVT {

class MenuBase : public OWL::TMenu
{
public:
    // An empty menu when there is no template.
    explicit MenuBase(const void* menuTemplate) : OWL::TMenu(menuTemplate) {}
};

} // namespace KVT
