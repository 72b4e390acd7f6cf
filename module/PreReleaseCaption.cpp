/*
 * Turns a module's version resource into a caption and hands it to the host application.
 * PostPreReleaseCaption drives the steps: it checks the application's flag, reads the version
 * texts, applies the caption rule and passes on the result, and an empty optional from either step
 * ends it quietly. The rule and the classification of the version text work on their arguments
 * alone, so they can be used without a module or a host.
 */
#include "module/PreReleaseCaption.h"
#include "platform/owl/Window.h"

#include "platform/owl/ModuleVersionInfo.h"

namespace NorvexModule {

namespace {

constexpr size_t kMaxCaption = 255;

bool Contains(const std::wstring& text, const wchar_t* part)
{
    return text.find(part) != std::wstring::npos;
}

} // namespace

VersionKind ClassifyVersionText(const std::wstring& text)
{
    if (Contains(text, L"N/A"))
        return VersionKind::NotAvailable;
    // Leaving out the first letter lets "Alpha" and "alpha" both match, while "ALPHA" ends as
    // Unknown. The order of the tests decides between several matches: "Beta Final" is Beta.
    if (Contains(text, L"lpha"))
        return VersionKind::Alpha;
    if (Contains(text, L"eta"))
        return VersionKind::Beta;
    if (Contains(text, L"ev"))
        return VersionKind::Development;
    if (Contains(text, L"inal"))
        return VersionKind::Final;
    return VersionKind::Unknown;
}

std::optional<std::wstring> PreReleaseCaption(const VersionTexts& texts)
{
    if (texts.buildNumber >= 1024)
        return std::nullopt;
    // A missing file version becomes "N/A", which the switch below turns away, so only the
    // description's "N/A" can appear in a caption.
    const std::wstring version = texts.fileVersion.value_or(L"N/A");
    const std::wstring description = texts.description.value_or(L"N/A");
    switch (ClassifyVersionText(version)) {
    case VersionKind::Alpha:
    case VersionKind::Beta:
    case VersionKind::Final:
        break;
    default:
        return std::nullopt;
    }
    std::wstring caption = description + L" " + version;
    if (caption.size() > kMaxCaption)
        caption.resize(kMaxCaption);
    return caption;
}

std::optional<VersionTexts> ReadVersionTexts(HINSTANCE module)
{
    try {
        OWL::TModuleVersionInfo info(module);
        VersionTexts texts;
        // The low word of the lower half is the fourth part: 1 for version 0.1.0.1.
        texts.buildNumber = LOWORD(info.GetFileVersionLS());
        LPCWSTR value = nullptr;
        if (info.GetFileVersion(value) && value)
            texts.fileVersion = value;
        // Cleared so that the pointer from the file version cannot pass for a description.
        value = nullptr;
        if (info.GetFileDescription(value) && value)
            texts.description = value;
        return texts;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void PostPreReleaseCaption(IHostApplication* application, HINSTANCE module) noexcept
{
    try {
        if (!application)
            return;
        // The call's result is not looked at; starting from 0 means that a call which writes
        // nothing counts as a flag that is not set.
        long first = 0;
        long second = 0;
        application->GetCaptionFlags(&first, &second);
        if (first != 0)
            return;
        const std::optional<VersionTexts> texts = ReadVersionTexts(module);
        if (!texts)
            return;
        if (const std::optional<std::wstring> caption = PreReleaseCaption(*texts))
            application->SetCaption(0, caption->c_str());
    } catch (...) {
        // Start-up goes on without a caption.
        OWL::LogCaught("Showing the pre-release caption");
    }
}

} // namespace NorvexModule
