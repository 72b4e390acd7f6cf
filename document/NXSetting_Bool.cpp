/*
 * Stores the flag as one letter, which reads the same in either locale.
 */
#include "document/NXSetting_Bool.h"

namespace NX::Doc {

void NXSetting_Bool::ToText(KVT::String& text, bool) const
{
    text = mValue ? L"t" : L"f";
}

void NXSetting_Bool::FromText(const KVT::String& text, bool)
{
    Set(!text.IsEmpty() && text[0] == L't');
}

} // namespace NX::Doc
