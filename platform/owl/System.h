#pragma once
// Facts about the running system.
#include <windows.h>

namespace OWL {

class TSystem
{
public:
    static const OSVERSIONINFOW& GetVersionInfo();
    static unsigned GetMajorVersion() { return GetVersionInfo().dwMajorVersion; }
    static unsigned GetMinorVersion() { return GetVersionInfo().dwMinorVersion; }
    static unsigned GetPlatformId() { return GetVersionInfo().dwPlatformId; }
    static bool IsNT() { return GetPlatformId() == VER_PLATFORM_WIN32_NT; }
    // Every system this runs on draws controls with a 3-D look.
    static bool Has3dUI() { return GetMajorVersion() >= 4; }
    static unsigned GetNumProcessors();
};

} // namespace OWL
