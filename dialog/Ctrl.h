// The binding of one dialog control to one setting of the settings dialog's copy: it loads the
// value into the control, stores the control's value into the setting, says whether the value is
// valid and shows or hides the control's error mark with the setting's own message.
#pragma once

#include "base/String.h"

#include <windows.h>

namespace OWL {
class TWindow;
}
namespace KVTControls {
class ErrorProvider;
class StaticTextErrorProvider;
} // namespace KVTControls
namespace NX::Doc {
class NXSetting;
class SettingsCollection;
} // namespace NX::Doc

namespace NX {

// What every binding of a page is made with: the settings it edits and the page window that
// holds its controls (neither owned).
struct tCtrlContext
{
    NX::Doc::SettingsCollection* settings = nullptr;
    OWL::TWindow* parent = nullptr;
};

// The bindings' control objects and marks are children of the page window as well: a page keeps
// its bindings in a member list, which goes before the window object's own children.
class tCtrl
{
public:
    tCtrl(int settingId, int controlId, int glyphId, const tCtrlContext& context);
    virtual ~tCtrl();
    tCtrl(const tCtrl&) = delete;
    tCtrl& operator=(const tCtrl&) = delete;

    virtual void StoreToSetting() = 0;
    // Validates and shows the mark; the kinds first put the value into their control.
    virtual void LoadFromSetting();
    virtual void Enable(bool enable) = 0;
    virtual void UpdateVisibility() = 0;
    virtual void OnChanged() {}
    virtual LRESULT OnNotify(WPARAM, LPARAM) { return 0; }
    // Stores the control's value first.
    virtual bool IsValid();
    // The setting's own message on the mark, or no mark.
    virtual void ShowError(bool show);

    // The mark (glyph or label mark) with any message; hidden and emptied with show false.
    void SetMark(bool show, const KVT::String& caption, const KVT::String& text);

    int GetSettingId() const { return mSettingId; }
    int GetControlId() const { return mControlId; }
    bool IsHidden() const { return mHidden; }
    void SetHidden(bool hidden) { mHidden = hidden; }
    KVTControls::ErrorProvider* GetGlyph() const { return mGlyph; }
    KVTControls::StaticTextErrorProvider* GetLabelMark() const { return mLabelMark; }

protected:
    NX::Doc::NXSetting* Setting() const;

    bool mHidden = false;
    NX::Doc::SettingsCollection* mSettings;
    OWL::TWindow* mParent;
    int mSettingId;
    int mControlId;
    int mGlyphId;
    KVTControls::ErrorProvider* mGlyph = nullptr;
    KVTControls::StaticTextErrorProvider* mLabelMark = nullptr;
};

// A binding whose value is a number.
class tValueCtrl : public tCtrl
{
public:
    using tCtrl::tCtrl;
    // Stores first; the setting's value as a double.
    virtual double GetValue();
};

// Shows or hides a control's window, when it has one.
void ShowControl(OWL::TWindow* control, bool show);
// Enables a control's window, when it has one.
void EnableControl(OWL::TWindow* control, bool enable);

} // namespace NX
