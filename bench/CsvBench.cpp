/*
 * Writes a synthetic recording as a two-column CSV text and times the host's CSV reader over it.
 * PrepareCsvFile reuses the file when the info file beside it holds the same recipe text and the
 * right byte count; otherwise it formats the rows from whole numbers through AppendFixed.
 * TimeCsvReader takes the CsvFile that comes back and loads its path once per run.
 */
#include "bench/CsvBench.h"

#include "bench/Stopwatch.h"
#include "host/data/CsvRecording.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace Bench {

namespace {

// Changing the fixed words at the front makes the kept files count as stale, which is needed when
// the row format changes.
std::string RecipeSignature(const Host::SyntheticRecipe& s)
{
    std::ostringstream out;
    out.precision(17);
    out << "csv 1 " << static_cast<int>(s.kind) << ' ' << s.seed << ' ' << s.sampleRate << ' '
        << s.recordSeconds << ' ' << s.baseline << ' ' << s.amplitude << ' ' << s.eventRate << ' ' << s.jitter
        << ' ' << s.noiseRms;
    return out.str();
}

// "123.45678" from a whole count of 10^-decimals, written without printf's cost.
void AppendFixed(std::string& out, int64_t units, int decimals)
{
    if (units < 0) {
        out += '-';
        units = -units;
    }
    char digits[24];
    int n = 0;
    // Digits come out last first. The loop goes on until there is one digit more than the
    // decimals, so small values get leading zeros: 5 with 3 decimals stores 5, 0, 0, 0 and comes
    // out as 0.005.
    do {
        digits[n++] = static_cast<char>('0' + units % 10);
        units /= 10;
    } while (units > 0 || n <= decimals);
    for (int i = n - 1; i >= 0; --i) {
        out += digits[i];
        if (i == decimals && decimals > 0)
            out += '.';
    }
}

} // namespace

CsvFile PrepareCsvFile(const std::string& dir, const std::string& name, const Host::SyntheticRecipe& synth)
{
    CsvFile file;
    file.path = dir + "/" + name + ".csv";
    file.sampleRate = synth.sampleRate;
    file.columns = 2;
    const std::string infoPath = file.path + ".txt";
    const std::string signature = RecipeSignature(synth);
    {
        std::ifstream info(infoPath);
        std::string line;
        if (std::getline(info, line) && line == signature &&
            info >> file.rows >> file.knownEvents >> file.bytes) {
            std::ifstream existing(file.path, std::ios::binary | std::ios::ate);
            if (existing && static_cast<int64_t>(existing.tellg()) == file.bytes)
                return file;
        }
    }
    std::fprintf(stderr, "writing %s ...\n", file.path.c_str());
    const Host::SyntheticRecording synthetic = Host::GenerateSynthetic(synth);
    const std::vector<float>& volts = synthetic.recording.records.front()->samples[0];
    std::ofstream out(file.path, std::ios::binary);
    std::string text = "Time (s),Vm (mV)\n";
    const int64_t ticksPerSecond = static_cast<int64_t>(std::llround(synth.sampleRate));
    // At 20000 ticks per second a tick is 5 units, so row 3 gets 15, written 0.00015. The division
    // is whole, so times are exact only for rates that divide 100000.
    const int64_t unitsPerTick = 100000 / ticksPerSecond; // times in 10 us units
    for (size_t i = 0; i < volts.size(); ++i) {
        AppendFixed(text, static_cast<int64_t>(i) * unitsPerTick, 5);
        text += ',';
        // Volts times 1e6 are thousandths of a millivolt: -0.0652 becomes -65200, written -65.200.
        AppendFixed(text, std::llround(static_cast<double>(volts[i]) * 1e6), 3); // mV, 3 decimals
        text += '\n';
        if (text.size() > (1u << 24)) {
            out << text;
            file.bytes += static_cast<int64_t>(text.size());
            text.clear();
        }
    }
    out << text;
    file.bytes += static_cast<int64_t>(text.size());
    file.rows = static_cast<int64_t>(volts.size());
    for (const Host::SyntheticEvent& e : synthetic.events)
        file.knownEvents += e.kind == Host::SyntheticEventKind::Peak ? 1 : 0;
    // Closing flushes the last text, so a late write fault is seen by the test of out below.
    out.close();
    std::ofstream info(infoPath);
    info << signature << '\n' << file.rows << ' ' << file.knownEvents << ' ' << file.bytes << '\n';
    if (!out || !info)
        throw std::runtime_error("cannot write " + file.path);
    return file;
}

CsvReadFigures TimeCsvReader(const CsvFile& file, int runs, size_t threads)
{
    Host::CsvOptions options;
    options.threads = threads;
    const std::wstring path(file.path.begin(), file.path.end());
    CsvReadFigures figures;
    std::vector<double> seconds;
    for (int i = 0; i < runs; ++i) {
        Stopwatch watch;
        const Host::Recording recording = Host::LoadCsvRecording(path, options);
        // Read before the counting, which stays out of the time.
        seconds.push_back(watch.Seconds());
        figures.records = static_cast<int64_t>(recording.records.size());
        // Set back on each run, so the figure is for one load and not a sum.
        figures.values = 0;
        for (const Host::RecordPtr& r : recording.records)
            figures.values += static_cast<int64_t>(r->LengthTicks()) *
                              (static_cast<int64_t>(recording.channels.size()) + 1);
    }
    figures.seconds = Median(seconds);
    return figures;
}

} // namespace Bench
