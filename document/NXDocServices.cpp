// Small services of the analysis document for the views, the dialogs and the channel
// calculation.
#include "document/NXDoc.h"
#include "platform/owl/Window.h"

#include "base/XKVT.h"
#include "document/SettingsCollection.h"
#include "hostclient/DocumentHelpers.h"
#include "hostclient/HostAccessors.h"
#include "hostclient/TypeIds.h"
#include "platform/hostapi/IHostDocument.h"
#include "platform/hostapi/IHostFormulaSettings.h"
#include "platform/owl/Application.h"

#include <utility>

namespace NX::Doc {

void NXDoc::GetSourceUnits(KVT::String& unit, int32_t& prefixCode) const
{
    // Both outputs are reset before the lookup, so a caller whose channel has no units text gets
    // an empty unit and prefix code 0, not its old values.
    unit = KVT::String();
    prefixCode = 0;
    KVT::PrefixedUnit units;
    const int32_t channel = const_cast<NXDoc*>(this)->GetSettings().GetCurrentChannel();
    if (!GetChannelUnitsText(GetDataFile(), channel, 0, units, false))
        return;
    unit = KVT::String(units.GetUnit());
    prefixCode = units.GetPrefixCode();
}

// Asks the host object for its document interface, then that document for its child of the NXDoc
// type. A null argument, a failed step or an exception all end in an empty reference, so callers
// must test the result.
ComRef<NXDoc> FindNXDoc(IUnknown* hostObject)
{
    if (!hostObject)
        return {};
    try {
        ComRef<IHostDocument> host;
        hostObject->QueryInterface(IID_IHostDocument, host.OutVoid());
        ComRef<IUnknown> child;
        // The query's result code is not kept; the pointer it fills is tested instead, and first,
        // so that GetChildObject is not called through an empty one.
        if (!host || FAILED(host->GetChildObject(GetNXDocTypeId(), 0, child.Out())) || !child)
            return {};
        ComRef<INXDocInterface> face;
        // The downcast has no runtime check: it relies on the child that answers to this interface
        // being an NXDoc.
        if (SUCCEEDED(child->QueryInterface(IID_INXDocInterface, face.OutVoid())) && face)
            return ComRef<NXDoc>(static_cast<NXDoc*>(face.Get()));
    } catch (...) {
        // No framework to name the document class: no document.
        OWL::LogCaught("Finding the analysis document of a host document");
    }
    return {};
}

HRESULT ShowNorvexHelp(void*, const wchar_t* context)
{
    return KVT::CallAtBoundary([&]() -> HRESULT {
        IHostApplication* host = HostAppAccessor::Get();
        return host ? host->ShowHelp(context, L"NorvexHelp") : E_FAIL;
    });
}

const KVT::String& GetTableViewClassTitle()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers.
    static const KVT::String title(L"Norvex Table View");
    return title;
}

KVT::String GetAppName()
{
    const OWL::TApplication* app = OWL::OWLGetAppDictionary().GetApplication(0);
    return app ? KVT::String(app->GetName()) : KVT::String();
}

} // namespace NX::Doc
