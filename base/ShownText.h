// A text from outside (a stored value, a value given on the command line) as a message shows
// it: a control character made visible, so that none cuts the message or breaks its line, and
// a long text cut, with its full length said, so that one value cannot flood the message.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace KVT {

// Characters of a text that a message shows before it cuts the rest.
inline constexpr size_t kShownTextLimit = 60;

// NUL as \0, other control characters as \xNN; beyond limit characters the rest is left out and
// "... (N characters)" follows.
std::wstring ShownText(std::wstring_view text, size_t limit = kShownTextLimit);

} // namespace KVT
