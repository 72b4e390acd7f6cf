// The module DLL as the host loads it: LoadLibraryW, then its one export
// DllRegisterClassObjects with the host's framework. From then on the host reaches the
// module only through the class objects that it registered.
#pragma once

#include "platform/owl/UniqueHandle.h"

#include <windows.h>
#include <unknwn.h>

#include <string>

namespace Host {

// "norvex.dll" in the host executable's folder.
std::wstring ModulePathBesideHost();

class ModuleLoader
{
public:
    ModuleLoader() = default;
    // Frees the library. The framework must have dropped the module's class objects by then
    // (they live in the library): destroy the loader after the host.
    ~ModuleLoader();
    ModuleLoader(const ModuleLoader&) = delete;
    ModuleLoader& operator=(const ModuleLoader&) = delete;

    // Loads the module and has it register its classes. The framework's class objects must
    // be registered with COM already (StandInHost::Register), as the module finds the
    // framework through them. Throws std::runtime_error with the reason: the library cannot
    // be loaded, has no DllRegisterClassObjects, or the registration failed.
    void Load(const std::wstring& path, IUnknown* framework);

    HMODULE GetHandle() const { return mModule.Get(); }
    void Unload() noexcept;

private:
    OWL::TLibraryHandle mModule;
};

} // namespace Host
