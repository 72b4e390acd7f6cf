// The module's scratch compound file.
#pragma once

#include "base/String.h"

#include <objidl.h>

namespace KVT {

// A compound storage on a new file at path, deleted when the root storage is
// released. An empty path makes a temporary file whose name begins with "KVT".
// On failure *out stays null and the file error is returned.
HRESULT CreateRootStorage(const KVT::String& path, IStorage** out);
// The form the callers use, with a mode and flags that they pass as 0.
HRESULT CreateRootStorage(const KVT::String& path, DWORD grfMode, DWORD flags, IStorage** out);

} // namespace KVT
