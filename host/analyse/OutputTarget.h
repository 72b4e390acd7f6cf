// Where a file the main job writes goes: a file, replaced by a whole new one only (written
// beside it and renamed into place), or a device that takes bytes as they come and can be
// neither made beside nor renamed over (/dev/null, a pipe, the run's own standard streams).
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace Host::Analyse {

enum class TargetKind {
    File,
    StandardOutput, // the run's own (/dev/stdout, /dev/fd/1 under Wine)
    StandardError,  // the run's own (/dev/stderr, /dev/fd/2 under Wine)
    Device,         // a character device or a pipe (/dev/null, NUL, a FIFO)
};

// What path names. Under Wine a Unix path such as /dev/stdout is opened by Wine's server,
// whose standard streams are not the run's: those names are the run's own streams here.
TargetKind ClassifyTarget(const std::wstring& path);

// The bytes written to the device as they are, without a temporary file; S_OK or why not.
HRESULT WriteToDevice(const std::wstring& path, std::string_view bytes);
// The same to an open handle (a standard stream).
HRESULT WriteToHandle(HANDLE handle, std::string_view bytes);

} // namespace Host::Analyse
