/*
 * Registers the document's single, empty sub-test, bound to this object, and sets "doccheck" as
 * owner text.
 */
#include "selfcheck/Norvex_Document.h"

#include <boost/bind/bind.hpp>

namespace Norvex {

void Norvex_Document::RegisterTests()
{
    AddTest(boost::bind(&Norvex_Document::TestCalculations, this), "Norvex_Document::TestCalculations", 60.0);
}

void Norvex_Document::SetOwner()
{
    SetOwnerText(KVT::String(L"doccheck"), true);
}

} // namespace Norvex
