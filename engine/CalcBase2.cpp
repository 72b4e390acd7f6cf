/*
 * Runs the scan of CalcBase2.h on real sources: Step casts them to a sample channel and an event
 * list and hands both to Run, whose progress stays in the State between calls.
 */
#include "engine/CalcBase2.h"

#include "engine/CalcEnumDescriptor.h"
#include "engine/CalcEnumNumericParamsClass.h"
#include "engine/ChannelReader.h"
#include "engine/EventReader.h"

namespace NX::Enum::CalcBase2 {

void Base2Params::AccessParam(int index, double* value, bool set)
{
    switch (index) {
    case 0:
        AccessInt(mMidPltPercent, value, set, 50.0);
        break;
    case 1:
        AccessInt(mTauStart, value, set, 50.0);
        break;
    case 2:
        AccessInt(mTauEnd, value, set, 5.0);
        break;
    case 3:
        AccessInt(mPlateauCenterPercent, value, set, 50.0);
        break;
    default:
        break;
    }
}

void Base2Params::Validate()
{
    // Start 5 and end 50 become 50 and 5, so the level a decay meets first is the start.
    if (mTauStart < mTauEnd)
        std::swap(mTauStart, mTauEnd);
}

void Params::SetSources(int32_t count, IUnknown** sources, void*)
{
    AppendSources<EventBCalcMax>(count, sources);
}

bool Algorithm::Step(State& state, Params& params, Event& out)
{
    // Source 0 is the channel, source 1 the events, as Run numbers them in mAwaitedSource; a
    // missing or differently typed one gives null.
    const uint32_t n = params.mSources.GetCount();
    auto* channel = n > 0 ? dynamic_cast<EEH3::FloatExWrapper*>(params.mSources.GetAt(0)) : nullptr;
    auto* events =
        n > 1 ? dynamic_cast<EEH3::EventWrapperEx<EventBCalcMax>*>(params.mSources.GetAt(1)) : nullptr;
    if (!channel || !events) {
        state.mPosition = kRecordEndOffset;
        return false;
    }
    EEH3::ChannelReader c(*channel);
    EEH3::EventReader<EventBCalcMax> e(*events);
    return Run(state, params, c, e, out);
}

CalcEnums::CalcEnumClassBase2& GetClassObject()
{
    // Built on the first call and shared by later ones.
    static CalcEnums::CalcEnumNumericParamsClass<Enumerator> object(
        CalcEnums::GetCalcEnumDescriptor(CalcEnums::CalcEnumFunction::CalcBase2));
    return object;
}

} // namespace NX::Enum::CalcBase2
