// The stand-in's sibling cycle-measuring extension: installed into the framework, it holds
// the detection presets of the process (the user's, then the built-in ones) and the prompt,
// registers the "VYDetect" function, and gives every data document its detection service.
#pragma once

#include "host/com/ComObject.h"
#include "host/data/DataDocument.h"
#include "host/framework/Framework.h"
#include "host/vy/CycleDetect.h"
#include "host/vy/DetectionPrompt.h"
#include "host/vy/DetectionValues.h"
#include "platform/hostapi/ComRef.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace Host::VY {

// {3A0F094B-C3A9-431E-AFBB-A7E500D04323}: the extension's own type. The extension object is
// the framework's service of type index << 16; the "VYDetect" class object has id index << 16 | 1.
inline constexpr GUID kCycleExtensionGUID = {
    0x3A0F094B, 0xC3A9, 0x431E, {0xAF, 0xBB, 0xA7, 0xE5, 0x00, 0xD0, 0x43, 0x23}};

struct Preset
{
    std::wstring name;
    DetectionValues values; // values.presetMark names the preset
    bool user = false;
};

// The name of the module's entry for the user's own settings: no preset may take it.
inline constexpr const wchar_t* kReservedPresetName = L"User - Custom";
inline constexpr size_t kMaxPresetNameLength = 64;

class CycleExtension : public ComObject<IUnknown>
{
public:
    CycleExtension();

    // The user's presets in the order saved, then the built-in ones.
    std::vector<Preset> Presets() const;
    // The preset at that index of Presets, or nothing.
    std::optional<Preset> PresetAt(long index) const;
    // Why a name cannot be saved (empty when it can): names are trimmed, 1 to 64 printable
    // characters, and neither a built-in preset's nor the reserved one (case aside).
    std::wstring CheckName(const std::wstring& name) const;
    bool HasUserPreset(const std::wstring& name) const;
    // Saves values under a user preset's name, replacing the one of that name (its mark is
    // kept) or appending a new one. False when the name is refused.
    bool SaveUserPreset(const std::wstring& name, const DetectionValues& values);
    bool DeleteUserPreset(const std::wstring& name);

    std::shared_ptr<DetectionPrompt> Prompt() const;

    // The "VYDetect" class object registered with the extension (null before), which keeps what
    // its detectors noted of the records they read.
    ComRef<CycleDetectClass> Detector() const;
    void SetDetector(ComRef<CycleDetectClass> detector);
    // Null puts the default prompt back.
    void SetPrompt(std::shared_ptr<DetectionPrompt> prompt);

private:
    mutable std::mutex mLock;
    std::vector<Preset> mBuiltIn;
    std::vector<Preset> mUser;
    int32_t mNextUserMark = 1001;
    std::shared_ptr<DetectionPrompt> mPrompt;
    ComRef<CycleDetectClass> mDetector;
};

// The preset whose values equal these (the values' mark decides between equal ones), or -1.
long FindMatchingPreset(const std::vector<Preset>& presets, const DetectionValues& values);
// Names compare without regard to case.
bool SamePresetName(const std::wstring& a, const std::wstring& b);
// Trims spaces at both ends.
std::wstring TrimName(const std::wstring& name);

// Registers the extension and its "VYDetect" class object; S_FALSE when already installed.
HRESULT InstallCycleExtension(Framework& framework);
// The installed extension, or null.
ComRef<CycleExtension> FindCycleExtension(Framework& framework);
// Hangs a new detection service of the extension in the document's children (type of
// kVYDetectionDocumentGUID); S_FALSE when the extension is not installed.
HRESULT AttachDetectionService(Framework& framework, DataDocument& document);

} // namespace Host::VY
