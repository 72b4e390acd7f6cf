// "analyse [FILE] [options]": the module's main job as a user runs it. The host opens the
// recording (a CSV file, a synthetic one by name, or the bundled example), has the module's
// document class make the analysis document on it, loads stored settings (--settings), applies
// the options, sends "NX_Analyze" by name and writes the Table View's rows.
#pragma once

#include "host/StandInHost.h"

#include <ostream>
#include <string>
#include <vector>

namespace Host::Analyse {

inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1; // the recording cannot be read, or the analysis failed
inline constexpr int kExitUsage = 2;  // a bad option or setting

// The rows go to out as the file's bytes; progress (after a second) and errors to err.
// exeFolder: where the bundled example lies (examples\ap.csv and its settings ap.norvex).
int RunAnalyse(const std::vector<std::wstring>& args, StandInHost& host, const std::wstring& exeFolder,
               std::ostream& out, std::wostream& err);

} // namespace Host::Analyse
