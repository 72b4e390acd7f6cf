// The build caption that a module which is not a release hands to the host application.
#pragma once

#include "platform/hostapi/IHostApplication.h"

#include <windows.h>

#include <optional>
#include <string>

namespace NorvexModule {

// What the caption rule reads from the module's version information.
struct VersionTexts
{
    unsigned buildNumber = 0; // fourth part of the fixed file version
    std::optional<std::wstring> fileVersion;
    std::optional<std::wstring> description;
};

// The version text by its first match: "N/A", "lpha", "eta", "ev", "inal" (case counts).
enum class VersionKind { NotAvailable, Alpha, Beta, Development, Final, Unknown };
VersionKind ClassifyVersionText(const std::wstring& text);

// Builds numbered 1024 or more are releases and have no caption; so do versions that are
// not alpha, beta or final texts. Otherwise description and version text (each "N/A" when
// absent) separated by a space, at most 255 characters.
std::optional<std::wstring> PreReleaseCaption(const VersionTexts& texts);

// The version information of a module; none when it has no version resource.
std::optional<VersionTexts> ReadVersionTexts(HINSTANCE module);

// Hands the caption to the host application (first argument 0) unless there is no
// application, the application's first caption flag is set, or the rule gives none.
// Nothing is reported.
void PostPreReleaseCaption(IHostApplication* application, HINSTANCE module) noexcept;

} // namespace NorvexModule
