// How message classes turn the id parameter of a message into text and back: the type
// registry's text of the id, in double quotes.
#pragma once

#include "base/String.h"
#include "platform/hostapi/IMessage.h"

#include <oaidl.h>

namespace KVT::Automation {

// The registry's text of the id between double quotes. Throws XKVT when the registry
// cannot be reached or has no text for it.
String QuotedTypeText(unsigned long id);

// The id named by a quoted type text. Throws XKVT (E_INVALIDARG) with its message when the
// text is not one quoted part, and the registry's failure when it names no type.
unsigned long IdFromQuotedTypeText(const String& quoted);

// The parameters of a message in text form: empty unless its flags carry the id parameter,
// then "HUXId,ViewType," and the quoted type text of that id.
String MessageParamsToText(IMessage* message);

// The id named by an automation argument: a BSTR as it is, anything else converted to one
// under the locale 1033; 0 when the registry writes nothing. Throws XKVT on a failed
// conversion.
unsigned long IdFromVariant(const VARIANT& value);

} // namespace KVT::Automation
