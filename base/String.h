// The module's one string type: a reference-counted, copy-on-write UTF-16 string whose
// representation is also the COM string object that the host and other modules exchange.
#pragma once

#include "platform/hostapi/IKVTString.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <iosfwd>
#include <string>

namespace KVT {
class String;
}

namespace KVTString {

// Header in front of the characters, shared by every module that makes kind-9 strings:
// vtable pointer at 0, narrow copy at 8, narrow-valid flag at 16, reference count at 20,
// capacity at 24, length (NUL included) at 28, text at 32. A foreign representation is
// read and written in place through this layout.
//
// GCC emits two destructor entries where the host's compiler emits one deleting
// destructor, so the vtable tail differs from the host's. That is harmless: another
// module reaches our object only through its IKVTString slots 0..18, which match, and
// our destructor is only called by this module.
class StringRepBase : public IKVTString
{
public:
    static constexpr std::size_t kHeaderSize = 32;

    StringRepBase(std::uint32_t capacity) : mCapacity(capacity) {}
    virtual ~StringRepBase();

    wchar_t* Text() { return reinterpret_cast<wchar_t*>(reinterpret_cast<char*>(this) + kHeaderSize); }
    static StringRepBase* FromText(const wchar_t* text)
    {
        return reinterpret_cast<StringRepBase*>(reinterpret_cast<char*>(const_cast<wchar_t*>(text)) -
                                                kHeaderSize);
    }

    char* mNarrow = nullptr;
    std::int32_t mNarrowValid = 0;
    volatile LONG mRefs = 1;
    std::uint32_t mCapacity;
    std::uint32_t mLength = 1;
};

class StringRep final : public StringRepBase
{
public:
    static constexpr std::uint32_t kMinCapacity = 8;

    // A new representation: count 1, length 1, empty text, room for capacity units
    // (NUL included), capacity raised to kMinCapacity.
    static StringRep* Create(std::size_t capacity);
    // The shared empty text; the caller gets no reference (take one if you keep it).
    static StringRep* GetEmptyRep();
    // True when the object at this address was made by this module.
    static bool IsOwn(const IKVTString* rep);

    static void operator delete(void* p) { ::operator delete(p); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE SetFromBSTR(BSTR text) override;
    HRESULT STDMETHODCALLTYPE GetBSTR(BSTR* text) override;
    HRESULT STDMETHODCALLTYPE IsEmpty(VARIANT_BOOL* empty) override;
    HRESULT STDMETHODCALLTYPE GetLength(int* length) override;
    HRESULT STDMETHODCALLTYPE IsEqual(IKVTString* other, VARIANT_BOOL* equal) override;
    HRESULT STDMETHODCALLTYPE IsShared(VARIANT_BOOL* shared) override;
    int STDMETHODCALLTYPE GetKind() override;
    HRESULT STDMETHODCALLTYPE CopyText(int byteCount, void* dst) override;
    HRESULT STDMETHODCALLTYPE GetLengthAndCharSize(int* chars, int* charSize) override;
    HRESULT STDMETHODCALLTYPE GetCapacity(int* capacity) override;
    HRESULT STDMETHODCALLTYPE CreateNew(unsigned n, IKVTString** out) override;
    HRESULT STDMETHODCALLTYPE GetVariant(VARIANT* value) override;
    int STDMETHODCALLTYPE Length() override;
    void STDMETHODCALLTYPE DeleteSelf() override;
    HRESULT STDMETHODCALLTYPE Reserved() override;
    const wchar_t* STDMETHODCALLTYPE GetText() override;

private:
    using StringRepBase::StringRepBase;
};

// The text of a string in the ANSI code page.
std::string ToNarrow(const KVT::String& text);

} // namespace KVTString

namespace KVT {

// Exception of the string class: thrown only for a negative length.
class xmsg : public std::exception
{
public:
    explicit xmsg(std::string text) : mText(std::move(text)) {}
    const char* what() const noexcept override { return mText.c_str(); }

private:
    std::string mText;
};

// Drops one reference of a held representation, freeing it by the module that made it.
void ReleaseStringRep(IKVTString* rep);

class String
{
public:
    String();
    String(const wchar_t* text);
    String(const wchar_t* text, int count);
    // codePage 1: ANSI code page; any other value: UTF-8.
    String(const char* text, int codePage);
    String(const std::wstring& text);
    String(unsigned count, wchar_t ch);
    explicit String(IAutoKVTString* other);
    String(const String& other);
    String(String&& other) noexcept;
    ~String();

    String& operator=(const String& other)
    {
        Assign(other);
        return *this;
    }
    String& operator=(String&& other) noexcept;
    String& operator=(const wchar_t* text)
    {
        AssignText(text);
        return *this;
    }

    void Assign(const String& other);
    void AssignText(const wchar_t* text);
    void AssignInterface(IAutoKVTString* other);
    void Attach(IAutoKVTString* owned);
    void AssignForeign(IAutoKVTString* other);

    // BSTR getter protocol: PrepareBSTROut drops the text and hands out the string's own
    // pointer slot as a BSTR out-parameter; AdoptBSTR must follow the call.
    BSTR* PrepareBSTROut();
    void AdoptBSTR();

    const wchar_t* CStr() const { return mText; }
    int Length() const { return static_cast<int>(Rep()->mLength) - 1; }
    bool IsEmpty() const { return Rep()->mLength < 2; }
    unsigned Capacity() const { return Rep()->mCapacity; }
    wchar_t operator[](int index) const { return mText[index]; }
    const char* ToNarrow();
    std::wstring ToWString() const { return std::wstring(mText, Length()); }

    // The COM face, borrowed (no reference added) or handed out with one reference.
    IKVTString* GetInterface() const { return Rep(); }
    IKVTString* GetInterfaceAddRef() const;
    BSTR ToBSTR() const;
    // Writes a VT_BSTR (null for the empty text); the previous content is not cleared.
    void ToVariant(VARIANT* value) const;
    static String FromBSTR(BSTR text);
    // VT_BSTR gives its text; VT_EMPTY, VT_NULL and anything not convertible the empty text.
    static String FromVariant(const VARIANT& value);

    void Unshare();
    void Append(const String& other);
    void AppendChars(const wchar_t* text);
    void AppendChar(wchar_t ch);
    void Replace(int index, int count, const String& other);
    void Erase(int index, int count);
    void Reserve(unsigned n);
    void Preallocate(unsigned n);
    wchar_t* GetBuffer(unsigned n);
    void ReleaseBuffer();
    // Ends direct writing like ReleaseBuffer, but the text is the first n units
    // written, NULs among them included (n is cut to what the array holds).
    void SetBufferLength(unsigned n);
    std::wistream& ReadWord(std::wistream& in);

    String& operator+=(const String& other)
    {
        Append(other);
        return *this;
    }
    String& operator+=(const wchar_t* text)
    {
        AppendChars(text);
        return *this;
    }
    String& operator+=(wchar_t ch)
    {
        AppendChar(ch);
        return *this;
    }

    // Ordinal comparison of the UTF-16 units.
    int Compare(const String& other) const;
    int CompareNoCase(const String& other) const;
    // Index of the first occurrence at or after start, or -1.
    int Find(const String& what, int start = 0) const;
    int Find(wchar_t ch, int start = 0) const;
    String Substring(int index, int count = -1) const;

private:
    KVTString::StringRepBase* Rep() const { return KVTString::StringRepBase::FromText(mText); }
    void Install(KVTString::StringRepBase* rep); // takes the caller's reference, releases the old text
    void AppendUnits(const wchar_t* units, std::uint32_t count);

    wchar_t* mText;
};

inline bool operator==(const String& a, const String& b)
{
    return a.Compare(b) == 0;
}
inline bool operator==(const String& a, const wchar_t* b)
{
    return a.Compare(String(b)) == 0;
}
inline bool operator<(const String& a, const String& b)
{
    return a.Compare(b) < 0;
}
inline String operator+(String a, const String& b)
{
    a.Append(b);
    return a;
}
std::wostream& operator<<(std::wostream& out, const String& text);

// Receives a string from a host getter: pass Out() as the getter's out-parameter; the
// received object is attached to the target when the record ends.
class StringOutParam
{
public:
    explicit StringOutParam(String& target) : mTarget(&target) {}
    StringOutParam(const StringOutParam&) = delete;
    StringOutParam& operator=(const StringOutParam&) = delete;
    ~StringOutParam() { mTarget->Attach(mReceived); }

    IAutoKVTString** Out() { return &mReceived; }
    operator IAutoKVTString**() { return &mReceived; }

private:
    String* mTarget;
    IAutoKVTString* mReceived = nullptr;
};

} // namespace KVT
