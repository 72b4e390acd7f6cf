/*
 * Keeps synthetic recordings on disk as bare float32 files, so that a recipe is generated once and
 * then reused. PrepareRecording compares the recipe's text with the first line of the info file,
 * and the sample count there with the data file's size; when either differs it generates and
 * writes both anew. LoadSamples reads such a file back, MakeRecording wraps samples for the host,
 * and WriteManifest lists the files. Preparing and loading report file faults by throwing
 * std::runtime_error.
 */
#include "bench/BenchData.h"

#include <windows.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace Bench {

namespace {

// PrepareRecording compares this text as one line, so a setting that changes the samples has to be
// in it, or an old file would be reused. 17 significant digits tell any two doubles apart.
std::string Signature(const Host::SyntheticRecipe& s)
{
    std::ostringstream out;
    out.precision(17);
    out << static_cast<int>(s.kind) << ' ' << s.seed << ' ' << s.sampleRate << ' ' << s.records << ' '
        << s.recordSeconds << ' ' << s.baseline << ' ' << s.amplitude << ' ' << s.eventRate << ' ' << s.jitter
        << ' ' << s.noiseRms << ' ' << s.drift << ' ' << s.riseMs << ' ' << s.decayMs << ' ' << s.plateauMs
        << ' ' << s.artefactAmplitude << ' ' << s.responseLatencyMs << ' ' << s.popSpikeAmplitude << ' '
        << s.popSpikeLatencyMs;
    return out.str();
}

// Owns one file handle. A failed open does not throw: it shows in IsOpen, and Size then gives -1,
// which matches no expected size.
class File
{
public:
    File(const std::string& path, bool write)
        : mHandle(CreateFileA(path.c_str(), write ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ, nullptr,
                              write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr))
    {
    }
    ~File()
    {
        if (mHandle != INVALID_HANDLE_VALUE)
            CloseHandle(mHandle);
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool IsOpen() const { return mHandle != INVALID_HANDLE_VALUE; }
    int64_t Size() const
    {
        LARGE_INTEGER size{};
        return IsOpen() && GetFileSizeEx(mHandle, &size) ? size.QuadPart : -1;
    }
    // All of the bytes, in pieces the API can take.
    bool Read(void* to, int64_t bytes)
    {
        auto* p = static_cast<char*>(to);
        while (bytes > 0) {
            DWORD done = 0;
            // The API counts in a DWORD, so a large block goes in pieces of at most 64 MiB: 150
            // MiB takes pieces of 64, 64 and 22.
            const DWORD piece = static_cast<DWORD>(std::min<int64_t>(bytes, 1 << 26));
            // At the end of the file ReadFile succeeds with 0 bytes; without the second test the
            // loop would never end.
            if (!ReadFile(mHandle, p, piece, &done, nullptr) || done == 0)
                return false;
            p += done;
            bytes -= done;
        }
        return true;
    }
    bool Write(const void* from, int64_t bytes)
    {
        auto* p = static_cast<const char*>(from);
        while (bytes > 0) {
            DWORD done = 0;
            const DWORD piece = static_cast<DWORD>(std::min<int64_t>(bytes, 1 << 26));
            if (!WriteFile(mHandle, p, piece, &done, nullptr) || done == 0)
                return false;
            p += done;
            bytes -= done;
        }
        return true;
    }

private:
    HANDLE mHandle;
};

} // namespace

RecordingFile PrepareRecording(const std::string& dir, const std::string& name,
                               const Host::SyntheticRecipe& synth, double minHeight)
{
    CreateDirectoryA(dir.c_str(), nullptr);
    RecordingFile file;
    file.name = name;
    file.sampleRate = synth.sampleRate;
    file.minHeight = minHeight;
    const std::string samplesPath = dir + "/" + name + ".f32", infoPath = dir + "/" + name + ".txt";
    const std::string signature = Signature(synth);
    {
        std::ifstream info(infoPath);
        std::string line;
        int64_t samples = -1, events = -1;
        if (std::getline(info, line) && line == signature && info >> samples >> events) {
            File existing(samplesPath, false);
            // Four bytes per sample: 1000 samples need exactly 4000 bytes, so a file cut short is
            // written again.
            if (samples > 0 && existing.Size() == samples * 4) {
                file.samples = samples;
                file.knownEvents = events;
                return file;
            }
        }
    }
    std::fprintf(stderr, "writing %s ...\n", samplesPath.c_str());
    const Host::SyntheticRecording synthetic = Host::GenerateSynthetic(synth);
    File out(samplesPath, true);
    if (!out.IsOpen())
        throw std::runtime_error("cannot write " + samplesPath);
    // Records follow one another with no header or gap, and only their first channel is kept.
    for (const Host::RecordPtr& record : synthetic.recording.records) {
        const std::vector<float>& s = record->samples[0];
        if (!out.Write(s.data(), static_cast<int64_t>(s.size()) * 4))
            throw std::runtime_error("cannot write " + samplesPath);
        file.samples += static_cast<int64_t>(s.size());
    }
    for (const Host::SyntheticEvent& e : synthetic.events)
        if (e.kind == Host::SyntheticEventKind::Peak || e.kind == Host::SyntheticEventKind::Stimulus)
            ++file.knownEvents;
    // Written after the samples, so that a new signature does not appear before the data it
    // describes has been written.
    std::ofstream info(infoPath);
    info << signature << '\n' << file.samples << ' ' << file.knownEvents << '\n';
    if (!info)
        throw std::runtime_error("cannot write " + infoPath);
    return file;
}

std::vector<float> LoadSamples(const std::string& dir, const RecordingFile& file, int64_t maxSamples)
{
    const std::string path = dir + "/" + file.name + ".f32";
    File in(path, false);
    const int64_t size = in.Size();
    if (size < 0 || size % 4)
        throw std::runtime_error("cannot read " + path);
    const int64_t n = std::min(size / 4, maxSamples);
    if (n > INT32_MAX)
        throw std::runtime_error(path + " has more ticks than a record may hold");
    std::vector<float> samples(static_cast<size_t>(n));
    if (!in.Read(samples.data(), n * 4))
        throw std::runtime_error("cannot read " + path);
    return samples;
}

Host::Recording MakeRecording(std::vector<float> samples, double sampleRate)
{
    Host::Recording recording;
    recording.channels.push_back({L"Vm", Host::SplitUnit(L"mV")});
    // The interval is the inverse of the rate: 20000 samples per second give 0.00005 s.
    Host::Record& record = recording.AddRecord(1.0 / sampleRate, 0.0);
    record.samples[0] = std::move(samples);
    return recording;
}

void WriteManifest(const std::string& dir, const std::vector<RecordingFile>& files)
{
    std::ofstream out(dir + "/manifest.tsv");
    // The columns of each row below must keep the order of these names.
    out << "name\tsample_rate\tsamples\tknown_events\tmin_height\n";
    for (const RecordingFile& f : files)
        out << f.name << '\t' << f.sampleRate << '\t' << f.samples << '\t' << f.knownEvents << '\t'
            << f.minHeight << '\n';
}

} // namespace Bench
