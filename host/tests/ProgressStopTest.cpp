// A stop heard in a long piece between two steps of a run is the run's own: until its next step,
// which answers "cancelled", its sample readers give nothing more (as a record whose samples are
// not in yet), so that a long pass over a record ends at once; the same for the host's own
// display (the trace's read of the events) until it closes. Read in full: what the view reads
// while it answers (a repaint), what the run reads once told (its views as it ends), a run that
// stepped to its end and reads with no display open.
#include "host/data/Progress.h"
#include "host/data/SampleEnumerator.h"

#include <gtest/gtest.h>

#include <oleauto.h>

#include <functional>
#include <memory>
#include <string>

namespace {

using namespace Host;

constexpr LONG kTicks = 10000;
constexpr LONG kBlock = 1000;

RecordPtr Ramp()
{
    auto record = std::make_shared<Record>();
    record->secondsPerTick = 1e-4;
    record->samples.assign(1, std::vector<float>(kTicks));
    for (LONG i = 0; i < kTicks; ++i)
        record->samples[0][static_cast<size_t>(i)] = static_cast<float>(i) * 1e-6f;
    return record;
}

// Answers "stop" once told to; what it reads while it answers (as a repaint does) runs inside.
class StopView : public ProgressView
{
public:
    void Opened(const ProgressLog&) override {}
    bool Stepped(const ProgressLog&) override { return Answer(); }
    void Closed(const ProgressLog&) override {}
    bool Phased(const ProgressLog&, std::wstring_view, LONG) override { return Answer(); }

    bool stop = false;
    std::function<void()> whileAnswering;

private:
    bool Answer()
    {
        if (whileAnswering)
            std::exchange(whileAnswering, nullptr)();
        return stop;
    }
};

struct Reader
{
    explicit Reader(const RecordPtr& record)
        : enumerator(ComRef<SampleEnumerator>::Adopt(new SampleEnumerator(record, 0, 0, kTicks)))
    {
    }
    // Samples given by one read of a block; the answer in hr.
    LONG Read(HRESULT* hr = nullptr)
    {
        std::vector<float> block(kBlock);
        LONG got = -1;
        const HRESULT answer = enumerator->Read(kBlock, block.data(), &got);
        if (hr)
            *hr = answer;
        return got;
    }
    LONG Position()
    {
        LONG tick = -1;
        enumerator->GetPosition(&tick);
        return tick;
    }
    ComRef<SampleEnumerator> enumerator;
};

struct StopFixture
{
    StopFixture() { service->SetView(&view); }
    ~StopFixture() { service->SetView(nullptr); }
    ComRef<IHostProgress> Open()
    {
        ComRef<IHostProgress> progress;
        BSTR title = SysAllocString(L"Processing");
        EXPECT_EQ(S_OK, service->Open(1, title, nullptr, nullptr, 1, progress.Out()));
        SysFreeString(title);
        return progress;
    }

    StopView view;
    ComRef<ProgressService> service = ComRef<ProgressService>::Adopt(new ProgressService);
    RecordPtr record = Ramp();
};

TEST(ProgressStop, ARunStoppedInALongPassReadsNothingMoreUntilItsNextStepAnswersCancelled)
{
    StopFixture f;
    ComRef<IHostProgress> run = f.Open();
    const ProgressLog& log = *f.service->Opened().back();
    Reader pass(f.record);
    EXPECT_EQ(kBlock, pass.Read());
    // The read in which the stop is heard is whole; the pass got to 20 % of the record.
    f.view.stop = true;
    EXPECT_EQ(kBlock, pass.Read());
    EXPECT_EQ(20, log.pieceAfterStop);
    // Then nothing more, as in a record not yet in (not its end), for each of the run's readers.
    HRESULT hr = E_FAIL;
    EXPECT_EQ(0, pass.Read(&hr));
    EXPECT_EQ(S_OK, hr);
    EXPECT_EQ(2 * kBlock, pass.Position());
    Reader another(f.record);
    EXPECT_EQ(0, another.Read());
    EXPECT_EQ(20, log.pieceAfterStop) << "the pass went no further";
    // The next step answers "cancelled", even from a view that no longer says so; what the view
    // reads while it answers is read in full.
    f.view.stop = false;
    LONG readAnswering = -1;
    f.view.whileAnswering = [&] { readAnswering = Reader(f.record).Read(); };
    EXPECT_EQ(S_FALSE, run->Step(3));
    EXPECT_EQ(kBlock, readAnswering);
    EXPECT_TRUE(log.stopped);
    // Told, the run reads its views in full as it ends.
    EXPECT_EQ(kBlock, pass.Read());
    EXPECT_EQ(kBlock, another.Read());
    EXPECT_EQ(S_FALSE, run->Step(3));
    run.Reset();

    // The next run reads and steps as any.
    run = f.Open();
    Reader next(f.record);
    EXPECT_EQ(kBlock, next.Read());
    EXPECT_EQ(S_OK, run->Step(10));
    EXPECT_EQ(-1, f.service->Opened().back()->pieceAfterStop);
}

TEST(ProgressStop, TheHostsOwnDisplayStoppedReadsNothingMoreUntilItCloses)
{
    StopFixture f;
    ComRef<Progress> own = f.service->OpenOwn(L"Reading the events");
    Reader pass(f.record);
    EXPECT_EQ(kBlock, pass.Read());
    f.view.stop = true;
    EXPECT_EQ(kBlock, pass.Read()) << "the read that hears the stop is whole";
    EXPECT_EQ(0, pass.Read());
    EXPECT_EQ(0, Reader(f.record).Read());
    // What the view reads while it answers is the windows': read in full.
    LONG readAnswering = -1;
    f.view.whileAnswering = [&] { readAnswering = Reader(f.record).Read(); };
    EXPECT_TRUE(ProgressPhase(L"the events", 10).At(5));
    EXPECT_EQ(kBlock, readAnswering);
    EXPECT_EQ(0, f.service->OpenedCount()) << "not among the runs' displays";
    own.Reset();
    f.view.stop = false;
    EXPECT_EQ(kBlock, pass.Read()) << "closed, it cuts nothing";
}

TEST(ProgressStop, WhatNoRunWaitsOnIsReadInFull)
{
    const struct
    {
        const char* name;
        std::function<ComRef<IUnknown>(StopFixture&)> open; // the display the reads go on under
    } cases[] = {
        {"no display open", [](StopFixture&) { return ComRef<IUnknown>(); }},
        {"a run that stepped to its end (its views read)",
         [](StopFixture& f) {
             ComRef<IHostProgress> run = f.Open();
             EXPECT_EQ(S_OK, run->Step(100));
             return ComRef<IUnknown>(run.Get());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StopFixture f;
        const ComRef<IUnknown> display = c.open(f);
        f.view.stop = true;
        Reader reader(f.record);
        LONG read = 0;
        for (LONG got = 1; got > 0;)
            read += got = reader.Read();
        EXPECT_EQ(kTicks, read);
        if (f.service->OpenedCount() > 0) {
            EXPECT_FALSE(f.service->Opened().back()->stopped);
            EXPECT_EQ(-1, f.service->Opened().back()->pieceAfterStop);
        }
    }
}

} // namespace
