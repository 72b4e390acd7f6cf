// The real path: the stand-in host's calculation service compiles an expression of its
// language, makes the enumerators of its module function calls through their class objects,
// and reads the outermost call's events with Next over the host's own sample enumerators.
#pragma once

#include "host/ModuleLoader.h"
#include "host/StandInHost.h"
#include "host/calc/FunctionTable.h"
#include "host/data/DataFile.h"
#include "host/data/Recording.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Bench {

// The stand-in host as norvex-host.exe runs it: its framework and calculation service, with
// norvex.dll (beside the benchmark) loaded and its registered functions read once.
class HostWithModule
{
public:
    HostWithModule(); // throws std::runtime_error with the reason
    const Host::Calc::FunctionTable& Functions() const { return mFunctions; }
    // Functions that norvex.dll does not register, read from the engine linked in instead.
    const std::vector<std::wstring>& LinkedIn() const { return mLinkedIn; }
    Host::Framework& Framework() { return mHost.GetFramework(); }
    // The host itself, for what opens its main window.
    Host::StandInHost& StandIn() { return mHost; }

private:
    Host::ModuleLoader mModule; // freed after the host has let go of the class objects
    Host::StandInHost mHost;
    Host::Calc::FunctionTable mFunctions;
    std::vector<std::wstring> mLinkedIn;
};

class RealPath
{
public:
    RealPath(const HostWithModule& host, Host::Recording recording);
    ~RealPath();

    struct Outcome
    {
        int64_t events = 0;
        int32_t lastTick = -1;
    };

    // Reads every event of the expression over record 0.
    Outcome ReadAll(const std::wstring& expression);

    struct Records
    {
        long size = 0; // bytes per record
        int64_t count = 0;
        std::vector<unsigned char> bytes;
    };
    // The same, keeping every record as the chain delivered it.
    Records ReadRecords(const std::wstring& expression);

    // Seconds per call of Find (direction 0: forwards, 1: backwards) from each tick, each
    // followed by the read of one event, for each of `passes` passes over the ticks on one
    // chain, made and initialised once: the first pass finds the caches empty.
    std::vector<double> SecondsPerFind(const std::wstring& expression, int32_t direction,
                                       const std::vector<int32_t>& from, int passes = 1);

    // Reads every event of the expression once through one chain, then times a forward Find
    // (each followed by the read of one event) from every tick of each set, `passes` times:
    // per set, the median over the passes of the seconds per Find.
    std::vector<double> SecondsPerFindAfterRead(const std::wstring& expression,
                                                const std::vector<std::vector<int32_t>>& sets, int passes);

private:
    const Host::Calc::FunctionTable& mFunctions;
    ComRef<Host::DataFile> mFile;
};

} // namespace Bench
