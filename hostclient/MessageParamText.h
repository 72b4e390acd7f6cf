// The text form in which a message hands over its parameters: comma-separated triples of
// type name, parameter name and value. ";" in a name and ";;" in a value stand for ",";
// a group {{...}} may hold commas. The text comes from outside: malformed text is refused
// with an XKVT that says what is wrong.
#pragma once

#include "base/String.h"

#include <vector>

namespace KVT {

// Parameter type codes handed to the host's builders.
enum MessageParamType : long {
    kParamPlain = 0,
    kParamVariable = 1, // the value names a variable written just before
    kParamString = 2,
    kParamArray = 3,
    kParamRect = 4,
    kParamBool = 5,
};

struct MessageParam
{
    String typeName; // lower-cased
    String name;     // ";" already turned into ","
    String value;    // ";;" already turned into ","
    long type = kParamPlain;
};

// The pieces of a text split at its commas. With group markers, a group that holds commas
// is one piece without its markers, its parts joined by ", "; a group without a comma keeps
// its markers. Empty markers split at every comma. Throws XKVT (E_INVALIDARG) for a group
// left open, or one that does not fill its whole piece.
std::vector<String> SplitGrouped(const String& text, const String& open, const String& close);

// Every non-overlapping occurrence of find, from left to right, replaced; find is not empty.
String ReplaceAll(const String& text, const String& find, const String& replacement);

// The type code of a lower-cased type name.
long ParamTypeFromName(const String& name);

// The parameters of a text; an empty text has none. Throws XKVT (E_INVALIDARG) when the
// text is not a whole number of triples or its groups are malformed.
std::vector<MessageParam> ParseMessageParams(const String& text);

} // namespace KVT
