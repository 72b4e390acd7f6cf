// A formula over channels as a sample source: reads its input channels' sample enumerators
// block by block and gives the formula's value at every tick.
#pragma once

#include "host/calc/Program.h"
#include "host/com/ComObject.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/IEnumFloatEx.h"

#include <memory>
#include <vector>

namespace Host::Calc {

class FormulaSamples : public ComObject<IEnumFloatEx>
{
public:
    static constexpr int64_t kUnbounded = -1;

    // inputs: one reader per input of the program, each standing at start. The formula
    // ends where its first input ends, or at limit (a tick) when that is not kUnbounded; a
    // formula without inputs runs to limit.
    FormulaSamples(std::shared_ptr<const Program> program, const SampleExpr* expr,
                   std::vector<ComRef<IEnumFloatEx>> inputs, double secondsPerTick, int32_t start,
                   int64_t limit);

    HRESULT STDMETHODCALLTYPE GetPosition(LONG* tick) override;
    HRESULT STDMETHODCALLTYPE Skip(LONG count) override;
    HRESULT STDMETHODCALLTYPE Reset() override;
    HRESULT STDMETHODCALLTYPE Clone(IEnumFloatEx** copy) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(HostSampleTiming* info) override;
    HRESULT STDMETHODCALLTYPE Read(LONG count, float* buffer, LONG* read) override;

private:
    HRESULT MoveTo(int64_t target);

    std::shared_ptr<const Program> mProgram;
    const SampleExpr* mExpr;
    std::vector<ComRef<IEnumFloatEx>> mInputs;
    std::vector<std::vector<float>> mPending; // read from an input, not yet used
    std::vector<bool> mEnded;                 // the input said nothing more will come
    double mSecondsPerTick;
    int32_t mStart;
    int64_t mLimit;
    int64_t mPosition;
};

} // namespace Host::Calc
