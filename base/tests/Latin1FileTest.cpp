// The 8-bit text files of tables: one "?" for each character beyond Latin-1 (a surrogate pair is
// one character, also when a write splits it); a failed or short write, or a writer that never
// closed, leaves the earlier file as it was and no temporary file beside it.
#include "base/Latin1File.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

TEST(Latin1File, EveryCharacterBeyondLatin1IsOneQuestionMark)
{
    const struct
    {
        const char* name;
        std::wstring text;
        std::string bytes;
    } cases[] = {
        {"ASCII and Latin-1", L"mV \xB5V \xE9\xFF", "mV \xB5V \xE9\xFF"},
        {"beyond Latin-1", L"\x3BCV \x4E2D", "?V ?"},
        {"surrogate pair", L"(\xD835\xDF07V)", "(?V)"},
        {"two pairs", L"\xD835\xDF07\xD835\xDF07", "??"},
        {"lone high half",
         L"a\xD835"
         L"b",
         "a?b"},
        {"lone low half",
         L"a\xDF07"
         L"b",
         "a?b"},
        {"line ends kept", L"a\tb\r\n", "a\tb\r\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.bytes, KVT::NarrowToLatin1(c.text)) << c.name;
}

std::wstring TempFile(const wchar_t* name)
{
    wchar_t folder[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, folder);
    return std::wstring(folder) + name;
}

std::string Bytes(const std::wstring& path)
{
    std::ifstream in(path.c_str(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Temporary files of writers beside path.
std::vector<std::wstring> Leftovers(const std::wstring& path)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found = {};
    const HANDLE search = ::FindFirstFileW((path + KVT::Latin1File::kTemporaryMark + L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do
        names.push_back(found.cFileName);
    while (::FindNextFileW(search, &found));
    ::FindClose(search);
    return names;
}

bool Exists(const std::wstring& path)
{
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Writers that meet a full disk: one takes half of what it is given and says it wrote that, the
// other refuses.
BOOL WINAPI HalfWrite(HANDLE file, LPCVOID data, DWORD size, LPDWORD written, LPOVERLAPPED overlapped)
{
    return ::WriteFile(file, data, size / 2, written, overlapped);
}
BOOL WINAPI RefusedWrite(HANDLE, LPCVOID, DWORD, LPDWORD written, LPOVERLAPPED)
{
    *written = 0;
    ::SetLastError(ERROR_DISK_FULL);
    return FALSE;
}

TEST(Latin1File, AFailedOrShortWriteOrAMissingCloseLeavesNoFile)
{
    const std::wstring path = TempFile(L"norvex_latin1_file.txt");
    const struct
    {
        const char* name;
        KVT::Latin1File::WriteFn write;
        bool close;
        HRESULT result;
    } cases[] = {
        {"whole", nullptr, true, S_OK},
        {"short write", &HalfWrite, true, STG_E_MEDIUMFULL},
        {"refused write", &RefusedWrite, true, HRESULT_FROM_WIN32(ERROR_DISK_FULL)},
        {"never closed", nullptr, false, S_OK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An earlier export of the same name is replaced only by a whole new one.
        std::ofstream(path.c_str(), std::ios::binary) << "an older export";
        const KVT::Latin1File::WriteFn previous = KVT::Latin1File::SetWriteFunction(c.write);
        {
            KVT::Latin1File file(path.c_str());
            ASSERT_EQ(S_OK, file.Error());
            // The pair split between two appends is still one character.
            file.Append(L"RMP (\xD835");
            file.Append(L"\xDF07V)\r\n");
            if (c.close) {
                EXPECT_EQ(c.result, file.Close());
            }
        }
        KVT::Latin1File::SetWriteFunction(previous);
        const bool replaced = c.close && SUCCEEDED(c.result);
        EXPECT_EQ(replaced ? "RMP (?V)\r\n" : "an older export", Bytes(path));
        EXPECT_TRUE(Leftovers(path).empty()) << Leftovers(path).front();
        ::DeleteFileW(path.c_str());
    }

    // No earlier file: a failed writer leaves none.
    {
        const KVT::Latin1File::WriteFn previous = KVT::Latin1File::SetWriteFunction(&RefusedWrite);
        KVT::Latin1File file(path.c_str());
        file.Append(L"x\r\n");
        EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_DISK_FULL), file.Close());
        KVT::Latin1File::SetWriteFunction(previous);
        EXPECT_FALSE(Exists(path));
        EXPECT_TRUE(Leftovers(path).empty());
    }

    // While a writer writes, the earlier file is whole; the new one replaces it at Close.
    {
        std::ofstream(path.c_str(), std::ios::binary) << "an older export";
        KVT::Latin1File file(path.c_str());
        file.AppendBytes(std::string(200000, 'x'));
        EXPECT_EQ("an older export", Bytes(path));
        EXPECT_EQ(1u, Leftovers(path).size());
        EXPECT_EQ(S_OK, file.Close());
        EXPECT_EQ(std::string(200000, 'x'), Bytes(path));
        EXPECT_TRUE(Leftovers(path).empty());
        ::DeleteFileW(path.c_str());
    }

    // The system replaces no read-only file and no folder: refused before anything is written,
    // as Windows refuses the rename, whatever Wine would let through.
    {
        std::ofstream(path.c_str(), std::ios::binary) << "an older export";
        ASSERT_TRUE(::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
        KVT::Latin1File file(path.c_str());
        file.Append(L"x\r\n");
        EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED), file.Close());
        EXPECT_EQ("an older export", Bytes(path));
        EXPECT_TRUE(Leftovers(path).empty());
        ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        ::DeleteFileW(path.c_str());
        const std::wstring folder = TempFile(L"norvex_latin1_folder");
        ::CreateDirectoryW(folder.c_str(), nullptr);
        EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED), KVT::Latin1File(folder.c_str()).Error());
        EXPECT_TRUE(Leftovers(folder).empty());
        ::RemoveDirectoryW(folder.c_str());
    }

    // A file that cannot be made: its own error, and nothing to delete.
    KVT::Latin1File missing(TempFile(L"norvex-no-such-folder\\t.txt").c_str());
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND), missing.Error());
    missing.Append(L"x");
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND), missing.Close());
}

// A killed writer's temporary file stays behind (its system deletion died with it). It holds no
// writer's lock, so the next writer to the target removes it; a live writer's file, and files
// that are no writer's, stay.
TEST(Latin1File, TheNextWriterSweepsWhatKilledWritersLeftAndSparesLiveOnes)
{
    const std::wstring path = TempFile(L"norvex_latin1_sweep.txt");
    const std::wstring mark = path + KVT::Latin1File::kTemporaryMark;
    const std::vector<std::wstring> killed = {mark + L"0123456789abcdef.part",
                                              mark + L"fedcba9876543210.done",
                                              // The names that earlier versions gave.
                                              mark + L"32.1.part", mark + L"32.2.done"};
    const std::vector<std::wstring> others = {mark + L"notes.txt", mark + L"0123456789abcdeg.part",
                                              mark + L"0123456789abcdef0.part", mark + L"32.part"};
    for (const auto& name : killed)
        std::ofstream(name.c_str(), std::ios::binary) << "left by a killed run";
    for (const auto& name : others)
        std::ofstream(name.c_str(), std::ios::binary) << "not a writer's";

    // A writer at work beside the target: its file is spared, and both writers finish.
    auto live = std::make_unique<KVT::Latin1File>(path.c_str());
    ASSERT_EQ(S_OK, live->Error());
    live->Append(L"first\r\n");
    KVT::Latin1File next(path.c_str());
    ASSERT_EQ(S_OK, next.Error());
    for (const auto& name : killed)
        EXPECT_FALSE(Exists(name)) << "not swept";
    for (const auto& name : others)
        EXPECT_TRUE(Exists(name)) << "swept, though no writer's";
    // The two writers' own files stay, named as theirs.
    const std::vector<std::wstring> staying = KVT::Latin1File::SweepTemporaries(path);
    EXPECT_EQ(2u, staying.size());
    for (const auto& name : staying)
        EXPECT_EQ(0u, name.find(mark)) << name;
    next.Append(L"second\r\n");
    EXPECT_EQ(S_OK, live->Close());
    EXPECT_EQ(S_OK, next.Close());
    // The last to close stands, whole.
    EXPECT_EQ("second\r\n", Bytes(path));
    live.reset();
    for (const auto& name : others)
        ::DeleteFileW(name.c_str());
    EXPECT_TRUE(Leftovers(path).empty());
    ::DeleteFileW(path.c_str());
}

} // namespace
