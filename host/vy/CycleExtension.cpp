/*
 * Keeps the process's detection presets and prompt in one object and wires it into the framework.
 * InstallCycleExtension has to run first: it registers the extension as a service and its detector
 * as a class object, and AttachDetectionService then finds the extension by type and hands it to a
 * new service for each document. User presets come before built-in ones wherever both are listed,
 * so an index into Presets means the same preset in PresetAt until a user preset is added or
 * deleted. One non-recursive mutex guards the presets, prompt and detector, so a method holding it
 * must not call another that takes it.
 */
#include "host/vy/CycleExtension.h"

#include "host/vy/CycleDetect.h"
#include "host/vy/DetectionService.h"

#include <algorithm>

namespace Host::VY {

namespace {

Preset BuiltIn(const wchar_t* name, int32_t mark, bool sdMode, DetectionFunction function, double threshold,
               bool negativeAllowed)
{
    Preset preset;
    preset.name = name;
    preset.values.sdMode = sdMode;
    preset.values.function = function;
    preset.values.threshold = threshold;
    preset.values.negativeAllowed = negativeAllowed;
    preset.values.presetMark = mark;
    return preset;
}

unsigned long ExtensionTypeId(Framework& framework)
{
    // Index 0 means the type is not known, and callers take the resulting 0 as failure. Otherwise
    // the index fills the high 16 bits (5 gives 0x50000), leaving the low ones free for ids such
    // as the detector's typeId | 1.
    const unsigned short index = framework.Types().IndexOf(kCycleExtensionGUID);
    return index ? static_cast<unsigned long>(index) << 16 : 0;
}

} // namespace

bool SamePresetName(const std::wstring& a, const std::wstring& b)
{
    // An ordinal comparison does not depend on the user's locale, so two names clash or differ
    // alike on every machine. A failed call returns 0, which counts as different.
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()),
                                TRUE) == CSTR_EQUAL;
}

std::wstring TrimName(const std::wstring& name)
{
    const size_t first = name.find_first_not_of(L' ');
    if (first == std::wstring::npos)
        return std::wstring();
    // For "  ab " first is 2 and the last non-space is at 3, so 2 characters are kept. Tabs are
    // not trimmed; CheckName refuses them as control characters.
    return name.substr(first, name.find_last_not_of(L' ') - first + 1);
}

long FindMatchingPreset(const std::vector<Preset>& presets, const DetectionValues& values)
{
    long first = -1;
    for (size_t i = 0; i < presets.size(); ++i) {
        if (!presets[i].values.SameDetection(values))
            continue;
        // Two presets may hold equal values under different names. With marks 1001 and 1002 both
        // equal, values marked 1002 give the second; values with neither mark give the first.
        if (presets[i].values.presetMark == values.presetMark)
            return static_cast<long>(i);
        if (first < 0)
            first = static_cast<long>(i);
    }
    return first;
}

CycleExtension::CycleExtension() : mPrompt(std::make_shared<DialogPrompt>())
{
    using F = DetectionFunction;
    mBuiltIn = {BuiltIn(L"Peaks above 3 S.D.", 1, true, F::Channel, 3.0, false),
                BuiltIn(L"Large peaks above 5 S.D.", 2, true, F::Channel, 5.0, false),
                BuiltIn(L"Troughs below 3 S.D.", 3, true, F::Negative, 3.0, false),
                BuiltIn(L"Overshoots above 0 V", 4, false, F::Channel, 0.0, true)};
}

std::vector<Preset> CycleExtension::Presets() const
{
    std::lock_guard<std::mutex> hold(mLock);
    std::vector<Preset> all = mUser;
    all.insert(all.end(), mBuiltIn.begin(), mBuiltIn.end());
    return all;
}

std::optional<Preset> CycleExtension::PresetAt(long index) const
{
    std::lock_guard<std::mutex> hold(mLock);
    if (index < 0)
        return std::nullopt;
    const size_t i = static_cast<size_t>(index);
    if (i < mUser.size())
        return mUser[i];
    // Here i is at least mUser.size(), so the subtraction cannot wrap. With two user presets,
    // index 3 is mBuiltIn[1] and index 6 is past the end.
    if (i - mUser.size() < mBuiltIn.size())
        return mBuiltIn[i - mUser.size()];
    return std::nullopt;
}

// Judges the name as given, without trimming it. A name already used by a user preset passes,
// because saving under it replaces that preset.
std::wstring CycleExtension::CheckName(const std::wstring& name) const
{
    if (name.empty())
        return L"A preset needs a name.";
    if (name.size() > kMaxPresetNameLength)
        return L"A preset's name may have at most " + std::to_wstring(kMaxPresetNameLength) + L" characters.";
    if (std::any_of(name.begin(), name.end(), [](wchar_t c) { return c < 0x20 || c == 0x7F; }))
        return L"A preset's name cannot hold control characters.";
    if (SamePresetName(name, kReservedPresetName))
        return L"\"" + name + L"\" names your own settings: choose another name.";
    std::lock_guard<std::mutex> hold(mLock);
    for (const Preset& p : mBuiltIn)
        if (SamePresetName(p.name, name))
            return L"\"" + name + L"\" is a built-in preset: choose another name.";
    return std::wstring();
}

bool CycleExtension::HasUserPreset(const std::wstring& name) const
{
    std::lock_guard<std::mutex> hold(mLock);
    return std::any_of(mUser.begin(), mUser.end(),
                       [&](const Preset& p) { return SamePresetName(p.name, name); });
}

bool CycleExtension::SaveUserPreset(const std::wstring& name, const DetectionValues& values)
{
    const std::wstring trimmed = TrimName(name);
    // Must come before the lock below, since CheckName takes mLock itself.
    if (!CheckName(trimmed).empty())
        return false;
    std::lock_guard<std::mutex> hold(mLock);
    Preset preset;
    preset.name = trimmed;
    preset.user = true;
    preset.values.CopyDetection(values, false);
    const auto same = std::find_if(mUser.begin(), mUser.end(),
                                   [&](const Preset& p) { return SamePresetName(p.name, trimmed); });
    if (same != mUser.end()) {
        // The old mark is kept so that values already carrying it still match this preset in
        // FindMatchingPreset.
        preset.values.presetMark = same->values.presetMark;
        *same = preset;
        return true;
    }
    // User marks count up from 1001, clear of the built-in 1 to 4, and a deleted preset's mark is
    // not given out again.
    preset.values.presetMark = mNextUserMark++;
    mUser.push_back(preset);
    return true;
}

bool CycleExtension::DeleteUserPreset(const std::wstring& name)
{
    std::lock_guard<std::mutex> hold(mLock);
    const auto same = std::find_if(mUser.begin(), mUser.end(),
                                   [&](const Preset& p) { return SamePresetName(p.name, name); });
    if (same == mUser.end())
        return false;
    mUser.erase(same);
    return true;
}

std::shared_ptr<DetectionPrompt> CycleExtension::Prompt() const
{
    // The caller gets its own share of the prompt, which stays alive while in use even if
    // SetPrompt replaces it meanwhile.
    std::lock_guard<std::mutex> hold(mLock);
    return mPrompt;
}

void CycleExtension::SetPrompt(std::shared_ptr<DetectionPrompt> prompt)
{
    if (!prompt)
        prompt = std::make_shared<DialogPrompt>();
    std::lock_guard<std::mutex> hold(mLock);
    mPrompt = std::move(prompt);
}

ComRef<CycleDetectClass> CycleExtension::Detector() const
{
    std::lock_guard<std::mutex> hold(mLock);
    return mDetector;
}

void CycleExtension::SetDetector(ComRef<CycleDetectClass> detector)
{
    std::lock_guard<std::mutex> hold(mLock);
    mDetector = std::move(detector);
}

HRESULT InstallCycleExtension(Framework& framework)
{
    try {
        const unsigned long typeId = ExtensionTypeId(framework);
        if (typeId == 0)
            return E_FAIL;
        if (FindCycleExtension(framework))
            return S_FALSE;
        auto extension = ComRef<CycleExtension>::Adopt(new CycleExtension);
        auto detect = ComRef<CycleDetectClass>::Adopt(new CycleDetectClass(typeId | 1));
        // Set before registration, so whoever finds the extension through the framework also finds
        // its detector.
        extension->SetDetector(detect);
        HRESULT hr = framework.Objects().RegisterService(typeId, extension.Get());
        if (SUCCEEDED(hr))
            hr = framework.Objects().RegisterClassObject(static_cast<ICalcEnumClass2*>(detect.Get()));
        return hr;
    } catch (...) {
        // Exceptions, such as a failed allocation, end here as a failure code instead of crossing
        // the HRESULT boundary.
        return E_FAIL;
    }
}

ComRef<CycleExtension> FindCycleExtension(Framework& framework)
{
    const unsigned long typeId = ExtensionTypeId(framework);
    if (typeId == 0)
        return ComRef<CycleExtension>();
    const ComRef<IUnknown> found = framework.Objects().Find(typeId);
    // Only the extension is registered under its own type.
    return ComRef<CycleExtension>(static_cast<CycleExtension*>(found.Get()));
}

HRESULT AttachDetectionService(Framework& framework, DataDocument& document)
{
    try {
        ComRef<CycleExtension> extension = FindCycleExtension(framework);
        // Not an error: the document simply goes without a detection service. An unknown document
        // type, below, is one.
        if (!extension)
            return S_FALSE;
        const unsigned short index = framework.Types().IndexOf(kVYDetectionDocumentGUID);
        if (index == 0)
            return E_FAIL;
        ComRef<DataFile> file(&document.File());
        auto service = ComRef<DetectionService>::Adopt(new DetectionService(extension, file));
        document.AddChild(static_cast<unsigned long>(index) << 16,
                          static_cast<IVYDetectionService*>(service.Get()));
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}

} // namespace Host::VY
