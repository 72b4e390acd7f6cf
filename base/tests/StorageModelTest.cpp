// Randomised model test of the scratch compound file: seeded sequences of
// thousands of operations on the root and on child storages (create, open,
// write, read, seek, set size, clone, close and reopen, copy, destroy,
// commit), each compared with a plain in-memory model as it is made. Every
// hundred steps the committed file is read back from its own bytes and compared
// with the model as it stood at the last root commit, then the root is committed
// and the file compared with the model as it stands. The same runs on two
// threads over one root. A failure names its seed; NORVEX_STORAGE_SEED runs one
// seed of one's choosing, and NORVEX_STORAGE_STEPS runs longer sequences.
#include "base/XKVT.h"
#include "base/storage/StorageFormat.h"
#include "base/tests/KVTStorageFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace KVTStorageTest;

namespace {

constexpr DWORD kShare = STGM_SHARE_EXCLUSIVE;
constexpr int64_t kMaxModelSize = 300000; // keeps streams a few clusters long
constexpr size_t kMaxStreamHandles = 10;
constexpr size_t kMaxStorageHandles = 6;

std::wstring Fold(const std::wstring& name)
{
    std::wstring folded = name;
    for (wchar_t& ch : folded)
        if (ch >= L'a' && ch <= L'z')
            ch = static_cast<wchar_t>(ch - L'a' + L'A');
    return folded;
}

std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

std::string Code(HRESULT hr)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(hr));
    return text;
}

// An element of the model. A storage's object is alive while refs > 0: handles
// of the test, open streams in it and live child storages each hold one.
struct Node
{
    std::wstring name;
    bool storage = false;
    std::vector<uint8_t> data;  // stream bytes
    std::vector<uint8_t> known; // 1 where data holds what was written; the rest is undefined
    std::vector<std::unique_ptr<Node>> children;
    Node* parent = nullptr;
    int openStreams = 0;
    int refs = 0;

    int64_t Size() const { return static_cast<int64_t>(data.size()); }
    void Resize(int64_t size)
    {
        data.resize(static_cast<size_t>(size), 0);
        known.resize(static_cast<size_t>(size), 0);
    }
    bool IsOpen() const { return storage ? refs > 0 : openStreams > 0; }
    bool Inside(const Node* other) const
    {
        for (const Node* n = this; n; n = n->parent)
            if (n == other)
                return true;
        return false;
    }
};

// What a committed tree holds, copied from the model at a root commit.
struct Snapshot
{
    std::wstring name;
    bool storage = false;
    std::vector<uint8_t> data, known;
    std::vector<Snapshot> children;
};

Snapshot Copy(const Node& node)
{
    Snapshot s{node.name, node.storage, node.data, node.known, {}};
    for (const auto& child : node.children)
        s.children.push_back(Copy(*child));
    return s;
}

std::unique_ptr<Node> Clone(const Node& node, Node* parent)
{
    auto copy = std::make_unique<Node>();
    copy->name = node.name;
    copy->storage = node.storage;
    copy->data = node.data;
    copy->known = node.known;
    copy->parent = parent;
    for (const auto& child : node.children)
        copy->children.push_back(Clone(*child, copy.get()));
    return copy;
}

// Compares bytes where the model knows them; an empty text when they agree.
std::string CompareData(const std::vector<uint8_t>& real, const std::vector<uint8_t>& data,
                        const std::vector<uint8_t>& known, size_t from = 0)
{
    for (size_t i = 0; i < real.size(); ++i) {
        const size_t at = from + i;
        if (at >= data.size())
            return "a byte beyond the end at " + std::to_string(at);
        if (known[at] && real[i] != data[at])
            return "byte " + std::to_string(at) + " is " + std::to_string(real[i]) + ", the model has " +
                   std::to_string(data[at]);
    }
    return {};
}

struct StreamHandle
{
    ComRef<IStream> real;
    Node* node = nullptr;
    int64_t position = 0;
    bool writable = false;
};

// Write access belongs to the handle, not to the storage that several handles share.
struct StorageHandle
{
    ComRef<IStorage> real;
    Node* node = nullptr;
    bool writable = false;
};

struct Listed
{
    std::wstring name;
    DWORD type;
    uint64_t size;
};

std::vector<Listed> List(IStorage* storage)
{
    std::vector<Listed> listed;
    ComRef<IEnumSTATSTG> enumerator;
    if (FAILED(storage->EnumElements(0, nullptr, 0, enumerator.Out())))
        return listed;
    STATSTG stat{};
    while (enumerator->Next(1, &stat, nullptr) == S_OK) {
        listed.push_back({stat.pwcsName, stat.type, stat.cbSize.QuadPart});
        CoTaskMemFree(stat.pwcsName);
    }
    return listed;
}

// One sequence of operations on one model. With a prefix, the runner owns only
// the top-level names that begin with it, so that two runners share a root.
class Runner
{
public:
    Runner(IStorage* root, uint32_t seed, std::wstring prefix)
        : mRandom(seed), mSeed(seed), mPrefix(std::move(prefix))
    {
        mRoot.name = L"(root)";
        mRoot.storage = true;
        mRoot.refs = 1;
        mStorages.push_back(StorageHandle{ComRef<IStorage>(root), &mRoot, true});
    }

    const std::string& Failure() const { return mFailure; }
    IStorage* Root() const { return mStorages.front().real.Get(); }

    // Runs steps until count are done or one fails.
    bool Run(int count)
    {
        for (int i = 0; i < count && mFailure.empty(); ++i) {
            ++mStep;
            Step();
        }
        return mFailure.empty();
    }

    // The root was committed (by this runner or another): what the file holds now.
    void NoteRootCommit()
    {
        mCommitted = Copy(mRoot);
        mEverCommitted = true;
    }
    bool EverCommitted() const { return mEverCommitted; }
    const Snapshot& Committed() const { return mCommitted; }

    // Compares the committed tree read from the file's own bytes with a snapshot.
    bool CheckFile(const std::vector<uint8_t>& file, const Snapshot& expected, const char* which)
    {
        try {
            const auto state = StorageTest::ReadCommitted(file);
            return CheckCommittedStorage(state, state.Root(), expected, true, which);
        } catch (const XKVT& error) {
            return Fail(std::string("the committed file cannot be read (") + which +
                        "): " + Narrow(error.GetText().ToWString()));
        }
    }

    // Reads every stream of the model through the storage and compares it.
    bool CheckLive() { return CheckLiveStorage(Root(), mRoot, true); }

    // Closes every handle but the root's.
    void CloseAll()
    {
        while (!mStreams.empty())
            CloseStream(0);
        while (mStorages.size() > 1)
            CloseStorage(1);
    }

private:
    bool Fail(const std::string& what)
    {
        if (mFailure.empty())
            mFailure = "seed " + std::to_string(mSeed) + ", step " + std::to_string(mStep) + " (" + mOp +
                       "): " + what;
        return false;
    }

    bool Expect(HRESULT expected, HRESULT got, const char* call)
    {
        if (expected == got)
            return true;
        return Fail(std::string(call) + " gave " + Code(got) + ", the model expects " + Code(expected));
    }

    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(mRandom); }
    int64_t Between(int64_t low, int64_t high)
    {
        return std::uniform_int_distribution<int64_t>(low, high)(mRandom);
    }
    bool Chance(int percent) { return Pick(100) < percent; }

    bool Owned(const std::wstring& name, const Node& storage) const
    {
        return &storage != &mRoot || Fold(name).rfind(Fold(mPrefix), 0) == 0;
    }

    // A name of the small pool, sometimes in the other case (names match without case).
    std::wstring Name()
    {
        std::wstring name = mPrefix + static_cast<wchar_t>(L'a' + Pick(4));
        if (Chance(20))
            name = Fold(name);
        return name;
    }

    static Node* Find(Node& storage, const std::wstring& name, int type)
    {
        for (auto& child : storage.children)
            if ((type == 0 || (type == STGTY_STORAGE) == child->storage) && Fold(child->name) == Fold(name))
                return child.get();
        return nullptr;
    }

    static void Remove(Node& storage, Node* child)
    {
        for (auto it = storage.children.begin(); it != storage.children.end(); ++it)
            if (it->get() == child) {
                storage.children.erase(it);
                return;
            }
    }

    // What creating (in place of existing, with STGM_CREATE when replace) and
    // opening an element of a storage give.
    static HRESULT CreateResult(const StorageHandle& storage, const Node* existing, bool replace)
    {
        if (!storage.writable)
            return STG_E_ACCESSDENIED;
        if (existing && !replace)
            return STG_E_FILEALREADYEXISTS;
        return existing && existing->IsOpen() ? STG_E_ACCESSDENIED : S_OK;
    }

    static HRESULT OpenResult(const StorageHandle& storage, const Node* existing, DWORD mode)
    {
        if (StorageFormat::HasWriteAccess(mode) && !storage.writable)
            return STG_E_ACCESSDENIED;
        return existing ? S_OK : STG_E_FILENOTFOUND;
    }

    // A new element at the end of the storage, in place of the one it replaces.
    static Node* Append(Node& storage, Node* replaced, const std::wstring& name, bool isStorage)
    {
        if (replaced)
            Remove(storage, replaced);
        auto added = std::make_unique<Node>();
        added->name = name;
        added->storage = isStorage;
        added->parent = &storage;
        storage.children.push_back(std::move(added));
        return storage.children.back().get();
    }

    static void Acquire(Node* storage)
    {
        if (storage->refs++ == 0 && storage->parent)
            Acquire(storage->parent);
    }

    static void Drop(Node* storage)
    {
        if (--storage->refs == 0 && storage->parent)
            Drop(storage->parent);
    }

    void CloseStream(size_t i)
    {
        Node* node = mStreams[i].node;
        mStreams.erase(mStreams.begin() + static_cast<std::ptrdiff_t>(i));
        --node->openStreams;
        Drop(node->parent);
    }

    void CloseStorage(size_t i)
    {
        Node* node = mStorages[i].node;
        mStorages.erase(mStorages.begin() + static_cast<std::ptrdiff_t>(i));
        Drop(node);
    }

    StorageHandle& AnyStorage()
    {
        return mStorages[static_cast<size_t>(Pick(static_cast<int>(mStorages.size())))];
    }

    void Step()
    {
        const int roll = Pick(100);
        if (mStreams.empty() || roll < 14)
            OpenOrCreateStream();
        else if (roll < 30)
            Write();
        else if (roll < 44)
            Read();
        else if (roll < 53)
            Seek();
        else if (roll < 58)
            SetSize();
        else if (roll < 62)
            CloneStream();
        else if (roll < 68)
            OpenOrCreateStorage();
        else if (roll < 77)
            Close();
        else if (roll < 80)
            CopyTo();
        else if (roll < 87)
            Destroy();
        else if (roll < 92)
            Commit();
        else
            CheckStorageList(AnyStorage());
    }

    // After a step on a stream: its size and position as the model has them.
    bool CheckStream(StreamHandle& h)
    {
        STATSTG stat{};
        if (!Expect(S_OK, h.real->Stat(&stat, STATFLAG_NONAME), "Stat"))
            return false;
        if (static_cast<int64_t>(stat.cbSize.QuadPart) != h.node->Size())
            return Fail("size " + std::to_string(stat.cbSize.QuadPart) + ", the model has " +
                        std::to_string(h.node->Size()));
        ULARGE_INTEGER at{};
        if (!Expect(S_OK, h.real->Seek(Move(0), STREAM_SEEK_CUR, &at), "Seek"))
            return false;
        if (static_cast<int64_t>(at.QuadPart) != h.position)
            return Fail("position " + std::to_string(at.QuadPart) + ", the model has " +
                        std::to_string(h.position));
        return true;
    }

    // After a step on a storage: its elements in table order, with their types and sizes.
    bool CheckStorageList(StorageHandle& h)
    {
        // The root's list moves under a runner that shares it: another thread's
        // elements come and go before this one's. It is checked between the runs.
        if (h.node == &mRoot && !mPrefix.empty())
            return true;
        mOp = "list " + Narrow(h.node->name);
        std::vector<Listed> real;
        for (const Listed& l : List(h.real.Get()))
            if (Owned(l.name, *h.node))
                real.push_back(l);
        if (real.size() != h.node->children.size())
            return Fail(std::to_string(real.size()) + " elements, the model has " +
                        std::to_string(h.node->children.size()));
        for (size_t i = 0; i < real.size(); ++i) {
            const Node& m = *h.node->children[i];
            if (real[i].name != m.name || (real[i].type == STGTY_STORAGE) != m.storage ||
                (!m.storage && static_cast<int64_t>(real[i].size) != m.Size()))
                return Fail("element " + std::to_string(i) + " is " + Narrow(real[i].name) +
                            ", the model has " + Narrow(m.name));
        }
        return true;
    }

    void OpenOrCreateStream()
    {
        if (mStreams.size() >= kMaxStreamHandles)
            return Close();
        StorageHandle& h = AnyStorage();
        const std::wstring name = Name();
        const DWORD modes[] = {STGM_READWRITE | kShare, STGM_READWRITE | kShare, STGM_WRITE | kShare,
                               STGM_READ | kShare};
        const DWORD mode = modes[Pick(4)];
        const bool create = Chance(50);
        const bool replace = create && Chance(50);
        Node& storage = *h.node;
        Node* existing = Find(storage, name, STGTY_STREAM);
        ComRef<IStream> stream;
        mOp = (create ? "CreateStream " : "OpenStream ") + Narrow(name) + (replace ? " replacing" : "");
        const HRESULT got = create ? h.real->CreateStream(name.c_str(), mode | (replace ? STGM_CREATE : 0), 0,
                                                          0, stream.Out())
                                   : h.real->OpenStream(name.c_str(), nullptr, mode, 0, stream.Out());
        if (!Expect(create ? CreateResult(h, existing, replace) : OpenResult(h, existing, mode), got,
                    mOp.c_str()) ||
            FAILED(got))
            return;
        Node* node = create ? Append(storage, existing, name, false) : existing;
        ++node->openStreams;
        Acquire(&storage);
        mStreams.push_back(StreamHandle{std::move(stream), node, 0, StorageFormat::HasWriteAccess(mode)});
        if (CheckStream(mStreams.back()))
            CheckStorageList(h);
    }

    StreamHandle& AnyStream()
    {
        return mStreams[static_cast<size_t>(Pick(static_cast<int>(mStreams.size())))];
    }

    void Write()
    {
        StreamHandle& h = AnyStream();
        const int64_t length = Chance(70) ? Between(1, 3000) : Between(3000, 70000);
        if (h.position + length > kMaxModelSize)
            return;
        mOp = "Write " + std::to_string(length) + " at " + std::to_string(h.position) + " of " +
              Narrow(h.node->name);
        std::vector<uint8_t> bytes(static_cast<size_t>(length));
        const uint8_t seed = static_cast<uint8_t>(mRandom());
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 9));
        ULONG written = 0;
        const HRESULT got = h.real->Write(bytes.data(), static_cast<ULONG>(length), &written);
        if (!Expect(h.writable ? S_OK : STG_E_ACCESSDENIED, got, "Write"))
            return;
        if (written != (h.writable ? length : 0))
            return void(Fail("wrote " + std::to_string(written)));
        if (h.writable) {
            Node& n = *h.node;
            if (h.position + length > n.Size())
                n.Resize(h.position + length);
            std::copy(bytes.begin(), bytes.end(), n.data.begin() + h.position);
            std::fill(n.known.begin() + h.position, n.known.begin() + h.position + length, 1);
            h.position += length;
        }
        CheckStream(h);
    }

    void Read()
    {
        StreamHandle& h = AnyStream();
        const ULONG count = static_cast<ULONG>(Chance(70) ? Between(0, 4000) : Between(4000, 80000));
        mOp = "Read " + std::to_string(count) + " at " + std::to_string(h.position) + " of " +
              Narrow(h.node->name);
        std::vector<uint8_t> bytes(count);
        ULONG read = 0;
        if (!Expect(S_OK, h.real->Read(bytes.data(), count, &read), "Read"))
            return;
        const int64_t left = std::max<int64_t>(0, h.node->Size() - h.position);
        if (read != std::min<int64_t>(count, left))
            return void(Fail("read " + std::to_string(read) + " bytes, the model has " +
                             std::to_string(std::min<int64_t>(count, left))));
        bytes.resize(read);
        const std::string diff =
            CompareData(bytes, h.node->data, h.node->known, static_cast<size_t>(h.position));
        if (!diff.empty())
            return void(Fail(diff));
        h.position += read;
        CheckStream(h);
    }

    void Seek()
    {
        StreamHandle& h = AnyStream();
        const DWORD origin = static_cast<DWORD>(Pick(3));
        const int64_t size = h.node->Size();
        const int64_t base = origin == STREAM_SEEK_SET ? 0 : origin == STREAM_SEEK_CUR ? h.position : size;
        int64_t target = Chance(10) ? -Between(1, 100) : Between(0, std::min(size + 50000, kMaxModelSize));
        if (Chance(15))
            target = origin == STREAM_SEEK_SET ? 0 : base;
        const int64_t move = target - base;
        mOp = "Seek " + std::to_string(move) + " from " + std::to_string(origin) + " in " +
              Narrow(h.node->name) + " at " + std::to_string(h.position) + " of " + std::to_string(size) +
              (h.writable ? "" : ", read only");
        // A move by 0 from the current position changes nothing, not even beyond the end.
        const bool asks = origin == STREAM_SEEK_CUR && move == 0;
        HRESULT expected = S_OK;
        if (target < 0)
            expected = STG_E_INVALIDPOINTER;
        else if (target > size && !h.writable && !asks)
            expected = STG_E_ACCESSDENIED;
        ULARGE_INTEGER at{};
        const HRESULT got = h.real->Seek(Move(move), origin, &at);
        if (!Expect(expected, got, "Seek"))
            return;
        if (expected == S_OK) {
            if (static_cast<int64_t>(at.QuadPart) != target)
                return void(Fail("Seek reports " + std::to_string(at.QuadPart)));
            if (target > size && !asks)
                h.node->Resize(target);
            h.position = target;
        }
        CheckStream(h);
    }

    void SetSize()
    {
        StreamHandle& h = AnyStream();
        const int64_t size = Chance(15) ? 0 : Between(0, kMaxModelSize);
        mOp = "SetSize " + std::to_string(size) + " of " + Narrow(h.node->name);
        if (!Expect(h.writable ? S_OK : STG_E_ACCESSDENIED,
                    h.real->SetSize(Size(static_cast<uint64_t>(size))), "SetSize"))
            return;
        if (h.writable) {
            h.node->Resize(size);
            h.position = std::min(h.position, size);
        }
        CheckStream(h);
    }

    void CloneStream()
    {
        if (mStreams.size() >= kMaxStreamHandles)
            return Close();
        StreamHandle& h = AnyStream();
        mOp = "Clone " + Narrow(h.node->name);
        ComRef<IStream> clone;
        if (!Expect(S_OK, h.real->Clone(clone.Out()), "Clone"))
            return;
        StreamHandle copy{std::move(clone), h.node, h.position, h.writable};
        ++h.node->openStreams;
        Acquire(h.node->parent);
        mStreams.push_back(std::move(copy));
        CheckStream(mStreams.back());
    }

    void OpenOrCreateStorage()
    {
        if (mStorages.size() > kMaxStorageHandles)
            return Close();
        const size_t at = static_cast<size_t>(Pick(static_cast<int>(mStorages.size())));
        StorageHandle& h = mStorages[at];
        const std::wstring name = Name();
        const DWORD mode = Chance(80) ? (STGM_READWRITE | kShare) : (STGM_READ | kShare);
        const bool create = Chance(40);
        const bool replace = create && Chance(40);
        Node& storage = *h.node;
        Node* existing = Find(storage, name, STGTY_STORAGE);
        ComRef<IStorage> child;
        mOp = (create ? "CreateStorage " : "OpenStorage ") + Narrow(name) + (replace ? " replacing" : "");
        const HRESULT got =
            create
                ? h.real->CreateStorage(name.c_str(), mode | (replace ? STGM_CREATE : 0), 0, 0, child.Out())
                : h.real->OpenStorage(name.c_str(), nullptr, mode, nullptr, 0, child.Out());
        if (!Expect(create ? CreateResult(h, existing, replace) : OpenResult(h, existing, mode), got,
                    mOp.c_str()) ||
            FAILED(got))
            return;
        Node* node = create ? Append(storage, existing, name, true) : existing;
        Acquire(node);
        mStorages.push_back(StorageHandle{std::move(child), node, StorageFormat::HasWriteAccess(mode)});
        if (CheckStorageList(mStorages[at]))
            CheckStorageList(mStorages.back());
    }

    // Closing a child storage commits it; reopening it later must find it as it was.
    void Close()
    {
        const size_t handles = mStreams.size() + mStorages.size() - 1;
        if (handles == 0)
            return;
        const size_t i = static_cast<size_t>(Pick(static_cast<int>(handles)));
        if (i < mStreams.size()) {
            mOp = "close a stream of " + Narrow(mStreams[i].node->name);
            CloseStream(i);
        } else {
            mOp = "close storage " + Narrow(mStorages[i - mStreams.size() + 1].node->name);
            CloseStorage(i - mStreams.size() + 1);
        }
    }

    // Copies a storage into a new storage made for it somewhere in the tree.
    void CopyTo()
    {
        if (mStorages.size() > kMaxStorageHandles)
            return Close();
        StorageHandle& from = AnyStorage();
        StorageHandle& in = AnyStorage();
        Node& parent = *in.node;
        const std::wstring name = Name();
        ComRef<IStorage> dest;
        mOp = "CreateStorage " + Narrow(name) + " for a copy";
        Node* existing = Find(parent, name, STGTY_STORAGE);
        const HRESULT got =
            in.real->CreateStorage(name.c_str(), STGM_READWRITE | kShare | STGM_CREATE, 0, 0, dest.Out());
        if (!Expect(CreateResult(in, existing, true), got, "CreateStorage") || FAILED(got))
            return;
        Node* node = Append(parent, existing, name, true);
        Acquire(node);
        StorageHandle& source = from; // still valid: nothing was added to the handles yet
        Node& src = *source.node;
        const std::wstring excluded = Chance(30) ? Name() : L"";
        mOp = "CopyTo from " + Narrow(src.name) + " into " + Narrow(name) +
              (excluded.empty() ? "" : " without " + Narrow(excluded));
        std::vector<const wchar_t*> exclude;
        if (!excluded.empty())
            exclude.push_back(excluded.c_str());
        exclude.push_back(nullptr);
        const HRESULT copied = source.real->CopyTo(
            0, nullptr, excluded.empty() ? nullptr : const_cast<SNB>(exclude.data()), dest.Get());
        const bool inside = node->Inside(&src);
        mStorages.push_back(StorageHandle{std::move(dest), node, true});
        if (!Expect(inside ? STG_E_ACCESSDENIED : S_OK, copied, "CopyTo") || inside)
            return;
        for (const auto& child : src.children)
            if (excluded.empty() || Fold(child->name) != Fold(excluded))
                node->children.push_back(Clone(*child, node));
        CheckStorageList(mStorages.back());
    }

    void Destroy()
    {
        StorageHandle& h = AnyStorage();
        const std::wstring name = Name();
        mOp = "DestroyElement " + Narrow(name) + " in " + Narrow(h.node->name);
        Node* target = Find(*h.node, name, 0);
        HRESULT expected = S_OK;
        if (!h.writable)
            expected = STG_E_ACCESSDENIED;
        else if (!target)
            expected = STG_E_FILENOTFOUND;
        else if (target->IsOpen())
            expected = STG_E_ACCESSDENIED;
        if (!Expect(expected, h.real->DestroyElement(name.c_str()), "DestroyElement"))
            return;
        if (expected == S_OK)
            Remove(*h.node, target);
        CheckStorageList(h);
    }

    void Commit()
    {
        StorageHandle& h = Chance(40) ? mStorages.front() : AnyStorage();
        mOp = "Commit " + Narrow(h.node->name) + (h.writable ? "" : ", read only");
        // A read-only view would write what the holders with write access changed.
        const HRESULT expected = h.writable ? S_OK : STG_E_ACCESSDENIED;
        if (!Expect(expected, h.real->Commit(STGC_DEFAULT), "Commit") || expected != S_OK)
            return;
        if (h.node == &mRoot)
            NoteRootCommit();
        CheckStorageList(h);
    }

    bool CheckCommittedStorage(const StorageTest::CommittedState& state, const ElementRecord& record,
                               const Snapshot& expected, bool top, const char* which)
    {
        std::vector<ElementRecord> table;
        if (record.start.cluster != 0 || record.end.offset != 0)
            table = state.Table(record);
        std::vector<const ElementRecord*> owned;
        for (const auto& r : table)
            if (!top || Fold(r.name).rfind(Fold(mPrefix), 0) == 0)
                owned.push_back(&r);
        const std::string where = std::string(which) + ", storage " + Narrow(expected.name);
        if (owned.size() != expected.children.size())
            return Fail(where + ": the file has " + std::to_string(owned.size()) + " elements, the model " +
                        std::to_string(expected.children.size()));
        for (size_t i = 0; i < owned.size(); ++i) {
            const ElementRecord& r = *owned[i];
            const Snapshot& m = expected.children[i];
            if (std::wstring(r.name) != m.name || (r.type == STGTY_STORAGE) != m.storage)
                return Fail(where + ": element " + std::to_string(i) + " is " + Narrow(r.name) +
                            ", the model has " + Narrow(m.name));
            if (m.storage) {
                if (!CheckCommittedStorage(state, r, m, false, which))
                    return false;
                continue;
            }
            const auto data = state.Data(r);
            if (data.size() != m.data.size())
                return Fail(where + ": stream " + Narrow(m.name) + " holds " + std::to_string(data.size()) +
                            " bytes, the model " + std::to_string(m.data.size()));
            const std::string diff = CompareData(data, m.data, m.known);
            if (!diff.empty())
                return Fail(where + ": stream " + Narrow(m.name) + ": " + diff);
        }
        return true;
    }

    bool CheckLiveStorage(IStorage* real, const Node& node, bool top)
    {
        mOp = "read back " + Narrow(node.name);
        std::vector<Listed> listed;
        for (const Listed& l : List(real))
            if (!top || Owned(l.name, node))
                listed.push_back(l);
        if (listed.size() != node.children.size())
            return Fail("storage " + Narrow(node.name) + " lists " + std::to_string(listed.size()) +
                        " elements, the model has " + std::to_string(node.children.size()));
        for (const auto& child : node.children) {
            if (child->storage) {
                ComRef<IStorage> sub;
                if (!Expect(S_OK,
                            real->OpenStorage(child->name.c_str(), nullptr, STGM_READ | kShare, nullptr, 0,
                                              sub.Out()),
                            "OpenStorage"))
                    return false;
                if (!CheckLiveStorage(sub.Get(), *child, false))
                    return false;
                continue;
            }
            ComRef<IStream> stream;
            if (!Expect(S_OK,
                        real->OpenStream(child->name.c_str(), nullptr, STGM_READ | kShare, 0, stream.Out()),
                        "OpenStream"))
                return false;
            const auto data = ReadRest(stream.Get());
            if (data.size() != child->data.size())
                return Fail("stream " + Narrow(child->name) + " reads " + std::to_string(data.size()) +
                            " bytes, the model has " + std::to_string(child->data.size()));
            const std::string diff = CompareData(data, child->data, child->known);
            if (!diff.empty())
                return Fail("stream " + Narrow(child->name) + ": " + diff);
        }
        return true;
    }

    std::mt19937 mRandom;
    uint32_t mSeed;
    std::wstring mPrefix;
    Node mRoot;
    Snapshot mCommitted;
    bool mEverCommitted = false;
    std::vector<StorageHandle> mStorages; // the root's first
    std::vector<StreamHandle> mStreams;
    int mStep = 0;
    std::string mOp;
    std::string mFailure;
};

std::vector<uint32_t> Seeds(std::initializer_list<uint32_t> fixed)
{
    if (const char* chosen = std::getenv("NORVEX_STORAGE_SEED"))
        return {static_cast<uint32_t>(std::strtoul(chosen, nullptr, 10))};
    return fixed;
}

int Steps(int fixed)
{
    if (const char* chosen = std::getenv("NORVEX_STORAGE_STEPS"))
        return std::max(100, std::atoi(chosen));
    return fixed;
}

class StorageModel : public KVTStorageFixture
{
protected:
    // Commits the root and checks that the file holds what each runner's model holds.
    void CommitAndCheck(std::vector<Runner*> runners)
    {
        ASSERT_EQ(S_OK, root->Commit(STGC_DEFAULT));
        const auto file = FileBytes();
        for (Runner* runner : runners) {
            runner->NoteRootCommit();
            EXPECT_TRUE(runner->CheckFile(file, runner->Committed(), "after a root commit") &&
                        runner->CheckLive())
                << runner->Failure();
        }
    }
};

TEST_F(StorageModel, SeededSequencesAgreeWithTheModel)
{
    const int steps = Steps(1500);
    for (uint32_t seed : Seeds({1, 2, 3})) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        ASSERT_EQ(S_OK, KVT::CreateRootStorage(KVT::String(), root.Out()));
        Runner runner(root.Get(), seed, L"");
        for (int done = 0; done < steps; done += 100) {
            ASSERT_TRUE(runner.Run(100)) << runner.Failure();
            // What the last root commit left must still be in the file, whatever was written since.
            if (runner.EverCommitted()) {
                ASSERT_TRUE(runner.CheckFile(FileBytes(), runner.Committed(), "as last committed"))
                    << runner.Failure();
            }
            CommitAndCheck({&runner});
            ASSERT_TRUE(runner.Failure().empty());
        }
        runner.CloseAll();
        CommitAndCheck({&runner});
    }
}

TEST_F(StorageModel, TwoThreadsOverOneRootAgreeWithTheirModels)
{
    const int steps = Steps(1200);
    for (uint32_t seed : Seeds({11})) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Runner first(root.Get(), seed, L"x");
        Runner second(root.Get(), seed + 1000, L"y");
        for (int done = 0; done < steps; done += 100) {
            bool ok[2] = {false, false};
            std::thread a([&] { ok[0] = first.Run(100); });
            std::thread b([&] { ok[1] = second.Run(100); });
            a.join();
            b.join();
            ASSERT_TRUE(ok[0]) << first.Failure();
            ASSERT_TRUE(ok[1]) << second.Failure();
            CommitAndCheck({&first, &second});
            ASSERT_TRUE(first.Failure().empty() && second.Failure().empty());
        }
        first.CloseAll();
        second.CloseAll();
        CommitAndCheck({&first, &second});
    }
}

} // namespace

namespace {

// ---- Sequences up to and past the file's budget ----

constexpr int64_t kCluster = StorageFormat::kClusterSize;
constexpr int64_t kLargest = StorageFormat::kMaxStreamSize;
constexpr ULONG kKeptBytes = 64;

// A stream of a budget sequence: its size and the bytes written into it, by offset.
struct BudgetStream
{
    std::wstring storage; // empty: the root
    std::wstring name;
    ComRef<IStream> real;
    int64_t size = 0;
    std::map<int64_t, uint8_t> known;
    bool committed = false;

    // The runs of known bytes: offset and bytes.
    std::vector<std::pair<int64_t, std::vector<uint8_t>>> Runs() const
    {
        std::vector<std::pair<int64_t, std::vector<uint8_t>>> runs;
        for (const auto& [at, byte] : known) {
            if (runs.empty() || runs.back().first + static_cast<int64_t>(runs.back().second.size()) != at)
                runs.push_back({at, {}});
            runs.back().second.push_back(byte);
        }
        return runs;
    }
};

// Streams of the root and of child storages driven past the budget: every refusal changes
// nothing, the commit after it succeeds, and the file and the reopened streams hold every
// committed stream's bytes.
class BudgetRun
{
public:
    BudgetRun(IStorage* root, ILockBytes* file, uint32_t seed) : mRoot(root), mFile(file), mRandom(seed) {}

    size_t Refusals() const { return mRefusals; }

    BudgetStream& NewStream(const std::wstring& storage = L"")
    {
        BudgetStream s;
        s.storage = storage;
        s.name = L"s" + std::to_wstring(mNextName++);
        EXPECT_EQ(S_OK, Storage(storage)->CreateStream(s.name.c_str(), kMode, 0, 0, s.real.Out()));
        mStreams.push_back(std::move(s));
        return mStreams.back();
    }

    // SetSize: growth beyond the budget is refused and changes nothing.
    HRESULT Resize(BudgetStream& s, int64_t size)
    {
        const HRESULT hr = s.real->SetSize(Size(static_cast<uint64_t>(size)));
        EXPECT_TRUE(hr == S_OK || (hr == STG_E_MEDIUMFULL && size > s.size)) << std::hex << hr;
        if (hr == S_OK) {
            s.size = size;
            s.known.erase(s.known.lower_bound(size), s.known.end());
        }
        EXPECT_EQ(static_cast<uint64_t>(s.size), StreamSize(s.real.Get()));
        return Noted(hr);
    }

    // A write at offset: what was written stays, a refusal reports how much that was.
    HRESULT Write(BudgetStream& s, int64_t offset, const std::vector<uint8_t>& bytes)
    {
        ULARGE_INTEGER at{};
        HRESULT hr = s.real->Seek(Move(offset), STREAM_SEEK_SET, &at);
        EXPECT_TRUE(hr == S_OK || hr == STG_E_MEDIUMFULL) << std::hex << hr;
        if (hr != S_OK) {
            EXPECT_EQ(static_cast<uint64_t>(s.size), StreamSize(s.real.Get()));
            return Noted(hr);
        }
        s.size = std::max(s.size, offset);
        ULONG written = 0;
        hr = s.real->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
        EXPECT_TRUE(hr == S_OK || hr == STG_E_MEDIUMFULL) << std::hex << hr;
        EXPECT_EQ(hr == S_OK, written == bytes.size());
        // The model keeps the first and last bytes of each write: enough to find a lost or
        // misplaced cluster, small beside writes of megabytes.
        s.known.erase(s.known.lower_bound(offset), s.known.lower_bound(offset + written));
        for (ULONG i = 0; i < written; ++i)
            if (i < kKeptBytes || written - i <= kKeptBytes)
                s.known[offset + i] = bytes[i];
        s.size = std::max(s.size, offset + static_cast<int64_t>(written));
        EXPECT_EQ(static_cast<uint64_t>(s.size), StreamSize(s.real.Get()));
        return Noted(hr);
    }

    // A new empty stream whose end is sought: the seek takes its first cluster.
    HRESULT NewEmpty(const std::wstring& storage)
    {
        BudgetStream& s = NewStream(storage);
        const HRESULT hr = s.real->Seek(Move(0), STREAM_SEEK_END, nullptr);
        EXPECT_TRUE(hr == S_OK || hr == STG_E_MEDIUMFULL) << std::hex << hr;
        return Noted(hr);
    }

    void Destroy(size_t i)
    {
        BudgetStream s = std::move(mStreams[i]);
        mStreams.erase(mStreams.begin() + static_cast<std::ptrdiff_t>(i));
        s.real.Reset();
        EXPECT_EQ(S_OK, Storage(s.storage)->DestroyElement(s.name.c_str()));
    }

    // A child storage of the root with its streams, closed first.
    void DestroyStorage(const std::wstring& name)
    {
        mStreams.erase(std::remove_if(mStreams.begin(), mStreams.end(),
                                      [&](const BudgetStream& s) { return s.storage == name; }),
                       mStreams.end());
        mStorages.erase(name);
        EXPECT_EQ(S_OK, mRoot->DestroyElement(name.c_str()));
    }

    // Commits the root and compares the reopened streams with the model, and with them the file
    // read from its bytes (a map of up to 32 MiB and the chains of 64 GiB streams: every few
    // commits when only asked for the streams).
    void CommitAndCheck(bool readTheFile = true)
    {
        ASSERT_EQ(S_OK, mRoot->Commit(STGC_DEFAULT));
        for (BudgetStream& s : mStreams)
            s.committed = true;
        if (!readTheFile && ++mCommitsUnread < 4) {
            CheckReopened();
            return;
        }
        mCommitsUnread = 0;
        CommittedFile file(mFile);
        const auto top = file.Table(file.Root());
        std::map<std::wstring, std::vector<ElementRecord>> tables{{L"", top}};
        for (const auto& [name, storage] : mStorages) {
            const ElementRecord* record = FindRecord(top, name.c_str());
            ASSERT_NE(nullptr, record) << Narrow(name);
            tables[name] = file.Table(*record);
        }
        for (const BudgetStream& s : mStreams) {
            SCOPED_TRACE(Narrow(s.storage + L"/" + s.name));
            const ElementRecord* record = FindRecord(tables[s.storage], s.name.c_str());
            ASSERT_NE(nullptr, record);
            ASSERT_EQ(s.size, record->end.offset);
            for (const auto& [at, bytes] : s.Runs())
                EXPECT_EQ(bytes, file.Bytes(*record, at, bytes.size())) << "committed at " << at;
        }
        CheckReopened();
    }

    // Every stream opened again holds its size and the bytes written into it.
    void CheckReopened()
    {
        for (const BudgetStream& s : mStreams) {
            SCOPED_TRACE(Narrow(s.storage + L"/" + s.name));
            ComRef<IStream> reopened;
            ASSERT_EQ(S_OK, Storage(s.storage)->OpenStream(s.name.c_str(), nullptr, STGM_READ | kShare, 0,
                                                           reopened.Out()));
            ASSERT_EQ(static_cast<uint64_t>(s.size), StreamSize(reopened.Get()));
            for (const auto& [at, bytes] : s.Runs()) {
                std::vector<uint8_t> read(bytes.size());
                ULONG got = 0;
                ASSERT_EQ(S_OK, reopened->Seek(Move(at), STREAM_SEEK_SET, nullptr));
                ASSERT_EQ(S_OK, reopened->Read(read.data(), static_cast<ULONG>(read.size()), &got));
                EXPECT_EQ(bytes, read) << "reopened at " << at;
            }
        }
    }

    // One random step of growth, writing, rewriting, new streams, shrinking or destroying.
    void Step()
    {
        const int roll = Pick(100);
        if (mStreams.size() < 3 || roll < 15) {
            NewEmpty(Chance(50) ? L"" : ChildStorage());
            return;
        }
        BudgetStream& s = mStreams[static_cast<size_t>(Pick(static_cast<int>(mStreams.size())))];
        if (roll < 40)
            Resize(s, std::min(kLargest, s.size + Between(1, 1 << 21) * kCluster + Between(-100, 100)));
        else if (roll < 60)
            Write(s, Between(0, s.size + 70000),
                  KVTStorageTest::Pattern(static_cast<size_t>(Between(1, 200)), mSeedByte++));
        else if (roll < 75) {
            // Rewriting committed data from its start copies each cluster first.
            const std::vector<uint8_t> chunk = KVTStorageTest::Pattern(1 << 20, mSeedByte++);
            for (int64_t at = 0; s.committed && at < std::min<int64_t>(s.size, 4 << 20); at += 1 << 20)
                if (Write(s, at, chunk) != S_OK)
                    break;
        } else if (roll < 85)
            Resize(s, Between(0, s.size));
        else if (roll < 93)
            Destroy(static_cast<size_t>(&s - mStreams.data()));
        else
            CommitAndCheck();
    }

    std::vector<BudgetStream>& Streams() { return mStreams; }

    IStorage* Storage(const std::wstring& name)
    {
        if (name.empty())
            return mRoot;
        ComRef<IStorage>& storage = mStorages[name];
        if (!storage) {
            EXPECT_EQ(S_OK, mRoot->CreateStorage(name.c_str(), kMode, 0, 0, storage.Out()));
        }
        return storage.Get();
    }

private:
    // After a refusal the next commit must succeed and find everything as it was.
    HRESULT Noted(HRESULT hr)
    {
        if (hr == STG_E_MEDIUMFULL) {
            ++mRefusals;
            CommitAndCheck(false);
        }
        return hr;
    }

    std::wstring ChildStorage() { return L"E" + std::to_wstring(Pick(3)); }
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(mRandom); }
    int64_t Between(int64_t low, int64_t high)
    {
        return std::uniform_int_distribution<int64_t>(low, std::max(low, high))(mRandom);
    }
    bool Chance(int percent) { return Pick(100) < percent; }

    IStorage* mRoot;
    ILockBytes* mFile;
    std::mt19937 mRandom;
    std::vector<BudgetStream> mStreams;
    std::map<std::wstring, ComRef<IStorage>> mStorages;
    int mNextName = 0;
    uint8_t mSeedByte = 1;
    size_t mRefusals = 0;
    int mCommitsUnread = 0;
};

// Two streams that fill the budget, with bytes at their starts and ends.
void FillTheBudget(BudgetRun& run, int64_t second)
{
    for (const int64_t size : {kLargest, second}) {
        BudgetStream& s = run.NewStream();
        ASSERT_EQ(S_OK, run.Resize(s, size));
        ASSERT_EQ(S_OK, run.Write(s, 0, KVTStorageTest::Pattern(5000, 3)));
        ASSERT_EQ(S_OK, run.Write(s, size - 100, KVTStorageTest::Pattern(100, 9)));
    }
}

} // namespace

TEST_F(StorageModel, BudgetSequencesRefuseGrowthAndEveryCommitAfterItSucceeds)
{
    for (uint32_t seed : Seeds({21, 22})) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        ASSERT_EQ(S_OK, KVT::CreateRootStorage(KVT::String(), root.Out()));
        BudgetRun run(root.Get(), LockBytes().Get(), seed);
        std::mt19937 random(seed);
        FillTheBudget(run, std::uniform_int_distribution<int64_t>(kLargest / 2, kLargest - 10)(random));
        run.CommitAndCheck();
        for (int i = 0; i < Steps(60) && !HasFatalFailure(); ++i)
            run.Step();
        run.CommitAndCheck();
        EXPECT_GT(run.Refusals(), 0u);
        root.Reset();
    }
}

TEST_F(StorageModel, BudgetRefusesEmptyStreamsAndRewritesUntilRoomIsGivenBack)
{
    ComRef<ILockBytes> file = LockBytes();
    BudgetRun run(root.Get(), file.Get(), 1);
    FillTheBudget(run, kLargest - 10);
    run.CommitAndCheck();

    // New empty streams whose end is sought: each would take a first cluster.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(STG_E_MEDIUMFULL, run.NewEmpty(L"E" + std::to_wstring(i)));
    // Rewriting a committed stream from its start: each cluster would be copied first.
    BudgetStream& first = run.Streams()[0];
    EXPECT_EQ(STG_E_MEDIUMFULL, run.Write(first, 0, KVTStorageTest::Pattern(1 << 20, 5)));
    EXPECT_EQ(STG_E_MEDIUMFULL, run.Write(first, 3 * kCluster + 7, KVTStorageTest::Pattern(100, 6)));
    run.CommitAndCheck();
    run.CommitAndCheck();

    // A destroyed stream's room serves the others after the next commit.
    run.Destroy(1);
    run.CommitAndCheck();
    for (int i = 0; i < 7164; ++i)
        ASSERT_EQ(S_OK, run.NewEmpty(L"E" + std::to_wstring(i / 1000))) << i;
    for (int64_t at = 0; at < (64 << 20); at += 1 << 20)
        ASSERT_EQ(S_OK, run.Write(run.Streams()[0], at,
                                  KVTStorageTest::Pattern(1 << 20, static_cast<uint8_t>(at >> 20))));
    BudgetStream& grown = run.NewStream();
    ASSERT_EQ(S_OK, run.Resize(grown, kLargest / 2));
    ASSERT_EQ(S_OK, run.Write(grown, kLargest / 2 - 10, KVTStorageTest::Pattern(10, 4)));
    run.CommitAndCheck();
    EXPECT_EQ(STG_E_MEDIUMFULL, run.Resize(grown, kLargest));
}

// The tables that commits write beside a full budget come from each commit's whole reserve
// and are charged to the budget: a thousand storages committed 400, 400 and 200 at a time
// all commit, streams wait until room is given back, and destroying and shrinking give it.
TEST_F(StorageModel, StoragesCommittedBesideAFullBudgetFindTheWholeReserveEachTime)
{
    ComRef<ILockBytes> file = LockBytes();
    BudgetRun run(root.Get(), file.Get(), 1);
    FillTheBudget(run, kLargest - 10);
    run.CommitAndCheck();
    int storages = 0;
    for (const int batch : {400, 400, 200}) {
        SCOPED_TRACE(storages);
        for (int i = 0; i < batch; ++i)
            run.NewStream(L"C" + std::to_wstring(storages++));
        run.CommitAndCheck();
        ASSERT_FALSE(HasFatalFailure());
    }
    // The tables are charged to the budget: no stream grows until room comes back.
    EXPECT_EQ(STG_E_MEDIUMFULL, run.NewEmpty(L""));

    run.Destroy(0); // the 64 GiB stream
    run.CommitAndCheck();
    ASSERT_EQ(S_OK, run.Resize(run.Streams()[0], 1));
    run.CommitAndCheck();
    for (int i = 0; i < storages; ++i)
        run.DestroyStorage(L"C" + std::to_wstring(i));
    run.CommitAndCheck();
    BudgetStream& grown = run.NewStream();
    ASSERT_EQ(S_OK, run.Resize(grown, kLargest));
    ASSERT_EQ(S_OK, run.Write(grown, kLargest - 10, KVTStorageTest::Pattern(10, 4)));
    run.CommitAndCheck();
}

// What commits leave beyond a full budget has a limit. There a storage's commit as its last
// reference goes fails with STG_E_MEDIUMFULL, and so does the root's, until room is given
// back: destroying a storage frees at once the tables that no root commit has named, and the
// next root commit writes the storages whose commit failed, which stayed with their parent.
TEST_F(StorageModel, TablesBeyondTheBudgetStopAtTheirLimitUntilRoomIsGivenBack)
{
    ComRef<ILockBytes> file = LockBytes();
    BudgetRun run(root.Get(), file.Get(), 1);
    FillTheBudget(run, kLargest - 10);
    run.CommitAndCheck();

    // Storages of up to a thousand inner storages, each committed as it is let go, until two
    // such commits have failed.
    std::wstring logged;
    KVT::SetBootLogSink(
        [](void* context, const wchar_t* text) { *static_cast<std::wstring*>(context) += text; }, &logged);
    int failed = 0;
    int outer = 0;
    int inner = 0;
    for (; failed < 2; ++outer)
        for (inner = 0; inner < 1000 && failed < 2; ++inner) {
            ComRef<IStorage> storage;
            ASSERT_EQ(S_OK, run.Storage(L"D" + std::to_wstring(outer))
                                ->CreateStorage((L"S" + std::to_wstring(inner)).c_str(), kMode, 0, 0,
                                                storage.Out()));
            storage.Reset();
            if (logged.find(L"0x80030070") != std::wstring::npos) {
                ++failed;
                logged.clear();
            }
        }
    KVT::SetBootLogSink(nullptr, nullptr);
    EXPECT_GT(outer, 4) << "four thousand tables fit beyond the budget";
    EXPECT_EQ(STG_E_MEDIUMFULL, root->Commit(STGC_DEFAULT));

    run.DestroyStorage(L"D0");
    run.CommitAndCheck();
    const std::wstring last = L"D" + std::to_wstring(outer - 1);
    CommittedFile committed(file.Get());
    const ElementRecord* record = FindRecord(committed.Table(committed.Root()), last.c_str());
    ASSERT_NE(nullptr, record);
    const auto table = committed.Table(*record);
    ASSERT_EQ(static_cast<size_t>(inner), table.size());
    for (size_t i = table.size() - 2; i < table.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NE(0u, table[i].start.cluster) << "the storage whose commit failed is written";
        ComRef<IStorage> storage;
        EXPECT_EQ(S_OK,
                  run.Storage(last)->OpenStorage(table[i].name, nullptr, kMode, nullptr, 0, storage.Out()));
    }
}
