#include "hostclient/ModuleObject.h"

namespace HostClient {

namespace {
// Constant-initialised: set at process attach, before any dynamic initialiser could need it.
OWL::TModule* gModule = nullptr;
} // namespace

OWL::TModule* GetModuleObject() noexcept
{
    return gModule;
}

void SetModuleObject(OWL::TModule* module) noexcept
{
    OWL::TModule* previous = gModule;
    gModule = module;
    delete previous;
}

void DeleteModuleObject() noexcept
{
    SetModuleObject(nullptr);
}

} // namespace HostClient
