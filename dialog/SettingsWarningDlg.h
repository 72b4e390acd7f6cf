// The box that tells the user that settings marked with the error glyph must be corrected before
// the settings dialog lets them go on. One OK button; its result is not used.
#pragma once

#include "hostclient/DialogBase.h"

#include <windows.h>

#include <functional>
#include <vector>

namespace OWL {
class TStatic;
}
namespace KVTControls {
class BitmapWindow;
}

namespace NX {

namespace SettingsWarningLayout {

// The warning's controls in its client area: the labels in template order, the glyph that
// follows one of them on its line, the OK button, and the client's size.
struct Layout
{
    std::vector<RECT> labels;
    RECT glyph;
    RECT button;
    SIZE client;
};

// The template's layout widened and heightened so that each label holds its text on one line
// (textSizes: each label's text as the dialog's font draws it): a label grows to its text, the
// glyph keeps its distance after its label, labels below a taller one move down with the OK
// button, and the client grows to keep its right margin (the OK button moving with it).
// Nothing shrinks.
Layout Fit(const Layout& from, const std::vector<SIZE>& textSizes, size_t glyphLabel);

} // namespace SettingsWarningLayout

class SettingsWarningDlg : public KVT::DialogBase
{
public:
    static constexpr int kIconId = 1118;
    static constexpr int kGlyphId = 1075;
    static constexpr int kGlyphBitmap = 134;
    static constexpr size_t kGlyphLabel = 1; // "The invalid settings are marked with a"

    explicit SettingsWarningDlg(OWL::TWindow* parent, OWL::TModule* module = nullptr);
    ~SettingsWarningDlg() override;

    // Called at the end of every warning's set-up, for tests that must close it.
    using TShownHook = std::function<void(SettingsWarningDlg&)>;
    static TShownHook SetShownHook(TShownHook hook);

    OWL::TStatic* GetIconStatic() const { return mIcon; }
    KVTControls::BitmapWindow* GetGlyph() const { return mGlyph; }
    // The sentence labels, in template order.
    std::vector<HWND> GetLabels() const;

protected:
    void SetupWindow() override;

private:
    // Fits the labels to their texts in the dialog's font, whatever font the system gives it.
    void FitLabels();

    OWL::TStatic* mIcon;
    KVTControls::BitmapWindow* mGlyph;
};

} // namespace NX
