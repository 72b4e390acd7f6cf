// An Action Potential analysis run through the module's analysis document on a data document
// of the stand-in host, beside the host's own read of the calculation object it made.
#pragma once

#include "bench/RealPath.h"

#include "host/data/Recording.h"

#include <cstdint>
#include <string>

namespace Bench {

struct DocumentRunFigures
{
    double runSeconds = 0.0; // the document's run, events kept by its runner
    int64_t runEvents = 0;
    double chainSeconds = 0.0; // the calculation object's events read by the host alone
    int64_t chainEvents = 0;
    std::wstring expression; // the calculation object's, other objects named in it written out
};

// Medians of runs of each over the recording (one record); the object is not read when
// readObject is false.
DocumentRunFigures TimeDocumentRun(HostWithModule& host, Host::Recording recording, int runs,
                                   bool readObject = true);

} // namespace Bench
