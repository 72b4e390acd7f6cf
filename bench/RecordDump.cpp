/*
 * Runs a fixed list of recordings through nested detector and measurement expressions and writes
 * the records read back as hex text. Each recording carries the height its detector expressions
 * are built with; train-evoked, picked out by its name, gets a list of its own instead.
 * Recordings, expressions and records are written in the order they are made, so adding or moving
 * an entry changes the file even where no record differs.
 */
#include "bench/RecordDump.h"
#include "host/com/AsciiText.h"

#include "bench/BenchData.h"
#include "engine/tests/ChainRecordings.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace Bench {

namespace {

struct DumpRecording
{
    std::string name;
    Host::Recording recording;
    std::wstring height; // the detectors' Min Height on it
};

Host::Recording Synthetic(Host::SyntheticKind kind, double rate, double seconds, double events, double noise,
                          double amplitude = 0.1)
{
    Host::SyntheticRecipe s;
    s.kind = kind;
    // Fixed, so that two runs work on the same samples and their dumps can be compared.
    s.seed = 4321;
    s.sampleRate = rate;
    s.recordSeconds = seconds;
    s.eventRate = events;
    s.noiseRms = noise;
    s.amplitude = amplitude;
    return Host::GenerateSynthetic(s).recording;
}

// Single NaN samples at random and one stretch of them, so that every stage meets them.
Host::Recording WithNaNs(Host::Recording recording)
{
    std::vector<float>& s = recording.records[0]->samples[0];
    // Started anew from 11 on each call, so where the NaNs fall depends only on the number of
    // samples.
    ChainTest::Noise noise(11);
    // Draws may hit the same sample twice, so 400 is an upper bound.
    for (int i = 0; i < 400; ++i)
        s[static_cast<size_t>(noise.Uniform() * static_cast<double>(s.size()))] = NAN;
    // With 400000 samples the stretch is 133333 to 134032; the second bound keeps a short record
    // from being overrun.
    for (size_t t = s.size() / 3; t < s.size() / 3 + 700 && t < s.size(); ++t)
        s[t] = NAN;
    return recording;
}

std::vector<DumpRecording> Recordings()
{
    using K = Host::SyntheticKind;
    std::vector<DumpRecording> r;
    const std::vector<int32_t> lengths = {430000};
    r.push_back({"train-cardiac", ChainTest::CardiacTrain(lengths, 1.0, 3), L"40"});
    r.push_back({"train-cardiac-down", ChainTest::CardiacTrain(lengths, -1.0, 4), L"40"});
    r.push_back({"train-evoked", ChainTest::EvokedTrain(lengths, 5), L"0.5"});
    r.push_back({"ap", Synthetic(K::ActionPotentials, 20000, 60, 20, 0.001), L"0.02"});
    r.push_back({"cardiac", Synthetic(K::CardiacPotentials, 10000, 100, 2, 0.0005), L"0.03"});
    r.push_back({"cardiac-down", Synthetic(K::CardiacPotentials, 10000, 40, 2, 0.0005, -0.1), L"0.03"});
    r.push_back({"cardiac-nan", WithNaNs(Synthetic(K::CardiacPotentials, 10000, 40, 3, 0.001)), L"0.03"});
    r.push_back({"ap-nan", WithNaNs(Synthetic(K::ActionPotentials, 20000, 20, 30, 0.002)), L"0.02"});
    // No events at all: the height is twice the noise RMS, so whatever is detected here is noise.
    r.push_back({"noise", Synthetic(K::ActionPotentials, 10000, 30, 0, 0.01), L"0.02"});
    return r;
}

// The chains over a detector of the given height, with settings that reach every mode.
std::vector<std::wstring> Expressions(const std::wstring& h)
{
    const std::wstring det = L"CAPPeakDet(ch1," + h + L")";
    const std::wstring wide = L"CAPPeakDet(ch1," + h + L",3)";
    std::vector<std::wstring> bases = {
        L"CalcBase(ch1," + det + L")",
        L"CalcBase(ch1," + wide + L",20,10,-1,-1,0,0)",
        L"CalcBase(ch1," + det + L",0,5,-1,-1,1,-0.07)",
        L"CalcBase(ch1," + det + L",0,5,-1,-1,2,0)",
    };
    std::vector<std::wstring> e = {det, wide, L"CAPPWF(ch1," + bases[0] + L",2)"};
    // Each entry is appended straight after the CalcBase2 argument, hence the leading comma; the
    // closing parenthesis is added in the loop below.
    const std::vector<std::wstring> bulkSettings = {
        L"", // defaults
        L",0,0,20,1,0,30,70,30,70,10,5,0,2,5,20,4",
        L",3,1,10,2,-0.07,20,80,10,90,3,1,1,4,2,3,2",
        L",4,0,5,3,0,10,90,5,30,0,0,-1,-1,1,1,1",
        L",0,0,20,0,0,30,70,30,70,10,5,0,2,5,20,4",
    };
    // Each base is wrapped step by step, and the inner stages are dumped too, so a difference can
    // be traced to the first stage that shows it.
    for (size_t i = 0; i < bases.size(); ++i) {
        const std::wstring amax = L"CalcAMax(ch1," + bases[i] + (i == 1 ? L",10,0,5)" : L")");
        const std::wstring base2 = L"CalcBase2(ch1," + amax + (i == 2 ? L",40,70,10,30)" : L")");
        e.push_back(bases[i]);
        e.push_back(amax);
        e.push_back(base2);
        // The first base takes all five settings and base i after it only setting i: 5 + 1 + 1 + 1
        // = 8 CalcBulk chains instead of 20, and 23 expressions in all.
        for (size_t j = 0; j < bulkSettings.size(); ++j)
            if (i == 0 || j == (i % bulkSettings.size()))
                e.push_back(L"CalcBulk(ch1," + base2 + bulkSettings[j] + L")");
    }
    return e;
}

std::vector<std::wstring> EvokedExpressions()
{
    const std::wstring stim = L"ERStimDet(ch1,3,1)";
    const std::wstring er = L"ERPeakDet(ch1," + stim + L",0.5,5,25)";
    const std::wstring ps = L"PSPeakDet(ch1," + stim + L",0.5,10)";
    // Both CalcBulk expressions below share this chain and differ only in their settings.
    const std::wstring chain = L"CalcBase2(ch1,CalcAMax(ch1,CalcBase(ch1," + er + L")))";
    return {stim,
            er,
            L"CalcBulk(ch1," + chain + L",3,0,10,0,0,30,70,30,70,1,1,0,2,5,20,4)",
            L"CalcBulk(ch1," + chain + L",4,1,5,1,0,30,70,30,70,1,2,5,2,5,20,4)",
            ps,
            L"PSCalcBase(ch1," + ps + L",0,1,5)"};
}

} // namespace

// Overwrites an existing file, and throws before any recording is made if the path cannot be
// opened. A record counts once for each expression that yields it.
int64_t DumpChainRecords(const HostWithModule& host, const std::string& path)
{
    std::ofstream out(path);
    if (!out)
        throw std::runtime_error("cannot write " + path);
    int64_t total = 0;
    for (DumpRecording& r : Recordings()) {
        // Only the samples are moved out; the name and height of r are still read below. One path
        // serves all expressions of the recording.
        RealPath real(host, std::move(r.recording));
        std::vector<std::wstring> expressions =
            r.name == "train-evoked" ? EvokedExpressions() : Expressions(r.height);
        for (const std::wstring& expression : expressions) {
            const RealPath::Records records = real.ReadRecords(expression);
            // The header gives the record size and count, so an expression without records still
            // leaves its line.
            out << "# " << r.name << ' ' << Host::AsciiText(expression) << ' ' << records.size << ' '
                << records.count << '\n';
            // Two digits and the terminating null.
            char hex[3];
            for (int64_t i = 0; i < records.count; ++i) {
                for (long b = 0; b < records.size; ++b) {
                    // Records lie end to end: with a size of 4, byte 2 of record 3 is at 14.
                    std::snprintf(hex, sizeof hex, "%02x",
                                  records.bytes[static_cast<size_t>(i * records.size + b)]);
                    out << hex;
                }
                out << '\n';
            }
            total += records.count;
            std::printf("%-14s %6lld records  %s\n", r.name.c_str(), static_cast<long long>(records.count),
                        Host::AsciiText(expression).c_str());
        }
    }
    return total;
}

} // namespace Bench
