#include "dialog/SettingsWarningDlg.h"

#include "controls/BitmapWindow.h"
#include "platform/owl/Bitmap.h"
#include "platform/owl/Static.h"

#include <memory>
#include <utility>

namespace NX {

namespace {

SettingsWarningDlg::TShownHook& ShownHook()
{
    static SettingsWarningDlg::TShownHook hook;
    return hook;
}

} // namespace

SettingsWarningDlg::SettingsWarningDlg(OWL::TWindow* parent, OWL::TModule* module)
    : KVT::DialogBase(parent, L"NXINVALIDSETTINGSDLG", module), mIcon(new OWL::TStatic(this, kIconId)),
      mGlyph(new KVTControls::BitmapWindow(this, kGlyphId))
{
    mGlyph->SetBitmap(std::make_unique<OWL::TBitmap>(GetModule()->GetHandle(), OWL::TResId(kGlyphBitmap)));
}

SettingsWarningDlg::~SettingsWarningDlg()
{
    delete mGlyph;
    delete mIcon;
}

SettingsWarningDlg::TShownHook SettingsWarningDlg::SetShownHook(TShownHook hook)
{
    return std::exchange(ShownHook(), std::move(hook));
}

void SettingsWarningDlg::SetupWindow()
{
    KVT::DialogBase::SetupWindow();
    mIcon->SetIcon(::LoadIconW(nullptr, IDI_WARNING));
    if (ShownHook())
        ShownHook()(*this);
}

} // namespace NX
