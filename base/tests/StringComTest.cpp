// The string's COM face and its exchange with objects of other modules.
#include "base/String.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

namespace {

using KVT::String;

// CStr() points into the representation block, right behind its header, so the header fields lie
// at fixed negative offsets. The capacity is 8 bytes in front of the text and counts slots,
// including the one for the NUL.
std::uint32_t ComCapacity(const String& s)
{
    return *reinterpret_cast<const std::uint32_t*>(reinterpret_cast<const char*>(s.CStr()) - 8);
}
// The stored length includes the closing NUL: it is 1 for an empty text and 6 for "round".
std::uint32_t ComStoredLength(const String& s)
{
    return *reinterpret_cast<const std::uint32_t*>(reinterpret_cast<const char*>(s.CStr()) - 4);
}

// A kind-9 string of another module: the same header layout, its own vtable and heap.
struct ForeignNativeRep final : IKVTString
{
    // The field order is a binary contract. In a 64-bit build the vtable pointer takes bytes 0 to
    // 7, this pointer 8 to 15, then the flag is at 16, the count at 20, the capacity at 24, the
    // length at 28 and the text at 32. Moving or resizing one of them breaks access through raw
    // offsets.
    char* narrow = nullptr;
    std::int32_t narrowValid = 0;
    volatile LONG refs = 1;
    std::uint32_t capacity = 16;
    std::uint32_t length = 1;
    wchar_t text[16] = {};
    // Points to a counter owned by the test, so it can still be read once the object is gone. It
    // stands behind the text and so leaves the header offsets alone.
    int* deleted;

    // The copy is unchecked, so the text may have at most 15 units plus the NUL. "host" gives a
    // stored length of 5.
    ForeignNativeRep(const wchar_t* t, int* deletedFlag) : deleted(deletedFlag)
    {
        std::wcscpy(text, t);
        length = static_cast<std::uint32_t>(std::wcslen(t) + 1);
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&refs); }
    // The new count is kept in a local because DeleteSelf frees the object, after which refs can
    // no longer be read.
    ULONG STDMETHODCALLTYPE Release() override
    {
        LONG n = InterlockedDecrement(&refs);
        if (n == 0)
            DeleteSelf();
        return n;
    }
    HRESULT STDMETHODCALLTYPE SetFromBSTR(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetBSTR(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE IsEmpty(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetLength(int*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE IsEqual(IKVTString*, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE IsShared(VARIANT_BOOL*) override { return E_NOTIMPL; }
    // This answer is what marks the object as sharable by its raw layout. OtherKindString answers
    // 3 and is copied instead.
    int STDMETHODCALLTYPE GetKind() override { return 9; }
    HRESULT STDMETHODCALLTYPE CopyText(int, void*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetLengthAndCharSize(int*, int*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetCapacity(int*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CreateNew(unsigned, IKVTString**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetVariant(VARIANT*) override { return E_NOTIMPL; }
    // Callers get the length without the NUL: "host" is stored as 5 and reported as 4.
    int STDMETHODCALLTYPE Length() override { return static_cast<int>(length) - 1; }
    // The counter is raised before the delete, since the pointer to it is itself a member. A final
    // count of 1 shows that the object was freed once, by the code that allocated it.
    void STDMETHODCALLTYPE DeleteSelf() override
    {
        ++*deleted;
        delete this;
    }
    HRESULT STDMETHODCALLTYPE Reserved() override { return S_OK; }
    const wchar_t* STDMETHODCALLTYPE GetText() override { return text; }
};

// A string object of any other kind: reached only through its slots. Narrow or wide text.
struct OtherKindString final : IKVTString
{
    std::string narrow;
    std::wstring wide;
    bool isNarrow;
    // A plain count without interlocked access, so these objects must stay on one thread.
    LONG refs = 1;
    int* released;

    OtherKindString(std::string t, int* rel) : narrow(std::move(t)), isNarrow(true), released(rel) {}
    OtherKindString(std::wstring t, int* rel) : wide(std::move(t)), isNarrow(false), released(rel) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    // Here too the local n outlives the object, and the counter is raised while the member pointer
    // is still valid.
    ULONG STDMETHODCALLTYPE Release() override
    {
        LONG n = --refs;
        if (n == 0) {
            ++*released;
            delete this;
        }
        return n;
    }
    HRESULT STDMETHODCALLTYPE SetFromBSTR(BSTR) override { return E_NOTIMPL; }
    // Overwrites *out without freeing an earlier value, so the caller must not pass in a BSTR it
    // still owns. An empty text is returned as a null BSTR, which COM treats as an empty string.
    HRESULT STDMETHODCALLTYPE GetBSTR(BSTR* out) override
    {
        std::wstring w = isNarrow ? std::wstring(narrow.begin(), narrow.end()) : wide;
        *out = w.empty() ? nullptr : SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE IsEmpty(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetLength(int*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE IsEqual(IKVTString*, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE IsShared(VARIANT_BOOL*) override { return E_NOTIMPL; }
    int STDMETHODCALLTYPE GetKind() override { return 3; }
    // The size is in bytes and must cover the NUL: the wide text "wide text" has 9 units and needs
    // (9 + 1) * 2 = 20 bytes. A buffer that is too small is left untouched.
    HRESULT STDMETHODCALLTYPE CopyText(int bytes, void* dst) override
    {
        if (isNarrow) {
            if (bytes < static_cast<int>(narrow.size() + 1))
                return E_FAIL;
            std::memcpy(dst, narrow.c_str(), narrow.size() + 1);
        } else {
            if (bytes < static_cast<int>((wide.size() + 1) * 2))
                return E_FAIL;
            std::memcpy(dst, wide.c_str(), (wide.size() + 1) * 2);
        }
        return S_OK;
    }
    // Gives a caller what it needs to size the buffer for CopyText: (chars + 1) * size. The five
    // narrow characters of "na\xEFve" give 5 and 1, so 6 bytes.
    HRESULT STDMETHODCALLTYPE GetLengthAndCharSize(int* chars, int* size) override
    {
        *chars = static_cast<int>(isNarrow ? narrow.size() : wide.size());
        *size = isNarrow ? 1 : 2;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetCapacity(int*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CreateNew(unsigned, IKVTString**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetVariant(VARIANT*) override { return E_NOTIMPL; }
    // Length and GetText give nothing useful here on purpose of the setup: a String that ends up
    // with the right text must have got it through the other slots.
    int STDMETHODCALLTYPE Length() override { return 0; }
    void STDMETHODCALLTYPE DeleteSelf() override { delete this; }
    HRESULT STDMETHODCALLTYPE Reserved() override { return S_OK; }
    const wchar_t* STDMETHODCALLTYPE GetText() override { return nullptr; }
};

TEST(StringCom, SlotsAnswerForTheRepresentation)
{
    String s(L"abc");
    IKVTString* face = s.GetInterface();
    int n = 0, size = 0;
    VARIANT_BOOL flag = VARIANT_FALSE;
    EXPECT_EQ(face->GetKind(), kNativeStringKind);
    EXPECT_EQ(face->Length(), 3);
    EXPECT_EQ(face->GetLength(&n), S_OK);
    EXPECT_EQ(n, 3);
    face->GetLengthAndCharSize(&n, &size);
    EXPECT_EQ(size, 2);
    face->GetCapacity(&n);
    // The slot reports room for characters without the NUL. The header of such a short text holds
    // 8, hence 7 here.
    EXPECT_EQ(n, 7);
    face->IsEmpty(&flag);
    EXPECT_EQ(flag, VARIANT_FALSE);
    face->IsShared(&flag);
    EXPECT_EQ(flag, VARIANT_FALSE);
    EXPECT_STREQ(face->GetText(), L"abc");

    // Three units are 6 bytes, but "abc" with its NUL needs 8, so the first copy must fail and the
    // four-unit buffer fits exactly.
    wchar_t small[3];
    EXPECT_EQ(face->CopyText(sizeof(small), small), E_FAIL);
    wchar_t big[4];
    EXPECT_EQ(face->CopyText(sizeof(big), big), S_OK);
    EXPECT_STREQ(big, L"abc");

    IUnknown* unk = nullptr;
    // A successful QueryInterface adds a reference. The count goes from 1 to 2, which is why
    // IsShared changes its answer until unk is released.
    ASSERT_EQ(face->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unk)), S_OK);
    EXPECT_EQ(unk, face);
    face->IsShared(&flag);
    EXPECT_EQ(flag, VARIANT_TRUE);
    unk->Release();
    // Starts as a non-null pointer so that the check below proves the failing call cleared it.
    void* none = face;
    EXPECT_EQ(face->QueryInterface(IID_IDispatch, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);

    IKVTString* fresh = nullptr;
    // The new object arrives with a reference owned by the caller, so it has to be released at the
    // end.
    ASSERT_EQ(face->CreateNew(20, &fresh), S_OK);
    fresh->GetCapacity(&n);
    EXPECT_EQ(n, 20);
    EXPECT_EQ(fresh->Length(), 0);
    fresh->Release();
}

TEST(StringCom, SetFromBSTRRefusesSharedOrTooLong)
{
    String s(L"abc");
    BSTR fits = SysAllocString(L"seven77"); // 7 units, capacity 8
    // Eight units and the NUL need 9 slots, one more than the capacity. The call must fail rather
    // than grow, and must leave the old text as it was.
    BSTR tooLong = SysAllocString(L"eight888");
    EXPECT_EQ(s.GetInterface()->SetFromBSTR(tooLong), E_FAIL);
    EXPECT_STREQ(s.CStr(), L"abc");
    EXPECT_EQ(s.GetInterface()->SetFromBSTR(fits), S_OK);
    EXPECT_STREQ(s.CStr(), L"seven77");
    // Now two strings hold the representation. Writing through the interface would change both, so
    // the setter has to refuse.
    String copy(s);
    EXPECT_EQ(s.GetInterface()->SetFromBSTR(nullptr), E_FAIL);
    EXPECT_STREQ(copy.CStr(), L"seven77");
    SysFreeString(fits);
    SysFreeString(tooLong);
}

TEST(StringCom, BSTRRoundTrips)
{
    String s(L"round");
    BSTR b = SysAllocString(L"stale");
    ASSERT_EQ(s.GetInterface()->GetBSTR(&b), S_OK); // frees what was there
    EXPECT_EQ(SysStringLen(b), 5u);
    EXPECT_STREQ(b, L"round");
    EXPECT_EQ(s.GetInterface()->GetBSTR(nullptr), E_FAIL);

    // PrepareBSTROut hands out the address a getter writes to, and AdoptBSTR then turns the BSTR
    // into the string's text. Ownership of b goes with it, so the test does not free b afterwards.
    String back;
    *back.PrepareBSTROut() = b; // what a COM getter does
    back.AdoptBSTR();
    EXPECT_STREQ(back.CStr(), L"round");
    EXPECT_EQ(ComStoredLength(back), 6u);

    String empty;
    // Starts with a real BSTR to show that an empty string replaces it with null instead of
    // leaving it in place.
    BSTR none = SysAllocString(L"x");
    empty.GetInterface()->GetBSTR(&none);
    EXPECT_EQ(none, nullptr);

    struct Case
    {
        const wchar_t* units;
        UINT count;
        std::uint32_t length;
    };
    // SysAllocStringLen copies the given number of units, so the second case carries a NUL of its
    // own. That NUL serves as the terminator and the stored length stays 3, the same as for "ab"
    // with 2 units, where the terminator has to be added.
    for (Case c : {Case{L"ab", 2, 3}, Case{L"ab\0", 3, 3}, Case{L"", 0, 1}}) {
        String t(L"old");
        *t.PrepareBSTROut() = SysAllocStringLen(c.units, c.count);
        t.AdoptBSTR();
        EXPECT_EQ(ComStoredLength(t), c.length) << c.count;
        EXPECT_EQ(t.CStr()[c.length - 1], L'\0');
        EXPECT_GE(ComCapacity(t), 8u);
    }
    // Nothing is written to the prepared slot, as when a getter returns null. The old text must go
    // and the string falls back to the shared empty representation.
    String nullResult(L"old");
    nullResult.PrepareBSTROut();
    nullResult.AdoptBSTR();
    EXPECT_EQ(nullResult.CStr(), KVTString::StringRep::GetEmptyRep()->GetText());

    // ToBSTR returns a BSTR owned by the caller. FromBSTR leaves that ownership alone, so it is
    // freed here once.
    BSTR own = s.ToBSTR();
    EXPECT_STREQ(String::FromBSTR(own).CStr(), L"round");
    SysFreeString(own);
}

TEST(StringCom, VariantRoundTrips)
{
    String s(L"variant");
    VARIANT v;
    VariantInit(&v);
    s.ToVariant(&v);
    ASSERT_EQ(v.vt, VT_BSTR);
    EXPECT_EQ(SysStringLen(v.bstrVal), 7u);
    EXPECT_STREQ(String::FromVariant(v).CStr(), L"variant");
    // Frees the BSTR and resets the type to VT_EMPTY, so v can be filled again without a leak.
    VariantClear(&v);

    // An empty string still gives the type VT_BSTR, but with a null pointer, and reading it back
    // must accept that null.
    String().ToVariant(&v);
    EXPECT_EQ(v.vt, VT_BSTR);
    EXPECT_EQ(v.bstrVal, nullptr);
    EXPECT_TRUE(String::FromVariant(v).IsEmpty());

    // A variant that holds no text is converted to its text form, not rejected.
    VARIANT number;
    VariantInit(&number);
    number.vt = VT_I4;
    number.lVal = 42;
    EXPECT_STREQ(String::FromVariant(number).CStr(), L"42");
}

TEST(StringCom, NativeKindOfAnotherModuleIsSharedAndFreedByIt)
{
    int deleted = 0;
    auto* foreign = new ForeignNativeRep(L"host", &deleted);
    // Guards the assumption behind the whole test: sharing works on raw offsets, so the text must
    // start 32 bytes into the block.
    ASSERT_EQ(reinterpret_cast<char*>(foreign->text) - reinterpret_cast<char*>(foreign), 32);
    {
        // Building from an interface borrows it: the string takes a reference of its own and the
        // count goes from 1 to 2.
        String s(static_cast<IAutoKVTString*>(foreign));
        EXPECT_EQ(s.CStr(), foreign->text); // shared, not copied
        EXPECT_EQ(foreign->refs, 2);
        s.AppendChar(L'!'); // shared: copied before writing
        EXPECT_STREQ(foreign->text, L"host");
        EXPECT_EQ(foreign->refs, 1);
    }
    {
        String owner;
        owner.Attach(foreign); // takes the caller's reference
        EXPECT_EQ(foreign->refs, 1);
        // With a count of 1 and 16 slots, the 6 slots for "hosts" with its NUL fit, so neither a
        // copy nor a new block is needed.
        owner.AppendChars(L"s"); // unshared: written in place
        EXPECT_STREQ(foreign->text, L"hosts");
        String alias(owner);
        EXPECT_EQ(alias.CStr(), foreign->text);
        EXPECT_EQ(foreign->refs, 2);
    }
    // The alias is destroyed first and takes the count from 2 to 1, then the owner takes it to 0.
    // The object's own DeleteSelf must have run, or the counter would still be 0.
    EXPECT_EQ(deleted, 1);
}

TEST(StringCom, OtherKindsAreCopied)
{
    int released = 0;
    // The byte 0xEF has to be converted through the ANSI code page to become the single unit
    // U+00EF.
    auto* ansi = new OtherKindString(std::string("na\xEFve"), &released);
    String a(static_cast<IAutoKVTString*>(ansi));
    EXPECT_STREQ(a.CStr(), L"na\u00EFve");
    EXPECT_EQ(ansi->refs, 1); // borrowed: no reference kept

    a.Attach(ansi); // the caller's reference is dropped after the copy
    EXPECT_STREQ(a.CStr(), L"na\u00EFve");
    EXPECT_EQ(released, 1);

    auto* wide = new OtherKindString(std::wstring(L"wide text"), &released);
    String w;
    // AssignInterface borrows as the constructor does, so the test still has to release its own
    // reference below.
    w.AssignInterface(wide);
    EXPECT_STREQ(w.CStr(), L"wide text");
    EXPECT_EQ(ComStoredLength(w), 10u);
    wide->Release();

    String n(L"old");
    // Both ways of taking over an interface accept null and leave an empty string.
    n.AssignForeign(nullptr);
    EXPECT_TRUE(n.IsEmpty());
    n.Attach(nullptr);
    EXPECT_TRUE(n.IsEmpty());
}

TEST(StringCom, IsEqualAgainstAnotherObject)
{
    int released = 0;
    struct Case
    {
        const wchar_t* own;
        const wchar_t* other;
        bool equal;
    };
    // The last two pairs are prefixes of each other in both directions, so a comparison over just
    // the shorter length would wrongly report them as equal.
    for (Case c :
         {Case{L"", L"", true}, Case{L"", L"x", false}, Case{L"abc", L"", false}, Case{L"abc", L"abc", true},
          Case{L"abc", L"abd", false}, Case{L"abc", L"ab", false}, Case{L"ab", L"abc", false}}) {
        auto* other = new OtherKindString(std::wstring(c.other), &released);
        VARIANT_BOOL eq = VARIANT_FALSE;
        // The temporary String lives until the end of the full statement, so its interface stays
        // valid during the call.
        EXPECT_EQ(String(c.own).GetInterface()->IsEqual(other, &eq), S_OK);
        EXPECT_EQ(eq == VARIANT_TRUE, c.equal) << c.own << " / " << c.other;
        other->Release();
    }

    int deleted = 0;
    // The same comparison against an object of the native kind. eq holds the opposite value before
    // the second and third calls, so a call that failed to write it would be noticed.
    auto* native = new ForeignNativeRep(L"same", &deleted);
    VARIANT_BOOL eq = VARIANT_FALSE;
    String same(L"same");
    same.GetInterface()->IsEqual(native, &eq);
    EXPECT_EQ(eq, VARIANT_TRUE);
    String(L"sane").GetInterface()->IsEqual(native, &eq);
    EXPECT_EQ(eq, VARIANT_FALSE);
    same.GetInterface()->IsEqual(same.GetInterface(), &eq);
    EXPECT_EQ(eq, VARIANT_TRUE);
    native->Release();
    EXPECT_EQ(deleted, 1);
}

TEST(StringCom, OutParamAttachesWhatTheGetterReturned)
{
    // Follows the COM rule for out parameters: the caller receives a reference it must release, or
    // null. The added reference keeps the text alive after the temporary String is gone.
    auto getter = [](const wchar_t* text, IAutoKVTString** out) {
        *out = text ? String(text).GetInterfaceAddRef() : nullptr;
    };
    String target(L"before");
    {
        // The target takes over the returned object when param goes out of scope, so the checks
        // have to stand behind the inner block.
        KVT::StringOutParam param(target);
        getter(L"after", param.Out());
    }
    EXPECT_STREQ(target.CStr(), L"after");
    EXPECT_EQ(target.GetInterface()->Length(), 5);
    {
        // Passes the holder itself, which converts to the out pointer. A null result must empty
        // the target, not leave "after" in it.
        KVT::StringOutParam param(target);
        getter(nullptr, param);
    }
    EXPECT_TRUE(target.IsEmpty());
}

TEST(StringCom, ReadWordReadsWholeWords)
{
    std::wistringstream in(L"  first second");
    String word;
    // Leading blanks are skipped and reading stops in front of the next blank, which stays in the
    // stream.
    word.ReadWord(in);
    EXPECT_STREQ(word.CStr(), L"first");
    EXPECT_EQ(in.peek(), L' ');
    word.ReadWord(in);
    EXPECT_STREQ(word.CStr(), L"second");
    EXPECT_TRUE(in.eof());

    // A hundred units do not fit the first block, so the reader has to grow while it reads. It
    // also starts out sharing its text with another string, which must keep "abc".
    std::wstring longWord(100, L'w');
    std::wistringstream longIn(longWord + L" tail");
    String shared(L"abc");
    String reader(shared);
    reader.ReadWord(longIn);
    EXPECT_EQ(reader.ToWString(), longWord);
    EXPECT_STREQ(shared.CStr(), L"abc");
    std::wstring rest;
    longIn >> rest;
    EXPECT_EQ(rest, L"tail");

    // With nothing but blanks there is no word: the stream gets its fail state and the old text is
    // dropped.
    std::wistringstream blank(L"   ");
    String nothing(L"x");
    nothing.ReadWord(blank);
    EXPECT_TRUE(blank.fail());
    EXPECT_TRUE(nothing.IsEmpty());
}

} // namespace
