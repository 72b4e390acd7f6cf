// The real path: the stand-in host's calculation service compiles an expression of its
// language, makes the enumerators of its module function calls through their class objects,
// and reads the outermost call's events with Next over the host's own sample enumerators.
#pragma once

#include "host/calc/FunctionTable.h"
#include "host/data/DataFile.h"
#include "host/data/Recording.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Bench {

class RealPath
{
public:
    explicit RealPath(Host::Recording recording);
    ~RealPath();

    struct Outcome
    {
        int64_t events = 0;
        int32_t lastTick = -1;
    };

    // Reads every event of the expression over record 0.
    Outcome ReadAll(const std::wstring& expression);

    // Seconds per call of Find (direction 0: forwards, 1: backwards) from each tick, each
    // followed by the read of one event; the chain is made and initialised once.
    double SecondsPerFind(const std::wstring& expression, int32_t direction, const std::vector<int32_t>& from);

    // Where the module's functions come from, for the report.
    const std::string& FunctionSource() const { return mFunctionSource; }

private:
    Host::Calc::FunctionTable mFunctions;
    ComRef<Host::DataFile> mFile;
    std::string mFunctionSource;
};

} // namespace Bench
