/*
 * Generates the recording from a fixed recipe and prints samples[0] of its first record as text,
 * one line per tick.
 */
#include "host/analyse/ExampleRecording.h"

#include <cmath>
#include <cstdio>

namespace Host::Analyse {

SyntheticRecipe ExampleRecipe()
{
    SyntheticRecipe recipe;
    recipe.kind = SyntheticKind::ActionPotentials;
    recipe.seed = 20261215;
    recipe.sampleRate = 10000.0;
    recipe.records = 1;
    recipe.recordSeconds = 1.0;
    recipe.eventRate = 12.0;
    recipe.noiseRms = 0.0002;
    return recipe;
}

std::string ExampleRecordingCsv()
{
    const SyntheticRecording synthetic = GenerateSynthetic(ExampleRecipe());
    const Record& record = *synthetic.recording.records.front();
    std::string text = "Time (ms),Vm (mV)\n";
    // A line such as "999.9,-70.123" takes 14 bytes with its line end, so 16 per tick leaves room.
    text.reserve(static_cast<size_t>(record.LengthTicks()) * 16);
    char line[64];
    for (int32_t tick = 0; tick < record.LengthTicks(); ++tick) {
        // Ticks of 0.1 ms written exactly; microvolts are finer than the noise.
        const double millivolts = std::round(record.samples[0][static_cast<size_t>(tick)] * 1e6) / 1000.0;
        // The split by 10 fits only the recipe's 10000 Hz: tick 1234 prints as 123.4. A sample of
        // 0.0123456 V prints as 12.346.
        std::snprintf(line, sizeof line, "%d.%d,%.3f\n", tick / 10, tick % 10, millivolts);
        text += line;
    }
    return text;
}

} // namespace Host::Analyse
