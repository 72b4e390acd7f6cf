// The settings of a gui run kept in a file: File > Save Settings writes them to the file that
// --save-settings named, else to the one --settings loaded, else to one the user names; the
// main window's Exit asks before it drops settings that differ from those loaded or saved.
#pragma once

#include "host/analyse/AnalyseOptions.h"
#include "host/analyse/AnalyseRun.h"
#include "host/app/HostApplication.h"
#include "host/mainwindow/MainWindow.h"

#include <string>

namespace Host::Analyse {

class SettingsFileKeeper : public MainWindow::SettingsKeeper
{
public:
    // options: those the run was prepared with (its recording and settings files). With
    // --save-settings the settings are written there at once, as analyse writes them.
    SettingsFileKeeper(AnalyseRun& run, HostApplication& application, const Options& options);

    std::wstring File() const override { return mFile; }
    bool Save(HWND owner, bool askForFile) override;
    bool Changed() override;

private:
    // The file the user names in the save dialog; empty when cancelled.
    std::wstring AskForFile(HWND owner) const;

    AnalyseRun& mRun;
    HostApplication& mApplication;
    std::wstring mFile;
    std::string mSaved; // the settings as last loaded or saved
};

} // namespace Host::Analyse
