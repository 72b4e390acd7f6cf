// One run of the main job: the recording opened on a data document, the module's analysis
// document made on it, its settings loaded and applied, the analysis and the table's export.
#pragma once

#include "document/INXBatchJob.h"
#include "host/StandInHost.h"
#include "host/analyse/AnalyseOptions.h"
#include "host/analyse/OutputTarget.h"
#include "host/data/DataDocument.h"
#include "host/data/DataFile.h"
#include "host/vy/CycleDetect.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/ICustomDocument.h"

#include <ostream>
#include <string>
#include <vector>

namespace Host::Analyse {

// A failed run: the message is printed as "analyse: " and the text, the code is the exit code.
struct Failure
{
    int code;
    std::wstring text;
};

// Why a file could not be written, in words ("its folder does not exist", "the disk is full").
std::wstring WriteFailureText(HRESULT hr);
// The same for a write to path; where writers' files beside it were in the way, with their names;
// a refusal that the path explains (a folder, a read-only file) in its words.
std::wstring WriteFailureText(HRESULT hr, const std::wstring& path);
// Why a file could not be opened for reading ("it is a folder", "there is no such file").
std::wstring ReadFailureText(HRESULT hr, const std::wstring& path);

// The full path of a file, or the text as given when it has none.
std::wstring FullPath(const std::wstring& path);
// True when both name one file: the same full path, or (through a link or another spelling)
// the same file of the same volume.
bool SameFile(const std::wstring& a, const std::wstring& b);

class AnalyseRun
{
public:
    AnalyseRun(StandInHost& host, const std::wstring& exeFolder, std::ostream& out, std::wostream& err)
        : mHost(host), mExeFolder(exeFolder), mOut(out), mErr(err)
    {
    }
    ~AnalyseRun()
    {
        mJob.Reset();
        if (mDocument && mDataDocument)
            mDataDocument->CloseModuleDocument(mDocument.Get());
    }

    void Run(const Options& options);

    // The steps of a run up to its settings' checks, which the host's window (gui) takes too:
    // outputs that would replace an input refused, the recording and the module's document on
    // it, the stored settings (the bundled example's with the example), the options, the checks.
    void Prepare(const Options& options);
    // The settings as the data file would keep them (the document's stored stream).
    std::string SettingsBytes();
    // The module's diagnostic lines kept for a failure's message (as Prepare does), or written
    // to the error stream again.
    void KeepDiagnostics(bool keep) { mJob->KeepDiagnostics(keep ? 1 : 0); }
    // The settings as they were loaded (before the options).
    const std::string& LoadedSettings() const { return mLoadedSettings; }
    // Writes the settings to path, replacing an earlier file only with a whole one.
    void SaveSettings(const std::wstring& path);
    // An output (--output, --save-settings) that names an input of the run, or the other
    // output, is refused before anything is read.
    void RefuseOverwritingInputs(const Options& options);
    // The words that refuse writing what ("--output", the Table View's "Export") to path when
    // it names a file the prepared run reads (its recording, --settings); empty when none.
    // reader: who reads it, in the words ("this run", or "this window" for gui's Export).
    std::wstring RefusalToReplaceInputs(const std::wstring& what, const std::wstring& path,
                                        const std::wstring& reader = L"this run") const;
    // The recording the run opened (a file's path or a synthetic recording's name).
    const std::wstring& Source() const { return mSource; }
    DataFile& File() { return *mFile.Get(); }
    DataDocument& HostDocument() { return *mDataDocument.Get(); }
    ICustomDocument* Document() { return mDocument.Get(); }

private:
    // A file the run reads: what it is to the run in words ("the recording", "the settings
    // file"), whether it is --settings, its full path.
    struct RunFile
    {
        std::wstring role;
        bool settings = false;
        std::wstring path;
    };
    static std::vector<RunFile> InputsOf(const Options& options);
    static std::wstring ReplacedInput(const std::wstring& what, const std::wstring& path,
                                      const std::vector<RunFile>& inputs, const std::wstring& reader);

    void Open(const Options& options);
    void LoadSettings(const std::wstring& path);
    // So is an output file that the system would not replace (read-only, a folder).
    void RefuseUnwritableOutputs(const Options& options);
    // The value of a number setting (NaN when there is none).
    double SettingNumber(int32_t id);
    // A detection window (1007 to 1008) that ends before it starts, refused where the type
    // searches in it.
    void CheckDetectionWindow(const Options& options, const std::wstring& where);
    // The bytes of the table (Latin-1, as a file holds them) or of the settings to a stream or
    // a device.
    void Deliver(TargetKind kind, const std::wstring& path, const std::string& bytes, bool table);
    void SetSetting(int32_t id, const std::wstring& value, const std::wstring& option);
    void ApplyOptions(const Options& options);
    void Analyse();
    void Export(const Options& options);
    // The first setting that the analysis would read and that fails its check, refused with
    // where it came from (--settings FILE, the example's settings).
    void CheckSettings(const std::wstring& where);
    // What the user reads for a refused setting: the settings dialog's message where it says
    // what the setting takes, else the setting's name and the values it takes.
    // A refusal of the settings' load, a stored value's in the words of the same value given
    // with --set.
    std::wstring StoredRefusal(const std::wstring& why);
    std::wstring Refusal(int32_t id, const std::wstring& caption, const std::wstring& text,
                         const std::wstring& value);
    // A run that found nothing says so, with the settings that decided it, or that the source
    // channel holds no numbers.
    void NoteNothingDetected();
    bool SourceHoldsNoNumbers(std::wstring& title);
    // Columns asked for with --set ID=1 that the analysis type's table lacks, with the types
    // that have them.
    void NoteColumnsNotShown(const Options& options);
    // Stimuli without a response: how many, and what their rows hold.
    void NoteStimuliWithoutResponse();
    // What the cycle detector noted of the records it read: the noise and the bound its rule
    // used, records whose baseline lay past the level, and the like.
    void NoteDetection();
    std::vector<VY::RecordNote> TakeRecordNotes();
    ComRef<IPersistStreamInit> SettingsStream();

    StandInHost& mHost;
    std::wstring mExeFolder;
    std::ostream& mOut;
    std::wostream& mErr;
    ComRef<DataFile> mFile;
    ComRef<DataDocument> mDataDocument;
    ComRef<ICustomDocument> mDocument;
    ComRef<NX::Doc::INXBatchJob> mJob;
    std::string mLoadedSettings;
    std::wstring mSource;
    std::vector<RunFile> mInputs;
    TargetKind mOutputKind = TargetKind::StandardOutput;
    TargetKind mSaveKind = TargetKind::File;
};

} // namespace Host::Analyse
