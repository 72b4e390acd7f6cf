// "eval EXPR [SOURCE]": evaluates an expression over a recording and prints, per record, the
// samples of a formula or the events of a call of a module function, as tab-separated rows.
// SOURCE is a CSV file or the name of a synthetic recording (SyntheticRecordingNames).
#pragma once

#include "host/calc/FunctionTable.h"
#include "host/data/Recording.h"
#include "host/data/SyntheticRecording.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace Host::Calc {

// "signal" (the default), "sine", "ap", "cardiac", "evoked".
std::vector<std::wstring> SyntheticRecordingNames();
// The generator settings of the synthetic recordings "ap", "cardiac" and "evoked" (their
// known events are GenerateSynthetic's), or nothing for any other name.
std::optional<SyntheticRecipe> SyntheticRecipeNamed(const std::wstring& name);
// A synthetic recording by name, or a CSV file; throws std::runtime_error with the reason.
Recording OpenRecording(const std::wstring& source);

// The columns after record and tick for events of a record size: the common tick, fraction
// and value first, then the record type's own fields.
std::vector<std::wstring> EventColumns(long recordSize);
// One event as its columns' texts.
std::vector<std::wstring> EventFields(const unsigned char* record, long recordSize);

// Returns the process exit code: 0 done, 1 a fault in the expression or the data, 2 usage.
int RunEval(const std::vector<std::wstring>& args, const FunctionTable& functions, std::wostream& out,
            std::wostream& err);

} // namespace Host::Calc
