/*
 * Passes each call on to the detection object while there is one, and otherwise keeps the text
 * unread in mStoredText.
 */
#include "document/NXSetting_VYDetSet.h"

namespace NX::Doc {

bool NXSetting_VYDetSet::IsValid() const
{
    short valid = 0;
    return mDetectionSet && SUCCEEDED(mDetectionSet->IsValid(&valid)) && valid != 0;
}

void NXSetting_VYDetSet::ToText(KVT::String& text, bool) const
{
    if (!mDetectionSet) {
        text = mStoredText;
        return;
    }
    KVT::String got;
    HRESULT hr;
    {
        // The inner block ends the lifetime of out before got is read.
        KVT::StringOutParam out(got);
        hr = mDetectionSet->GetText(out);
    }
    text = SUCCEEDED(hr) ? got : KVT::String();
}

void NXSetting_VYDetSet::FromText(const KVT::String& text, bool)
{
    if (mDetectionSet)
        // A text the object cannot read leaves it invalid, which IsValid reports.
        mDetectionSet->SetText(text.GetInterface());
    else
        mStoredText = text;
}

void NXSetting_VYDetSet::ResetToDefault()
{
    if (mDetectionSet)
        mDetectionSet->Reset();
}

bool NXSetting_VYDetSet::CopyFrom(const NXSetting& other)
{
    // Dropping the own object first means that after a false return a following FromText stores
    // the text instead of parsing it.
    mDetectionSet.Reset();
    const auto* source = dynamic_cast<const NXSetting_VYDetSet*>(&other);
    if (!source || !source->mDetectionSet)
        return false;
    // A Clone that reports success but yields no object counts as failed too.
    if (FAILED(source->mDetectionSet->Clone(mDetectionSet.Out())) || !mDetectionSet) {
        mDetectionSet.Reset();
        return false;
    }
    return true;
}

void NXSetting_VYDetSet::SetSourceChannel(int32_t channel)
{
    if (mDetectionSet)
        mDetectionSet->SetSourceChannel(0, static_cast<double>(channel));
}

} // namespace NX::Doc
