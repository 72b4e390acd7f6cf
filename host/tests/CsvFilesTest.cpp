// The CSV files that physiologists bring, as other programs write them: rounded times in s and
// ms, brackets around units, NaN and empty cells, decimal commas, separators at the ends of
// lines, Latin-1 headers, notes above the header. Each is written from a generated recording
// of action potentials whose peaks are known, read back by the reader, and analysed by the
// main job.
#include "host/analyse/ExampleRecording.h"
#include "host/data/CsvRecording.h"
#include "host/data/SyntheticRecording.h"
#include "host/tests/HostRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace Host;

struct FileForm
{
    const char* name;
    double rate;        // Hz
    const char* header; // without its line end
    char separator;
    const char* timeFormat; // printf form of the time in its unit
    double secondsPerUnit;  // of the time column
    double voltsPerUnit;    // of the values
    const wchar_t* unit;    // as the reader keeps it
    bool decimalComma = false;
    bool trailingSeparator = false;
    const char* notes = ""; // lines above the header
    int noNumberEvery = 0;  // every so many quiet samples written as "NaN" and empty by turns
};

const FileForm kForms[] = {
    {"rounded times in s, 20 kHz", 20000.0, "Time (s),Vm (mV)", ',', "%.4f", 1.0, 1e-3, L"mV"},
    {"rounded times in s, 40 kHz", 40000.0, "Time (s),Vm (mV)", ',', "%.4f", 1.0, 1e-3, L"mV"},
    {"rounded times in ms, 20 kHz", 20000.0, "Time (ms),Vm (mV)", ',', "%.1f", 1e-3, 1e-3, L"mV"},
    {"rounded times in ms, 40 kHz", 40000.0, "Time (ms),Vm (mV)", ',', "%.2f", 1e-3, 1e-3, L"mV"},
    {"bracket headers", 20000.0, "Time [s],Vm [mV]", ',', "%.5f", 1.0, 1e-3, L"mV"},
    {"NaN and empty cells", 20000.0, "Time (s),Vm (mV)", ',', "%.5f", 1.0, 1e-3, L"mV", false, false, "", 97},
    {"decimal commas", 20000.0, "Time (s);Vm (mV)", ';', "%.5f", 1.0, 1e-3, L"mV", true},
    {"trailing separators", 40000.0, "Time (s),Vm (mV),", ',', "%.6f", 1.0, 1e-3, L"mV", false, true},
    {"Latin-1 header", 20000.0, "Time (s)\tVm (\xB5V)", '\t', "%.5f", 1.0, 1e-6, L"\u00B5V"},
    {"notes above the header", 20000.0, "Time (s),Vm (mV)", ',', "%.5f", 1.0, 1e-3, L"mV", false, false,
     "# Exported 2026-12-15 14:02\n# Sampling rate: 20000 Hz\n\n"},
};

SyntheticRecording Generated(const FileForm& form)
{
    SyntheticRecipe recipe = Analyse::ExampleRecipe();
    recipe.sampleRate = form.rate;
    return GenerateSynthetic(recipe);
}

// Quiet: more than 3 ms from every peak, so that a sample that is no number there changes no
// peak's detection.
bool Quiet(const SyntheticRecording& synth, size_t tick, double rate)
{
    for (const SyntheticEvent& e : synth.events)
        if (std::fabs(static_cast<double>(e.tick) - static_cast<double>(tick)) < 0.003 * rate)
            return false;
    return true;
}

std::string Number(const char* format, double value, bool decimalComma)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    std::string s = text;
    if (decimalComma)
        std::replace(s.begin(), s.end(), '.', ',');
    return s;
}

// The file's text, and what each sample reads as (NaN where no number is written).
std::string WriteFile(const FileForm& form, const SyntheticRecording& synth, std::vector<double>& written)
{
    const std::vector<float>& volts = synth.recording.records.front()->samples[0];
    std::string text = std::string(form.notes) + form.header + "\n";
    const char* valueFormat = form.voltsPerUnit == 1e-6 ? "%.1f" : "%.4f";
    written.clear();
    int quietCount = 0;
    for (size_t i = 0; i < volts.size(); ++i) {
        text += Number(form.timeFormat, static_cast<double>(i) / form.rate / form.secondsPerUnit,
                       form.decimalComma);
        text += form.separator;
        if (form.noNumberEvery > 0 && Quiet(synth, i, form.rate) && ++quietCount % form.noNumberEvery == 0) {
            text += (quietCount / form.noNumberEvery) % 2 ? "NaN" : "";
            written.push_back(std::nan(""));
        } else {
            std::string value = Number(valueFormat, volts[i] / form.voltsPerUnit, false);
            written.push_back(std::stod(value) * form.voltsPerUnit);
            if (form.decimalComma)
                std::replace(value.begin(), value.end(), '.', ',');
            text += value;
        }
        if (form.trailingSeparator)
            text += form.separator;
        text += "\n";
    }
    return text;
}

size_t PeakCount(const SyntheticRecording& synth)
{
    return static_cast<size_t>(
        std::count_if(synth.events.begin(), synth.events.end(),
                      [](const SyntheticEvent& e) { return e.kind == SyntheticEventKind::Peak; }));
}

TEST(CsvFiles, EachFormReadsAsOneRecordWithItsTimesWithinOneSample)
{
    for (const FileForm& form : kForms) {
        SCOPED_TRACE(form.name);
        const SyntheticRecording synth = Generated(form);
        std::vector<double> written;
        const std::string text = WriteFile(form, synth, written);
        std::vector<std::string> warnings;
        CsvOptions options;
        options.onWarning = [&](const std::string& w) { warnings.push_back(w); };
        const Recording r = ReadCsvText(text.data(), text.size(), options);
        EXPECT_TRUE(warnings.empty()) << warnings.front();
        ASSERT_EQ(r.channels.size(), 1u);
        EXPECT_EQ(r.channels[0].title, L"Vm");
        EXPECT_EQ(r.channels[0].unit.GetText(), form.unit);
        ASSERT_EQ(r.records.size(), 1u);
        const Record& record = *r.records[0];
        ASSERT_EQ(static_cast<size_t>(record.LengthTicks()), written.size());
        // Every tick's time (start + tick x interval) within one sample of the truth; the
        // last tick's is the furthest off.
        const double sample = 1.0 / form.rate;
        EXPECT_LT(std::fabs(record.startTime), sample / 2);
        const double last = static_cast<double>(written.size() - 1);
        EXPECT_LT(std::fabs(record.startTime + last * record.secondsPerTick - last * sample), sample);
        for (size_t i = 0; i < written.size(); ++i) {
            const float got = record.samples[0][i];
            if (std::isnan(written[i]))
                ASSERT_TRUE(std::isnan(got)) << "tick " << i;
            else
                ASSERT_NEAR(got, written[i], 1e-8) << "tick " << i;
        }
    }
}

TEST(CsvFiles, EachFormAnalysesToOnePeakPerGeneratedSpike)
{
    // Every form's file written, then their runs several at a time (each a process of its own).
    std::vector<std::wstring> paths;
    std::vector<std::vector<std::wstring>> argsOfRuns;
    for (const FileForm& form : kForms) {
        std::vector<double> written;
        paths.push_back(AnalyseTests::ScratchPath(L"form-" + std::to_wstring(paths.size()) + L".csv"));
        AnalyseTests::WriteBytes(paths.back(), WriteFile(form, Generated(form), written));
        argsOfRuns.push_back({L"analyse", paths.back(), L"--type", L"5", L"--set", L"1035=0.5"});
    }
    const std::vector<AnalyseTests::HostRun> runs = AnalyseTests::RunHosts(argsOfRuns);
    for (size_t k = 0; k < std::size(kForms); ++k) {
        const FileForm& form = kForms[k];
        SCOPED_TRACE(form.name);
        DeleteFileW(paths[k].c_str());
        const AnalyseTests::HostRun& run = runs[k];
        ASSERT_EQ(0u, run.exitCode) << run.err;
        EXPECT_EQ("", run.err);
        const auto rows = AnalyseTests::MainRows(run.out);
        EXPECT_EQ(PeakCount(Generated(form)) + 1, rows.size());
    }
}

} // namespace
