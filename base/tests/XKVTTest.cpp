/*
 * Checks how result codes become texts, how XKVT joins such a text to one given by the caller, and
 * how exceptions turn back into codes at a boundary. Constructing an XKVT also writes a boot log
 * line, so tests that create one hold a BootLogCapture, both to read the line and to keep it out
 * of the program's error output. The expected system texts are not spelled out, since they depend
 * on the machine's language; those tests compare their shape or compare them with each other.
 */
#include "base/XKVT.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <vector>
#include <stdexcept>
#include <string>

namespace {

// Copies by length and not up to a terminator, so a stray null inside the string would show up in
// a comparison.
std::wstring AsWide(const KVT::String& s)
{
    return std::wstring(s.CStr(), s.Length());
}

// Captures what is written to the wide error stream while it lives.
class BootLogCapture
{
public:
    // mBuffer is declared before mOld and so already exists when its buffer is handed to the
    // stream.
    BootLogCapture() : mOld(std::wcerr.rdbuf(mBuffer.rdbuf())) {}
    // Runs before mBuffer is destroyed, so the stream never points at a dead buffer. Nested
    // captures have to end in reverse order, as each restores what it found.
    ~BootLogCapture() { std::wcerr.rdbuf(mOld); }
    std::wstring Text() const { return mBuffer.str(); }

private:
    std::wostringstream mBuffer;
    std::wstreambuf* mOld;
};

// The length check comes first because the last test reads the character before the final one.
// "a." passes; "a.." and a lone "." do not.
bool EndsWithOneFullStop(const std::wstring& text)
{
    return text.size() >= 2 && text.back() == L'.' && text[text.size() - 2] != L'.';
}

struct RangeCase
{
    // Unsigned, because values such as 0xA0048200 do not fit a signed 32-bit HRESULT and would be
    // refused in a braced initialiser; the loop casts them.
    unsigned long code;
    const wchar_t* text;
};

TEST(ResultText, RangeCodesUseHostStrings)
{
    const RangeCase cases[] = {
        {0xA0048200, L"The operation could not be completed."},
        {0xA0048203, L"A stored text has an invalid length."},
        // Branding applies to host strings.
        {0xA0048204, L"The data was saved by a newer version of Plotvane and cannot be read."},
        {0xA0048205, L"The data was saved by a newer version of Plotvane and cannot be read."},
        {0xA0048206, L"The requested data is not available."},
        {0xA0048207, L"The channel does not exist."},
        {0xA0048209, L"The data file is read-only."},
        {0xA0048212, L"The expression is not valid."},
        {0xA004821A, L"The setting is out of range."},
        {0xA004821D, L"The operation was cancelled."},
        // STG_E_OLDDLL reads as the newer-version code.
        {0x80030105, L"The data was saved by a newer version of Plotvane and cannot be read."},
        // Severity does not matter for the range.
        {0x20048203, L"A stored text has an invalid length."},
        // Range codes without a text.
        {0xA004820A, L""},
        {0xA004820F, L""},
        {0xA0048210, L""},
        {0xA0048211, L""},
        {0xA004821E, L""},
        {0xA004821F, L""}, // past the table
        {0xA0048100, L""}, // below the table
    };
    for (const auto& c : cases) {
        const auto code = static_cast<HRESULT>(c.code);
        EXPECT_EQ(AsWide(KVT::GetResultText(code)), c.text) << std::hex << c.code;
    }
}

TEST(ResultText, RangeNeedsFacilityCustomerBitAndBit15)
{
    // 0xA0048203 is made of the severity bit 0x80000000, the customer bit 0x20000000, facility 4
    // as 0x00040000, bit 15 as 0x8000, and the number 0x203. The next three codes each break one
    // of the conditions, and E_FAIL meets none of them.
    EXPECT_TRUE(KVT::IsRangeResult(static_cast<HRESULT>(0xA0048203u)));
    EXPECT_FALSE(KVT::IsRangeResult(static_cast<HRESULT>(0x80048203u))); // no customer bit
    EXPECT_FALSE(KVT::IsRangeResult(static_cast<HRESULT>(0xA0040203u))); // no bit 15
    EXPECT_FALSE(KVT::IsRangeResult(static_cast<HRESULT>(0xA0058203u))); // facility 5
    EXPECT_FALSE(KVT::IsRangeResult(E_FAIL));
}

TEST(ResultText, SystemTextsEndInOneFullStopWithoutLineBreak)
{
    // System messages usually end in a line break, which has to be gone from the text before the
    // full stop can be last.
    for (HRESULT code : {E_FAIL, E_OUTOFMEMORY, E_INVALIDARG, static_cast<HRESULT>(0x80070002u)}) {
        const std::wstring text = AsWide(KVT::GetResultText(code));
        EXPECT_TRUE(EndsWithOneFullStop(text)) << std::hex << code << ": " << text.c_str();
        EXPECT_EQ(text.find_first_of(L"\r\n"), std::wstring::npos) << std::hex << code;
    }
}

TEST(ResultText, Win32CodeGivesTheTextOfItsError)
{
    const std::wstring wrapped = AsWide(KVT::GetResultText(static_cast<HRESULT>(0x80070002u)));
    EXPECT_FALSE(wrapped.empty());
    // 0x80070002 is facility 7 around Win32 error 2, so the wrapped and the plain code must give
    // one text. The comparison after it rules out a single general text for all errors.
    EXPECT_EQ(wrapped, AsWide(KVT::GetResultText(ERROR_FILE_NOT_FOUND)));
    EXPECT_NE(wrapped, AsWide(KVT::GetResultText(ERROR_ACCESS_DENIED)));
}

TEST(ResultText, UnknownSystemCodeIsEmpty)
{
    // Bit 15 and the customer bit are clear here, so the code is outside the range and the lookup
    // goes to the system, which has no message for it.
    EXPECT_EQ(AsWide(KVT::GetResultText(static_cast<HRESULT>(0x8FFF7FFFu))), L"");
}

TEST(ResultText, Win32ErrorsBecomeCodesAsXKVTExpectsThem)
{
    EXPECT_EQ(KVT::ResultFromWin32(0), 0);
    // Error 5 is put into facility 7 with the severity bit set: 0x80070000 + 5.
    EXPECT_EQ(KVT::ResultFromWin32(ERROR_ACCESS_DENIED), static_cast<HRESULT>(0x80070005u));
    EXPECT_EQ(KVT::ResultFromWin32(0x80004005u), E_FAIL); // already an HRESULT
}

TEST(XKVT, CodeAloneTakesItsResultText)
{
    BootLogCapture log;
    const XKVT bad(KVT::kResultStringLength);
    EXPECT_EQ(bad.GetCode(), KVT::kResultStringLength);
    EXPECT_EQ(AsWide(bad.GetText()), L"A stored text has an invalid length.");
    EXPECT_STREQ(bad.what(), "A stored text has an invalid length.");

    const XKVT none(static_cast<HRESULT>(0xA004820Au));
    EXPECT_EQ(AsWide(none.GetText()), L"");

    const XKVT old(static_cast<HRESULT>(0x80030105u));
    // Only the text is taken from the newer-version code; the exception keeps the code it was
    // given.
    EXPECT_EQ(old.GetCode(), static_cast<HRESULT>(0x80030105u));
    EXPECT_EQ(AsWide(old.GetText()),
              L"The data was saved by a newer version of Plotvane and cannot be read.");
}

TEST(XKVT, GivenTextIsFollowedByTheResultTextUnlessTheCodeSaysNot)
{
    BootLogCapture log;
    const KVT::String given(L"Cannot open the storage");
    // Zero and the two text-only codes add nothing, so the given text stands alone.
    EXPECT_EQ(AsWide(XKVT(given, 0).GetText()), L"Cannot open the storage");
    EXPECT_EQ(AsWide(XKVT(given, KVT::kResultTextOnly).GetText()), L"Cannot open the storage");
    EXPECT_EQ(AsWide(XKVT(given, KVT::kResultTextOnly2).GetText()), L"Cannot open the storage");

    // Any other code with a text adds it on a new line, and the full stop then comes from the
    // result text.
    const std::wstring failed = AsWide(XKVT(given, E_FAIL).GetText());
    EXPECT_EQ(failed, L"Cannot open the storage\n" + AsWide(KVT::GetResultText(E_FAIL)));
    EXPECT_TRUE(EndsWithOneFullStop(failed));

    EXPECT_EQ(AsWide(XKVT(given, KVT::kResultStringLength).GetText()),
              L"Cannot open the storage\nA stored text has an invalid length.");
    // The caller's string is not changed by the appended text.
    EXPECT_EQ(AsWide(given), L"Cannot open the storage");
}

TEST(XKVT, CopiesShareTheText)
{
    BootLogCapture log;
    const XKVT original(KVT::String(L"shared"), 0);
    const XKVT copy(original);
    EXPECT_EQ(copy.GetCode(), 0);
    // Compares the pointers, not the characters: equal addresses prove that both exceptions use
    // one buffer.
    EXPECT_EQ(copy.GetText().CStr(), original.GetText().CStr());
    EXPECT_EQ(log.Text(), L"KVTBOOTLOG: XKVT: shared\n") << "copying writes no line";
}

TEST(XKVT, EveryConstructionWritesOneBootLogLine)
{
    {
        // Each construction gets its own scope and capture, so its line is compared against an
        // empty log.
        BootLogCapture log;
        XKVT error(KVT::String(L"Cluster chain is broken"), KVT::kResultTextOnly);
        EXPECT_EQ(log.Text(), L"KVTBOOTLOG: XKVT: Cluster chain is broken\n");
    }
    {
        BootLogCapture log;
        XKVT error(KVT::kResultStringLength);
        EXPECT_EQ(log.Text(), L"KVTBOOTLOG: XKVT: A stored text has an invalid length.\n");
    }
    {
        BootLogCapture log;
        // A derived exception logs once, under the same XKVT prefix, and not a second time for its
        // own type.
        KVT::XLockBytesCreate error(KVT::String(L"No scratch file"), E_FAIL);
        EXPECT_EQ(log.Text(), L"KVTBOOTLOG: XKVT: " + AsWide(error.GetText()) + L"\n");
    }
    {
        BootLogCapture log;
        XKVT error(static_cast<HRESULT>(0xA004820Au)); // empty text, still logged
        EXPECT_EQ(log.Text(), L"KVTBOOTLOG: XKVT: \n");
    }
}

// A program without a console of its own takes the lines itself; only its own sink is taken
// away again, and the stream has them once no sink is set.
TEST(XKVT, BootLogLinesGoToTheSinkThatIsSetInPlaceOfTheStream)
{
    BootLogCapture log;
    std::vector<std::wstring> kept, other;
    // Captures nothing, so that it converts to a plain function pointer; the vector arrives
    // through the into argument instead.
    auto keep = [](void* into, const wchar_t* text) {
        static_cast<std::vector<std::wstring>*>(into)->push_back(text);
    };
    KVT::SetBootLogSink(keep, &kept);
    {
        XKVT error(KVT::String(L"Cluster chain is broken"), KVT::kResultTextOnly);
    }
    KVT::SetBootLogSink(nullptr, &other); // not the sink that is set: it stays
    {
        XKVT error(static_cast<HRESULT>(0xA004820Au));
    }
    // The sink gets the bare text, even an empty one. The prefix and the line break belong to the
    // stream's form.
    EXPECT_EQ((std::vector<std::wstring>{L"Cluster chain is broken", L""}), kept);
    EXPECT_EQ(L"", log.Text());
    // Removal needs the pointer the sink was set with. It must happen before kept goes out of
    // scope, or a later XKVT would write into a destroyed vector.
    KVT::SetBootLogSink(nullptr, &kept);
    {
        XKVT error(KVT::String(L"Back on the stream"), KVT::kResultTextOnly);
    }
    EXPECT_EQ(2u, kept.size());
    EXPECT_EQ(L"KVTBOOTLOG: XKVT: Back on the stream\n", log.Text());
}

TEST(Boundary, XKVTGivesItsFailureCodeAnythingElseEFail)
{
    BootLogCapture log;
    // The return type is spelled out because a body that only throws would otherwise be deduced as
    // void.
    EXPECT_EQ(KVT::CallAtBoundary([]() -> HRESULT { throw XKVT(E_INVALIDARG); }), E_INVALIDARG);
    EXPECT_EQ(KVT::CallAtBoundary([]() -> HRESULT { throw XKVT(KVT::kResultNewerVersion); }),
              KVT::kResultNewerVersion);
    // The derived type is handled as an XKVT and keeps its code; it does not fall to E_FAIL like a
    // foreign exception.
    EXPECT_EQ(KVT::CallAtBoundary([]() -> HRESULT { throw KVT::XLockBytesCreate(STG_E_ACCESSDENIED); }),
              STG_E_ACCESSDENIED);
    // A success code carried by an exception must not read as success.
    EXPECT_EQ(KVT::CallAtBoundary([]() -> HRESULT { throw XKVT(S_FALSE); }), E_FAIL);
    // S_OK is replaced just like S_FALSE, even though a text was given with it.
    EXPECT_EQ(KVT::CallAtBoundary([]() -> HRESULT { throw XKVT(KVT::String(L"x"), S_OK); }), E_FAIL);
    EXPECT_EQ(KVT::CallAtBoundary([]() -> HRESULT { throw std::runtime_error("x"); }), E_FAIL);
    EXPECT_EQ(KVT::CallAtBoundary([]() -> HRESULT { throw 7; }), E_FAIL);
    // Without an exception the operation's own result passes.
    EXPECT_EQ(KVT::CallAtBoundary([] { return S_FALSE; }), S_FALSE);
    int calls = 0;
    // An operation that returns nothing counts as successful once it finishes, and it is run
    // exactly once.
    EXPECT_EQ(KVT::CallAtBoundary([&] { ++calls; }), S_OK);
    EXPECT_EQ(calls, 1);
}

TEST(Boundary, CurrentExceptionResultInsideAHandler)
{
    BootLogCapture log;
    // CurrentExceptionResult works on the exception being handled, so it has to be called inside
    // the catch block.
    auto convert = [](auto thrower) {
        try {
            thrower();
        } catch (...) {
            return KVT::CurrentExceptionResult();
        }
        return S_OK;
    };
    EXPECT_EQ(convert([] { throw XKVT(E_POINTER); }), E_POINTER);
    // Running out of memory gets no code of its own here: bad_alloc gives E_FAIL, not
    // E_OUTOFMEMORY.
    EXPECT_EQ(convert([] { throw std::bad_alloc(); }), E_FAIL);
}

} // namespace
