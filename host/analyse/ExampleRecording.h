// The bundled example recording examples/ap.csv: one second of action potentials at 10 kHz
// from a fixed seed, written as CSV ("Time (ms)", "Vm (mV)"). "norvex-host example" writes
// it; a test checks that the stored file is what the generator gives.
#pragma once

#include "host/data/SyntheticRecording.h"

#include <string>

namespace Host::Analyse {

SyntheticRecipe ExampleRecipe();
// The CSV text of the recipe's recording, LF line ends.
std::string ExampleRecordingCsv();

} // namespace Host::Analyse
