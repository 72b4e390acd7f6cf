/*
 * Reads version and processor facts; the version is queried once, on first use, and then shared.
 */
#include "platform/owl/System.h"

namespace OWL {

const OSVERSIONINFOW& TSystem::GetVersionInfo()
{
    static const OSVERSIONINFOW info = [] {
        OSVERSIONINFOW v{};
        // GetVersionExW requires the size beforehand.
        v.dwOSVersionInfoSize = sizeof(v);
        ::GetVersionExW(&v);
        return v;
    }();
    return info;
}

unsigned TSystem::GetNumProcessors()
{
    SYSTEM_INFO si{};
    ::GetSystemInfo(&si);
    return si.dwNumberOfProcessors;
}

} // namespace OWL
