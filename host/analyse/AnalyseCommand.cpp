#include "host/analyse/AnalyseCommand.h"
#include "host/analyse/AnalyseRun.h"

#include "document/INXBatchJob.h"
#include "host/DataDocumentFactory.h"
#include "host/analyse/AnalyseOptions.h"
#include "host/analyse/ProgressEcho.h"
#include "host/calc/EvalCommand.h"
#include "host/data/CsvRecording.h"
#include "host/data/DataFile.h"
#include "host/docview/DocViewServices.h"
#include "hostclient/TypeIds.h"
#include "platform/hostapi/FrameworkIds.h"
#include "platform/hostapi/ICustomDocument.h"
#include "platform/hostapi/IMessageHandler.h"
#include "platform/hostapi/IMsgIdMessageClassObject.h"

#include <shlwapi.h>

#include <algorithm>
#include <fstream>
#include <cwchar>
#include <sstream>

namespace Host::Analyse {

namespace {

using NX::Doc::INXBatchJob;

std::wstring TakeBstr(BSTR& text)
{
    std::wstring value = text ? text : L"";
    SysFreeString(text);
    text = nullptr;
    return value;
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

Recording OpenSource(const std::wstring& source, double rate)
{
    const std::vector<std::wstring> names = Calc::SyntheticRecordingNames();
    if (std::find(names.begin(), names.end(), source) != names.end())
        return Calc::OpenRecording(source);
    CsvOptions options;
    if (rate > 0.0)
        options.secondsPerTick = 1.0 / rate;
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
        BSTR text = nullptr;
        face->GetName(0, &text);
        if (TakeBstr(text) == name)
            return face;
    }
    return {};
}

// The messages the module had since the last call, printed; true when one reports a fault.
bool PrintMessages(INXBatchJob& job, std::wostream& err)
{
    BSTR lines = nullptr;
    LONG faults = 0;
    if (FAILED(job.TakeMessages(&lines, &faults)))
        return false;
    err << TakeBstr(lines);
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
    if (!options.settingsFile.empty())
        LoadSettings(options.settingsFile);
    ApplyOptions(options);
    if (!options.saveSettingsFile.empty())
        SaveSettings(options.saveSettingsFile);
    LONG invalid = -1;
    BSTR caption = nullptr, text = nullptr;
    if (mJob->CheckSettings(&invalid, &caption, &text) != S_OK) {
        const std::wstring c = TakeBstr(caption);
        throw Failure{kExitUsage,
                      L"setting " + std::to_wstring(invalid) + L": " + c + L": " + TakeBstr(text)};
    }
    Analyse();
    Export(options);
}

void AnalyseRun::Open(const Options& options)
{
    Recording recording;
    try {
        recording = OpenSource(options.source, options.rate);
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
    if (SettingsStream()->Load(stream.Get()) != S_OK)
        throw Failure{kExitUsage, L"--settings " + path + L": not settings that --save-settings wrote"};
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
    BSTR caption = nullptr, text = nullptr;
    BSTR valueText = SysAllocString(value.c_str());
    const HRESULT hr = mJob->SetSetting(id, valueText, &caption, &text);
    SysFreeString(valueText);
    const std::wstring c = TakeBstr(caption);
    const std::wstring t = TakeBstr(text);
    if (FAILED(hr))
        throw Failure{kExitUsage, option + L": " + c + L": " + t};
}

void AnalyseRun::ApplyOptions(const Options& options)
{
    const Recording& recording = mFile->GetRecording();
    if (options.type)
        SetSetting(2000, std::to_wstring(*options.type), L"--type " + std::to_wstring(*options.type));
    // The document takes any channel number; one beyond the recording would analyse nothing.
    auto checkChannel = [&](long long index, const std::wstring& option) {
        if (index < 0 || static_cast<unsigned long long>(index) >= recording.channels.size())
            throw Failure{kExitUsage, option + L": the recording has " +
                                          std::to_wstring(recording.channels.size()) + L" channel(s)"};
    };
    if (options.channel) {
        const std::wstring option = L"--channel " + std::to_wstring(*options.channel);
        checkChannel(*options.channel - 1LL, option);
        SetSetting(2001, std::to_wstring(*options.channel - 1), option);
    }
    if (options.selection) {
        const SelectionOption& s = *options.selection;
        const std::wstring option = L"--selection " + std::to_wstring(s.startRecord) + L":" +
                                    std::to_wstring(s.startTick) + L"-" + std::to_wstring(s.endRecord) +
                                    L":" + std::to_wstring(s.endTick);
        auto inside = [&](int32_t record, int32_t tick) {
            return static_cast<size_t>(record) <= recording.records.size() &&
                   tick <= recording.records[static_cast<size_t>(record) - 1]->LengthTicks();
        };
        if (!inside(s.startRecord, s.startTick) || !inside(s.endRecord, s.endTick))
            throw Failure{kExitUsage, option + L": beyond the recording"};
        SetSetting(2004, L"true", option);
        const HostPosition start{s.startTick, s.startRecord - 1};
        const HostPosition end{s.endTick, s.endRecord - 1};
        mDataDocument->GetSelectionObjectImpl().SetSelection(0, &start, &end);
    }
    for (const auto& [id, value] : options.settings) {
        const std::wstring option = L"--set " + std::to_wstring(id) + L"=" + value;
        SetSetting(id, value, option);
        // Taken as a whole number by the document, so it reads whole here.
        if (id == 2001)
            checkChannel(std::wcstoll(value.c_str(), nullptr, 10), option);
    }
}

void AnalyseRun::Analyse()
{
    Framework& framework = mHost.GetFramework();
    const ComRef<IMsgIdMessageClassObject> analyze = FindMessageClass(framework, L"NX_Analyze");
    ComRef<IMessageHandler> target;
    mDocument->QueryInterface(IID_IMessageHandler, target.OutVoid());
    if (!analyze || !target)
        throw Failure{kExitFailed, L"the module registers no \"NX_Analyze\""};
    IMessage* message = nullptr;
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    if (FAILED(analyze->CreateMessage(0, &none, &message)) || !message)
        throw Failure{kExitFailed, L"\"NX_Analyze\" made no message"};
    framework.Dispatcher().SendMessage(message, target.Get());
    message->Release();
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
    BSTR pathText = SysAllocString(path.c_str());
    const HRESULT hr =
        mJob->ExportTable(pathText, options.csv ? NX::Doc::kBatchExportCSV : NX::Doc::kBatchExportText);
    SysFreeString(pathText);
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
            if (in) {
                mOut << in.rdbuf();
                mOut.flush();
                copied = !in.bad() && mOut.good();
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
