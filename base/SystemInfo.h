#pragma once
// The system and version information, read once per process.
#include <windows.h>

namespace KVT {

struct SystemInfoRecord
{
    SYSTEM_INFO SystemInfo;
    OSVERSIONINFOW Version; // dwOSVersionInfoSize 276
};

const SystemInfoRecord& GetSystemInfoCached();

} // namespace KVT
