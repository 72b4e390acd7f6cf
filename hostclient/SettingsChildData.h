// Where the analysis child data hangs on a host data file, for whoever reads its settings face
// without knowing the document that made it: the engine's stages find it under the type id of
// kSettingsChildDataType in the file's child-data list.
#pragma once

#include "hostclient/INXSettingsChildData.h"
#include "platform/hostapi/IHostDataFile.h"

namespace NX {

// {D8AA2BED-3FB0-45FD-869D-D02BB0EB9829}
inline constexpr GUID kSettingsChildDataType = {
    0xD8AA2BED, 0x3FB0, 0x45FD, {0x86, 0x9D, 0xD0, 0x2B, 0xB0, 0xEB, 0x98, 0x29}};

// The child-data type id of the analysis child data (fetched once from the type registry).
unsigned long GetSettingsChildTypeId();

// The source-channel reference of a data file's analysis child data into *reference. A file whose
// list has no such child yet gives kNoSourceRef, the reference a new one starts with. S_FALSE,
// *reference untouched, when there is no data file or list, when the child of the type does not
// answer INXSettingsChildData, or when the type registry cannot be reached.
HRESULT ReadSourceRef(IHostDataFile* dataFile, LONGLONG* reference) noexcept;

} // namespace NX
