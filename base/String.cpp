// The string and its representation, the COM string object. Longer than most files on purpose:
// the copy-on-write rules, the conversions (BSTR, VARIANT, narrow texts, numbers) and the COM
// face all work on one private representation that no other file may see.
#include "base/String.h"
#include "base/ReleaseGuard.h"
#include "platform/hostapi/ComRef.h"
#include "platform/owl/UniqueHandle.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <istream>
#include <limits>
#include <locale>
#include <new>
#include <ostream>
#include <stdexcept>
#include <string_view>

namespace KVTString {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(sizeof(void*) == 8, "the header layout is fixed for 64-bit builds");
// Representations made by other modules are read through these same fields, so the offsets are a
// contract between modules: a vtable pointer of 8 bytes, then the fields, then the text right
// behind the header.
static_assert(offsetof(StringRepBase, mNarrow) == 8);
static_assert(offsetof(StringRepBase, mNarrowValid) == 16);
static_assert(offsetof(StringRepBase, mRefs) == 20);
static_assert(offsetof(StringRepBase, mCapacity) == 24);
static_assert(offsetof(StringRepBase, mLength) == 28);
static_assert(sizeof(StringRepBase) == StringRepBase::kHeaderSize);
static_assert(sizeof(StringRep) == StringRepBase::kHeaderSize);
#pragma GCC diagnostic pop

namespace {

// Keeps 32 + 2 x capacity and the int lengths of the COM face in range.
constexpr std::size_t kMaxCapacity = 0x3FFFFFF0;

} // namespace

StringRepBase::~StringRepBase()
{
    delete[] mNarrow;
}

// Makes header and text in one block: a final capacity of 100 units takes 32 + 200 = 232 bytes.
// Capacity counts the closing NUL, so that block holds 99 characters. Callers install the result
// without a further AddRef.
StringRep* StringRep::Create(std::size_t capacity)
{
    capacity = std::max<std::size_t>(capacity, kMinCapacity);
    if (capacity > kMaxCapacity)
        throw std::bad_alloc();
    void* block = ::operator new(kHeaderSize + 2 * capacity);
    auto* rep = new (block) StringRep(static_cast<std::uint32_t>(capacity));
    rep->Text()[0] = L'\0';
    return rep;
}

StringRep* StringRep::GetEmptyRep()
{
    // Never freed: strings in statics made before the first empty one still release their text
    // through IsOwn, which compares with this one, while the statics go at exit.
    static StringRep* const empty = [] {
        StringRep* rep = Create(9);
        std::fill_n(rep->Text(), 9, L'\0');
        return rep;
    }();
    return empty;
}

// The first word of an object is its vtable pointer. A representation built by another module can
// have the same layout but has another vtable, and so gives false here.
bool StringRep::IsOwn(const IKVTString* rep)
{
    // Our objects are recognised by their vtable, never by asking them.
    return *reinterpret_cast<void* const*>(rep) == *reinterpret_cast<void* const*>(GetEmptyRep());
}

HRESULT StringRep::QueryInterface(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IAutoKVTString || iid == IID_IKVTString) {
        *out = static_cast<IKVTString*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG StringRep::AddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&mRefs));
}

ULONG StringRep::Release()
{
    LONG n = InterlockedDecrement(&mRefs);
    if (n == 0) {
        // Guards against a second destruction by references taken while dying.
        mRefs = KVT::kDestroyedRefCount;
        delete this;
    }
    return static_cast<ULONG>(n);
}

HRESULT StringRep::SetFromBSTR(BSTR text)
{
    // A change in place would show in the other strings that share this object, so a shared one is
    // refused.
    if (mRefs > 1)
        return E_FAIL;
    if (!text) {
        Text()[0] = L'\0';
        mLength = 1;
        mNarrowValid = 0;
        return S_OK;
    }
    UINT n = SysStringLen(text);
    // The text lies in the object's own block and cannot grow. With capacity 16 a BSTR of 15
    // characters fits with its NUL, and one of 16 fails.
    if (n >= mCapacity)
        return E_FAIL;
    std::memcpy(Text(), text, n * sizeof(wchar_t));
    Text()[n] = L'\0';
    mLength = n + 1;
    mNarrowValid = 0;
    return S_OK;
}

HRESULT StringRep::GetBSTR(BSTR* text)
{
    if (!text)
        return E_FAIL;
    OWL::ReplaceBstr(text);
    // Allocated by byte length, so that NULs inside the text survive. The empty text is handed out
    // as a null BSTR.
    if (mLength > 1)
        *text = SysAllocStringByteLen(reinterpret_cast<LPCSTR>(Text()), (mLength - 1) * 2);
    return S_OK;
}

HRESULT StringRep::IsEmpty(VARIANT_BOOL* empty)
{
    if (!empty)
        return E_POINTER;
    *empty = mLength < 2 ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT StringRep::GetLength(int* length)
{
    if (!length)
        return E_POINTER;
    *length = static_cast<int>(mLength) - 1;
    return S_OK;
}

HRESULT StringRep::IsEqual(IKVTString* other, VARIANT_BOOL* equal)
{
    if (!equal)
        return E_POINTER;
    *equal = VARIANT_FALSE;
    if (!other)
        return E_POINTER;
    if (other == this) {
        *equal = VARIANT_TRUE;
        return S_OK;
    }
    try {
        // An object of the native kind has the same header layout, so its text is read in place.
        // One of another kind is asked for a BSTR, which the handle frees.
        if (other->GetKind() == kNativeStringKind) {
            const wchar_t* theirs = reinterpret_cast<StringRepBase*>(other)->Text();
            *equal = std::wcscmp(Text(), theirs) == 0 ? VARIANT_TRUE : VARIANT_FALSE;
            return S_OK;
        }
        OWL::TBstrHandle held;
        other->GetBSTR(held.Out());
        const BSTR b = held.Get();
        if (mLength < 2) {
            *equal = b == nullptr ? VARIANT_TRUE : VARIANT_FALSE;
        } else if (b) {
            UINT theirLen = SysStringLen(b);
            UINT own = mLength - 1;
            UINT n = std::min(own, theirLen);
            bool same = std::wmemcmp(Text(), b, n) == 0 && own == theirLen;
            *equal = same ? VARIANT_TRUE : VARIANT_FALSE;
        }
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT StringRep::IsShared(VARIANT_BOOL* shared)
{
    if (!shared)
        return E_POINTER;
    *shared = mRefs > 1 ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

int StringRep::GetKind()
{
    return kNativeStringKind;
}

HRESULT StringRep::CopyText(int byteCount, void* dst)
{
    // The NUL is copied too: "abc" has mLength 4 and needs at least 8 bytes.
    if (!dst || byteCount < 0 || static_cast<std::uint64_t>(byteCount) < std::uint64_t{mLength} * 2)
        return E_FAIL;
    std::memcpy(dst, Text(), std::size_t{mLength} * 2);
    return S_OK;
}

HRESULT StringRep::GetLengthAndCharSize(int* chars, int* charSize)
{
    if (!chars || !charSize)
        return E_POINTER;
    *chars = static_cast<int>(mLength) - 1;
    *charSize = 2;
    return S_OK;
}

HRESULT StringRep::GetCapacity(int* capacity)
{
    if (!capacity)
        return E_POINTER;
    *capacity = static_cast<int>(mCapacity) - 1;
    return S_OK;
}

// n counts characters without the NUL, and the caller owns the new object. Exceptions from Create
// become result codes, since none may cross the COM interface.
HRESULT StringRep::CreateNew(unsigned n, IKVTString** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    try {
        *out = Create(std::size_t{n} + 1);
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT StringRep::GetVariant(VARIANT* value)
{
    if (!value)
        return E_POINTER;
    // Overwrites value without clearing it, so it must hold nothing that needs freeing.
    value->vt = VT_BSTR;
    value->bstrVal = mLength > 1 ? SysAllocStringLen(Text(), mLength - 1) : nullptr;
    return S_OK;
}

int StringRep::Length()
{
    return static_cast<int>(mLength) - 1;
}

void StringRep::DeleteSelf()
{
    delete this;
}

HRESULT StringRep::Reserved()
{
    return S_OK;
}

const wchar_t* StringRep::GetText()
{
    return Text();
}

std::string ToNarrow(const KVT::String& text)
{
    // The copy shares the representation, so its ToNarrow has to unshare before it converts, and
    // the caller's text and narrow cache stay as they are. The result is copied out before the
    // local string goes.
    KVT::String copy(text);
    return copy.ToNarrow();
}

} // namespace KVTString

namespace KVT {

using KVTString::StringRep;
using KVTString::StringRepBase;

namespace {

wchar_t* SharedEmptyText()
{
    StringRep* rep = StringRep::GetEmptyRep();
    // The string that takes this text drops a reference later, so one is counted here.
    rep->AddRef();
    return rep->Text();
}

// A new representation holding count units plus a NUL.
wchar_t* NewText(const wchar_t* units, std::size_t count)
{
    StringRep* rep = StringRep::Create(count + 1);
    std::memcpy(rep->Text(), units, count * sizeof(wchar_t));
    rep->Text()[count] = L'\0';
    rep->mLength = static_cast<std::uint32_t>(count + 1);
    return rep->Text();
}

void ReleaseRep(StringRepBase* rep)
{
    if (InterlockedDecrement(&rep->mRefs) != 0)
        return;
    if (StringRep::IsOwn(rep))
        delete static_cast<StringRep*>(rep);
    else
        rep->DeleteSelf(); // made by another module, freed by it
}

bool IsNativeKind(IAutoKVTString* other)
{
    // The vtable test comes first and spares our own objects the virtual call. True means that the
    // header may be read as a StringRepBase.
    auto* s = static_cast<IKVTString*>(other);
    return StringRep::IsOwn(s) || s->GetKind() == kNativeStringKind;
}

} // namespace

void ReleaseStringRep(IKVTString* rep)
{
    if (rep)
        ReleaseRep(reinterpret_cast<StringRepBase*>(rep));
}

String::String() : mText(SharedEmptyText()) {}

String::String(const wchar_t* text)
{
    if (!text || !*text)
        mText = SharedEmptyText();
    else
        mText = NewText(text, std::wcslen(text));
}

String::String(const wchar_t* text, int count)
{
    if (count < 0)
        throw xmsg("KVT::String size too big");
    // count is an upper bound: the text ends at the first NUL before it, so "ab", a NUL and "cd"
    // with count 5 give "ab". A null text gives the empty one.
    std::size_t n = text ? wcsnlen(text, static_cast<std::size_t>(count)) : 0;
    mText = n < 1 ? SharedEmptyText() : NewText(text, n);
}

String::String(const char* text, int codePage)
{
    UINT cp = codePage == 1 ? CP_ACP : CP_UTF8;
    // Invalid input is unconvertible (the empty text), not patched with replacement characters.
    const DWORD flags = MB_ERR_INVALID_CHARS;
    // With -1 as the length the result includes the NUL: "abc" gives 4, an empty text 1 and a
    // failure 0, so below 2 there is nothing to keep.
    int needed = text ? MultiByteToWideChar(cp, flags, text, -1, nullptr, 0) : 0;
    if (needed < 2) {
        mText = SharedEmptyText();
        return;
    }
    StringRep* rep = StringRep::Create(static_cast<std::size_t>(needed));
    int got = MultiByteToWideChar(cp, flags, text, -1, rep->Text(), needed);
    if (got < 2) {
        delete rep;
        mText = SharedEmptyText();
        return;
    }
    rep->Text()[got - 1] = L'\0';
    rep->mLength = static_cast<std::uint32_t>(got);
    mText = rep->Text();
}

// The size is taken as given, so NULs inside the text are kept, unlike in the constructors from a
// pointer.
String::String(const std::wstring& text) : mText(NewText(text.data(), text.size())) {}

String::String(unsigned count, wchar_t ch)
{
    StringRep* rep = StringRep::Create(std::size_t{count} + 1);
    std::fill_n(rep->Text(), count, ch);
    rep->Text()[count] = L'\0';
    // mLength counts the NUL. Filled with NULs, the string has length 0 but keeps room for count
    // characters.
    rep->mLength = ch == L'\0' ? 1 : count + 1;
    mText = rep->Text();
}

String::String(IAutoKVTString* other) : mText(SharedEmptyText())
{
    AssignInterface(other);
}

String::String(const String& other) : mText(other.mText)
{
    InterlockedIncrement(&Rep()->mRefs);
}

String::String(String&& other) noexcept : mText(other.mText)
{
    other.mText = SharedEmptyText();
}

String::~String()
{
    if (mText)
        ReleaseRep(Rep());
}

String& String::operator=(String&& other) noexcept
{
    // Nothing is freed here: the old text lives on in other.
    if (this != &other)
        std::swap(mText, other.mText);
    return *this;
}

// Takes over the caller's reference to rep and drops the one on the old text. mText is switched
// first, so the string already points at the new text when the old one may be destroyed. A null
// mText, as PrepareBSTROut leaves it, has nothing to release.
void String::Install(StringRepBase* rep)
{
    wchar_t* old = mText;
    mText = rep->Text();
    if (old)
        ReleaseRep(StringRepBase::FromText(old));
}

void String::Assign(const String& other)
{
    StringRepBase* rep = other.Rep();
    // Counted before Install releases the old text, so that assigning a string to itself cannot
    // bring the count to 0.
    InterlockedIncrement(&rep->mRefs);
    Install(rep);
}

void String::AssignText(const wchar_t* text)
{
    // The copy is made before the old text goes, so text may point into this string.
    String temp(text);
    Assign(temp);
}

void String::AssignInterface(IAutoKVTString* other)
{
    if (other && IsNativeKind(other)) {
        auto* rep = reinterpret_cast<StringRepBase*>(static_cast<IKVTString*>(other));
        InterlockedIncrement(&rep->mRefs);
        Install(rep);
    } else {
        AssignForeign(other);
    }
}

// Takes over the caller's reference. A native object is installed with it, without AddRef; the
// text of another kind is copied and the object then released by the handle, also when the copy
// throws.
void String::Attach(IAutoKVTString* owned)
{
    if (!owned) {
        StringRep* empty = StringRep::GetEmptyRep();
        empty->AddRef();
        Install(empty);
        return;
    }
    if (IsNativeKind(owned)) {
        Install(reinterpret_cast<StringRepBase*>(static_cast<IKVTString*>(owned)));
        return;
    }
    const auto held = ComRef<IAutoKVTString>::Adopt(owned);
    AssignForeign(owned);
}

void String::AssignForeign(IAutoKVTString* other)
{
    if (!other) {
        StringRep* empty = StringRep::GetEmptyRep();
        empty->AddRef();
        Install(empty);
        return;
    }
    auto* s = static_cast<IKVTString*>(other);
    int n = 0;
    int charSize = 0;
    if (FAILED(s->GetLengthAndCharSize(&n, &charSize)) || n < 0) {
        AssignForeign(nullptr);
        return;
    }
    if (charSize == 2) {
        StringRep* rep = StringRep::Create(std::size_t(n) + 1);
        rep->Text()[0] = L'\0';
        // Create has refused n + 1 above 0x3FFFFFF0 by now, so the byte count is at most
        // 0x7FFFFFE0 and fits an int.
        if (FAILED(s->CopyText((n + 1) * 2, rep->Text()))) {
            delete rep;
            AssignForeign(nullptr);
            return;
        }
        rep->Text()[n] = L'\0'; // the other object's text is not trusted to end itself
        rep->mLength = static_cast<std::uint32_t>(n) + 1;
        Install(rep);
        return;
    }
    std::string narrow(std::size_t(n) + 1, '\0');
    if (FAILED(s->CopyText(n + 1, narrow.data()))) {
        AssignForeign(nullptr);
        return;
    }
    narrow[n] = '\0';
    String converted(narrow.c_str(), 1);
    Assign(converted);
}

// Lends mText itself as the place for a BSTR that a call hands out. Until AdoptBSTR has run, mText
// is null or a BSTR and not the text of a representation, so methods that use Rep must not be
// called in between.
BSTR* String::PrepareBSTROut()
{
    if (mText)
        ReleaseRep(Rep());
    mText = nullptr;
    return &mText;
}

void String::AdoptBSTR()
{
    // The string the call handed out: this string's own copy replaces it.
    const OWL::TBstrHandle held(mText);
    const BSTR b = held.Get();
    if (!b) {
        mText = SharedEmptyText();
        return;
    }
    UINT n = SysStringLen(b);
    // For "abc" n becomes 4. A BSTR of 4 units that already ends in a NUL keeps n at 4, so both
    // give the same text.
    if (n == 0 || b[n - 1] != L'\0')
        ++n; // takes the BSTR's own terminator
    StringRep* rep;
    try {
        rep = StringRep::Create(n);
    } catch (...) {
        // mText still holds the BSTR that the handle is about to free, and the destructor would
        // take it for a representation's text.
        mText = SharedEmptyText();
        throw;
    }
    std::memcpy(rep->Text(), b, std::size_t{n} * sizeof(wchar_t));
    rep->Text()[n - 1] = L'\0';
    rep->mLength = n;
    mText = rep->Text();
}

const char* String::ToNarrow()
{
    // The narrow copy belongs to the representation, so it is built on an unshared one. The
    // returned pointer ends with the next conversion or with the representation.
    Unshare();
    StringRepBase* rep = Rep();
    if (!StringRep::IsOwn(rep)) {
        // The narrow copy is freed by the representation's module: move to one of ours.
        StringRep* own = StringRep::Create(rep->mCapacity);
        std::memcpy(own->Text(), rep->Text(), std::size_t{rep->mLength} * sizeof(wchar_t));
        own->mLength = rep->mLength;
        Install(own);
        rep = own;
    }
    delete[] rep->mNarrow;
    // Cleared before the allocation below, so that a throw there cannot leave a freed pointer for
    // the destructor.
    rep->mNarrow = nullptr;
    rep->mNarrowValid = 0;
    // The size includes the NUL. A failed conversion gives 0, and the result is then a single NUL,
    // the empty text.
    int size = WideCharToMultiByte(CP_THREAD_ACP, 0, mText, -1, nullptr, 0, nullptr, nullptr);
    if (size < 1)
        size = 1;
    rep->mNarrow = new char[size];
    rep->mNarrow[0] = '\0';
    WideCharToMultiByte(CP_THREAD_ACP, 0, mText, -1, rep->mNarrow, size, nullptr, nullptr);
    rep->mNarrow[size - 1] = '\0';
    rep->mNarrowValid = 1;
    return rep->mNarrow;
}

IKVTString* String::GetInterfaceAddRef() const
{
    InterlockedIncrement(&Rep()->mRefs);
    return Rep();
}

BSTR String::ToBSTR() const
{
    return IsEmpty() ? nullptr : SysAllocStringLen(mText, static_cast<UINT>(Length()));
}

void String::ToVariant(VARIANT* value) const
{
    Rep()->GetVariant(value);
}

String String::FromBSTR(BSTR text)
{
    // The constructor stops at the first NUL, so a BSTR with one inside is cut there.
    return text ? String(text, static_cast<int>(SysStringLen(text))) : String();
}

String String::FromVariant(const VARIANT& value)
{
    if (value.vt == VT_BSTR)
        return FromBSTR(value.bstrVal);
    if (value.vt == VT_EMPTY || value.vt == VT_NULL)
        return String();
    OWL::TVariant converted;
    String result;
    if (SUCCEEDED(VariantChangeType(converted.Ptr(), const_cast<VARIANT*>(&value), 0, VT_BSTR)))
        result = FromBSTR(converted.Get().bstrVal);
    return result;
}

// Gives this string a representation that no other shares, which a change in place needs. A sole
// owner keeps its block, and only the narrow copy is marked stale because the text is about to
// change.
void String::Unshare()
{
    StringRepBase* rep = Rep();
    if (rep->mRefs == 1) {
        rep->mNarrowValid = 0;
        return;
    }
    StringRep* copy = StringRep::Create(rep->mCapacity);
    std::uint32_t n = std::min(rep->mLength, rep->mCapacity);
    std::memcpy(copy->Text(), rep->Text(), std::size_t{n} * sizeof(wchar_t));
    copy->mLength = n;
    Install(copy);
}

// n counts units with the NUL. A capacity that differs from n leads to a new block, so this can
// shrink as well as grow. A shared text is copied even when its capacity fits, and is private
// afterwards.
void String::Reserve(unsigned n)
{
    StringRepBase* rep = Rep();
    if (n < rep->mLength)
        n = rep->mLength; // never drops text
    if (rep->mRefs == 1) {
        rep->mNarrowValid = 0;
        if (rep->mCapacity == n)
            return;
    }
    StringRep* fresh = StringRep::Create(std::max(n, StringRep::kMinCapacity));
    std::memcpy(fresh->Text(), rep->Text(), std::size_t{rep->mLength} * sizeof(wchar_t));
    fresh->mLength = rep->mLength;
    Install(fresh);
}

void String::AppendUnits(const wchar_t* units, std::uint32_t count)
{
    if (count == 0)
        return;
    // Both lengths count the NUL: "hello" has 6, and 6 more units give 12. If the capacity is
    // smaller, 12 * 1.5 = 18 is reserved, so that repeated appends do not copy the text each time.
    std::uint64_t newLength = std::uint64_t{Rep()->mLength} + count;
    if (newLength > Rep()->mCapacity) {
        double grown = static_cast<double>(newLength) * 1.5;
        if (grown > static_cast<double>(std::numeric_limits<unsigned>::max()))
            throw std::bad_alloc();
        Reserve(static_cast<unsigned>(grown));
    }
    Unshare();
    StringRepBase* rep = Rep();
    // The first new unit goes over the old NUL. units must not lie in this string's old block,
    // which Reserve may have released; Append and AppendChars hold a copy for that reason.
    std::memmove(rep->Text() + rep->mLength - 1, units, std::size_t{count} * sizeof(wchar_t));
    rep->Text()[newLength - 1] = L'\0';
    rep->mLength = static_cast<std::uint32_t>(newLength);
}

void String::Append(const String& other)
{
    String keep(other); // appending a string to itself must read the old text
    AppendUnits(keep.mText, static_cast<std::uint32_t>(keep.Length()));
}

void String::AppendChars(const wchar_t* text)
{
    if (!text)
        return;
    String keep(text); // the text may lie inside this string
    AppendUnits(keep.mText, static_cast<std::uint32_t>(keep.Length()));
}

void String::AppendChar(wchar_t ch)
{
    AppendUnits(&ch, 1);
}

// Closes the gap over the removed units, then opens one for the new text. Replacing 2 units at 1
// in "abcdef" by "XY" first gives "adef", then moves "def" and its NUL from 1 to 3 and ends as
// "aXYdef". A negative count removes all up to the end, and an index past the end throws.
void String::Replace(int index, int count, const String& other)
{
    String keep(other); // the replacement may be this string itself
    std::uint32_t len = Rep()->mLength;
    if (index < 0 || static_cast<std::uint32_t>(index) > len - 1)
        throw std::out_of_range("KVT::String::Replace index");
    std::uint32_t at = static_cast<std::uint32_t>(index);
    if (at == len - 1) {
        Append(keep);
        return;
    }
    std::uint32_t removed =
        count < 0 ? len - 1 - at : std::min(static_cast<std::uint32_t>(count), len - 1 - at);
    if (removed != 0) {
        Unshare();
        StringRepBase* rep = Rep();
        wchar_t* text = rep->Text();
        if (at + removed < len - 1) {
            std::memmove(text + at, text + at + removed, std::size_t{len - at - removed} * sizeof(wchar_t));
            rep->mLength = len - removed;
        } else {
            text[at] = L'\0';
            rep->mLength = at + 1;
        }
    }
    std::uint32_t k = static_cast<std::uint32_t>(keep.Length());
    if (k == 0)
        return;
    if (std::uint64_t{Rep()->mLength} + k > Rep()->mCapacity)
        Reserve(Rep()->mLength + k);
    Unshare();
    StringRepBase* rep = Rep();
    wchar_t* text = rep->Text();
    // The tail has to move before the new text takes its place. The two ranges may overlap, hence
    // memmove.
    std::memmove(text + at + k, text + at, std::size_t{rep->mLength - at} * sizeof(wchar_t));
    std::memcpy(text + at, keep.mText, std::size_t{k} * sizeof(wchar_t));
    rep->mLength += k;
}

void String::Erase(int index, int count)
{
    Replace(index, count, String());
}

void String::Preallocate(unsigned n)
{
    // Unlike Reserve, this drops the old text.
    Install(StringRep::Create(std::max(n, StringRep::kMinCapacity)));
}

// Hands out room for n characters and a NUL, with the old text dropped. The caller fills it and
// then calls ReleaseBuffer or SetBufferLength, since mLength does not follow writes through the
// pointer.
wchar_t* String::GetBuffer(unsigned n)
{
    StringRepBase* rep = Rep();
    if (rep->mRefs == 1 && std::uint64_t{rep->mCapacity} >= std::uint64_t{n} + 1) {
        rep->mNarrowValid = 0;
        // Only a narrow copy made by this module may be freed here.
        if (StringRep::IsOwn(rep)) {
            delete[] rep->mNarrow;
            rep->mNarrow = nullptr;
        }
        rep->mLength = 1;
        rep->Text()[0] = L'\0';
        rep->Text()[n] = L'\0';
        return rep->Text();
    }
    StringRep* fresh = StringRep::Create(std::size_t{n} + 1);
    fresh->Text()[n] = L'\0';
    Install(fresh);
    return mText;
}

void String::ReleaseBuffer()
{
    StringRepBase* rep = Rep();
    // Look no further than the array: the caller may have filled it without a NUL.
    std::size_t n = wcsnlen(rep->Text(), rep->mCapacity);
    // No NUL was found in the whole array, so its last unit is given up for one.
    if (n + 1 > rep->mCapacity) {
        rep->mLength = rep->mCapacity;
        rep->Text()[rep->mCapacity - 1] = L'\0';
    } else {
        rep->mLength = static_cast<std::uint32_t>(n + 1);
    }
    rep->mNarrowValid = 0;
}

void String::SetBufferLength(unsigned n)
{
    StringRepBase* rep = Rep();
    // Asking for 20 in a capacity of 16 gives 15, the most that leaves room for the NUL.
    if (std::uint64_t{n} + 1 > rep->mCapacity)
        n = rep->mCapacity - 1;
    rep->Text()[n] = L'\0';
    rep->mLength = n + 1;
    rep->mNarrowValid = 0;
}

namespace {

// Wide C-string extraction with a width: skips leading white space, reads at most
// width - 1 characters up to white space or end of input, then a NUL.
std::size_t ExtractWord(std::wistream& in, wchar_t* dst, std::streamsize width)
{
    std::size_t got = 0;
    std::wistream::sentry ok(in);
    if (ok) {
        const auto& ctype = std::use_facet<std::ctype<wchar_t>>(in.getloc());
        std::wstreambuf* buf = in.rdbuf();
        std::streamsize limit = width > 0 ? width - 1 : std::numeric_limits<std::streamsize>::max();
        auto c = buf->sgetc();
        while (static_cast<std::streamsize>(got) < limit) {
            if (std::wistream::traits_type::eq_int_type(c, std::wistream::traits_type::eof())) {
                in.setstate(std::ios_base::eofbit);
                break;
            }
            wchar_t ch = std::wistream::traits_type::to_char_type(c);
            // The white space stays in the stream for the next read.
            if (ctype.is(std::ctype_base::space, ch))
                break;
            dst[got++] = ch;
            c = buf->snextc();
        }
    }
    dst[got] = L'\0';
    in.width(0);
    if (got == 0)
        in.setstate(std::ios_base::failbit);
    return got;
}

} // namespace

std::wistream& String::ReadWord(std::wistream& in)
{
    StringRepBase* rep = Rep();
    // The text is dropped but the capacity kept. Another module's representation is replaced,
    // since its narrow copy cannot be freed here.
    if (rep->mRefs > 1 || !StringRep::IsOwn(rep)) {
        Install(StringRep::Create(rep->mCapacity));
    } else {
        delete[] rep->mNarrow;
        rep->mNarrow = nullptr;
        rep->mNarrowValid = 0;
        rep->mLength = 1;
        rep->Text()[0] = L'\0';
    }
    for (;;) {
        rep = Rep();
        // With capacity 16 and the empty text, mLength is 1, width is 15 and up to 14 characters
        // are read, the first over the NUL. A longer word goes on in the next round, after the
        // capacity is doubled.
        std::streamsize width = static_cast<std::streamsize>(rep->mCapacity - rep->mLength);
        std::size_t got = ExtractWord(in, rep->Text() + rep->mLength - 1, width);
        rep->mLength += static_cast<std::uint32_t>(got);
        if (!in.good())
            break;
        // sgetc looks without consuming. This tells a word that ended exactly at the limit from
        // one that goes on.
        auto next = in.rdbuf()->sgetc();
        if (std::wistream::traits_type::eq_int_type(next, std::wistream::traits_type::eof()))
            break;
        const auto& ctype = std::use_facet<std::ctype<wchar_t>>(in.getloc());
        if (ctype.is(std::ctype_base::space, std::wistream::traits_type::to_char_type(next)))
            break;
        Reserve(rep->mCapacity * 2);
    }
    return in;
}

int String::Compare(const String& other) const
{
    std::size_t a = static_cast<std::size_t>(Length());
    std::size_t b = static_cast<std::size_t>(other.Length());
    int c = std::wmemcmp(mText, other.mText, std::min(a, b));
    if (c != 0)
        return c;
    // When the common part is equal the shorter text is the lesser, so "ab" comes before "abc".
    return a < b ? -1 : (a > b ? 1 : 0);
}

int String::CompareNoCase(const String& other) const
{
    int r = CompareStringOrdinal(mText, Length(), other.mText, other.Length(), TRUE);
    // The call returns 1, 2 or 3 for less, equal or greater; taking off CSTR_EQUAL, which is 2,
    // gives -1, 0 or 1.
    return r - CSTR_EQUAL;
}

int String::Find(const String& what, int start) const
{
    // A start equal to the length is allowed: an empty what is found there, and any other gives
    // -1.
    if (start < 0 || start > Length())
        return -1;
    std::wstring_view hay(mText, static_cast<std::size_t>(Length()));
    std::size_t at = hay.find(std::wstring_view(what.mText, static_cast<std::size_t>(what.Length())),
                              static_cast<std::size_t>(start));
    return at == std::wstring_view::npos ? -1 : static_cast<int>(at);
}

int String::Find(wchar_t ch, int start) const
{
    if (start < 0 || start > Length())
        return -1;
    std::wstring_view hay(mText, static_cast<std::size_t>(Length()));
    std::size_t at = hay.find(ch, static_cast<std::size_t>(start));
    return at == std::wstring_view::npos ? -1 : static_cast<int>(at);
}

String String::Substring(int index, int count) const
{
    int len = Length();
    if (index < 0 || index > len)
        throw std::out_of_range("KVT::String::Substring index");
    // A negative count means the rest, and one that is too large is cut: on "hello", index 3 with
    // count 10 gives "lo".
    int n = count < 0 ? len - index : std::min(count, len - index);
    return String(mText + index, n);
}

std::wostream& operator<<(std::wostream& out, const String& text)
{
    // Written as a C string, so the output ends at a NUL inside the text.
    return out << text.CStr();
}

} // namespace KVT
