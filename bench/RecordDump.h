// Every record of the analysis chains over varied recordings, written byte for byte to a
// text file, so that two builds can be compared: a change meant only to be faster must give
// the same file.
#pragma once

#include "bench/RealPath.h"

#include <string>

namespace Bench {

// Writes the dump to path; the number of records written.
int64_t DumpChainRecords(const HostWithModule& host, const std::string& path);

} // namespace Bench
