/*
 * Reads and writes the peak detector's parameters, prepares its sources and connects the
 * enumerator to the detection loop in Run. SetSources must come after Read, since it derives the
 * tick width that Run tests.
 */
#include "engine/CAPPeakDet.h"

#include "engine/CalcEnumDescriptor.h"
#include "engine/CalcEnumNumericParamsClass.h"
#include "engine/MsTicks.h"
#include "engine/ChannelReader.h"

namespace NX::Enum::CAPPeakDet {

// Missing numbers leave their fallbacks: an empty text gives the least height and a width of -1,
// which means no width test.
void Params::Read(std::wistream& in)
{
    mMinHeight = 0.0;
    mMinWidth = -1.0;
    double value = 0.0;
    if (in >> value) {
        mMinHeight = value;
        if (in >> value)
            mMinWidth = value;
    }
    if (!(mMinHeight >= kLeastMinHeight)) // also a NaN
        mMinHeight = kLeastMinHeight;
    ReadRegion(in, mLimits);
}

void Params::Write(std::wostream& out)
{
    NX::ParamHelper::WriteNumber(out, mMinHeight);
    out << L' ';
    NX::ParamHelper::WriteNumber(out, mMinWidth);
    out << L' ';
    WriteLimits(out);
}

void Params::SetSources(int32_t count, IUnknown** sources, void*)
{
    AppendSources<>(count, sources);
    DeriveTicks();
}

void Params::DeriveTicks()
{
    // A width of 0, a negative one or a NaN gives 0 ticks, which every confirmed fall satisfies.
    mMinWidthTicks = mMinWidth > 0.0 ? std::max(TicksOverMsPerTick(mMinWidth, mTickInterval), 0) : 0;
}

bool Algorithm::Step(State& state, Params& params, Event& out)
{
    auto* channel = params.mSources.GetCount() > 0
                        ? dynamic_cast<EEH3::FloatExWrapper*>(params.mSources.GetAt(0))
                        : nullptr;
    // Without a sample channel the position goes to the record end, so nothing more is awaited.
    if (!channel) {
        state.mPosition = kRecordEndOffset;
        return false;
    }
    EEH3::ChannelReader reader(*channel);
    return Run(state, params, reader, out);
}

CalcEnums::CalcEnumClassBase2& GetClassObject()
{
    static CalcEnums::CalcEnumNumericParamsClass<Enumerator> object(
        CalcEnums::GetCalcEnumDescriptor(CalcEnums::CalcEnumFunction::CAPPeakDet));
    return object;
}

} // namespace NX::Enum::CAPPeakDet
