/*
 * Parses the text form of message parameters: comma-separated triples of type, name and value.
 * SplitGrouped cuts the text at commas outside groups, and ParseMessageParams then takes the
 * pieces by threes, classifies the type and puts back commas that were written as semicolons.
 * Malformed text leaves as XKVT with E_INVALIDARG, so a caller gets either the whole list or none
 * of it.
 */
#include "hostclient/MessageParamText.h"

#include "base/XKVT.h"

#include <cwctype>
#include <string_view>

namespace KVT {

namespace {

using View = std::wstring_view;

// Borrows the characters: the String must outlive the view and stay unchanged.
View ViewOf(const String& text)
{
    return View(text.CStr(), static_cast<size_t>(text.Length()));
}

String StringOf(View text)
{
    return String(text.data(), static_cast<int>(text.size()));
}

[[noreturn]] void ThrowMalformed(const wchar_t* what)
{
    throw XKVT(String(L"Malformed message parameters: ") + String(what), E_INVALIDARG);
}

// Whether the comma at c (npos: past the end) lies in a group: scanning from the start,
// the last marker found before c is an open marker.
bool InGroup(View text, View open, View close, size_t c)
{
    if (open.empty())
        return false;
    // With no comma left, the limit lies past the end, so every marker in the text counts as
    // before it.
    const size_t limit = c == View::npos ? text.size() + 1 : c;
    size_t pos = 0;
    // In "a,{{b,c}},d" the comma at 5 lies in a group, since the marker opened at 2 closes only at
    // 7. For the comma at 9 that group is already closed and no other opens.
    for (;;) {
        const size_t o = text.find(open, pos);
        if (o == View::npos || o >= limit)
            return false;
        // Without a close marker, an opened group runs to the end of the text.
        const size_t cl = close.empty() ? View::npos : text.find(close, o + open.size());
        if (cl == View::npos || cl >= limit)
            return true;
        pos = cl + close.size();
    }
}

} // namespace

std::vector<String> SplitGrouped(const String& textString, const String& openString,
                                 const String& closeString)
{
    const View text = ViewOf(textString);
    const View open = ViewOf(openString);
    const View close = ViewOf(closeString);
    std::vector<String> pieces;
    // Empty text gives no pieces, whereas "a," gives two, the second one empty.
    if (text.empty())
        return pieces;

    std::wstring current;
    bool inGroup = false;
    size_t p = 0;
    for (;;) {
        const size_t c = p < text.size() ? text.find(L',', p) : View::npos;
        const size_t end = c == View::npos ? text.size() : c;
        const View piece = text.substr(p, end - p);
        // For "a,{{b,c}},d" the piece "{{b" starts a group, "c}}" ends it and the result is "a",
        // "b, c" and "d". Commas inside a group come back as comma and space.
        if (InGroup(text, open, close, c)) {
            if (c == View::npos)
                ThrowMalformed(L"a group is not closed.");
            if (!inGroup) {
                // The group must begin its piece; what stood before it would be lost.
                if (piece.substr(0, open.size()) != open)
                    ThrowMalformed(L"a group does not begin its parameter.");
                current.assign(piece.substr(open.size()));
                inGroup = true;
            } else {
                current.append(L", ").append(piece);
            }
            p = c + 1;
            continue;
        }
        if (inGroup) {
            // The group ends in this piece and must end it.
            if (piece.size() < close.size() || piece.substr(piece.size() - close.size()) != close)
                ThrowMalformed(L"a group does not end its parameter.");
            current.append(L", ").append(piece.substr(0, piece.size() - close.size()));
            pieces.push_back(StringOf(current));
            current.clear();
            inGroup = false;
        } else {
            pieces.push_back(StringOf(piece));
        }
        if (c == View::npos)
            break;
        p = c + 1;
    }
    return pieces;
}

String ReplaceAll(const String& textString, const String& findString, const String& replacement)
{
    const View text = ViewOf(textString);
    const View find = ViewOf(findString);
    // An empty search text would match at every position without moving on, and the loop would not
    // end.
    if (find.empty())
        return textString;
    std::wstring result;
    size_t pos = 0;
    // The search resumes behind each match, so a replacement is not searched again: ";;" to ","
    // turns "a;;;b" into "a,;b".
    for (size_t at; (at = text.find(find, pos)) != View::npos; pos = at + find.size())
        result.append(text.substr(pos, at - pos)).append(ViewOf(replacement));
    result.append(text.substr(pos));
    return StringOf(result);
}

// Compares exactly, so the name must already be in lower case; an unknown name counts as plain.
long ParamTypeFromName(const String& name)
{
    const View n = ViewOf(name);
    if (n == L"string")
        return kParamString;
    if (n == L"safearray")
        return kParamArray;
    if (n == L"rect")
        return kParamRect;
    if (n == L"bool")
        return kParamBool;
    return kParamPlain;
}

std::vector<MessageParam> ParseMessageParams(const String& text)
{
    const std::vector<String> pieces = SplitGrouped(text, L"{{", L"}}");
    // Four pieces are refused; none at all passes and gives an empty list.
    if (pieces.size() % 3 != 0)
        ThrowMalformed(L"the text does not hold whole triples of type, name and value.");
    std::vector<MessageParam> params;
    params.reserve(pieces.size() / 3);
    for (size_t i = 0; i < pieces.size(); i += 3) {
        MessageParam param;
        std::wstring type = pieces[i].ToWString();
        for (wchar_t& ch : type)
            ch = static_cast<wchar_t>(std::towlower(ch));
        param.typeName = StringOf(type);
        param.type = ParamTypeFromName(param.typeName);
        // Commas are restored only after the split, or they would cut the piece. A name writes a
        // comma as one semicolon, a value as two, so a value can keep single ones: "a;b;;c"
        // becomes "a;b,c".
        param.name = ReplaceAll(pieces[i + 1], L";", L",");
        param.value = ReplaceAll(pieces[i + 2], L";;", L",");
        params.push_back(std::move(param));
    }
    return params;
}

} // namespace KVT
