/*
 * Turns a source name into a recording, and an expression over it into tab-separated rows. RunEval
 * opens the recording, compiles the expression against its channel count and takes one of two
 * paths: a formula is read block by block as samples, while a function call runs an EventChain
 * whose raw event records are cut from a buffer. EventColumns and EventFields turn those records
 * into a header and rows; both pick a layout by record size, so they must skip the same words to
 * stay in step. Faults become a message on err and an exit code.
 */
#include "host/calc/EvalCommand.h"

#include "host/calc/EventChain.h"
#include "host/calc/FormulaSamples.h"
#include "host/data/CsvRecording.h"
#include "host/data/DataFile.h"
#include "host/data/SyntheticRecording.h"

#include <cstring>
#include <stdexcept>

namespace Host::Calc {

namespace {

// The self-checks' standard signal: peaks of rising height on a fast-rising baseline.
constexpr const wchar_t* kSignalFormula =
    L"1/(0.01+(1-sin(5*t)))^2 * 0.0001 + threshold(sin(5*t - 2.5),.5)*(sin(5*t-2.5)-0.5)*(1+ 0.1*t)";

// The formula may use t but no channel, as it is evaluated with an empty input list. Samples lie
// 1/rate apart from time 0: at a rate of 1000, the last of 32599 ticks is at 32.598 s.
Recording FormulaRecording(const std::wstring& formula, double rate, int32_t ticks, const wchar_t* title)
{
    BindContext none;
    const Program program = Compile(formula, none);
    Recording recording;
    // The channel goes in before the record, since samples[0] is filled below without being added
    // here.
    recording.channels.push_back({title, {0, L"V"}});
    Record& record = recording.AddRecord(1.0 / rate, 0.0);
    std::vector<double> values(static_cast<size_t>(ticks));
    Evaluate(*program.samples, 0, 1.0 / rate, {}, values.size(), values.data());
    record.samples[0].assign(values.begin(), values.end());
    return recording;
}

// Field types of the words after the common 16 bytes: 'i' 32-bit integer, 'f' float,
// '-' padding; and their names.
struct Layout
{
    // The whole record in bytes, the common 16 included. types must hold (size - 16) / 4
    // characters, as EventFields indexes it by word, and names one entry for each character that
    // is not '-': size 48 takes 8 characters and 6 names.
    long size;
    const char* types;
    std::vector<const wchar_t*> names;
};

// Built on the first call and constant from then on, so the pointers that FindLayout gives out
// stay valid.
const std::vector<Layout>& Layouts()
{
    static const std::vector<Layout> layouts = [] {
        std::vector<Layout> l;
        l.push_back({16, "", {}});
        l.push_back({24, "i-", {L"kind"}});
        l.push_back(
            {48,
             "i-iiiff-",
             {L"kind", L"stimulus tick", L"baseline start", L"baseline end", L"baseline", L"polarity"}});
        // From here on each longer record begins with the fields of the one before, so its names
        // are a copy of that list with more added at the end.
        std::vector<const wchar_t*> n72 = l.back().names;
        for (auto* n :
             {L"maximum", L"maximum tick", L"start percent tick", L"end percent tick", L"next bound"})
            n72.push_back(n);
        l.push_back({72, "i-iiiff-fiiii-", n72});
        std::vector<const wchar_t*> n112 = n72;
        for (auto* n : {L"lowest", L"highest", L"tau start tick", L"tau end tick", L"AHP", L"return tick",
                        L"mid PLT tick", L"plateau centre tick", L"spare 1", L"spare 2"})
            n112.push_back(n);
        l.push_back({112, "i-iiiff-fiiii-ffiifiiiii", n112});
        std::vector<const wchar_t*> n344 = n112;
        for (auto* n : {L"Count",           L"TStart",        L"TimeToPeak", L"APeak",
                        L"Height",          L"Area",          L"Tau",        L"Tau A",
                        L"Tau B",           L"Value",         L"Latency",    L"Slope",
                        L"Slope intercept", L"P51",           L"MaxSlope",   L"MinSlope",
                        L"TMaxSlope",       L"TMinSlope",     L"AMaxSlope",  L"AMinSlope",
                        L"Width",           L"Width10",       L"Width20",    L"Width30",
                        L"Width40",         L"Width50",       L"Width60",    L"Width70",
                        L"Width80",         L"Width90",       L"Period",     L"APD10",
                        L"APD20",           L"APD30",         L"APD40",      L"APD50",
                        L"APD60",           L"APD70",         L"APD80",      L"APD90",
                        L"TRise",           L"TFall",         L"SlopeRise",  L"SlopeFall",
                        L"MaxNegSlope",     L"Triangulation", L"PlateauV1",  L"PlateauV2",
                        L"PopSpikeHeight",  L"PopSpikeArea",  L"AHPWidth",   L"AHPArea",
                        L"APDtot",          L"PeakArea",      L"TEnd",       L"half first tick",
                        L"half last tick"})
            n344.push_back(n);
        l.push_back({344,
                     "i-iiiff-fiiii-ffiifiiiiiiffffffffffffffffffffffffffffffffffffffffffffffffffffffii-",
                     n344});
        return l;
    }();
    return layouts;
}

// Only an exact size matches. On null the callers fall back to showing plain 32-bit words.
const Layout* FindLayout(long size)
{
    for (const auto& l : Layouts())
        if (l.size == size)
            return &l;
    return nullptr;
}

} // namespace

// The same names are tested in SyntheticRecipeNamed and OpenRecording and spelled out in RunEval's
// usage text, so a new one has to go into all of these.
std::vector<std::wstring> SyntheticRecordingNames()
{
    return {L"signal", L"sine", L"ap", L"cardiac", L"evoked"};
}

// What a branch does not set keeps SyntheticRecipe's default; two records are made for each of the
// three names. A cardiac record comes to 1000 * 10 = 10000 ticks.
std::optional<SyntheticRecipe> SyntheticRecipeNamed(const std::wstring& name)
{
    SyntheticRecipe synth;
    if (name == L"ap")
        synth.kind = SyntheticKind::ActionPotentials;
    else if (name == L"cardiac") {
        synth.kind = SyntheticKind::CardiacPotentials;
        synth.sampleRate = 1000.0;
        synth.recordSeconds = 10.0;
        synth.eventRate = 1.0;
    } else if (name == L"evoked") {
        // Field potentials: a positive response of 1 mV with a population spike of 3 mV on its
        // rise. At the generator's default of 100 mV the response's slope swallows the spike:
        // the samples would hold no peak-trough-peak for a detector to find.
        synth.kind = SyntheticKind::EvokedResponses;
        synth.amplitude = -0.001;
        synth.popSpikeAmplitude = 0.003;
    } else
        return std::nullopt;
    synth.records = 2;
    return synth;
}

// Names are matched exactly and before files: a file called just sine is reached only by a path
// such as ./sine, and a misspelt name is tried as a CSV file.
Recording OpenRecording(const std::wstring& source)
{
    if (source == L"signal")
        return FormulaRecording(kSignalFormula, 1000.0, 32599, L"Signal");
    if (source == L"sine")
        return FormulaRecording(L"5*sin(10*t)", 1000.0, 32599, L"Sine");
    if (const std::optional<SyntheticRecipe> synth = SyntheticRecipeNamed(source))
        return GenerateSynthetic(*synth).recording;
    return LoadCsvRecording(source);
}

std::vector<std::wstring> EventColumns(long recordSize)
{
    std::vector<std::wstring> columns = {L"fraction", L"value"};
    if (const Layout* layout = FindLayout(recordSize)) {
        for (auto* n : layout->names)
            columns.push_back(n);
        return columns;
    }
    // An unlisted size gets one column per whole 32-bit word, named by its byte offset: 28 bytes
    // give @16, @20 and @24. EventFields shows the same words as integers.
    for (long offset = 16; offset + 4 <= recordSize; offset += 4)
        columns.push_back(L"@" + std::to_wstring(offset));
    return columns;
}

// recordSize must be at least 16, which RunEval checks, because the bytes after the common part
// become an unsigned word count. A 24-byte record has two such words, an integer and padding, and
// so gives three texts: fraction, value and kind.
std::vector<std::wstring> EventFields(const unsigned char* record, long recordSize)
{
    float fraction = 0.0f;
    double value = 0.0;
    // Copied rather than cast, as the record is raw bytes with no promise of alignment.
    std::memcpy(&fraction, record + 4, 4);
    std::memcpy(&value, record + 8, 8);
    std::vector<std::wstring> fields = {FormatNumber(fraction), FormatNumber(value)};
    const Layout* layout = FindLayout(recordSize);
    const size_t words = static_cast<size_t>(recordSize - 16) / 4;
    for (size_t w = 0; w < words; ++w) {
        const char type = layout ? layout->types[w] : 'i';
        // EventColumns has no name for padding, so a text here would shift the rest of the row
        // under the wrong headings.
        if (type == '-')
            continue;
        const unsigned char* at = record + 16 + 4 * w;
        if (type == 'f') {
            float f = 0.0f;
            std::memcpy(&f, at, 4);
            fields.push_back(FormatNumber(f));
        } else {
            int32_t i = 0;
            std::memcpy(&i, at, 4);
            fields.push_back(std::to_wstring(i));
        }
    }
    return fields;
}

int RunEval(const std::vector<std::wstring>& args, const FunctionTable& functions, std::wostream& out,
            std::wostream& err)
{
    if (args.empty() || args.size() > 2) {
        err << L"usage: eval EXPRESSION [FILE.csv | signal | sine | ap | cardiac | evoked]\n";
        return 2;
    }
    const std::wstring& text = args[0];
    const std::wstring source = args.size() > 1 ? args[1] : L"signal";
    Recording recording;
    try {
        recording = OpenRecording(source);
    } catch (const std::exception& e) {
        err << L"eval: " << source << L": " << e.what() << L"\n";
        return 1;
    }
    // The recording is moved away here; from now on its records and channels are counted through
    // the file.
    ComRef<DataFile> file = ComRef<DataFile>::Adopt(new DataFile(std::move(recording)));
    const int records = static_cast<int>(file->GetRecording().records.size());
    try {
        struct Context : TableContext
        {
            using TableContext::TableContext;
            int channels = 0;
            int ChannelCount() override { return channels; }
        } context(functions);
        // Set before Compile, which binds the expression against this context.
        context.channels = static_cast<int>(file->GetRecording().channels.size());
        auto program = std::make_shared<Program>(Compile(text, context));
        if (program->IsFormula()) {
            out << L"record\ttick\tvalue\n";
            SampleSourceFactory factory(program, static_cast<IHostRecordData*>(file.Get()));
            std::vector<float> block(4096);
            for (int32_t r = 0; r < records; ++r) {
                // The record's length is the limit, so even a bare ch1 is read through a formula
                // here: Open gives a channel's own reader only when unbounded.
                ComRef<IEnumFloatEx> samples = factory.Open(*program->samples, r, 0, factory.RecordLength(r));
                LONG tick = 0;
                for (;;) {
                    LONG read = 0;
                    const HRESULT hr = samples->Read(static_cast<LONG>(block.size()), block.data(), &read);
                    // Printed before hr is looked at, since the last samples may come with a
                    // result other than S_OK. A record of 32599 ticks fills seven blocks of 4096
                    // and leaves 3927 for the eighth.
                    for (LONG i = 0; i < read; ++i)
                        out << r << L'\t' << tick + i << L'\t' << FormatNumber(block[static_cast<size_t>(i)])
                            << L'\n';
                    tick += read;
                    if (hr != S_OK || read == 0)
                        break;
                }
            }
            return 0;
        }
        EventChain chain(program, functions, file.Get());
        const long size = chain.EventSize();
        // An event starts with a 4-byte tick, a 4-byte float and an 8-byte double, read below
        // without further checks. A size that EventSize could not get arrives as 0 and also ends
        // here.
        if (size < 16)
            throw ExpressionError(program->events->function->name + L" gives records of " +
                                  std::to_wstring(size) + L" bytes, too small for events");
        out << L"record\ttick";
        for (const auto& c : EventColumns(size))
            out << L'\t' << c;
        out << L'\n';
        std::vector<unsigned char> buffer(static_cast<size_t>(size) * 64);
        for (int32_t r = 0; r < records; ++r) {
            chain.Initialise(r, 0);
            // A stream that keeps answering without moving on is cut off, never looped on.
            long last = -1;
            for (int guard = 0; guard < 10000000; ++guard) {
                ULONG count = 0;
                long next = 0;
                const HRESULT hr = chain.Events()->Next(static_cast<ULONG>(buffer.size()), kRecordEndOffset,
                                                        buffer.data(), &count, &next);
                if (FAILED(hr))
                    throw ExpressionError(program->events->function->name + L" failed on record " +
                                          std::to_wstring(r));
                // The count comes from the function's module, so it is held to the 64 records the
                // buffer has room for.
                count = std::min<ULONG>(count, static_cast<ULONG>(buffer.size() / static_cast<size_t>(size)));
                for (ULONG i = 0; i < count; ++i) {
                    const unsigned char* e = buffer.data() + static_cast<size_t>(size) * i;
                    int32_t tick = 0;
                    std::memcpy(&tick, e, 4);
                    out << r << L'\t' << tick;
                    for (const auto& f : EventFields(e, size))
                        out << L'\t' << f;
                    out << L'\n';
                }
                // An empty answer may be followed by another call as long as next rises. With
                // count 0 and next 0, the first answer passes because last is -1; the same answer
                // again stops the loop.
                if (hr != S_OK || next == kRecordEndOffset || (count == 0 && next <= last))
                    break;
                last = next;
            }
            // When something above throws, the chain's destructor does this instead.
            chain.ReleaseSources();
        }
        // ExpressionError is handled first: it is a std::runtime_error too, and the general
        // handler would lose its position.
        return 0;
    } catch (const ExpressionError& e) {
        err << L"eval: " << e.Text() << L"\n";
        // A position equal to the text's length is still valid: "1+" fails at index 2, and the
        // caret then stands just after the plus.
        if (e.Position() != ExpressionError::kNoPosition && e.Position() <= text.size())
            err << L"  " << text << L"\n  " << std::wstring(e.Position(), L' ') << L"^\n";
        return 1;
    } catch (const std::exception& e) {
        err << L"eval: " << e.what() << L"\n";
        return 1;
    }
}

} // namespace Host::Calc
