// An Action Potential analysis run through the module's analysis document on a data document
// of the stand-in host, beside the host's own read of the calculation object it made.
#pragma once

#include "bench/RealPath.h"

#include "document/AnalysisType.h"
#include "host/data/Recording.h"

#include <cstdint>
#include <memory>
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

// The host's document and view services, which a module document needs (once for the process).
void InstallDocViewServicesOnce(HostWithModule& host);

// The module's analysis document opened on a data document of the recording, for runs timed
// one at a time: two of them can take turns, so that both see the machine alike.
class AnalysisDocumentRuns
{
public:
    // The analysis type's settings stay as they come (an Action Potential one is given a
    // minimum width of 0.5 ms).
    AnalysisDocumentRuns(HostWithModule& host, Host::Recording recording, int32_t analysisType);
    ~AnalysisDocumentRuns();
    AnalysisDocumentRuns(const AnalysisDocumentRuns&) = delete;
    AnalysisDocumentRuns& operator=(const AnalysisDocumentRuns&) = delete;

    // One run through the document: its seconds. Throws when the run fails.
    double Run();
    // Of the last run: the events its runner kept and the event getters it made.
    int64_t Events() const { return mEvents; }
    uint64_t GettersMade() const { return mGettersMade; }
    // The host's events of the calculation object the runs made, read as a view would.
    int64_t ReadObjectEvents() const;
    // The calculation object's expression, other objects named in it written out.
    std::wstring Expression() const;

private:
    struct Opened;
    std::unique_ptr<Opened> mOpened;
    int64_t mEvents = 0;
    uint64_t mGettersMade = 0;
};

// Medians of runs of each over the recording (an Action Potential analysis unless another
// type is given, whose settings stay as they come); the object is not read when readObject
// is false.
DocumentRunFigures TimeDocumentRun(HostWithModule& host, Host::Recording recording, int runs,
                                   bool readObject = true, int32_t analysisType = NX::Doc::kActionPotential);

} // namespace Bench
