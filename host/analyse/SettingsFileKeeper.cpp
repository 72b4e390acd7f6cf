#include "host/analyse/SettingsFileKeeper.h"

#include <commdlg.h>

#include <algorithm>
#include <vector>

namespace Host::Analyse {

SettingsFileKeeper::SettingsFileKeeper(AnalyseRun& run, HostApplication& application, const Options& options)
    : mRun(run), mApplication(application)
{
    mSaved = mRun.LoadedSettings();
    if (!options.saveSettingsFile.empty()) {
        mRun.SaveSettings(options.saveSettingsFile);
        mFile = FullPath(options.saveSettingsFile);
        mSaved = mRun.SettingsBytes();
    } else if (!options.settingsFile.empty()) {
        // Saved back where they came from; the bundled example's settings are not the user's.
        // A full path: a save dialog may change the folder a relative one starts from.
        mFile = FullPath(options.settingsFile);
    }
}

bool SettingsFileKeeper::Changed()
{
    try {
        return mRun.SettingsBytes() != mSaved;
    } catch (const Failure&) {
        // Settings that cannot be read cannot be saved either: asking would only fail again.
        return false;
    }
}

std::wstring SettingsFileKeeper::AskForFile(HWND owner) const
{
    std::vector<wchar_t> name(MAX_PATH * 4, L'\0');
    mFile.copy(name.data(), std::min(mFile.size(), name.size() - 1));
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = L"Norvex settings (*.norvex)\0*.norvex\0All files (*.*)\0*.*\0";
    dialog.lpstrFile = name.data();
    dialog.nMaxFile = static_cast<DWORD>(name.size());
    dialog.lpstrTitle = L"Save Settings As";
    dialog.lpstrDefExt = L"norvex";
    dialog.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    return GetSaveFileNameW(&dialog) ? std::wstring(name.data()) : std::wstring();
}

bool SettingsFileKeeper::Save(HWND owner, bool askForFile)
{
    const std::wstring path = askForFile || mFile.empty() ? AskForFile(owner) : mFile;
    if (path.empty())
        return false;
    try {
        // As --save-settings: never over the recording the window shows.
        Options target;
        target.source = mRun.Source();
        target.saveSettingsFile = path;
        mRun.RefuseOverwritingInputs(target);
        mRun.SaveSettings(path);
        mSaved = mRun.SettingsBytes();
    } catch (const Failure& failure) {
        mApplication.MessageBox(owner, failure.text.c_str(), L"Save Settings", MB_OK | MB_ICONERROR, nullptr);
        return false;
    }
    mFile = path;
    return true;
}

} // namespace Host::Analyse
