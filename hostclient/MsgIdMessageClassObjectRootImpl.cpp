/*
 * Turns parameter text into the text of a call and writes it through the host's writer. The text
 * is first parsed into parameters, which are fed to a call builder whose finished text is written
 * out. MessageFromText does this in a single write, and changes over to MessageFromTextBlock when
 * it meets an array or a rectangle; the block form writes arrays and variable assignments first,
 * because the call written after them refers to them by name. Describe uses the same parser to
 * list parameter names. A parse failure comes back as a code, with its message left as the
 * thread's error info.
 */
#include "hostclient/MsgIdMessageClassObjectRootImpl.h"

#include "base/XKVT.h"
#include "hostclient/MessageParamText.h"
#include "platform/hostapi/ComRef.h"
#include "platform/owl/UniqueHandle.h"

#include <oleauto.h>

namespace KVT {

namespace {

// The variable name of a parameter name: up to its first blank.
String VariableName(const String& name)
{
    // "Row As Long" gives "Row"; a name that begins with a blank gives an empty text.
    const int blank = name.Find(L' ');
    return blank < 0 ? name : name.Substring(0, blank);
}

// Parses the parameters; a malformed text sets the error info and gives its code.
HRESULT Parse(const String& text, std::vector<MessageParam>& params) noexcept
{
    try {
        // Assigned only once the whole text has been parsed, so a failure leaves params as it was.
        params = ParseMessageParams(text);
        return S_OK;
    } catch (const XKVT& error) {
        SetErrorText(error.GetText());
        return BoundaryResult(error);
    } catch (...) {
        return CurrentExceptionResult();
    }
}

} // namespace

// Fills a new error object through ICreateErrorInfo, then hands its IErrorInfo side to the thread.
// If either interface cannot be had, the thread's earlier error info stays in place.
void SetErrorText(const String& text) noexcept
{
    ComRef<ICreateErrorInfo> create;
    if (FAILED(CreateErrorInfo(create.Out())) || !create)
        return;
    const OWL::TBstrHandle description(text.ToBSTR());
    create->SetDescription(description.Get());
    ComRef<IErrorInfo> info;
    if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, info.OutVoid())) && info)
        SetErrorInfo(0, info.Get());
}

MsgIdMessageClassObjectRootImpl::MsgIdMessageClassObjectRootImpl(long id, const String& name,
                                                                 const String& owner,
                                                                 const String& description, long createFlags,
                                                                 long reserved, const String& fixedText)
    : mId(id), mIdGetter(nullptr), mName(name), mOwner(owner), mDescription(description),
      mCreateFlags(createFlags), mReserved(reserved), mFixedText(fixedText)
{
}

MsgIdMessageClassObjectRootImpl::MsgIdMessageClassObjectRootImpl(IdGetter id, const String& name,
                                                                 const String& owner,
                                                                 const String& description, long createFlags,
                                                                 long reserved, const String& fixedText)
    : mId(0), mIdGetter(id), mName(name), mOwner(owner), mDescription(description), mCreateFlags(createFlags),
      mReserved(reserved), mFixedText(fixedText)
{
}

MsgIdMessageClassObjectRootImpl::~MsgIdMessageClassObjectRootImpl() = default;

// An object built with a getter asks it on each call and leaves mId at 0; one built with a number
// has no getter and returns mId.
long MsgIdMessageClassObjectRootImpl::GetMessageId() const
{
    // The getter keeps the id once it is known.
    return mIdGetter ? static_cast<long>(mIdGetter()) : mId;
}

bool MsgIdMessageClassObjectRootImpl::GetTarget(IMessageTextWriter* writer, String& target,
                                                HRESULT& result) const
{
    {
        // The inner scope destroys out before target is read below. The other StringOutParam
        // blocks keep the same order.
        StringOutParam out(target);
        result = writer->GetTargetName(0, out);
    }
    return !mName.IsEmpty() && !target.IsEmpty();
}

HRESULT MsgIdMessageClassObjectRootImpl::MessageFromText(const String& paramText, IMessageTextWriter* writer,
                                                         unsigned long flags) const
{
    if (!writer)
        return E_POINTER;
    String target;
    // With no class name or no target name there is nothing to call, so the writer's own answer is
    // returned, which may well be a success code with nothing written.
    if (HRESULT result; !GetTarget(writer, target, result))
        return result;
    // Parsed before the first write, so a malformed text leaves no partial output.
    std::vector<MessageParam> params;
    if (const HRESULT parsed = Parse(paramText, params); FAILED(parsed))
        return parsed;

    ComRef<ICallTextBuilder> call;
    if (const HRESULT got = writer->GetCallBuilder(0, call.Out()); !call)
        return FAILED(got) ? got : E_FAIL;
    call->Begin(target.GetInterface(), mName.GetInterface());
    for (const MessageParam& param : params) {
        // The half-filled call is dropped and the block form starts again from paramText. Nothing
        // has been written up to here, so no text appears twice, even when plain parameters came
        // before the array.
        if (param.type == kParamArray || param.type == kParamRect)
            return MessageFromTextBlock(paramText, writer, flags);
        call->AddParameter(param.name.GetInterface(), param.value.GetInterface(), param.type);
    }
    String text;
    {
        StringOutParam out(text);
        call->GetText(out);
    }
    return writer->WriteText(text.CStr(), flags);
}

HRESULT MsgIdMessageClassObjectRootImpl::MessageFromTextBlock(const String& paramText,
                                                              IMessageTextWriter* writer,
                                                              unsigned long flags) const
{
    if (!writer)
        return E_POINTER;
    String target;
    if (HRESULT result; !GetTarget(writer, target, result))
        return result;
    std::vector<MessageParam> params;
    if (const HRESULT parsed = Parse(paramText, params); FAILED(parsed))
        return parsed;

    // The comments are on unless the flag switches them off. The opening line alone gets
    // kMessageTextBlockBegin added; the later writes carry the caller's flags unchanged.
    const bool comments = !(flags & kMessageTextNoBlockComments);
    if (comments)
        writer->WriteText((String(L"'") + String(L" Begin ") + mName + String(L"\n")).CStr(),
                          flags | kMessageTextBlockBegin);

    ComRef<ICallTextBuilder> call;
    if (const HRESULT got = writer->GetCallBuilder(0, call.Out()); !call)
        return FAILED(got) ? got : E_FAIL;
    call->Begin(target.GetInterface(), mName.GetInterface());
    for (MessageParam& param : params) {
        if (param.type == kParamArray || param.type == kParamRect) {
            // The parser removes the markers only from groups that hold a comma: "{{1,2}}" arrives
            // as "1, 2", but "{{5}}" arrives whole and becomes "5" here.
            param.value = ReplaceAll(ReplaceAll(param.value, L"{{", L""), L"}}", L"");
            // Has to come before AddParameter: it writes the array and replaces param.value by the
            // array's reference, which is what the call must name. Without an array builder the
            // value stays the element list.
            WriteArrayParameter(writer, param.name, param.value, flags);
            call->AddParameter(param.name.GetInterface(), param.value.GetInterface(), param.type);
            continue;
        }
        ComRef<IAssignmentTextBuilder> assignment;
        writer->GetAssignmentBuilder(0, assignment.Out());
        // Without an assignment there is no variable to name, so the parameter is left out of the
        // call as well.
        if (!assignment)
            continue;
        const String variable = VariableName(param.name);
        assignment->SetTarget(0, variable.GetInterface());
        assignment->SetValue(0, param.value.GetInterface(), param.type);
        String text;
        {
            StringOutParam out(text);
            assignment->GetText(0, out);
        }
        writer->WriteText(text.CStr(), flags);
        // The call gets the full parameter name but the shortened variable as its value. The
        // parameter's own type went into the assignment; here kParamVariable marks the value as a
        // variable's name.
        call->AddParameter(param.name.GetInterface(), variable.GetInterface(), kParamVariable);
    }
    String text;
    {
        StringOutParam out(text);
        call->GetText(out);
    }
    HRESULT result = writer->WriteText(text.CStr(), flags);
    if (comments)
        result = writer->WriteText((String(L"'") + String(L" End ") + mName + String(L"\n\n")).CStr(), flags);
    return result;
}

HRESULT WriteArrayParameter(IMessageTextWriter* writer, const String& name, String& value,
                            unsigned long flags)
{
    ComRef<IArrayTextBuilder> array;
    HRESULT result = writer->GetArrayBuilder(0, array.Out());
    if (!array)
        return FAILED(result) ? result : E_FAIL;
    array->SetName(name.GetInterface());
    // Empty markers split at every comma, as the caller has already taken the group markers out.
    // value is read here for its elements and overwritten only at the end.
    for (const String& element : SplitGrouped(value, String(), String()))
        result = array->AddElement(element.GetInterface());
    String text;
    {
        StringOutParam out(text);
        array->GetText(out);
    }
    writer->WriteText(text.CStr(), flags);
    String reference;
    {
        StringOutParam out(reference);
        array->GetReference(out);
    }
    value = reference;
    return result;
}

HRESULT MsgIdMessageClassObjectRootImpl::Describe(const String& paramText, IMessageTextWriter* writer,
                                                  unsigned long flags) const
{
    if (mName.IsEmpty() || !writer)
        return S_OK;
    HRESULT result = writer->WriteDescriptionLine((String(L"Name:        ") + mName).CStr(), flags);
    if (!mDescription.IsEmpty())
        result = writer->WriteDescriptionLine((String(L"Description: ") + mDescription).CStr(), flags);
    if (paramText.IsEmpty())
        return result;
    std::vector<MessageParam> params;
    // The name and description lines are already written at this point, so a malformed parameter
    // text still leaves those two.
    if (const HRESULT parsed = Parse(paramText, params); FAILED(parsed))
        return parsed;
    for (size_t i = 0; i < params.size(); ++i) {
        // Both prefixes are 13 characters wide, so the names line up. Parameters A and B give
        // "Parameters:  A," and then "B" beneath the A, without a comma after the last.
        String line(i == 0 ? L"Parameters:  " : L"             ");
        line += params[i].name;
        if (i + 1 < params.size())
            line += L",";
        result = writer->WriteDescriptionLine(line.CStr(), flags);
    }
    return result;
}

} // namespace KVT
