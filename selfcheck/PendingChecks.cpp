// The contract checks and standard routines that the enumerator self-checks run come with
// the next step of the self-check routines. Until a routine is built here, every sub-test
// that needs it fails with a text that names it: a missing check never passes.
#include "engine/EventBCalcBase.h"
#include "engine/EventBCalcBase2.h"
#include "engine/EventBCalcMax.h"
#include "engine/EventFCalc.h"
#include "engine/EventPkStm.h"
#include "selfcheck/DeterministicChecks.h"
#include "selfcheck/GenericHelper.h"
#include "selfcheck/StandardRoutines.h"
#include "selfcheck/UnitTestException.h"

namespace {

// Ends the calling sub-test by throwing, so no stub below can return as if it had passed. The text
// joins a fixed start and the routine's name: "Not built yet: stdtests::TestNextOffline".
[[noreturn]] void FailNotBuilt(const wchar_t* routine)
{
    KVT::String text(L"Not built yet: ");
    text += routine;
    throw UnitTestException(text);
}

} // namespace

// The parameters are unnamed because nothing is read from them: the stub fails the same way for
// any configuration.
void stdtests::TestNextOffline(const EnumTestConfig&, int32_t)
{
    FailNotBuilt(L"stdtests::TestNextOffline");
}

void stdtests::TestNextOnline(const EnumTestConfig&, int32_t)
{
    FailNotBuilt(L"stdtests::TestNextOnline");
}

// The name is a plain literal, so the failure text is the same for every record type E.
template <class E> void stdtests::GenericHelper<E>::BounceTest(const EnumTestConfig&, bool)
{
    FailNotBuilt(L"stdtests::GenericHelper::BounceTest");
}

template <class E> void stdtests::GenericHelper<E>::OnlineOfflineComparison(const EnumTestConfig&)
{
    FailNotBuilt(L"stdtests::GenericHelper::OnlineOfflineComparison");
}

template <class E> void stdtests::GenericHelper<E>::TestFind(const EnumTestConfig&)
{
    FailNotBuilt(L"stdtests::GenericHelper::TestFind");
}

template <class E> void stdtests::GenericHelper<E>::TestSetSourcesEdulane(const EnumTestConfig&)
{
    FailNotBuilt(L"stdtests::GenericHelper::TestSetSourcesEdulane");
}

// The stubs are templates too and need these lines for callers in other sources to link.
// GenericHelper.cpp instantiates the same members, and a program may hold only one definition of
// each.
template class stdtests::GenericHelper<NX::Enum::EventPkStm>;
template class stdtests::GenericHelper<NX::Enum::EventBCalcBase>;
template class stdtests::GenericHelper<NX::Enum::EventBCalcMax>;
template class stdtests::GenericHelper<NX::Enum::EventBCalcBase2>;
template class stdtests::GenericHelper<NX::Enum::EventFCalc>;

template <class E> void Norvex::Enum::DeterministicBounceTest(ETB&, const EnumTestConfig&)
{
    FailNotBuilt(L"DeterministicBounceTest");
}

template <class E> void Norvex::Enum::DeterministicFindTest(ETB&, const EnumTestConfig&)
{
    FailNotBuilt(L"DeterministicFindTest");
}

// The same three pairs that GenericHelper.cpp instantiates; keep the lists alike so callers link
// against either.
template void Norvex::Enum::DeterministicBounceTest<NX::Enum::EventPkStm>(ETB&, const EnumTestConfig&);
template void Norvex::Enum::DeterministicFindTest<NX::Enum::EventPkStm>(ETB&, const EnumTestConfig&);
template void Norvex::Enum::DeterministicFindTest<NX::Enum::EventBCalcBase>(ETB&, const EnumTestConfig&);
