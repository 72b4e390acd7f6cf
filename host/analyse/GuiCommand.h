// "gui [FILE] [options]": the stand-in host's main window over a recording (the bundled example
// when none is named) with the module's document, its menus and views, until the user closes it.
// It takes analyse's options that choose the recording and its settings (--settings and
// --save-settings among them); File saves the settings and Exit asks before it drops changed ones.
// "shot [FILE] --png DIR [--verify]": the same windows on the display there is; the recording
// analysed, both views opened through the document's commands, event 2 made current through its
// trace marker, then main.png, analysis-view.png, table-view.png and settings.png saved in DIR.
// --verify reads each back and fails unless it has its window's size and more than one colour.
#pragma once

#include "host/StandInHost.h"

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace Host {
class MainWindow;
}

namespace Host::Analyse {

// started: called once the main window is shown, before the loop runs (a test drives the
// window from there).
int RunGui(const std::vector<std::wstring>& args, StandInHost& host, const std::wstring& exeFolder,
           std::wostream& out, std::wostream& err, const std::function<void(MainWindow&)>& started = {});
int RunShot(const std::vector<std::wstring>& args, StandInHost& host, const std::wstring& exeFolder,
            std::wostream& out, std::wostream& err);

} // namespace Host::Analyse
