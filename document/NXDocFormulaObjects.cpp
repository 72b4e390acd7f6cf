// The three host calculation objects that the analysis document keeps on its data file: the
// source expression (2023), the detector (2024) and the measurement chain (2025).
#include "document/NXDoc.h"

#include "base/FormatStream.h"
#include "base/ResourceString.h"
#include "document/SettingIds.h"
#include "document/SettingsCollection.h"
#include "hostclient/HUXCommands.h"

namespace NX::Doc {

namespace {

constexpr UINT kFormulaTitleString = 2200; // "Norvex (Channel %1)"
constexpr int32_t kFormulaObjectIds[3] = {Id::kTickSourceObject, Id::kDetectorObject, Id::kCalculationObject};

// The key text of the object whose id a setting holds; empty when the id names no object
// of the data file (never made, deleted, or made in another file).
KVT::String KeyTextOf(IHostDocumentInfo& info, const SettingsCollection& settings, int32_t settingId)
{
    KVT::String key;
    const TSettingLong* id = settings.GetLong(settingId);
    if (!id || id->mValue < 0)
        return key;
    HRESULT hr;
    {
        KVT::StringOutParam out(key);
        hr = info.GetKeyText(0, MakeChannelReference(static_cast<LONG>(id->mValue), kRefKindObject), out);
    }
    if (FAILED(hr))
        key = KVT::String();
    return key;
}

} // namespace

ComRef<IHostDocumentInfo> NXDoc::DocumentInfo() const
{
    ComRef<IHostDocumentInfo> info;
    if (IUnknown* file = GetDataFile())
        file->QueryInterface(IID_IHostDocumentInfo, info.OutVoid());
    return info;
}

KVT::String NXDoc::FormulaObjectTitle()
{
    const KVT::String format = KVT::LoadResourceString(GetThisModuleInstance(), kFormulaTitleString, false);
    KVT::OFormatStringStream title(format);
    title << GetSettings().GetCurrentChannel() + 1;
    return title.GetString();
}

void NXDoc::CreateFormulaObjects()
{
    const ComRef<IHostDocumentInfo> info = DocumentInfo();
    if (!info)
        return;
    SettingsCollection& settings = GetSettings();
    for (int i = 0; i < 3; ++i) {
        // Restore runs this again: an object that is still in the file is the analysis's own
        // and stays; a second one would be left behind in the user's file.
        KVT::String key = KeyTextOf(*info.Get(), settings, kFormulaObjectIds[i]);
        if (key.IsEmpty()) {
            LONGLONG reference = kUnsetReference;
            HRESULT hr;
            {
                KVT::StringOutParam out(key);
                hr = info->CreateObject(0, 0, 0, out, &reference);
            }
            if (FAILED(hr))
                continue;
            settings.SetLong(kFormulaObjectIds[i], ReferenceIndex(reference));
        }
        if (kFormulaObjectIds[i] == Id::kDetectorObject && !key.IsEmpty())
            info->SetTitle(0, key.GetInterface(), FormulaObjectTitle().GetInterface());
    }
}

void NXDoc::DeleteFormulaObjects()
{
    const ComRef<IHostDocumentInfo> info = DocumentInfo();
    if (!info)
        return;
    const SettingsCollection& settings = GetSettings();
    for (int32_t id : kFormulaObjectIds) {
        const KVT::String key = KeyTextOf(*info.Get(), settings, id);
        if (!key.IsEmpty())
            info->DeleteObject(0, key.GetInterface());
    }
}

void NXDoc::EnableAnalysisObject(bool on)
{
    const ComRef<IHostDocumentInfo> info = DocumentInfo();
    if (!info)
        return;
    const KVT::String key = KeyTextOf(*info.Get(), GetSettings(), Id::kDetectorObject);
    if (key.IsEmpty())
        return;
    short flag = 0;
    if (FAILED(info->GetFlag(0, key.GetInterface(), &flag)) || (flag != 0) == on)
        return;
    info->SetFlag(0, key.GetInterface(), on ? VARIANT_TRUE : VARIANT_FALSE);
    info->SetTitle(0, key.GetInterface(), FormulaObjectTitle().GetInterface());
}

} // namespace NX::Doc
