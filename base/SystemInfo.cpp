/*
 * Fills one static record from two Windows queries on the first call.
 */
#include "base/SystemInfo.h"

namespace KVT {

const SystemInfoRecord& GetSystemInfoCached()
{
    static const SystemInfoRecord record = [] {
        SystemInfoRecord r{};
        ::GetSystemInfo(&r.SystemInfo);
        // GetVersionExW fails unless the size is set beforehand.
        r.Version.dwOSVersionInfoSize = sizeof(r.Version);
        ::GetVersionExW(&r.Version);
        return r;
    }();
    return record;
}

} // namespace KVT
