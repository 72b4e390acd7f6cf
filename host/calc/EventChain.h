// The enumerators of a call of a module function and of the calls nested in it: made through
// the functions' class objects, given their argument texts once, and per record their sources
// (inner enumerators first), the record with its seconds per tick, and the start tick.
#pragma once

#include "host/calc/FunctionTable.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/ICalcEnum.h"
#include "platform/hostapi/IEnumEventEx.h"
#include "platform/hostapi/IEnumFloatEx.h"
#include "platform/hostapi/IHostDataFile.h"
#include "platform/hostapi/IHostRecordData.h"

#include <memory>
#include <vector>

namespace Host {
class DataFile;
}

namespace Host::Calc {

// Sample readers of the program's channels and of its formulas, for one record.
class SampleSourceFactory
{
public:
    SampleSourceFactory(std::shared_ptr<const Program> program, IHostRecordData* data);

    // The samples of expr in a record from a tick: a channel's own reader when expr is a
    // channel, else a formula over readers of the program's inputs. limit: the tick after
    // the last sample (FormulaSamples::kUnbounded for a formula to run with its inputs).
    ComRef<IEnumFloatEx> Open(const SampleExpr& expr, int32_t record, int32_t start, int64_t limit) const;
    // As Open, but kept, a reader of the channel that an earlier Open gave and that only the
    // caller holds now, starts again at the new place rather than a new one being made.
    ComRef<IEnumFloatEx> Reopen(ComRef<IEnumFloatEx> kept, const SampleExpr& expr, int32_t record,
                                int32_t start, int64_t limit) const;
    double SecondsPerTick(int32_t record) const;
    // Ticks in a record, or -1 when it has none.
    int32_t RecordLength(int32_t record) const;
    // Records in the file.
    int32_t RecordCount() const;

private:
    ComRef<IEnumFloatEx> OpenChannel(int channel, int32_t record, int32_t start) const;

    std::shared_ptr<const Program> mProgram;
    ComRef<IHostRecordData> mData;
    DataFile* mFile = nullptr; // mData, when it is the host's own file: its readers start again
};

class EventChain
{
public:
    // Creates an enumerator for every call and gives it its argument text; throws
    // ExpressionError naming the function that refused.
    EventChain(std::shared_ptr<const Program> program, const FunctionTable& table, IHostDataFile* dataFile);
    ~EventChain();

    // Gives every enumerator its sources for the record and positions it at start; throws
    // ExpressionError naming the function that refused. open: the record may still grow.
    void Initialise(int32_t record, int32_t start, bool open = false);
    void ReleaseSources();

    // The outermost call's event stream and record size.
    IEnumEventEx* Events() const;
    ICalcEnum* Enumerator() const;
    long EventSize() const;

private:
    struct Node
    {
        const EventCall* call = nullptr;
        ComRef<ICalcEnum> enumerator;
        std::vector<std::unique_ptr<Node>> inner;  // per source: the nested call, or null
        std::vector<IUnknown*> raw;                // the sources it is started on, while it starts
        std::vector<ComRef<IEnumFloatEx>> readers; // per source: the samples read last, kept
        std::vector<ComRef<IUnknown>> given;       // per source: what the enumerator was given
    };

    std::unique_ptr<Node> Build(const EventCall& call);
    void InitialiseNode(Node& node, int32_t record, int32_t start, double secondsPerTick, bool open);
    void ReleaseNode(Node& node);

    std::shared_ptr<const Program> mProgram;
    const FunctionTable& mTable;
    ComRef<IHostDataFile> mDataFile;
    SampleSourceFactory mSamples;
    std::unique_ptr<Node> mRoot;
    ComRef<IEnumEventEx> mEvents;
};

} // namespace Host::Calc
