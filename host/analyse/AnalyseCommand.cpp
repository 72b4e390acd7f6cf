#include "host/analyse/AnalyseCommand.h"
#include "host/analyse/AnalyseRun.h"

#include "base/Latin1File.h"
#include "base/ShownText.h"
#include "document/INXBatchJob.h"
#include "host/DataDocumentFactory.h"
#include "host/analyse/AnalyseHelp.h"
#include "host/analyse/AnalyseOptions.h"
#include "host/analyse/OutputTarget.h"
#include "host/analyse/ProgressEcho.h"
#include "host/analyse/Utf8Stream.h"
#include "host/calc/EvalCommand.h"
#include "platform/owl/UniqueHandle.h"
#include "host/data/CsvRecording.h"
#include "host/data/DataFile.h"
#include "host/docview/DocViewServices.h"
#include "host/vy/CycleDetect.h"
#include "host/vy/CycleExtension.h"
#include "host/vy/DetectionValues.h"
#include "hostclient/TypeIds.h"
#include "platform/hostapi/FrameworkIds.h"
#include "platform/hostapi/ICustomDocument.h"
#include "platform/hostapi/IMessageHandler.h"
#include "platform/hostapi/IMsgIdMessageClassObject.h"
#include "platform/owl/UniqueHandle.h"

#include <shlwapi.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <cwchar>
#include <cwctype>
#include <sstream>

namespace Host::Analyse {

namespace {

using NX::Doc::INXBatchJob;

std::wstring TextOf(const OWL::TBstrHandle& text)
{
    return text ? text.Get() : L"";
}

// All of a BSTR's length: a NUL inside a value is part of it.
std::wstring Whole(const OWL::TBstrHandle& text)
{
    return text ? std::wstring(text.Get(), SysStringLen(text.Get())) : std::wstring();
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

// A message of the reader's: UTF-8 (a header's titles), else one character per byte. Control
// characters (a NUL byte in a cell) are shown as \xNN, so that none cuts the message short.
std::wstring WidenAscii(const std::string& text)
{
    std::wstring wide;
    const int n = text.empty() ? 0
                               : MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                                     static_cast<int>(text.size()), nullptr, 0);
    if (n > 0) {
        wide.assign(static_cast<size_t>(n), L'\0');
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
    } else {
        for (char c : text)
            wide += static_cast<wchar_t>(static_cast<unsigned char>(c));
    }
    std::wstring shown;
    for (wchar_t c : wide) {
        if (c < 0x20 && c != L'\t') {
            wchar_t code[8];
            swprintf(code, 8, L"\\x%02X", static_cast<unsigned>(c));
            shown += code;
        } else {
            shown += c;
        }
    }
    return shown;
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

// What keeps a text from being read as a number ("" when it reads as one): a space, a decimal
// comma, hex, a word such as nan, a value beyond a double's range, or anything else.
std::wstring NotANumber(const std::wstring& text)
{
    if (text.empty())
        return L"is empty, no number";
    for (wchar_t c : text)
        if (c < 0x20 || c == 0x7F)
            return L"holds a control character (code " + std::to_wstring(static_cast<unsigned>(c)) +
                   L"), no number";
    if (iswspace(text.front()) || iswspace(text.back()))
        return L"has a space before or after it; write the number alone";
    std::wstring lower;
    for (wchar_t c : text)
        lower += static_cast<wchar_t>(towlower(c));
    const std::wstring bare = lower[0] == L'+' || lower[0] == L'-' ? lower.substr(1) : lower;
    if (bare == L"nan" || bare == L"inf" || bare == L"infinity")
        return L"is no finite number";
    if (bare.compare(0, 2, L"0x") == 0)
        return L"is hexadecimal, which is not read; write it in decimal";
    // Digits, one point, an exponent: the number's own form.
    size_t i = 0, digits = 0;
    auto digit = [&](size_t at) { return at < bare.size() && bare[at] >= L'0' && bare[at] <= L'9'; };
    while (digit(i))
        ++i, ++digits;
    if (i < bare.size() && bare[i] == L'.')
        for (++i; digit(i); ++i)
            ++digits;
    if (digits > 0 && i < bare.size() && bare[i] == L'e') {
        size_t j = i + 1;
        if (j < bare.size() && (bare[j] == L'+' || bare[j] == L'-'))
            ++j;
        if (digit(j)) {
            while (digit(j))
                ++j;
            i = j;
        }
    }
    if (digits == 0 || i != bare.size()) {
        if (bare.find(L',') != std::wstring::npos && bare.find(L'.') == std::wstring::npos)
            return L"has a decimal comma; write a point (1.5, not 1,5)";
        return L"is not a number";
    }
    const double value = std::wcstod(text.c_str(), nullptr);
    if (!std::isfinite(value))
        return L"is beyond the largest number (about 1.8e308)";
    return {};
}

// The detection set of types 0 and 2, in the cycle-measuring extension's words.
constexpr int32_t kDetectionSetting = 1010;

// The earlier file of a name is replaced by a whole new one only: every write says so.
constexpr const wchar_t* kEarlierKept = L"; an earlier file of that name is left as it was";

} // namespace

std::wstring FullPath(const std::wstring& path)
{
    const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0)
        return path;
    std::wstring full(size, L'\0');
    const DWORD length = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
    if (length == 0 || length >= size)
        return path;
    full.resize(length);
    return full;
}

bool SameFile(const std::wstring& a, const std::wstring& b)
{
    if (_wcsicmp(FullPath(a).c_str(), FullPath(b).c_str()) == 0)
        return true;
    auto identity = [](const std::wstring& path, BY_HANDLE_FILE_INFORMATION& info) {
        const OWL::TFileHandle file(CreateFileW(path.c_str(), 0,
                                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        return file && GetFileInformationByHandle(file.Get(), &info);
    };
    BY_HANDLE_FILE_INFORMATION x = {}, y = {};
    return identity(a, x) && identity(b, y) && x.dwVolumeSerialNumber == y.dwVolumeSerialNumber &&
           x.nFileIndexHigh == y.nFileIndexHigh && x.nFileIndexLow == y.nFileIndexLow;
}

std::wstring WriteFailureText(HRESULT hr)
{
    switch (hr) {
    case HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND):
        return L"its folder does not exist";
    case HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND):
        return L"the file or its folder does not exist";
    case HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED):
    case STG_E_ACCESSDENIED:
        return L"writing there is not allowed (the file or its folder is read-only, or the name is a "
               L"folder's)";
    case HRESULT_FROM_WIN32(ERROR_WRITE_PROTECT):
        return L"the disk is write-protected";
    case HRESULT_FROM_WIN32(ERROR_DISK_FULL):
    case HRESULT_FROM_WIN32(ERROR_HANDLE_DISK_FULL):
    case STG_E_MEDIUMFULL:
        return L"the disk is full";
    case HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION):
    case HRESULT_FROM_WIN32(ERROR_LOCK_VIOLATION):
    case STG_E_SHAREVIOLATION:
        return L"another program holds the file open";
    case HRESULT_FROM_WIN32(ERROR_INVALID_NAME):
    case HRESULT_FROM_WIN32(ERROR_BAD_PATHNAME):
    case HRESULT_FROM_WIN32(ERROR_DIRECTORY):
        return L"it is not a valid file name";
    case HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE):
        return L"the name is too long";
    case E_OUTOFMEMORY:
        return L"there is not enough memory";
    case E_ABORT:
        return L"the export was stopped";
    default:
        break;
    }
    std::wstring text;
    wchar_t* system = nullptr;
    if (FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                           FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, static_cast<DWORD>(hr), 0, reinterpret_cast<wchar_t*>(&system), 0, nullptr) &&
        system) {
        const OWL::TLocalHandle owned(system);
        text = system;
        while (!text.empty() && (iswspace(text.back()) || text.back() == L'.'))
            text.pop_back();
    }
    if (text.empty())
        text = L"the system gave no reason";
    return text + L" (" + HexResult(hr) + L")";
}

std::wstring WriteFailureText(HRESULT hr, const std::wstring& path)
{
    if (hr == HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED) || hr == STG_E_ACCESSDENIED) {
        // Which of the reasons it is, where the path tells.
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            return L"it is a folder; name a file in it";
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
            return L"the file is read-only, and the system replaces no read-only file (clear its "
                   L"read-only mark, or name another file)";
    }
    std::wstring text = WriteFailureText(hr);
    if (hr != HRESULT_FROM_WIN32(ERROR_FILE_EXISTS) && hr != HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS))
        return text;
    // Only writers' files can be in the way of a writer: those whose writers are gone go now,
    // the rest are named.
    const std::vector<std::wstring> inTheWay = KVT::Latin1File::SweepTemporaries(path);
    for (size_t i = 0; i < inTheWay.size(); ++i)
        text += (i == 0 ? L"; in the way: " : L", ") + inTheWay[i];
    return text;
}

std::wstring ReadFailureText(HRESULT hr, const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return L"it is a folder; name the file that --save-settings wrote";
    switch (hr) {
    case HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND):
        return L"there is no such file";
    case HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED):
    case STG_E_ACCESSDENIED:
        return L"reading it is not allowed";
    default:
        return WriteFailureText(hr);
    }
}

namespace {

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

void AnalyseRun::Run(const Options& options)
{
    Prepare(options);
    // Its message boxes, which no one would answer, are printed.
    mJob->KeepMessages(1);
    // Only settings that passed their checks replace a saved file.
    if (!options.saveSettingsFile.empty())
        SaveSettings(options.saveSettingsFile);
    TakeRecordNotes();
    Analyse();
    Export(options);
    TakeDiagnostics(*mJob.Get());
    NoteNothingDetected();
    NoteColumnsNotShown(options);
    NoteStimuliWithoutResponse();
    NoteDetection();
}

void AnalyseRun::Prepare(const Options& given)
{
    Options options = given;
    if (options.source.empty()) {
        options.source = mExeFolder + L"\\examples\\ap.csv";
        if (options.settingsFile.empty())
            options.settingsFile = mExeFolder + L"\\examples\\ap.norvex";
    }
    mOutputKind = options.output.empty() ? TargetKind::StandardOutput : ClassifyTarget(options.output);
    mSaveKind =
        options.saveSettingsFile.empty() ? TargetKind::File : ClassifyTarget(options.saveSettingsFile);
    RefuseOverwritingInputs(options);
    RefuseUnwritableOutputs(options);
    mInputs = InputsOf(options);
    Open(options);
    // The module's own log lines are for a failure's message, never bare on the terminal.
    mJob->KeepDiagnostics(1);
    if (!options.settingsFile.empty())
        LoadSettings(options.settingsFile);
    mLoadedSettings = SettingsBytes();
    ApplyOptions(options);
    // Values given with --set were checked as they came: one refused here was stored.
    const std::wstring where = !given.settingsFile.empty() ? L"--settings " + given.settingsFile
                               : !options.settingsFile.empty()
                                   ? L"the example's settings " + options.settingsFile
                                   : L"the settings";
    CheckSettings(where);
    CheckDetectionWindow(options, where);
}

std::vector<AnalyseRun::RunFile> AnalyseRun::InputsOf(const Options& options)
{
    const bool synthetic = [&] {
        const std::vector<std::wstring> names = Calc::SyntheticRecordingNames();
        return std::find(names.begin(), names.end(), options.source) != names.end();
    }();
    // Full paths: a save dialog may change the folder relative paths start from.
    std::vector<RunFile> inputs;
    if (!synthetic)
        inputs.push_back({L"the recording", false, FullPath(options.source)});
    if (!options.settingsFile.empty())
        inputs.push_back({L"the settings file", true, FullPath(options.settingsFile)});
    return inputs;
}

std::wstring AnalyseRun::ReplacedInput(const std::wstring& what, const std::wstring& path,
                                       const std::vector<RunFile>& inputs, const std::wstring& reader)
{
    for (const RunFile& in : inputs) {
        // --save-settings may write back the settings it started from.
        if (what == L"--save-settings" && in.settings)
            continue;
        // Words, not the option's name: a message box would break a line inside "--settings".
        if (SameFile(path, in.path))
            return what + L" " + path + L": that is " + in.role + L" " + reader +
                   L" reads; give another file (it would be replaced)";
    }
    return {};
}

std::wstring AnalyseRun::RefusalToReplaceInputs(const std::wstring& what, const std::wstring& path,
                                                const std::wstring& reader) const
{
    return ReplacedInput(what, path, mInputs, reader);
}

void AnalyseRun::RefuseOverwritingInputs(const Options& options)
{
    struct Named
    {
        std::wstring option;
        std::wstring path;
    };
    const std::vector<RunFile> inputs = InputsOf(options);
    std::vector<Named> outputs;
    if (!options.output.empty())
        outputs.push_back({L"--output", options.output});
    if (!options.saveSettingsFile.empty())
        outputs.push_back({L"--save-settings", options.saveSettingsFile});
    for (const Named& out : outputs)
        if (const std::wstring refusal = ReplacedInput(out.option, out.path, inputs, L"this run");
            !refusal.empty())
            throw Failure{kExitUsage, refusal};
    // A device takes both (/dev/null): only a file would be replaced by the other's.
    if (outputs.size() == 2 && mOutputKind != TargetKind::Device &&
        SameFile(outputs[0].path, outputs[1].path))
        throw Failure{kExitUsage, L"--output and --save-settings name one file, " + outputs[0].path +
                                      L"; give each its own"};
}

void AnalyseRun::RefuseUnwritableOutputs(const Options& options)
{
    // A file the system would not replace fails now, before the recording is read and analysed
    // for nothing.
    const struct
    {
        const wchar_t* option;
        const std::wstring& path;
        TargetKind kind;
        const wchar_t* what;
    } outputs[] = {{L"--output", options.output, mOutputKind, L"the table"},
                   {L"--save-settings", options.saveSettingsFile, mSaveKind, L"the file"}};
    for (const auto& out : outputs) {
        if (out.path.empty() || out.kind != TargetKind::File)
            continue;
        const HRESULT hr = KVT::Latin1File::CheckTarget(out.path);
        if (FAILED(hr))
            throw Failure{kExitFailed, std::wstring(out.option) + L" " + out.path + L": " + out.what +
                                           L" cannot be written: " + WriteFailureText(hr, out.path) +
                                           kEarlierKept};
    }
}

double AnalyseRun::SettingNumber(int32_t id)
{
    OWL::TBstrHandle text;
    if (FAILED(mJob->GetSetting(id, text.Out())) || !text)
        return std::nan("");
    return std::wcstod(text.Get(), nullptr);
}

void AnalyseRun::CheckDetectionWindow(const Options& options, const std::wstring& where)
{
    // Each end passed its own check; a window that ends before it starts would be searched as
    // a single tick, which finds nothing: refused, in the words of the settings dialog's page.
    const auto type = static_cast<int32_t>(SettingNumber(2000));
    if (type != 3 && type != 4)
        return;
    const double start = SettingNumber(1007);
    const double end = SettingNumber(1008);
    if (!(end < start))
        return;
    // Named as the user gave them: by --set where they were, else where they were stored.
    std::wstring given;
    for (const int32_t id : {1007, 1008}) {
        std::wstring value;
        for (const auto& [setId, setValue] : options.settings)
            if (setId == id)
                value = setValue;
        OWL::TBstrHandle stored;
        mJob->GetSetting(id, stored.Out());
        given += (given.empty() ? L"" : L", ") +
                 (value.empty() ? std::to_wstring(id) + L"=" + TextOf(stored) + L" (" + where + L")"
                                : L"--set " + std::to_wstring(id) + L"=" + value);
    }
    auto ms = [](double value) {
        std::wostringstream text;
        text << value;
        return text.str();
    };
    throw Failure{kExitUsage,
                  given + L": Invalid Detection End: the Detection End (setting 1008, " + ms(end) +
                      L" ms after the stimulus) lies before the Detection Start (setting 1007, " + ms(start) +
                      L" ms), so the window in which responses and population spikes "
                      L"are searched would end before it starts; give 1008 a value of " +
                      ms(start) + L" or more, or 1007 one of " + ms(end) + L" or less"};
}

std::wstring AnalyseRun::Refusal(int32_t id, const std::wstring& caption, const std::wstring& text,
                                 const std::wstring& value)
{
    OWL::TBstrHandle nameText, acceptedText;
    const HRESULT described = mJob->DescribeSetting(id, nameText.Out(), acceptedText.Out());
    const std::wstring name = TextOf(nameText);
    const std::wstring accepted = TextOf(acceptedText);
    if (FAILED(described)) {
        if (id >= 0 && id <= 58) {
            // A parameter id without a column of its own.
            std::wstring none;
            for (int32_t other = 0; other <= 58; ++other)
                if (FAILED(mJob->DescribeSetting(other, nullptr, nullptr)))
                    none += (none.empty() ? L"" : L", ") + std::to_wstring(other);
            return L"there is no setting " + std::to_wstring(id) + L": parameter " + std::to_wstring(id) +
                   L" has no column in the table; the column ids are 0 to 58 but " + none +
                   L" (analyse --help maps each id to its parameter)";
        }
        return L"there is no setting " + std::to_wstring(id) +
               L"; the settings are 0 to 58 (the table's columns), 1000 to 1041 and 2000 to 2030 "
               L"(analyse --help lists the common ones)";
    }
    // The detection set: what the extension finds wrong with the text.
    if (id == kDetectionSetting) {
        const std::wstring why = VY::DiagnoseText(value);
        if (!why.empty())
            return L"setting 1010 (" + name + L"): " + why +
                   L"; for example 1010=mode=sd;function=negative;threshold=4";
    }
    // A number setting given a text that is no number: what is wrong with it, then what it takes.
    const bool number = accepted.find(L"number") != std::wstring::npos || accepted.find(L"multiple") == 0;
    if (number) {
        const std::wstring why = NotANumber(value);
        if (!why.empty())
            return L"\"" + KVT::ShownText(value) + L"\" " + why + L"; setting " + std::to_wstring(id) +
                   L" (" + name + L") takes " + accepted;
    }
    // The settings dialog's own message, where it tells the user what the setting takes.
    if (described == S_OK && !caption.empty() && !text.empty())
        return caption + L": " + text + L" (setting " + std::to_wstring(id) + L", " + name + L", takes " +
               accepted + L")";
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
    const std::wstring value = Whole(valueText);
    throw Failure{kExitUsage, where + L": " + std::to_wstring(invalid) + L"=" + KVT::ShownText(value) +
                                  L": " + Refusal(invalid, c, t, value)};
}

bool AnalyseRun::SourceHoldsNoNumbers(std::wstring& title)
{
    const Recording& recording = mFile->GetRecording();
    const double index = SettingNumber(2001);
    if (!(index >= 0.0) || index >= static_cast<double>(recording.channels.size()))
        return false;
    const auto channel = static_cast<size_t>(index);
    title = recording.channels[channel].title;
    for (const auto& record : recording.records) {
        // Generated samples are numbers.
        if (record->generator)
            return false;
        if (channel < record->samples.size() &&
            std::any_of(record->samples[channel].begin(), record->samples[channel].end(),
                        [](float v) { return std::isfinite(v); }))
            return false;
    }
    return true;
}

void AnalyseRun::NoteNothingDetected()
{
    ULONGLONG count = 0;
    if (FAILED(mJob->GetEventCount(&count)) || count > 0)
        return;
    std::wstring title;
    if (SourceHoldsNoNumbers(title)) {
        mErr << L"analyse: nothing was detected: the source channel " << SettingNumber(2001) + 1 << L" \""
             << title << L"\" holds no numbers (every one of its samples is empty or NaN); --channel N "
             << L"analyses another channel.\n";
        return;
    }
    OWL::TBstrHandle text;
    mJob->DescribeDetection(text.Out());
    mErr << L"analyse: nothing was detected with " << TextOf(text)
         << L". --set ID=VALUE changes a setting (amplitudes in SI units: --set 1006=0.002 is 2 mV); "
            L"analyse --help lists the common ones.\n";
}

void AnalyseRun::NoteColumnsNotShown(const Options& options)
{
    const auto type = static_cast<int32_t>(SettingNumber(2000));
    const std::vector<std::wstring>& names = AnalysisTypeNames();
    std::vector<int32_t> told;
    for (const auto& [id, value] : options.settings) {
        if (id < 0 || id > 58 || std::find(told.begin(), told.end(), id) != told.end())
            continue;
        // Only a column that is on now: the last --set of it may have turned it off again.
        OWL::TBstrHandle now;
        mJob->GetSetting(id, now.Out());
        const std::wstring on = TextOf(now);
        if (on != L"1" && on != L"true" && on != L"t")
            continue;
        LONG types = 0;
        OWL::TBstrHandle name;
        if (FAILED(mJob->DescribeColumn(id, &types, name.Out())) || (types & (1 << type)) != 0)
            continue;
        told.push_back(id);
        std::vector<std::wstring> offers;
        for (int32_t t = 0; t < static_cast<int32_t>(names.size()); ++t)
            if (types & (1 << t))
                offers.push_back(std::to_wstring(t) + L" " + names[static_cast<size_t>(t)]);
        std::wstring offered;
        for (size_t i = 0; i < offers.size(); ++i)
            offered += (i == 0 ? L"" : i + 1 == offers.size() ? L" and " : L", ") + offers[i];
        const size_t count = offers.size();
        const std::wstring typeName =
            type >= 0 && type < static_cast<int32_t>(names.size()) ? names[static_cast<size_t>(type)] : L"?";
        mErr << L"analyse: --set " << id << L"=" << value << L": the table of " << typeName << L" (type "
             << type << L") has no column " << id << L" (" << TextOf(name) << L"), so it is not shown; "
             << (count == 1 ? L"type " : L"types ") << offered << (count == 1 ? L" shows it" : L" show it")
             << L" (--type N).\n";
    }
}

std::vector<VY::RecordNote> AnalyseRun::TakeRecordNotes()
{
    const ComRef<VY::CycleExtension> extension = VY::FindCycleExtension(mHost.GetFramework());
    const ComRef<VY::CycleDetectClass> detector =
        extension ? extension->Detector() : ComRef<VY::CycleDetectClass>();
    return detector ? detector->TakeRecordNotes() : std::vector<VY::RecordNote>();
}

void AnalyseRun::NoteDetection()
{
    // In the unit of the source channel, which the detection function is (or is turned over).
    const Recording& recording = mFile->GetRecording();
    const double channel = SettingNumber(2001);
    const UnitText unit = channel >= 0.0 && channel < static_cast<double>(recording.channels.size())
                              ? recording.channels[static_cast<size_t>(channel)].unit
                              : UnitText();
    for (const std::wstring& text : VY::RunNoteTexts(TakeRecordNotes(), unit))
        mErr << L"analyse: " << text << L"\n";
}

void AnalyseRun::NoteStimuliWithoutResponse()
{
    ULONGLONG without = 0, stimuli = 0;
    if (FAILED(mJob->CountStimuliWithoutResponse(&without, &stimuli)) || without == 0)
        return;
    OWL::TBstrHandle text;
    mJob->DescribeDetection(text.Out());
    mErr << L"analyse: " << without << L" of " << stimuli << (stimuli == 1 ? L" stimulus" : L" stimuli")
         << L" had no response with " << TextOf(text) << L". ";
    // What such a row holds is the analysis's own: the evoked chain gives it a stand-in baseline,
    // the population spike's leaves it empty.
    if (static_cast<int32_t>(SettingNumber(2000)) == 3)
        mErr << L"Each still has its row: what is measured at fixed times after the stimulus (Value, "
                L"Slope, TimeDate, where shown), the response's cells empty, and a Baseline that is not "
                L"measured but the analysis's stand-in for a stimulus without a peak, its mark's value 1 x "
                L"0.999999 (0.999999 V: 1000 mV on a channel in mV), which Area is taken against. These "
                L"rows count in the summary's Avg, Min and Max as every row does.\n";
    else
        mErr << L"Each still has its row, empty but for TimeDate; its empty cells count in no summary.\n";
}

void AnalyseRun::Open(const Options& options)
{
    mSource = options.source;
    Recording recording;
    try {
        recording = OpenSource(options.source, options.rate, mHost.GetProgress(), mErr);
    } catch (const RecordingError& e) {
        // The whole message, a NUL byte of the file's included.
        std::string text = e.Line() > 0 ? "line " + std::to_string(e.Line()) + ": " : std::string();
        throw Failure{kExitFailed, options.source + L": " + WidenAscii(text + e.Detail())};
    } catch (const std::exception& e) {
        throw Failure{kExitFailed, options.source + L": " + WidenAscii(e.what())};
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

std::wstring AnalyseRun::StoredRefusal(const std::wstring& why)
{
    // A stored value the load refused: in the words that the same value given with --set gets,
    // after where the file holds it ("at byte 1234: the settings of channel 0: 1006=abc: ").
    LONG id = -1;
    OWL::TBstrHandle stored;
    if (mJob->GetRefusedStoredValue(&id, stored.Out()) != S_OK)
        return why;
    const std::wstring value = Whole(stored);
    const std::wstring named = std::to_wstring(id) + L"=" + KVT::ShownText(value) + L": ";
    const size_t at = why.find(named);
    OWL::TBstrHandle caption, text;
    if (at == std::wstring::npos || SUCCEEDED(mJob->SetSetting(id, stored.Get(), caption.Out(), text.Out())))
        return why;
    return why.substr(0, at + named.size()) + Refusal(id, TextOf(caption), TextOf(text), value);
}

void AnalyseRun::LoadSettings(const std::wstring& path)
{
    ComRef<IStream> stream;
    const HRESULT opened = SHCreateStreamOnFileEx(path.c_str(), STGM_READ | STGM_SHARE_DENY_WRITE,
                                                  FILE_ATTRIBUTE_NORMAL, FALSE, nullptr, stream.Out());
    if (FAILED(opened) || !stream)
        throw Failure{kExitUsage, L"--settings " + path + L": the file cannot be opened: " +
                                      ReadFailureText(FAILED(opened) ? opened : E_FAIL, path)};
    if (SettingsStream()->Load(stream.Get()) != S_OK) {
        const std::wstring why = StoredRefusal(TakeDiagnostics(*mJob.Get()));
        throw Failure{kExitUsage, L"--settings " + path + L": not settings that --save-settings wrote" +
                                      (why.empty() ? L"" : L" (" + why + L")")};
    }
    TakeDiagnostics(*mJob.Get());
    // As when the host reopens a data file: the document takes its settings up again.
    ComRef<ICustomDocument2> attached;
    if (SUCCEEDED(mDocument->QueryInterface(IID_ICustomDocument2, attached.OutVoid())) && attached)
        attached->Attached();
}

std::string AnalyseRun::SettingsBytes()
{
    ComRef<IStream> memory;
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, memory.Out())) || !memory)
        throw Failure{kExitFailed, L"the settings: " + WriteFailureText(E_OUTOFMEMORY)};
    const HRESULT saved = SettingsStream()->Save(memory.Get(), FALSE);
    if (saved != S_OK)
        throw Failure{kExitFailed,
                      L"the analysis document did not give its settings (" + HexResult(saved) + L")"};
    HGLOBAL global = nullptr;
    GetHGlobalFromStream(memory.Get(), &global);
    STATSTG stat = {};
    memory->Stat(&stat, STATFLAG_NONAME);
    std::string bytes;
    if (global && stat.cbSize.QuadPart > 0) {
        if (const OWL::TGlobalLock<const char> data(global); data)
            bytes.assign(data.Get(), static_cast<size_t>(stat.cbSize.QuadPart));
    }
    return bytes;
}

void AnalyseRun::SaveSettings(const std::wstring& path)
{
    // The stream into memory first, then the bytes to a file that replaces the earlier one only
    // when it is whole.
    std::string bytes;
    try {
        bytes = SettingsBytes();
    } catch (const Failure& failure) {
        throw Failure{failure.code, L"--save-settings " + path + L": " + failure.text + kEarlierKept};
    }
    // A device takes the bytes as they come (the window's Save As may name another target than
    // --save-settings did).
    if (const TargetKind kind = ClassifyTarget(path); kind != TargetKind::File) {
        Deliver(kind, path, bytes, false);
        return;
    }
    KVT::Latin1File file(path.c_str());
    file.AppendBytes(bytes);
    const HRESULT hr = file.Close();
    if (FAILED(hr))
        throw Failure{kExitFailed, L"--save-settings " + path + L": the file cannot be written: " +
                                       WriteFailureText(hr, path) + kEarlierKept};
}

void AnalyseRun::SetSetting(int32_t id, const std::wstring& value, const std::wstring& given)
{
    // The value as a message shows it: a long one cut, with its length.
    const size_t equals = given.find(L'=');
    const std::wstring option = equals == std::wstring::npos
                                    ? given
                                    : given.substr(0, equals + 1) + KVT::ShownText(given.substr(equals + 1));
    OWL::TBstrHandle caption, text;
    const OWL::TBstrHandle valueText(SysAllocStringLen(value.data(), static_cast<UINT>(value.size())));
    // The objects the document makes for itself are no values to give.
    if (id >= 2023 && id <= 2025)
        throw Failure{kExitUsage, option + L": setting " + std::to_wstring(id) +
                                      L" names an object that the analysis document makes itself (the "
                                      L"host's formula objects); it cannot be given"};
    const HRESULT hr = mJob->SetSetting(id, valueText.Get(), caption.Out(), text.Out());
    const std::wstring c = TextOf(caption);
    const std::wstring t = TextOf(text);
    if (FAILED(hr))
        throw Failure{kExitUsage, option + L": " + Refusal(id, c, t, value)};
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
    const LONG format = (options.csv ? NX::Doc::kBatchExportCSV : NX::Doc::kBatchExportText) |
                        (options.recordColumn ? NX::Doc::kBatchExportRecordColumn : 0);
    if (mOutputKind == TargetKind::File) {
        const std::wstring& path = options.output;
        const HRESULT hr = mJob->ExportTable(OWL::TBstrHandle(SysAllocString(path.c_str())).Get(), format);
        PrintMessages(*mJob.Get(), mErr);
        if (hr != S_OK)
            throw Failure{kExitFailed, L"--output " + path + L": the table cannot be written: " +
                                           WriteFailureText(hr, path) + kEarlierKept};
        return;
    }
    // A stream or a device takes the table as it comes: it is written whole to a temporary file
    // first, so that a failed export sends nothing.
    wchar_t folder[MAX_PATH] = {};
    wchar_t name[MAX_PATH] = {};
    if (!GetTempPathW(MAX_PATH, folder) || !GetTempFileNameW(folder, L"nxt", 0, name))
        throw Failure{kExitFailed, L"no temporary file for the table"};
    const std::wstring path = name;
    const HRESULT hr = mJob->ExportTable(OWL::TBstrHandle(SysAllocString(path.c_str())).Get(), format);
    PrintMessages(*mJob.Get(), mErr);
    if (hr != S_OK) {
        DeleteFileW(path.c_str());
        throw Failure{kExitFailed, L"the table cannot be written to a temporary file " + path + L": " +
                                       WriteFailureText(hr)};
    }
    std::string bytes;
    bool read = false;
    {
        std::ifstream in(path.c_str(), std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        read = in && !in.bad();
    }
    DeleteFileW(path.c_str());
    if (!read)
        throw Failure{kExitFailed, L"the table cannot be read back from its temporary file " + path};
    Deliver(mOutputKind, options.output, bytes, true);
}

void AnalyseRun::Deliver(TargetKind kind, const std::wstring& path, const std::string& bytes, bool table)
{
    const std::wstring option = table ? L"--output" : L"--save-settings";
    const std::wstring what = table ? L"the table" : L"the settings";
    HRESULT hr = S_OK;
    switch (kind) {
    case TargetKind::StandardOutput:
        // The table as the standard output always shows it: UTF-8 for a terminal or a reader.
        if (table) {
            mOut << Latin1ToUtf8(bytes);
        } else {
            mOut.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
        mOut.flush();
        if (!mOut.good())
            throw Failure{kExitFailed, what + L" cannot be written to the standard output"};
        return;
    case TargetKind::StandardError:
        mErr.flush();
        hr = WriteToHandle(GetStdHandle(STD_ERROR_HANDLE), table ? Latin1ToUtf8(bytes) : bytes);
        break;
    case TargetKind::Device:
        hr = WriteToDevice(path, bytes);
        break;
    case TargetKind::File:
        return;
    }
    if (FAILED(hr))
        throw Failure{kExitFailed,
                      option + L" " + path + L": " + what + L" cannot be written: " + WriteFailureText(hr)};
}

int RunAnalyse(const std::vector<std::wstring>& args, StandInHost& host, const std::wstring& exeFolder,
               std::ostream& out, std::wostream& err)
{
    Options options;
    try {
        options = ParseOptions(args);
    } catch (const OptionError& e) {
        err << L"analyse: " << e.Text() << L"\n" << AnalyseUsage();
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
