// The box that tells the user that settings marked with the error glyph must be corrected before
// the settings dialog lets them go on. One OK button; its result is not used.
#pragma once

#include "hostclient/DialogBase.h"

#include <functional>

namespace OWL {
class TStatic;
}
namespace KVTControls {
class BitmapWindow;
}

namespace NX {

class SettingsWarningDlg : public KVT::DialogBase
{
public:
    static constexpr int kIconId = 1118;
    static constexpr int kGlyphId = 1075;
    static constexpr int kGlyphBitmap = 134;

    explicit SettingsWarningDlg(OWL::TWindow* parent, OWL::TModule* module = nullptr);
    ~SettingsWarningDlg() override;

    // Called at the end of every warning's set-up, for tests that must close it.
    using TShownHook = std::function<void(SettingsWarningDlg&)>;
    static TShownHook SetShownHook(TShownHook hook);

    OWL::TStatic* GetIconStatic() const { return mIcon; }
    KVTControls::BitmapWindow* GetGlyph() const { return mGlyph; }

protected:
    void SetupWindow() override;

private:
    OWL::TStatic* mIcon;
    KVTControls::BitmapWindow* mGlyph;
};

} // namespace NX
