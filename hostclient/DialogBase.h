// The base of the module's dialogs: a dialog over a template of the module's resources, loaded
// in the language of the parent's application or, without one, in the host's user-interface
// language.
#pragma once

#include "platform/owl/Dialog.h"

namespace KVT {

class DialogBase : public OWL::TDialog
{
public:
    // module null: this module's own resources.
    DialogBase(OWL::TWindow* parent, OWL::TResId resId, OWL::TModule* module = nullptr);

    // The language the template is loaded in for a dialog of this parent (null: none).
    static LANGID TemplateLanguage(OWL::TWindow* parent);
};

} // namespace KVT
