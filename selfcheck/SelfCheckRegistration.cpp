#include "selfcheck/SelfCheckRegistration.h"

#include "base/XKVT.h"
#include "hostclient/HostAccessors.h"
#include "platform/hostapi/ComRef.h"
#include "selfcheck/EnumTests.h"
#include "selfcheck/Norvex_Document.h"

namespace {

template <class Test> ComRef<UnitTestBase> MakeSelfCheck()
{
    return ComRef<UnitTestBase>::Adopt(new Test);
}

constexpr ComRef<UnitTestBase> (*kSelfChecks[])() = {
    &MakeSelfCheck<Norvex::Enum::CAPPeakDet::Test>, &MakeSelfCheck<Norvex::Enum::ERStimDet::Test>,
    &MakeSelfCheck<Norvex::Enum::CalcBase::Test>,   &MakeSelfCheck<Norvex::Enum::CalcBase::TestAR>,
    &MakeSelfCheck<Norvex::Enum::CalcAMax::Test>,   &MakeSelfCheck<Norvex::Enum::CalcBase2::Test>,
    &MakeSelfCheck<Norvex::Enum::CalcBulk::Test>,   &MakeSelfCheck<Norvex::Enum::EventData::Test>,
    &MakeSelfCheck<Norvex::Norvex_Document>};

} // namespace

HRESULT RegisterSelfChecks()
{
    for (auto make : kSelfChecks) {
        // The accessor, or the framework's type id that a test's configuration needs,
        // throws when the framework is out of reach: so would every later test.
        const HRESULT hr = KVT::CallAtBoundary([&] {
            if (IUnitTestRegistry* registry = UnitTestRegistryAccessor::Get()) {
                // Ours lasts only for the call.
                const ComRef<UnitTestBase> test = make();
                registry->RegisterTest(test.Get());
            }
        });
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}
