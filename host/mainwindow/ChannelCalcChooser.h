// The host's Channel Calculation dialog: the user picks a channel (one of the recording's, or a
// new one) and a calculation for it from those the extensions registered, or none to take a
// channel's calculation away. What the calculation's own settings are is asked by its class
// afterwards (ICalculationClass::ShowSettingsDialog).
#pragma once

#include "host/framework/Framework.h"

#include <windows.h>

#include <string>
#include <vector>

namespace Host {

// A calculation class that extensions registered with the framework.
struct CalculationChoice
{
    unsigned long classId = 0;
    std::wstring title;
    std::wstring description;
};

// The registered calculation classes that put themselves on channels, in the order of their
// class ids. The host's own formula class is not among them: the stand-in host takes formulas
// from the command line only.
std::vector<CalculationChoice> OfferedCalculations(Framework& framework);

struct ChannelCalcRequest
{
    // The recording's channels as the list names them; a last entry offers a new channel.
    std::vector<std::wstring> channels;
    // The class id of each channel's calculation; 0 for none.
    std::vector<unsigned long> current;
    std::vector<CalculationChoice> calculations;
    // The choice, in and out: a channel index (channels.size() for a new channel), and an index
    // into calculations (-1 for none).
    int channel = 0;
    int calculation = -1;
};

// The calculation the list shows chosen for a channel: none with preferNone (the dialog takes
// calculations away), else its own, else the first offered.
int CalculationShownFor(const ChannelCalcRequest& request, int channel, bool preferNone);

// Control ids of the dialog.
inline constexpr int kChooserChannelCombo = 301;
inline constexpr int kChooserCalcList = 302;
inline constexpr int kChooserDescription = 303;
inline constexpr wchar_t kChooserCaption[] = L"Channel Calculation";
inline constexpr wchar_t kNewChannelText[] = L"New channel";
inline constexpr wchar_t kNoCalculationText[] = L"None (recorded samples)";

// Runs the dialog modally over owner; true on OK, with the choice in request. preferNone: every
// channel shows none chosen (the dialog was opened to take a calculation away).
bool ChooseChannelCalculation(HWND owner, ChannelCalcRequest& request, bool preferNone);

} // namespace Host
