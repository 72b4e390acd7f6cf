#include "document/NXSetting.h"

#include "document/AnalysisType.h"

namespace NX::Doc {

bool NXSetting::IsValid() const
{
    return false;
}

void NXSetting::ToText(KVT::String& text, bool) const
{
    text = L"?";
}

void NXSetting::FromText(const KVT::String&, bool) {}

void NXSetting::ResetToDefault() {}

double NXSetting::AsDouble() const
{
    return 0.0;
}

bool NXSetting::CopyFrom(const NXSetting&)
{
    return false;
}

KVT::String NXSetting::GetText(bool classic) const
{
    KVT::String text;
    ToText(text, classic);
    return text;
}

bool NXSetting::AppliesTo(int32_t type) const
{
    return IsAnalysisType(type) && (mTypeMask & (1 << type)) != 0;
}

} // namespace NX::Doc
