/*
 * Converts message ids to text and back through the framework's type registry. The quoted form is
 * checked and stripped here before the registry sees the bare text, and both text and automation
 * arguments end in the same lookup. Registry failures leave as XKVT carrying the registry's own
 * result.
 */
#include "hostclient/MessageAutomation.h"

#include "base/XKVT.h"
#include "hostclient/HostAccessors.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/IHUXIdParam.h"
#include "platform/owl/UniqueHandle.h"

#include <oleauto.h>

namespace KVT::Automation {

namespace {

// Never returns null, so callers can use the result directly.
ITypeRegistry* Registry()
{
    ITypeRegistry* registry = TypeRegistryAccessor::Get();
    if (!registry)
        throw XKVT(E_FAIL);
    return registry;
}

unsigned long IdFromText(BSTR text)
{
    unsigned long id = 0;
    const HRESULT result = Registry()->GetIdFromText(0, text, &id);
    if (FAILED(result))
        throw XKVT(result);
    return id;
}

} // namespace

String QuotedTypeText(unsigned long id)
{
    OWL::TBstrHandle text;
    const HRESULT result = Registry()->GetIdText(0, id, text.Out());
    if (FAILED(result))
        throw XKVT(result);
    return String(L"\"") + String::FromBSTR(text.Get()) + String(L"\"");
}

unsigned long IdFromQuotedTypeText(const String& quoted)
{
    const int n = quoted.Length();
    // The length test comes first because the indexing needs it. The search from 1 must meet the
    // closing quote: in "abc" it finds 4, the last index, while "a"b" stops at 2 and is refused.
    if (n < 2 || quoted[0] != L'"' || quoted[n - 1] != L'"' || quoted.Find(L'"', 1) != n - 1)
        throw XKVT(String(L"Malformed type text: ") + quoted, E_INVALIDARG);
    // Drops the two quotes: from the 5 characters of "abc" it takes 3, starting at 1.
    const OWL::TBstrHandle text(SysAllocStringLen(quoted.CStr() + 1, static_cast<UINT>(n - 2)));
    if (!text.Get())
        throw XKVT(E_OUTOFMEMORY);
    return IdFromText(text.Get());
}

String MessageParamsToText(IMessage* message)
{
    if (!message)
        return String();
    unsigned long flags = 0;
    message->GetFlags(&flags);
    if (!(flags & kMessageHasIdParam))
        return String();
    // A message without the interface just has no parameters; only a failing GetId below is an
    // error.
    ComRef<IHUXIdParam> param;
    if (FAILED(message->QueryInterface(IID_IHUXIdParam, param.OutVoid())) || !param)
        return String();
    unsigned long id = 0;
    const HRESULT got = param->GetId(&id);
    if (FAILED(got))
        throw XKVT(got);
    return String(L"HUXId") + String(L",") + String(L"ViewType") + String(L",") + QuotedTypeText(id);
}

unsigned long IdFromVariant(const VARIANT& value)
{
    if (V_VT(&value) == VT_BSTR)
        return IdFromText(V_BSTR(&value));
    OWL::TVariant converted;
    // The fixed locale keeps the text of numbers and dates independent of the user's settings.
    const HRESULT result =
        VariantChangeTypeEx(converted.Ptr(), const_cast<VARIANT*>(&value), 1033, 0, VT_BSTR);
    if (FAILED(result))
        throw XKVT(result);
    return IdFromText(V_BSTR(&converted.Get()));
}

} // namespace KVT::Automation
