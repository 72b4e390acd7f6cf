/*
 * Connects the maximum calculation to its parameters and sources. Step picks the channel and the
 * event source by type, wraps them in readers and leaves the work to Run, which keeps its progress
 * in the state between calls.
 */
#include "engine/CalcAMax.h"

#include "engine/CalcEnumDescriptor.h"
#include "engine/CalcEnumNumericParamsClass.h"
#include "engine/ChannelReader.h"
#include "engine/EventReader.h"

namespace NX::Enum::CalcAMax {

void AMaxParams::AccessParam(int index, double* value, bool set)
{
    switch (index) {
    case 0:
        AccessInt(mStartHeightPercent, value, set, 5.0);
        break;
    case 1:
        AccessInt(mRepositionEvent, value, set, 1.0);
        break;
    case 2:
        AccessInt(mEndHeightPercent, value, set, 0.0);
        break;
    default:
        break;
    }
}

void Params::SetSources(int32_t count, IUnknown** sources, void*)
{
    AppendSources<EventBCalcBase>(count, sources);
}

bool Algorithm::Step(State& state, Params& params, Event& out)
{
    const uint32_t n = params.mSources.GetCount();
    auto* channel = n > 0 ? dynamic_cast<EEH3::FloatExWrapper*>(params.mSources.GetAt(0)) : nullptr;
    // A single source has to serve as both channel and event source; with two or more, the events
    // come from the second.
    auto* events =
        n > 0 ? dynamic_cast<EEH3::EventWrapperEx<EventBCalcBase>*>(params.mSources.GetAt(n >= 2 ? 1 : 0))
              : nullptr;
    if (!channel || !events) {
        // Without both sources the record counts as finished, with the same position Run sets at
        // the end of its input.
        state.mPosition = kRecordEndOffset;
        return false;
    }
    EEH3::ChannelReader c(*channel);
    EEH3::EventReader<EventBCalcBase> e(*events);
    return Run(state, params, c, e, out);
}

CalcEnums::CalcEnumClassBase2& GetClassObject()
{
    static CalcEnums::CalcEnumNumericParamsClass<Enumerator> object(
        CalcEnums::GetCalcEnumDescriptor(CalcEnums::CalcEnumFunction::CalcAMax));
    return object;
}

} // namespace NX::Enum::CalcAMax
