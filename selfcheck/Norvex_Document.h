// The document self-check: one sub-test, "Norvex_Document::TestCalculations", which has
// nothing to check and always passes.
#pragma once

#include "selfcheck/UnitTestBase.h"

namespace Norvex {

class Norvex_Document : public UnitTestBase
{
protected:
    void RegisterTests() override;
    void SetOwner() override;

private:
    void TestCalculations() {}
};

} // namespace Norvex
