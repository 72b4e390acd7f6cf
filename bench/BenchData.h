// The benchmarks' recordings: synthetic recordings with known events, written once to raw
// float32 files that both our benchmark and the Python comparison read.
#pragma once

#include "host/data/SyntheticRecording.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Bench {

struct RecordingFile
{
    std::string name;        // also the file name without its extension
    double sampleRate = 0.0; // ticks per second
    int64_t samples = 0;
    int64_t knownEvents = 0; // peaks, or stimuli of evoked responses
    double minHeight = 0.0;  // the detectors' height (V) on this recording
};

// dir/name.f32 from its settings, unless that file is there already with the same settings (kept in
// dir/name.txt with the known event count). Throws std::runtime_error on a file fault.
RecordingFile PrepareRecording(const std::string& dir, const std::string& name,
                               const Host::SyntheticRecipe& synth, double minHeight);

// The first maxSamples samples of the file (all when it has fewer), read straight into the
// array so that no second copy raises the process's peak memory.
std::vector<float> LoadSamples(const std::string& dir, const RecordingFile& file,
                               int64_t maxSamples = INT64_MAX);

// One recording of one channel ("Vm", volts shown as mV) and one record.
Host::Recording MakeRecording(std::vector<float> samples, double sampleRate);

// dir/manifest.tsv: one line per recording for the Python side.
void WriteManifest(const std::string& dir, const std::vector<RecordingFile>& files);

} // namespace Bench
