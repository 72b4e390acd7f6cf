// A writer of message texts that records every host call of the writing operations as one
// line each; its builders make small texts of their own from what they are given.
#pragma once

#include "base/String.h"
#include "platform/hostapi/IMessageTextWriter.h"

#include <string>
#include <vector>

namespace TestSupport {

// Turns the text-writing calls of the code under test into plain strings that a test can compare.
// WriteText and WriteDescriptionLine append to the log, while the builders keep what they are
// given in members of their own and return it through GetText, so builder text reaches the log
// only when the caller writes it back. Each builder is a heap object with its own count; the
// writer itself is not counted. W is the shared conversion from host strings and turns a null
// pointer into an empty string.
inline std::wstring W(IAutoKVTString* text)
{
    return text ? KVT::String(text).ToWString() : std::wstring();
}

// Records every host call of the writing operations as one line each.
class RecordingWriter : public IMessageTextWriter
{
public:
    std::vector<std::wstring> log;
    // When false, GetTargetName still succeeds but gives an empty string, not a null pointer.
    bool giveTarget = true;
    // When false, GetAssignmentBuilder returns S_OK with a null builder, so a caller has to check
    // the pointer as well as the result.
    bool giveAssignment = true;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    // The counts are fixed and Release deletes nothing, so the test owns the writer and keeps it
    // alive while it is in use.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE WriteText(const wchar_t* text, unsigned long flags) override
    {
        // Only the top four bits of the flags are logged: flags 0x20000000 with text "a" give
        // "write 2 a". The text must not be null.
        log.push_back(L"write " + std::to_wstring(flags >> 28) + L" " + text);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE WriteDescriptionLine(const wchar_t* text, unsigned long) override
    {
        log.push_back(std::wstring(L"line ") + text);
        return S_OK;
    }
    // The new builder starts with one reference, which passes to the caller; the matching Release
    // deletes it.
    HRESULT STDMETHODCALLTYPE GetCallBuilder(long, ICallTextBuilder** builder) override
    {
        *builder = new Call(log);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetArrayBuilder(long, IArrayTextBuilder** builder) override
    {
        *builder = new Array(log);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetAssignmentBuilder(long, IAssignmentTextBuilder** builder) override
    {
        *builder = giveAssignment ? new Assignment() : nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTargetName(long, IAutoKVTString** name) override
    {
        *name = KVT::String(giveTarget ? L"Doc" : L"").GetInterfaceAddRef();
        return S_OK;
    }

private:
    template <class I> struct Object : I
    {
        // Starts at one for the creator. The count is a plain long, so a builder has to stay on
        // one thread.
        long refs = 1;
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
        ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
        ULONG STDMETHODCALLTYPE Release() override
        {
            // The count is copied first because the member is gone once the object has deleted
            // itself.
            const long left = --refs;
            if (!left)
                delete this;
            return left;
        }
        // Release deletes through this base, so the destructor must be virtual for the strings in
        // the derived builders to be freed.
        virtual ~Object() = default;
    };
    struct Call : Object<ICallTextBuilder>
    {
        explicit Call(std::vector<std::wstring>& log) : log(log) {}
        // Assigns rather than appends, so it has to come before AddParameter and also starts a
        // fresh call text.
        HRESULT STDMETHODCALLTYPE Begin(IAutoKVTString* target, IAutoKVTString* name) override
        {
            text = W(target) + L"." + W(name) + L"(";
            return S_OK;
        }
        HRESULT STDMETHODCALLTYPE AddParameter(IAutoKVTString* name, IAutoKVTString* value,
                                               long type) override
        {
            // After Begin with "Doc" and "Add", a parameter x with value 5 and type 3 makes the
            // text "Doc.Add([x=5:3]".
            text += L"[" + W(name) + L"=" + W(value) + L":" + std::to_wstring(type) + L"]";
            return S_OK;
        }
        // The closing bracket goes on a copy, so the text can be read more than once and
        // parameters can still follow.
        HRESULT STDMETHODCALLTYPE GetText(IAutoKVTString** out) override
        {
            *out = KVT::String(text + L")").GetInterfaceAddRef();
            return S_OK;
        }
        std::vector<std::wstring>& log;
        std::wstring text;
    };
    struct Array : Object<IArrayTextBuilder>
    {
        explicit Array(std::vector<std::wstring>& log) : log(log) {}
        HRESULT STDMETHODCALLTYPE SetName(IAutoKVTString* n) override
        {
            name = W(n);
            return S_OK;
        }
        HRESULT STDMETHODCALLTYPE AddElement(IAutoKVTString* e) override
        {
            // Elements are joined in call order without a separator: a and b give "<a><b>", and a
            // null element gives "<>".
            elements += L"<" + W(e) + L">";
            return S_OK;
        }
        HRESULT STDMETHODCALLTYPE GetText(IAutoKVTString** out) override
        {
            *out = KVT::String(L"array " + name + L" " + elements).GetInterfaceAddRef();
            return S_OK;
        }
        // Depends on the name alone, so SetName has to come first but elements need not: "arr"
        // gives "ref_arr".
        HRESULT STDMETHODCALLTYPE GetReference(IAutoKVTString** out) override
        {
            *out = KVT::String(L"ref_" + name).GetInterfaceAddRef();
            return S_OK;
        }
        std::vector<std::wstring>& log;
        std::wstring name, elements;
    };
    struct Assignment : Object<IAssignmentTextBuilder>
    {
        // Replaces the whole text, so it must run before SetValue or the value is lost.
        HRESULT STDMETHODCALLTYPE SetTarget(long, IAutoKVTString* v) override
        {
            text = W(v);
            return S_OK;
        }
        HRESULT STDMETHODCALLTYPE SetValue(long, IAutoKVTString* value, long type) override
        {
            // Target x, value 5 and type 3 give "x = 5:3". A second call appends another value
            // instead of replacing the first.
            text += L" = " + W(value) + L":" + std::to_wstring(type);
            return S_OK;
        }
        HRESULT STDMETHODCALLTYPE GetText(long, IAutoKVTString** out) override
        {
            *out = KVT::String(text).GetInterfaceAddRef();
            return S_OK;
        }
        std::wstring text;
    };
};

} // namespace TestSupport
