// The analysis document's part in the host's analysis manager and the registration of its
// settings stream with the host.
#include "document/NXDoc.h"

#include "base/ResourceString.h"
#include "base/XKVT.h"
#include "document/SettingIds.h"
#include "document/SettingsCollection.h"
#include "hostclient/HUXCommands.h"
#include "hostclient/TypeIds.h"
#include "platform/hostapi/IDocumentSite.h"
#include "platform/hostapi/IHostDocument.h"
#include "platform/owl/UniqueHandle.h"

#include <oleauto.h>

namespace NX::Doc {

namespace {

constexpr UINT kClientNameString = 111; // "Norvex"
// Compiled in, while the display name is loaded from the module's string resources, so the key
// RegisterClient gets does not vary with those resources.
const wchar_t* const kClientKey = L"Norvex";
// Register hands the manager the objects of these indices (kind 2).
constexpr unsigned long kPersistentCount = 2;
constexpr unsigned long kPersistentKind = 2;

} // namespace

// Walks from the document's site to its host context, from there to the host document and to the
// child object that implements the manager. A null reference is the one sign of failure, whichever
// step broke off.
ComRef<IAnalysisManager> NXDoc::FindAnalysisManager(std::uint32_t first, std::uint32_t second)
{
    ComRef<IAnalysisManager> manager;
    IUnknown* site = GetSite();
    if (!site)
        return manager;
    ComRef<IDocumentSite> documentSite;
    site->QueryInterface(IID_IDocumentSite, documentSite.OutVoid());
    ComRef<IUnknown> context;
    if (!documentSite || FAILED(documentSite->GetHostContext(context.Out(), first, second)) || !context)
        return manager;
    ComRef<IHostDocument> host;
    context->QueryInterface(IID_IHostDocument, host.OutVoid());
    ComRef<IUnknown> child;
    // The class index goes in the upper 16 bits and the lower 16 stay 0, so index 5 gives 0x50000.
    // OnCommentSelected takes a type id apart the same way.
    const unsigned long typeId = static_cast<unsigned long>(TypeIndexClass<&kHostChildObjectGUID>::GetIndex())
                                 << 16;
    if (!host || FAILED(host->GetChildObject(typeId, 0, child.Out())) || !child)
        return manager;
    child->QueryInterface(IID_IAnalysisManager, manager.OutVoid());
    return manager;
}

// Returns 1 once the manager has taken the client, 0 otherwise. A sub-object that is missing or
// cannot persist is skipped and does not undo the registration.
int NXDoc::Register(std::uint32_t first, std::uint32_t second)
{
    // Dropped first, so that a failed attempt leaves no earlier manager behind: the other methods
    // take a non-null pointer to mean that mClientId is valid.
    mAnalysisManager.Reset();
    ComRef<IAnalysisManager> manager = FindAnalysisManager(first, second);
    if (!manager)
        return 0;
    const KVT::String name = KVT::LoadResourceString(GetThisModuleInstance(), kClientNameString, false);
    const OWL::TBstrHandle nameText(name.ToBSTR());
    const OWL::TBstrHandle keyText(KVT::String(kClientKey).ToBSTR());
    LONG id = -1;
    if (FAILED(manager->RegisterClient(nameText.Get(), keyText.Get(), &id)))
        return 0;
    // Kept only after RegisterClient succeeded, together with the id it gave out.
    mAnalysisManager = std::move(manager);
    mClientId = id;
    for (unsigned long index = 0; index < kPersistentCount; ++index) {
        unsigned long value = 0;
        ComRef<IUnknown> object;
        if (GetSubObject(index, kPersistentKind, &value, object.Out()) != S_OK || !object)
            continue;
        ComRef<IPersistStreamInit> persistent;
        object->QueryInterface(IID_IPersistStreamInit, persistent.OutVoid());
        if (!persistent)
            continue;
        // Only index 0 can be reported as loaded, because mPersist's state stands for that one
        // alone; index 1 is handed over as not loaded.
        const short loaded = index == 0 && mPersist.IsLoaded() ? VARIANT_TRUE : VARIANT_FALSE;
        mAnalysisManager->AddPersistent(mClientId, static_cast<LONG>(index), persistent.Get(), loaded);
    }
    return 1;
}

// Asks the manager on each call and keeps no copy of the answer. No manager or a failed query
// counts as inactive.
bool NXDoc::ManagerSaysActive()
{
    short active = VARIANT_FALSE;
    return mAnalysisManager && SUCCEEDED(mAnalysisManager->QueryClient(mClientId, &active)) &&
           active != VARIANT_FALSE;
}

// The local conditions come first, so the manager is not asked while the settings stream is
// neither registered nor loaded.
bool NXDoc::IsActiveClient()
{
    return mAnalysisManager && (mPersistRegistered || mPersist.IsLoaded()) && ManagerSaysActive();
}

void NXDoc::ReportRegion(std::uint32_t value)
{
    if (!mAnalysisManager || !(mPersistRegistered || mPersist.IsLoaded()))
        return;
    const SettingsCollection& settings = GetSettings();
    const LONGLONG start = MakeHostPosition(settings.GetLongValue(Id::kRegionStartRecord),
                                            settings.GetLongValue(Id::kRegionStartTick));
    const LONGLONG end = MakeHostPosition(settings.GetLongValue(Id::kRegionEndRecord),
                                          settings.GetLongValue(Id::kRegionEndTick));
    mAnalysisManager->SetRegion(mClientId, value, start, end);
}

void NXDoc::Discard(std::uint32_t)
{
    if (!IsActiveClient())
        return;
    // The analysis is cleared while the objects still exist, because ClearResults puts an empty
    // expression on the measurement object. Deleting first would aim that at an object already
    // gone.
    ClearAnalysis();
    DeleteFormulaObjects();
}

void NXDoc::Restore(std::uint32_t)
{
    if (!IsActiveClient())
        return;
    // RunAnalysis returns false for an empty or invalid stored region, or when a run is already
    // under way; only then are the views refreshed from here.
    Attached();
    // A run that went refreshed the views as it ended.
    if (HasAnalysis() && !RunAnalysis(true, true))
        UpdateViews();
}

void NXDoc::OnDocumentReady(std::uint32_t a, std::uint32_t b, std::uint32_t c)
{
    if (a != b || !mFirstReady)
        return;
    // The result is not needed: a stored analysis is run again even when no manager was found.
    Register(b, c);
    if (HasAnalysis())
        RunAnalysis(true, true);
    mFirstReady = false;
}

void NXDoc::MarkModified()
{
    // ManagerSaysActive is false without a manager, so the pointer needs no test of its own here.
    if (mNotifyManager && ManagerSaysActive())
        mAnalysisManager->NotifyModified(mClientId);
    mPersist.SetModified(true);
    RegisterPersistence();
}

// Adds the settings stream to the host document once; a stream that was loaded, or added before,
// is left as it is. MarkModified calls this at each change.
void NXDoc::RegisterPersistence()
{
    if (mPersistRegistered || mPersist.IsLoaded())
        return;
    IUnknown* site = GetSite();
    if (!site)
        return;
    ComRef<IDocumentPersistenceSite> persistence;
    site->QueryInterface(IID_IDocumentPersistenceSite, persistence.OutVoid());
    if (!persistence)
        return;
    OWL::TBstrHandle key;
    const HRESULT added = persistence->AddStream(GetDataDocument(), 0, &mPersist, 0, 0, key.Out());
    // A host that did not take the stream is asked again at the next change.
    if (SUCCEEDED(added))
        mPersistRegistered = true;
}

} // namespace NX::Doc
