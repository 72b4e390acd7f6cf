// The module object of the window library: made when the module DLL is attached to a process
// and kept until it is detached. Resource loading, window classes and the view classes'
// module record take the module's instance handle from it.
#pragma once

#include "platform/owl/Module.h"

namespace HostClient {

// The module object; null before process attach and after detach (and in a program that
// links the client without the module DLL).
OWL::TModule* GetModuleObject() noexcept;
// Takes ownership; the previous object, if any, is deleted.
void SetModuleObject(OWL::TModule* module) noexcept;
// Deletes the module object.
void DeleteModuleObject() noexcept;

} // namespace HostClient
