/*
 * Settles the resource module and template language before the OWL dialog is constructed. Both
 * helpers run in the base initialiser, so neither may touch the dialog object.
 */
#include "hostclient/DialogBase.h"

#include "hostclient/HostAccessors.h"
#include "hostclient/ModuleObject.h"

#include "platform/owl/Application.h"

namespace KVT {

namespace {

// Prefers the module given, then this module's own object, then the global module.
OWL::TModule* ResourceModule(OWL::TModule* module)
{
    if (module)
        return module;
    if (OWL::TModule* own = HostClient::GetModuleObject())
        return own;
    return &OWL::GetGlobalModule();
}

} // namespace

DialogBase::DialogBase(OWL::TWindow* parent, OWL::TResId resId, OWL::TModule* module)
    : OWL::TDialog(parent, resId, TemplateLanguage(parent), ResourceModule(module))
{
}

LANGID DialogBase::TemplateLanguage(OWL::TWindow* parent)
{
    if (parent) {
        OWL::TApplication* app = dynamic_cast<OWL::TApplication*>(parent->GetModule());
        if (!app)
            app = OWL::OWLGetAppDictionary().GetApplication();
        if (app)
            return app->GetLangId();
    }
    // Reached without a parent or when no application is found. A throwing accessor counts as no
    // host, which ends in LANG_NEUTRAL.
    IHostApplication* host = nullptr;
    try {
        host = HostAppAccessor::Get();
    } catch (...) {
        host = nullptr;
    }
    unsigned long language = 0;
    if (host && SUCCEEDED(host->GetLanguageId(&language)))
        return static_cast<LANGID>(language);
    return LANG_NEUTRAL;
}

} // namespace KVT
