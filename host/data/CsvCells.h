// The cells of CSV text: decimal numbers read where they lie, and a line's fields split at
// its separator.
#pragma once

#include <string>
#include <vector>

namespace Host::Csv {

// A decimal number at p: [+-]digits[.digits][(e|E)[+-]digits], the point '.' or, with
// decimalComma, also ','. Returns the end of the number, or null when p holds none.
// lastDigit is the power of ten of the last digit written (-3 for "1.250"): the finest step
// that the text can tell. Short numbers are read exactly by a fast path, others by the
// library; both give the correctly rounded double.
const char* ParseDecimal(const char* p, const char* end, bool decimalComma, double& value, int& lastDigit);

// "NaN" in any case, with a sign or none, is all of b..e.
bool IsNaNWord(const char* b, const char* e);

// Without spaces, tabs and CRs at either end.
std::string Trim(const std::string& s);

// The line's fields at the separator, each trimmed; a field in quotes keeps separators, and a
// doubled quote in it is one. Throws RecordingError (at lineNo) for a quote that is not closed.
std::vector<std::string> SplitFields(const std::string& line, char separator, int lineNo);

} // namespace Host::Csv
