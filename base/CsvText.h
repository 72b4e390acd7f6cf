// Cells of delimited text (CSV and its kin): a cell that holds the separator, a quote, CR or
// LF is put in quotes with its quotes doubled (RFC 4180); any other cell is written as it is.
#pragma once

#include <string>
#include <string_view>

namespace KVT {

std::wstring QuoteDelimitedCell(std::wstring_view cell, wchar_t separator);

} // namespace KVT
