// Everything the sibling extension asks the user: preset names, confirmations, refusals and
// its detection-settings dialog. Tests replace the prompt; the default one shows small modal
// dialogs, and the host's message boxes for confirmations.
#pragma once

#include "host/vy/DetectionValues.h"
#include "platform/hostapi/IVYDetectionService.h"

#include <windows.h>

#include <functional>
#include <string>

namespace Host::VY {

// What the detection-settings dialog shows besides the values.
struct EditRequest
{
    std::wstring caption; // "%1" already filled
    std::wstring channel; // the detection channel's title
    std::wstring helpTopic;
    std::wstring helpFile;
    bool hasView = false;
    VYViewRecord view = {};
};

class DetectionPrompt
{
public:
    virtual ~DetectionPrompt() = default;
    // The name of a new preset; false when the user cancelled.
    virtual bool AskPresetName(HWND owner, std::wstring& name) = 0;
    // A yes-or-no question; true for yes.
    virtual bool Confirm(HWND owner, const std::wstring& text) = 0;
    // Why something the user asked for was refused.
    virtual void Tell(HWND owner, const std::wstring& text) = 0;
    // Edits values in place; false when the user cancelled (values are then unchanged).
    virtual bool EditSettings(HWND owner, DetectionValues& values, const EditRequest& request) = 0;
};

// The caption of the extension's boxes and dialogs.
inline constexpr const wchar_t* kPromptCaption = L"Detection Presets";

// The default prompt: modal dialogs built in memory, the host application's message boxes.
// What a dialog's handler throws ends the dialog and is thrown to the caller.
class DialogPrompt : public DetectionPrompt
{
public:
    // Called with every dialog once it is set up, before the user sees it: tests fill its
    // fields and end it (WM_COMMAND IDOK or IDCANCEL) so that nothing waits for a person.
    using Hook = std::function<void(HWND dialog)>;
    static void SetHook(Hook hook);

    bool AskPresetName(HWND owner, std::wstring& name) override;
    bool Confirm(HWND owner, const std::wstring& text) override;
    void Tell(HWND owner, const std::wstring& text) override;
    bool EditSettings(HWND owner, DetectionValues& values, const EditRequest& request) override;
};

// Control ids of the default dialogs.
enum PromptControl : int {
    kPromptNameEdit = 100,
    kPromptThresholdEdit = 101,
    kPromptSDMode = 102,
    kPromptDownward = 103,
    kPromptNegativeAllowed = 104,
    kPromptThresholdLabel = 105,
    kPromptChannelLabel = 106,
};

// The threshold as typed: a finite number in the classic form, nothing else.
bool ReadThresholdText(const std::wstring& text, double& value);

} // namespace Host::VY
