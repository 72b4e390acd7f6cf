// What the cycle detector finds near the noise: currents of 2 to 15 noise RMS in noise that is
// white or low-passed as an amplifier leaves it, at a level of 3 noise RMS, in both modes.
#pragma once

#include "bench/RealPath.h"

#include <cstdint>

namespace Bench {

// Prints, per mode, a table of the found fraction per amplitude for each noise (white and
// low-passed at 1, 2 and 5 kHz, sampled at 10 and 20 kHz), the smallest amplitude from which
// every larger one is found 95 % of the time, currents with more than one row, the rows on no
// current per minute and on noise alone at levels of 3, 4 and 5 noise RMS; then the currents found
// and the stray rows per minute in ten minutes of minis whose noise triples halfway. quick: a
// quarter of the currents, two minutes of minis.
struct SensitivityOptions
{
    int perAmplitude = 0; // currents of each amplitude; 0: 200 (50 with quick)
    uint32_t seed = 119;  // of the first noise's recordings, one more for each noise after it
};
void RunSensitivity(HostWithModule& host, bool quick, const SensitivityOptions& options = {});

} // namespace Bench
