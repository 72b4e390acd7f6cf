#include "host/analyse/AnalyseCommand.h"
#include "host/analyse/AnalyseRun.h"

#include "document/INXBatchJob.h"
#include "host/DataDocumentFactory.h"
#include "host/analyse/AnalyseHelp.h"
#include "host/analyse/AnalyseOptions.h"
#include "host/analyse/ProgressEcho.h"
#include "host/analyse/Utf8Stream.h"
#include "host/calc/EvalCommand.h"
#include "host/data/CsvRecording.h"
#include "host/data/DataFile.h"
#include "host/docview/DocViewServices.h"
#include "hostclient/TypeIds.h"
#include "platform/hostapi/FrameworkIds.h"
#include "platform/hostapi/ICustomDocument.h"
#include "platform/hostapi/IMessageHandler.h"
#include "platform/hostapi/IMsgIdMessageClassObject.h"
#include "platform/owl/UniqueHandle.h"

#include <shlwapi.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <cwchar>
#include <sstream>

namespace Host::Analyse {

namespace {

using NX::Doc::INXBatchJob;

std::wstring TextOf(const OWL::TBstrHandle& text)
{
    return text ? text.Get() : L"";
}

std::wstring HexResult(HRESULT hr)
{
    std::wostringstream text;
    text << L"0x" << std::hex << std::uppercase << static_cast<unsigned long>(hr);
    return text.str();
}

// The name the document takes: the source's file name without its folder.
std::wstring FileName(const std::wstring& path)
{
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

std::wstring WidenAscii(const std::string& text)
{
    std::wstring wide;
    for (char c : text)
        wide += static_cast<wchar_t>(static_cast<unsigned char>(c));
    return wide;
}

// A CSV file is read with a progress display of the host's ("Reading" and its name), which the
// error stream shows once a run has lasted long enough; what the reader noticed goes there too.
Recording OpenSource(const std::wstring& source, double rate, ProgressService& progress, std::wostream& err)
{
    const std::vector<std::wstring> names = Calc::SyntheticRecordingNames();
    if (std::find(names.begin(), names.end(), source) != names.end())
        return Calc::OpenRecording(source);
    CsvOptions options;
    if (rate > 0.0)
        options.secondsPerTick = 1.0 / rate;
    ComRef<IHostProgress> reading;
    const OWL::TBstrHandle title(SysAllocString((L"Reading " + FileName(source)).c_str()));
    progress.Open(0, title.Get(), nullptr, nullptr, 0, reading.Out());
    options.onProgress = [&](int percent) {
        if (reading)
            reading->Step(percent);
    };
    options.onWarning = [&](const std::string& warning) {
        err << L"analyse: " << source << L": " << WidenAscii(warning) << L"\n";
    };
    return LoadCsvRecording(source, options);
}

ComRef<IStream> OpenFileStream(const std::wstring& path, bool write)
{
    ComRef<IStream> stream;
    const DWORD mode =
        write ? (STGM_CREATE | STGM_WRITE | STGM_SHARE_EXCLUSIVE) : (STGM_READ | STGM_SHARE_DENY_WRITE);
    if (FAILED(
            SHCreateStreamOnFileEx(path.c_str(), mode, FILE_ATTRIBUTE_NORMAL, write, nullptr, stream.Out())))
        stream.Reset();
    return stream;
}

// The module's message class of that name, or null.
ComRef<IMsgIdMessageClassObject> FindMessageClass(Framework& framework, const wchar_t* name)
{
    MessageFactory& factory = framework.MessageClasses();
    long count = 0;
    factory.GetMessageClassCount(&count);
    for (long i = 0; i < count; ++i) {
        ComRef<IUnknown> object;
        factory.GetMessageClass(i, object.Out());
        ComRef<IMsgIdMessageClassObject> face;
        if (!object || FAILED(object->QueryInterface(IID_IMsgIdMessageClassObject, face.OutVoid())))
            continue;
        OWL::TBstrHandle text;
        face->GetName(0, text.Out());
        if (TextOf(text) == name)
            return face;
    }
    return {};
}

// The table's Latin-1 bytes as UTF-8, for a reader of the standard output (a terminal, a
// UTF-8 CSV reader): each byte is the code point of the same number.
std::string Latin1ToUtf8(const std::string& bytes)
{
    std::wstring text(bytes.size(), L'\0');
    std::transform(bytes.begin(), bytes.end(), text.begin(),
                   [](char c) { return static_cast<wchar_t>(static_cast<unsigned char>(c)); });
    return Utf8Of(text);
}

// The module's diagnostics since the last call, joined into one line ("" when none said
// anything): what it had to say about a step that failed.
std::wstring TakeDiagnostics(INXBatchJob& job)
{
    OWL::TBstrHandle lines;
    if (FAILED(job.TakeDiagnostics(lines.Out())))
        return {};
    std::wstring joined;
    std::wistringstream in(TextOf(lines));
    for (std::wstring line; std::getline(in, line);) {
        if (line.find_first_not_of(L" \t\r") == std::wstring::npos)
            continue;
        joined += (joined.empty() ? L"" : L"; ") + line;
    }
    return joined;
}

// The messages the module had since the last call, printed; true when one reports a fault.
bool PrintMessages(INXBatchJob& job, std::wostream& err)
{
    OWL::TBstrHandle lines;
    LONG faults = 0;
    if (FAILED(job.TakeMessages(lines.Out(), &faults)))
        return false;
    err << TextOf(lines);
    return faults > 0;
}

} // namespace

void AnalyseRun::Run(const Options& given)
{
    Options options = given;
    if (options.source.empty()) {
        options.source = mExeFolder + L"\\examples\\ap.csv";
        if (options.settingsFile.empty())
            options.settingsFile = mExeFolder + L"\\examples\\ap.norvex";
    }
    Open(options);
    // The module's own log lines are for a failure's message, never bare on the terminal.
    mJob->KeepDiagnostics(1);
    if (!options.settingsFile.empty())
        LoadSettings(options.settingsFile);
    ApplyOptions(options);
    if (!options.saveSettingsFile.empty())
        SaveSettings(options.saveSettingsFile);
    // Values given with --set were checked as they came: one refused here was stored.
    if (!given.settingsFile.empty())
        CheckSettings(L"--settings " + given.settingsFile);
    else if (!options.settingsFile.empty())
        CheckSettings(L"the example's settings " + options.settingsFile);
    else
        CheckSettings(L"the settings");
    Analyse();
    Export(options);
    TakeDiagnostics(*mJob.Get());
    NoteNothingDetected();
}

std::wstring AnalyseRun::Refusal(int32_t id, const std::wstring& caption, const std::wstring& text)
{
    OWL::TBstrHandle nameText, acceptedText;
    const HRESULT described = mJob->DescribeSetting(id, nameText.Out(), acceptedText.Out());
    const std::wstring name = TextOf(nameText);
    const std::wstring accepted = TextOf(acceptedText);
    if (FAILED(described))
        return L"there is no setting " + std::to_wstring(id) +
               L"; the settings are 0 to 58 (the table's columns), 1000 to 1041 and 2000 to 2030 "
               L"(analyse --help lists the common ones)";
    // The settings dialog's own message, where it tells the user what the setting takes.
    if (described == S_OK && !caption.empty() && !text.empty())
        return caption + L": " + text;
    return L"setting " + std::to_wstring(id) + L" (" + name + L") takes " + accepted;
}

void AnalyseRun::CheckSettings(const std::wstring& where)
{
    LONG invalid = -1;
    OWL::TBstrHandle caption, text;
    if (mJob->CheckSettings(&invalid, caption.Out(), text.Out()) == S_OK)
        return;
    const std::wstring c = TextOf(caption);
    const std::wstring t = TextOf(text);
    OWL::TBstrHandle valueText;
    mJob->GetSetting(invalid, valueText.Out());
    throw Failure{kExitUsage, where + L": " + std::to_wstring(invalid) + L"=" + TextOf(valueText) + L": " +
                                  Refusal(invalid, c, t)};
}

void AnalyseRun::NoteNothingDetected()
{
    ULONGLONG count = 0;
    if (FAILED(mJob->GetEventCount(&count)) || count > 0)
        return;
    OWL::TBstrHandle text;
    mJob->DescribeDetection(text.Out());
    mErr << L"analyse: nothing was detected with " << TextOf(text)
         << L". --set ID=VALUE changes a setting (amplitudes in SI units: --set 1006=0.002 is 2 mV); "
            L"analyse --help lists the common ones.\n";
}

void AnalyseRun::Open(const Options& options)
{
    Recording recording;
    try {
        recording = OpenSource(options.source, options.rate, mHost.GetProgress(), mErr);
    } catch (const std::exception& e) {
        std::wstring why;
        for (const char* c = e.what(); *c; ++c)
            why += static_cast<wchar_t>(static_cast<unsigned char>(*c));
        throw Failure{kExitFailed, options.source + L": " + why};
    }
    Framework& framework = mHost.GetFramework();
    // A host that has them already (a second run in one process) keeps them: the module's
    // accessors hold on to the services they found first.
    if (!framework.Objects().Find(kServiceCommandFactory))
        InstallDocViewServices(framework);
    mFile = ComRef<DataFile>::Adopt(new DataFile(std::move(recording)));
    mDataDocument = CreateDataDocument(framework, mFile);
    mDataDocument->SetName(FileName(options.source));
    mDocument = mDataDocument->OpenModuleDocument(framework.Objects().Find(GetNXDocTypeId()).Get());
    if (!mDocument || FAILED(mDocument->QueryInterface(NX::Doc::IID_INXBatchJob, mJob.OutVoid())))
        throw Failure{kExitFailed, L"the module made no analysis document"};
}

ComRef<IPersistStreamInit> AnalyseRun::SettingsStream()
{
    ComRef<IPersistStreamInit> persist;
    if (FAILED(mJob->GetSettingsStream(persist.Out())) || !persist)
        throw Failure{kExitFailed, L"the analysis document keeps no settings stream"};
    return persist;
}

void AnalyseRun::LoadSettings(const std::wstring& path)
{
    const ComRef<IStream> stream = OpenFileStream(path, false);
    if (!stream)
        throw Failure{kExitUsage, L"--settings " + path + L": the file cannot be opened"};
    if (SettingsStream()->Load(stream.Get()) != S_OK) {
        const std::wstring why = TakeDiagnostics(*mJob.Get());
        throw Failure{kExitUsage, L"--settings " + path + L": not settings that --save-settings wrote" +
                                      (why.empty() ? L"" : L" (" + why + L")")};
    }
    TakeDiagnostics(*mJob.Get());
    // As when the host reopens a data file: the document takes its settings up again.
    ComRef<ICustomDocument2> attached;
    if (SUCCEEDED(mDocument->QueryInterface(IID_ICustomDocument2, attached.OutVoid())) && attached)
        attached->Attached();
}

void AnalyseRun::SaveSettings(const std::wstring& path)
{
    const ComRef<IStream> stream = OpenFileStream(path, true);
    if (!stream || SettingsStream()->Save(stream.Get(), FALSE) != S_OK)
        throw Failure{kExitFailed, L"--save-settings " + path + L": the file cannot be written"};
}

void AnalyseRun::SetSetting(int32_t id, const std::wstring& value, const std::wstring& option)
{
    OWL::TBstrHandle caption, text;
    const OWL::TBstrHandle valueText(SysAllocString(value.c_str()));
    const HRESULT hr = mJob->SetSetting(id, valueText.Get(), caption.Out(), text.Out());
    const std::wstring c = TextOf(caption);
    const std::wstring t = TextOf(text);
    if (FAILED(hr))
        throw Failure{kExitUsage, option + L": " + Refusal(id, c, t)};
}

void AnalyseRun::ApplyOptions(const Options& options)
{
    const Recording& recording = mFile->GetRecording();
    if (options.type)
        SetSetting(2000, std::to_wstring(*options.type), L"--type " + std::to_wstring(*options.type));
    if (options.channel) {
        const std::wstring option = L"--channel " + std::to_wstring(*options.channel);
        const size_t channels = recording.channels.size();
        if (static_cast<size_t>(*options.channel) > channels)
            throw Failure{kExitUsage,
                          option + L": the recording has " + std::to_wstring(channels) +
                              (channels == 1 ? L" channel, so N is 1"
                                             : L" channels, so N is 1 to " + std::to_wstring(channels))};
        SetSetting(2001, std::to_wstring(*options.channel - 1), option);
    }
    if (options.selection) {
        const SelectionOption& s = *options.selection;
        const std::wstring option = L"--selection " + std::to_wstring(s.startRecord) + L":" +
                                    std::to_wstring(s.startTick) + L"-" + std::to_wstring(s.endRecord) +
                                    L":" + std::to_wstring(s.endTick);
        // Why a position lies beyond the recording, or nothing.
        auto beyond = [&](int32_t record, int32_t tick) -> std::wstring {
            const size_t records = recording.records.size();
            if (static_cast<size_t>(record) > records)
                return L"the recording has " + std::to_wstring(records) +
                       (records == 1 ? L" record" : L" records");
            const int32_t length = recording.records[static_cast<size_t>(record) - 1]->LengthTicks();
            if (tick > length)
                return L"record " + std::to_wstring(record) + L" ends at tick " + std::to_wstring(length);
            return {};
        };
        for (const std::wstring& why : {beyond(s.startRecord, s.startTick), beyond(s.endRecord, s.endTick)})
            if (!why.empty())
                throw Failure{kExitUsage, option + L": beyond the recording: " + why};
        SetSetting(2004, L"true", option);
        const HostPosition start{s.startTick, s.startRecord - 1};
        const HostPosition end{s.endTick, s.endRecord - 1};
        mDataDocument->GetSelectionObjectImpl().SetSelection(0, &start, &end);
    }
    // The document checks each, the source channel against the recording's channels too.
    for (const auto& [id, value] : options.settings)
        SetSetting(id, value, L"--set " + std::to_wstring(id) + L"=" + value);
}

void AnalyseRun::Analyse()
{
    Framework& framework = mHost.GetFramework();
    const ComRef<IMsgIdMessageClassObject> analyze = FindMessageClass(framework, L"NX_Analyze");
    ComRef<IMessageHandler> target;
    mDocument->QueryInterface(IID_IMessageHandler, target.OutVoid());
    if (!analyze || !target)
        throw Failure{kExitFailed, L"the module registers no \"NX_Analyze\""};
    {
        ComRef<IMessage> message;
        DISPPARAMS none = {nullptr, nullptr, 0, 0};
        if (FAILED(analyze->CreateMessage(0, &none, message.Out())) || !message)
            throw Failure{kExitFailed, L"\"NX_Analyze\" made no message"};
        framework.Dispatcher().SendMessage(message.Get(), target.Get());
    }
    if (PrintMessages(*mJob.Get(), mErr))
        throw Failure{kExitFailed, L"the analysis failed"};
    // The document refuses an empty or invalid region without a word: that is no analysis
    // that found nothing.
    LONG result = NX::Doc::kBatchRunStopped;
    if (FAILED(mJob->GetRunResult(&result)) || result == NX::Doc::kBatchRunStopped)
        throw Failure{kExitFailed, L"the analysis stopped before the end of its region"};
    if (result == NX::Doc::kBatchRunNotStarted)
        throw Failure{kExitFailed,
                      L"nothing was analysed: the region to analyse is empty or outside the recording"};
}

void AnalyseRun::Export(const Options& options)
{
    std::wstring path = options.output;
    const bool toOut = path.empty();
    if (toOut) {
        wchar_t folder[MAX_PATH] = {};
        wchar_t name[MAX_PATH] = {};
        if (!GetTempPathW(MAX_PATH, folder) || !GetTempFileNameW(folder, L"nxt", 0, name))
            throw Failure{kExitFailed, L"no temporary file for the table"};
        path = name;
    }
    const LONG format = (options.csv ? NX::Doc::kBatchExportCSV : NX::Doc::kBatchExportText) |
                        (options.recordColumn ? NX::Doc::kBatchExportRecordColumn : 0);
    const HRESULT hr = mJob->ExportTable(OWL::TBstrHandle(SysAllocString(path.c_str())).Get(), format);
    PrintMessages(*mJob.Get(), mErr);
    if (hr != S_OK) {
        if (toOut)
            DeleteFileW(path.c_str());
        throw Failure{kExitFailed, L"the table cannot be written to " + path + L" (" + HexResult(hr) + L")"};
    }
    if (toOut) {
        bool copied = false;
        {
            std::ifstream in(path.c_str(), std::ios::binary);
            const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            if (in && !in.bad()) {
                mOut << Latin1ToUtf8(bytes);
                mOut.flush();
                copied = mOut.good();
            }
        }
        DeleteFileW(path.c_str());
        // A table that did not reach its reader is a failed run, not a done one.
        if (!copied)
            throw Failure{kExitFailed, L"the table cannot be written to the standard output"};
    }
}

int RunAnalyse(const std::vector<std::wstring>& args, StandInHost& host, const std::wstring& exeFolder,
               std::ostream& out, std::wostream& err)
{
    Options options;
    try {
        options = ParseOptions(args);
    } catch (const OptionError& e) {
        err << L"analyse: " << e.what() << L"\n" << AnalyseUsage();
        return kExitUsage;
    }
    if (options.help) {
        const std::wstring help = AnalyseHelp();
        out << std::string(help.begin(), help.end());
        out.flush();
        return out ? kExitDone : kExitFailed;
    }
    ProgressEcho echo(host.GetProgress(), err);
    try {
        AnalyseRun run(host, exeFolder, out, err);
        run.Run(options);
    } catch (const Failure& failure) {
        err << L"analyse: " << failure.text << L"\n";
        return failure.code;
    }
    return kExitDone;
}

} // namespace Host::Analyse
