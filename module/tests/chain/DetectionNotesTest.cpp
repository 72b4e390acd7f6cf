// What the detection of synaptic events used, as the main window's status bar tells it after a
// run started by the keys: here, that the noise of a record changes inside it (a seal that
// worsens), where and from what to what, in the channel's unit.
#include "module/tests/chain/MainWindowOnHost.h"
#include "module/tests/chain/PicoampCurrents.h"

#include "host/tests/AmplifierNoise.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <random>
#include <string>

namespace DetectionNotesTests {

using ChainTests::MainWindowOnHost;
using ChainTests::MenuCommandSteps;
using ChainTests::NoRun;
using ChainTests::RunSteps;

// 10 s at 20 kHz on -20 pA: a current of 60 pA every half second, in noise of 2 pA RMS behind a
// 2 kHz filter that becomes 6 pA RMS from 4.5 s on.
Host::Recording SealThatWorsens()
{
    const double rate = 20000.0;
    const size_t count = static_cast<size_t>(10.0 * rate);
    std::mt19937 random(77);
    const auto r = Host::Tests::RecordThroughAmplifier(count, rate, 2000.0, random, [](double t) {
        const double since = std::fmod(t, 0.5) - 0.1;
        return -20.0 - 60.0 * Host::Tests::CurrentShape(since, 0.5e-3, 5e-3);
    });
    Host::Recording recording;
    recording.channels.push_back({L"Im", Host::SplitUnit(L"pA")});
    Host::Record& record = recording.AddRecord(1.0 / rate, 0.0);
    record.samples[0].resize(count);
    for (size_t i = 0; i < count; ++i)
        record.samples[0][i] = static_cast<float>(
            (r.clean[i] + r.noise[i] * (static_cast<double>(i) < 4.5 * rate ? 2.0 : 6.0)) * 1e-12);
    return recording;
}

TEST(DetectionNotes, WhereARecordsNoiseChangesIsToldInTheStatusBar)
{
    MainWindowOnHost on(SealThatWorsens());
    ChainTests::SetPicoampSynaptic(on.Settings());
    // The main window in front with the keys in its trace view, as after a click on it.
    SetForegroundWindow(on.main->Window());
    SetFocus(on.main->Trace().Window());
    RunSteps(on, AnalyzeUntilToldSteps(on, "the analysis is told"));
    const std::wstring status = on.main->StatusText(0);
    // Where: to about a block of differences (25.6 ms at 20 kHz).
    const std::wstring opening = L"The noise changes in record 1 at ";
    const size_t change = status.find(opening);
    ASSERT_NE(std::wstring::npos, change) << testing::PrintToString(status);
    EXPECT_NEAR(std::wcstod(status.c_str() + change + opening.size(), nullptr), 4.5, 0.0512)
        << testing::PrintToString(status);
    EXPECT_NE(std::wstring::npos, status.find(L" pA to ", change)) << testing::PrintToString(status);
    EXPECT_NE(std::wstring::npos, status.find(L"each peak is judged by the noise around it", change))
        << testing::PrintToString(status);
}

} // namespace DetectionNotesTests
