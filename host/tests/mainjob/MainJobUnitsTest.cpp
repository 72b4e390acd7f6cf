// One table in every unit: a recording of each analysis type written in each unit of its kind
// (V, mV, uV; A, mA, uA, nA, pA) and as the other kind (a voltage's numbers labelled as a
// current), its amplitude settings scaled with it, gives the same rows and, after converting
// each column's unit, the same cells to the printed digits. Samples reach the module in SI
// units, so a current is about 1e-11: a constant chosen for millivolts would show here.
#include "host/data/SyntheticRecording.h"
#include "host/tests/DriftingEvents.h"
#include "host/tests/HostRun.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace MainJobUnitsTests {
namespace {

using namespace AnalyseTests;

struct Unit
{
    const char* text; // UTF-8
    bool voltage;
    int exponent;
};

const Unit kUnits[] = {
    {"V", true, 0},
    {"mV", true, -3},
    {"\xC2\xB5V", true, -6},
    {"A", false, 0},
    {"mA", false, -3},
    {"\xC2\xB5"
     "A",
     false, -6},
    {"nA", false, -9},
    {"pA", false, -12},
};

// An amplitude setting: its id and SI value in the recording's own unit.
struct Amplitude
{
    int id;
    double si;
};

struct Recording
{
    std::string label;
    int type;
    bool voltage;                // written in mV, else in pA
    double rate;                 // Hz
    std::vector<double> numbers; // in mV or pA
    std::vector<Amplitude> amplitudes;
    std::vector<std::wstring> others; // settings that are no amplitude (ID=VALUE)
    // The detection set of types 0 and 2: absolute, the threshold an SI value of the detection
    // function (the channel, or it turned over); "" for none.
    std::string detection;
    double threshold = 0.0;
};

std::vector<double> Numbers(const std::vector<float>& samples, double factor)
{
    std::vector<double> numbers(samples.size());
    for (size_t i = 0; i < samples.size(); ++i)
        numbers[i] = static_cast<double>(samples[i]) * factor;
    return numbers;
}

Recording Synthetic(const std::string& label, int type, Host::SyntheticRecipe recipe,
                    std::vector<Amplitude> amplitudes, std::vector<std::wstring> others = {})
{
    recipe.records = 1;
    const Host::SyntheticRecording s = Host::GenerateSynthetic(recipe);
    Recording r;
    r.label = label;
    r.type = type;
    r.voltage = true;
    r.rate = recipe.sampleRate;
    r.numbers = Numbers(s.recording.records[0]->samples.at(0), 1e3);
    r.amplitudes = std::move(amplitudes);
    r.others = std::move(others);
    return r;
}

// Events on a baseline in noise, found by an absolute threshold of 5 noise S.D.s.
Recording Drifting(const std::string& label, int type, bool voltage, Host::Tests::DriftShape shape)
{
    Recording r;
    r.label = label;
    r.type = type;
    r.voltage = voltage;
    r.rate = shape.rate;
    r.numbers = Numbers(Host::Tests::GenerateDriftingEvents(shape).samples, 1.0);
    const double level = shape.baseline + shape.direction * 5.0 * shape.noise;
    const double si = level * (voltage ? 1e-3 : 1e-12);
    r.detection = shape.direction < 0 ? "mode=absolute;function=negative" : "mode=absolute;function=channel";
    r.threshold = shape.direction < 0 ? -si : si;
    return r;
}

std::vector<Recording> Recordings()
{
    std::vector<Recording> all;
    Host::SyntheticRecipe ap;
    ap.kind = Host::SyntheticKind::ActionPotentials;
    ap.seed = 31;
    ap.recordSeconds = 2.0;
    ap.eventRate = 10.0;
    ap.noiseRms = 0.0002;
    // Spikes of about 1 ms at half height.
    all.push_back(Synthetic("action potentials", 5, ap, {{1006, 0.03}}, {L"1035=0.5"}));

    Host::SyntheticRecipe cardiac;
    cardiac.kind = Host::SyntheticKind::CardiacPotentials;
    cardiac.seed = 32;
    cardiac.sampleRate = 1000.0;
    cardiac.recordSeconds = 8.0;
    cardiac.eventRate = 1.0;
    cardiac.noiseRms = 0.0005;
    all.push_back(Synthetic("cardiac action potentials", 1, cardiac, {{1006, 0.03}}));

    Host::SyntheticRecipe evoked;
    evoked.kind = Host::SyntheticKind::EvokedResponses;
    evoked.seed = 33;
    evoked.recordSeconds = 2.0;
    evoked.eventRate = 5.0;
    evoked.amplitude = -0.001;
    evoked.popSpikeAmplitude = 0.003;
    evoked.noiseRms = 0.00002;
    // Every artefact a stimulus; the response's top lies beyond the population spike on its rise.
    all.push_back(Synthetic("evoked responses", 3, evoked, {{1002, 0.003}, {1006, 0.0005}},
                            {L"1000=3", L"1007=2.5", L"1008=50"}));
    all.push_back(
        Synthetic("population spikes", 4, evoked, {{1028, 0.003}}, {L"1000=3", L"1007=0.5", L"1008=10"}));

    Host::Tests::DriftShape currents;
    currents.seconds = 4.0;
    currents.noise = 3.0;
    currents.seed = 34;
    all.push_back(Drifting("synaptic currents", 2, false, currents));
    currents.seed = 35;
    currents.decayMs = 5.0;
    all.push_back(Drifting("general peaks", 0, false, currents));

    Host::Tests::DriftShape potentials;
    potentials.seconds = 4.0;
    potentials.rate = 10000.0;
    potentials.riseMs = 1.0;
    potentials.baseline = -65.0;
    potentials.direction = 1.0;
    potentials.noise = 0.3;
    potentials.decayMs = 20.0;
    potentials.seed = 36;
    all.push_back(Drifting("synaptic potentials", 2, true, potentials));
    return all;
}

// The exponent of the SI prefix the recording's numbers stand in, written as unit u: the
// recording's own (mV, pA), or as the other kind, mV read as pA and pA as mV.
int BaseExponent(const Recording& r, const Unit& u)
{
    if (u.voltage == r.voltage)
        return r.voltage ? -3 : -12;
    return r.voltage ? -12 : -3;
}

// The same numbers with the decimal point moved: written exactly, never rounded again.
std::string Shifted(double number, int shift)
{
    char text[48];
    std::snprintf(text, sizeof text, "%.7e", number);
    char* e = std::strchr(text, 'e');
    const int exponent = std::atoi(e + 1) + shift;
    std::snprintf(e, sizeof text - static_cast<size_t>(e - text), "e%d", exponent);
    return text;
}

std::string Csv(const Recording& r, const Unit& u)
{
    const int shift = BaseExponent(r, u) - u.exponent;
    std::string text = std::string("Time (s),") + (u.voltage ? "Vm (" : "Im (") + u.text + ")\n";
    char time[32];
    for (size_t t = 0; t < r.numbers.size(); ++t) {
        std::snprintf(time, sizeof time, "%.6f,", static_cast<double>(t) / r.rate);
        text += time + Shifted(r.numbers[t], shift) + "\n";
    }
    return text;
}

std::wstring Wide(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

std::string Number(double value)
{
    char text[48];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

// The exponent of the amplitude prefix in a column's unit ("Height (pA)", "Slope (mV/ms)"),
// or no amplitude (found false).
int ColumnExponent(const std::string& header, bool& found)
{
    found = false;
    const size_t open = header.find('(');
    if (open == std::string::npos)
        return 0;
    const std::string unit = header.substr(open + 1);
    const size_t at = unit.find_first_of("VA");
    if (at == std::string::npos)
        return 0;
    found = true;
    if (at >= 2 && unit.compare(at - 2, 2, "\xC2\xB5") == 0)
        return -6;
    if (at == 0)
        return 0;
    switch (unit[at - 1]) {
    case 'p':
        return -12;
    case 'n':
        return -9;
    case 'u':
        return -6;
    case 'm':
        return -3;
    case 'k':
        return 3;
    case 'M':
        return 6;
    default:
        return 0;
    }
}

// A cell as a number, and one unit of its last printed digit; false for a cell that is no
// number (compared as text).
bool ReadCell(const std::string& cell, double& value, double& digit)
{
    if (cell.empty())
        return false;
    char* end = nullptr;
    value = std::strtod(cell.c_str(), &end);
    if (end != cell.c_str() + cell.size() || !std::isfinite(value))
        return false;
    const size_t e = cell.find_first_of("eE");
    const std::string mantissa = cell.substr(0, e);
    const size_t point = mantissa.find('.');
    const int decimals = point == std::string::npos ? 0 : static_cast<int>(mantissa.size() - point - 1);
    digit = std::pow(10.0, -decimals) *
            (e == std::string::npos ? 1.0 : std::pow(10.0, std::atoi(cell.c_str() + e + 1)));
    return true;
}

// The runs of one recording, in the order of kUnits, against the run in its own unit.
void CompareUnits(const Recording& r, const HostRun* results)
{
    SCOPED_TRACE(r.label);
    // The reference: the recording in its own unit (mV or pA).
    size_t own = 0;
    for (size_t k = 0; k < std::size(kUnits); ++k)
        if (kUnits[k].voltage == r.voltage && kUnits[k].exponent == (r.voltage ? -3 : -12))
            own = k;
    const HostRun& reference = results[own];
    ASSERT_EQ(0u, reference.exitCode) << reference.err;
    const auto expected = MainRows(reference.out);
    ASSERT_GE(expected.size(), 4u) << "too few events to compare\n" << reference.out << reference.err;
    const int ownBase = r.voltage ? -3 : -12;
    std::printf("%-26s type %d: %zu rows, %zu columns\n", r.label.c_str(), r.type, expected.size() - 1,
                expected[0].size());
    for (size_t k = 0; k < std::size(kUnits); ++k) {
        const Unit& u = kUnits[k];
        const HostRun& run = results[k];
        SCOPED_TRACE(testing::Message() << "written in " << u.text);
        ASSERT_EQ(0u, run.exitCode) << run.err;
        const auto rows = MainRows(run.out);
        ASSERT_EQ(expected.size(), rows.size()) << run.out;
        ASSERT_EQ(expected[0].size(), rows[0].size());
        const int base = BaseExponent(r, u);
        int mismatches = 0;
        for (size_t c = 0; c < rows[0].size(); ++c) {
            bool amplitude = false, amplitudeOwn = false;
            const int exponent = ColumnExponent(rows[0][c], amplitude);
            const int ownExponent = ColumnExponent(expected[0][c], amplitudeOwn);
            EXPECT_EQ(amplitudeOwn, amplitude) << rows[0][c] << " against " << expected[0][c];
            // A cell in the recording's own numbers: its value times its prefix, over the
            // prefix the numbers stand in.
            const double toOwn = amplitude ? std::pow(10.0, exponent - base) : 1.0;
            const double toOwnRef = amplitudeOwn ? std::pow(10.0, ownExponent - ownBase) : 1.0;
            for (size_t i = 1; i < rows.size(); ++i) {
                const std::string& cell = rows[i][c];
                const std::string& want = expected[i][c];
                double v = 0, vd = 0, w = 0, wd = 0;
                const bool numeric = ReadCell(cell, v, vd);
                if (!numeric || !ReadCell(want, w, wd)) {
                    if (cell != want && mismatches++ < 5)
                        ADD_FAILURE()
                            << "row " << i << " " << expected[0][c] << ": " << cell << " against " << want;
                    continue;
                }
                const double a = v * toOwn, b = w * toOwnRef;
                const double digit = std::max(vd * toOwn, wd * toOwnRef);
                if (!(std::fabs(a - b) <= digit * (1.0 + 1e-9)) && mismatches++ < 5)
                    ADD_FAILURE() << "row " << i << " " << rows[0][c] << ": " << cell << " against "
                                  << expected[0][c] << " " << want;
            }
        }
        EXPECT_EQ(0, mismatches);
    }
}

TEST(MainJobUnits, EveryTypeGivesOneTableInEveryUnit)
{
    const std::vector<Recording> recordings = Recordings();
    std::vector<std::vector<std::wstring>> runs;
    std::vector<std::wstring> paths;
    for (const Recording& r : recordings) {
        for (const Unit& u : kUnits) {
            paths.push_back(ScratchPath(L"units-" + std::to_wstring(paths.size()) + L".csv"));
            WriteBytes(paths.back(), Csv(r, u));
            // The SI values are the recording's times this: the settings go with them.
            const double factor = std::pow(10.0, BaseExponent(r, u) - (r.voltage ? -3 : -12));
            std::vector<std::wstring> args = {L"analyse", paths.back(), L"--type", std::to_wstring(r.type)};
            for (const std::wstring& other : r.others)
                args.insert(args.end(), {L"--set", other});
            for (const Amplitude& a : r.amplitudes)
                args.insert(args.end(),
                            {L"--set", std::to_wstring(a.id) + L"=" + Wide(Number(a.si * factor))});
            if (!r.detection.empty()) {
                std::string set = "1010=" + r.detection + ";threshold=" + Number(r.threshold * factor);
                if (r.threshold <= 0.0)
                    set += ";negative=1";
                args.insert(args.end(), {L"--set", Wide(set)});
            }
            runs.push_back(args);
        }
    }
    const std::vector<HostRun> results = RunHosts(runs);
    for (const std::wstring& path : paths)
        DeleteFileW(path.c_str());

    for (size_t i = 0; i < recordings.size(); ++i)
        CompareUnits(recordings[i], &results[i * std::size(kUnits)]);
}

} // namespace
} // namespace MainJobUnitsTests
