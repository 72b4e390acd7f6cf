// The stand-in host's trace view as a physiologist reads it: every spike of a minute at 20 kHz
// drawn to its height at the widest zoom against a labelled value axis, markers that never
// cover the trace, the record's number in the status bar, and a record of noise drawn as the
// small thing it is beside records with spikes.
#include "module/tests/chain/MainWindowOnHost.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

using ChainTests::CountColour;
using ChainTests::MainWindowOnHost;
using ChainTests::TracePicture;

struct TraceSpike
{
    int32_t tick;
    float value; // the tip's sample (V)
};

// Adds a spike whose tip is one sample: a rise of six samples, then a fall with a time constant
// of sixteen (at 20 kHz about 0.7 ms wide at half height).
void AddTraceSpike(std::vector<float>& samples, int32_t tip, float height)
{
    for (int i = -6; i <= 80; ++i) {
        const auto t = static_cast<size_t>(tip + i);
        if (t >= samples.size())
            continue;
        const double shape = i <= 0 ? (6 + i) / 6.0 : std::exp(-i / 16.0);
        samples[t] += static_cast<float>(height * shape);
    }
}

// Small noise from a fixed seed: the same samples on every run.
struct TraceNoise
{
    uint32_t state = 20260101;
    float Next(float amplitude)
    {
        state = state * 1664525u + 1013904223u;
        return amplitude * (static_cast<float>(state >> 8) / 16777216.0f - 0.5f);
    }
};

// A minute of "Vm" at 20 kHz at -65 mV with 274 spikes of 20 to 100 mV.
Host::Recording MinuteOfSpikes(std::vector<TraceSpike>& spikes)
{
    Host::Recording recording;
    recording.channels.push_back({L"Vm", Host::SplitUnit(L"mV")});
    Host::Record& record = recording.AddRecord(1.0 / 20000.0, 0.0);
    std::vector<float>& samples = record.samples[0];
    samples.assign(1200000, -0.065f);
    TraceNoise noise;
    for (float& v : samples)
        v += noise.Next(0.0004f);
    std::vector<int32_t> tips;
    for (int k = 0; k < 274; ++k) {
        const auto tip = static_cast<int32_t>(2000 + k * 4370 + noise.state % 1000);
        noise.Next(0.0f);
        AddTraceSpike(samples, tip, 0.020f + static_cast<float>((k * 37) % 81) * 0.001f);
        tips.push_back(tip);
    }
    for (int32_t tip : tips)
        spikes.push_back({tip, samples[static_cast<size_t>(tip)]});
    return recording;
}

// The highest row of the trace's colour in a column of a band; -1 when none.
int HighestTraceRow(const TracePicture& picture, int x, const RECT& band)
{
    for (int y = band.top; y < band.bottom; ++y)
        if (picture.ClientPixel(x, y) == Host::kTraceLineColour)
            return y;
    return -1;
}

TEST(MainWindowTrace, EverySpikeOfAMinuteAt20kHzReachesItsValueOnTheLabelledAxisAtTheWidestZoom)
{
    std::vector<TraceSpike> spikes;
    MainWindowOnHost on(MinuteOfSpikes(spikes));
    SetWindowPos(on.main->Window(), HWND_TOP, 0, 0, 900, 560, SWP_SHOWWINDOW);
    Host::PumpMessages();
    on.Menu(L"Norvex|Analyze");
    Host::TraceView& trace = on.main->Trace();
    trace.SetRange(0, trace.RecordLength());
    Host::PumpMessages();
    const std::vector<Host::TraceMarker> markers = trace.Markers();
    EXPECT_GE(markers.size(), 200u) << "the analysis marks (most of) the spikes";

    const TracePicture picture(trace.Window());
    TestSupport::SaveShot(picture.whole, L"MainWindowMinuteOfSpikes");
    const Host::TraceLayout layout = trace.Layout();
    const RECT band = Host::ChannelBand(layout, 0);
    ASSERT_GT(trace.Span(), 1000 * layout.width) << "over a thousand samples a pixel";

    // The value axis: its unit, ticks whose labels read as their values, a tick mark and a
    // label drawn at each.
    EXPECT_EQ(L"mV", trace.ValueUnit(0));
    const std::vector<Host::ValueTick> ticks = trace.ValueTicks(0);
    ASSERT_GE(ticks.size(), 3u);
    for (const Host::ValueTick& tick : ticks) {
        SCOPED_TRACE(testing::PrintToString(tick.text));
        EXPECT_NEAR(tick.value, std::stod(tick.text), 1e-9);
        EXPECT_EQ(Host::kTraceAxisColour, picture.ClientPixel(layout.left - 3, tick.row));
        int dark = 0;
        for (int y = tick.row - 6; y <= tick.row + 6; ++y)
            for (int x = 2; x < layout.left - 6; ++x) {
                const COLORREF c = picture.ClientPixel(x, y);
                dark += GetRValue(c) + GetGValue(c) + GetBValue(c) < 200 ? 1 : 0;
            }
        EXPECT_GT(dark, 8) << "its label is drawn";
    }
    // The rows of the axis's labelled values, from its first and last tick, for the spikes.
    const Host::ValueTick& low = ticks.front();
    const Host::ValueTick& high = ticks.back();
    const auto rowOfValue = [&](double millivolts) {
        return low.row + (millivolts - low.value) / (high.value - low.value) * (high.row - low.row);
    };

    int checked = 0;
    for (const TraceSpike& spike : spikes) {
        SCOPED_TRACE(spike.tick);
        const int x = Host::TickToX(layout, spike.tick);
        const int top = HighestTraceRow(picture, x, band);
        EXPECT_NEAR(rowOfValue(spike.value * 1000.0), top, 2.0) << "the spike is drawn to its value";
        // No marker's colour at or below the trace's top in its column.
        for (int y = top; y >= 0 && y < band.bottom; ++y)
            if (picture.ClientPixel(x, y) == 0x21AC7Au) {
                ADD_FAILURE() << "a marker covers the trace at row " << y;
                break;
            }
        ++checked;
    }
    EXPECT_EQ(274, checked);
}

// Three records of "Vm" at 10 kHz: two with spikes, the third only 0.3 mV of noise.
Host::Recording ThreeRecords()
{
    Host::Recording recording;
    recording.channels.push_back({L"Vm", Host::SplitUnit(L"mV")});
    TraceNoise noise;
    for (int r = 0; r < 3; ++r) {
        Host::Record& record = recording.AddRecord(1e-4, r * 1.5);
        std::vector<float>& samples = record.samples[0];
        samples.assign(10000, -0.065f);
        for (float& v : samples)
            v += noise.Next(0.0003f);
        if (r < 2)
            for (int k = 0; k < 5; ++k)
                AddTraceSpike(samples, 1000 + k * 1800 + r * 300, 0.09f - r * 0.01f);
    }
    return recording;
}

TEST(MainWindowTrace, TheStatusBarNamesTheRecordAndSaysWhenThereIsNoOtherAndNoiseStaysSmall)
{
    MainWindowOnHost on(ThreeRecords());
    SetWindowPos(on.main->Window(), HWND_TOP, 0, 0, 900, 560, SWP_SHOWWINDOW);
    Host::PumpMessages();
    Host::TraceView& trace = on.main->Trace();
    EXPECT_EQ(L"Record 1 of 3", on.main->StatusText(1));
    on.main->RunCommand(Host::MainWindow::kCmdPreviousRecord);
    EXPECT_EQ(0, trace.Record());
    EXPECT_NE(std::wstring::npos, on.main->StatusText(0).find(L"No previous record"));

    on.main->RunCommand(Host::MainWindow::kCmdNextRecord);
    Host::PumpMessages();
    EXPECT_EQ(L"Record 2 of 3", on.main->StatusText(1));
    EXPECT_EQ(L"", on.main->StatusText(0));
    TestSupport::SaveWindowShot(on.main->Window(), L"MainWindowRecord2Of3");
    // The status bar shows it: dark text in its right part.
    const TestSupport::WindowPicture window = TestSupport::CaptureWindow(on.main->Window());
    int dark = 0;
    for (int y = window.Height() - 20; y < window.Height() - 4; ++y)
        for (int x = window.Width() - 150; x < window.Width() - 20; ++x) {
            const COLORREF c = window.Pixel(x, y);
            dark += GetRValue(c) + GetGValue(c) + GetBValue(c) < 200 ? 1 : 0;
        }
    EXPECT_GT(dark, 30) << "\"Record 2 of 3\" in the status bar";

    // One scale for the three: the axis of record 2 is that of record 1, and record 3's noise
    // takes a sliver of the band.
    const std::vector<Host::ValueTick> second = trace.ValueTicks(0);
    on.main->RunCommand(Host::MainWindow::kCmdNextRecord);
    Host::PumpMessages();
    EXPECT_EQ(L"Record 3 of 3", on.main->StatusText(1));
    const std::vector<Host::ValueTick> third = trace.ValueTicks(0);
    ASSERT_EQ(second.size(), third.size());
    for (size_t i = 0; i < second.size(); ++i)
        EXPECT_EQ(second[i].row, third[i].row);
    const TracePicture picture(trace.Window());
    TestSupport::SaveShot(picture.whole, L"MainWindowRecord3Noise");
    const Host::TraceLayout layout = trace.Layout();
    const RECT band = Host::ChannelBand(layout, 0);
    int highest = band.bottom, lowest = band.top;
    for (int x = layout.left; x < layout.left + layout.width; ++x)
        for (int y = band.top; y < band.bottom; ++y)
            if (picture.ClientPixel(x, y) == Host::kTraceLineColour) {
                highest = std::min(highest, y);
                lowest = std::max(lowest, y);
            }
    ASSERT_LT(highest, lowest) << "the trace is drawn";
    EXPECT_LE(lowest - highest, (band.bottom - band.top) / 25) << "0.3 mV of noise is no activity";

    // Past the last record: it stays, and the status bar says why.
    on.main->RunCommand(Host::MainWindow::kCmdNextRecord);
    EXPECT_EQ(2, trace.Record());
    EXPECT_EQ(L"Record 3 of 3", on.main->StatusText(1));
    EXPECT_NE(std::wstring::npos, on.main->StatusText(0).find(L"No next record"));
}

} // namespace
