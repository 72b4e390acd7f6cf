// An Action Potential analysis run through the module's analysis document on a data document
// of the stand-in host, beside the host's own read of the calculation object it made.
#pragma once

#include "bench/RealPath.h"

#include "document/AnalysisType.h"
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
    std::wstring expression;        // the calculation object's, other objects named in it written out
    uint64_t gettersMadePerRun = 0; // event getters the runner made in the last run
};

// Medians of runs of each over the recording (an Action Potential analysis unless another
// type is given, whose settings stay as they come); the object is not read when readObject
// is false.
DocumentRunFigures TimeDocumentRun(HostWithModule& host, Host::Recording recording, int runs,
                                   bool readObject = true, int32_t analysisType = NX::Doc::kActionPotential);

} // namespace Bench
