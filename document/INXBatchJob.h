// What a program that runs the main job without a window asks of the analysis document: the
// settings dialog's part (settings by number from text, their check) and the Table View's
// export. Private to the module and the stand-in host (its command line, and its window, which
// reads a run's result and the settings through it).
#pragma once

#include "platform/hostapi/HostApiIid.h"

#include <ocidl.h>

namespace NX::Doc {

inline constexpr LONG kBatchExportText = 0;
inline constexpr LONG kBatchExportCSV = 1;
// Added to either: a first column "Record" with each row's record, from 1.
inline constexpr LONG kBatchExportRecordColumn = 0x100;

// How the document's last analysis run ended (GetRunResult).
inline constexpr LONG kBatchRunDone = 0;       // it went through its whole region
inline constexpr LONG kBatchRunNotStarted = 1; // no run yet, or its region was empty or invalid
inline constexpr LONG kBatchRunStopped = 2;    // it failed or was cancelled; its results are cleared

struct INXBatchJob : public IUnknown
{
    // Slot 3: the setting's value from text (all of the BSTR's length), read whole for its kind. E_INVALIDARG
    // when the text is not a value of that kind, or the value fails the setting's check: the setting keeps
    // its value and *caption and *text (each may be null) say why, as the settings dialog's balloon does.
    // Setting 2001 (the source channel) also gets its settings group.
    virtual HRESULT STDMETHODCALLTYPE SetSetting(LONG id, BSTR value, BSTR* caption, BSTR* text) = 0;
    // Slot 4: S_OK when every setting of the analysis type is valid; else S_FALSE with the
    // first invalid one's id, caption and text.
    virtual HRESULT STDMETHODCALLTYPE CheckSettings(LONG* id, BSTR* caption, BSTR* text) = 0;
    // Slot 5: the Table View's rows into the file as text or CSV (kBatchExport...), the
    // summary recomputed first when it is shown. Time columns get at least the figures that
    // tell one tick apart at their largest value (up to 10), so that a time late in a long
    // record is not rounded to a tenth of a second.
    virtual HRESULT STDMETHODCALLTYPE ExportTable(BSTR path, LONG format) = 0;
    // Slot 6: the document's persistent stream (the one the host keeps in the data file),
    // with a reference.
    virtual HRESULT STDMETHODCALLTYPE GetSettingsStream(IPersistStreamInit** stream) = 0;
    // Slot 7: the messages the document had for the user since the last call, one line each
    // ("caption: text"), and how many of them report a fault (error or warning). While the
    // job keeps them (KeepMessages) the document shows no message box: each is kept here and
    // answered with its first button.
    virtual HRESULT STDMETHODCALLTYPE TakeMessages(BSTR* lines, LONG* faults) = 0;
    // Slot 8: how the last analysis run ended (kBatchRun...): a run the document refuses
    // without a message must not pass for an analysis that found nothing.
    virtual HRESULT STDMETHODCALLTYPE GetRunResult(LONG* result) = 0;
    // Slot 9: the setting's value as the document keeps it (the stored text form).
    // E_INVALIDARG for no such setting.
    virtual HRESULT STDMETHODCALLTYPE GetSetting(LONG id, BSTR* value) = 0;
    // Slot 10: what the setting is ("minimum peak height (V)") and which values it takes
    // ("a number of 0 or more"), for a user who set it wrongly. S_OK when the settings
    // dialog's message for the setting already says what it takes, S_FALSE when that message
    // says nothing a user can act on (the accepted values are then the message to show);
    // E_INVALIDARG for no such setting.
    virtual HRESULT STDMETHODCALLTYPE DescribeSetting(LONG id, BSTR* name, BSTR* accepted) = 0;
    // Slot 11: the analysis type and the settings that decide what it detects, with their
    // values in the source channel's units, one text ("Action Potential (type 5): minimum
    // peak height 30 mV (setting 1006), ...").
    virtual HRESULT STDMETHODCALLTYPE DescribeDetection(BSTR* text) = 0;
    // Slot 12: how many events the last analysis run stored.
    virtual HRESULT STDMETHODCALLTYPE GetEventCount(ULONGLONG* count) = 0;
    // Slot 13: keep (non-zero) the module's diagnostic lines, the texts of its internal errors,
    // for TakeDiagnostics instead of writing them to the standard error stream, or (0) write
    // them there again: a command-line program decides what its user sees.
    virtual HRESULT STDMETHODCALLTYPE KeepDiagnostics(LONG keep) = 0;
    // Slot 14: the diagnostic lines kept since the last call, one a line; null when none.
    virtual HRESULT STDMETHODCALLTYPE TakeDiagnostics(BSTR* lines) = 0;
    // Slot 15: keep (non-zero) the document's message boxes for TakeMessages, or (0, as at
    // first) show them: a program without a person at the display keeps them, a window that
    // only reads the job's results leaves them to the user.
    virtual HRESULT STDMETHODCALLTYPE KeepMessages(LONG keep) = 0;
    // Slot 16: the stored value that the last load of the settings stream refused, as it was
    // stored (NULs and all, in a BSTR of its own length), so that it can be told in the words
    // of the same value given by number; S_FALSE (id -1, value null) when it refused none.
    virtual HRESULT STDMETHODCALLTYPE GetRefusedStoredValue(LONG* id, BSTR* value) = 0;
    // Slot 17: which analysis types' tables have the column of parameter id (bit t for type t)
    // and its short name in the first of them (the current type's when it is one), for a user
    // who asked for a column that this type's table lacks. E_INVALIDARG for no such column.
    virtual HRESULT STDMETHODCALLTYPE DescribeColumn(LONG id, LONG* types, BSTR* name) = 0;
    // Slot 18: how many events of the last analysis run are a stimulus without a response (their
    // value is the stimulus-only mark), and how many of them are stimuli at all.
    virtual HRESULT STDMETHODCALLTYPE CountStimuliWithoutResponse(ULONGLONG* without, ULONGLONG* stimuli) = 0;
};

} // namespace NX::Doc

// {D70027A8-1C09-4005-A34F-30FB192A8C67}: the module's own.
__CRT_UUID_DECL(NX::Doc::INXBatchJob, 0xD70027A8, 0x1C09, 0x4005, 0xA3, 0x4F, 0x30, 0xFB, 0x19, 0x2A, 0x8C,
                0x67)

namespace NX::Doc {
inline constexpr IID IID_INXBatchJob = {
    0xD70027A8, 0x1C09, 0x4005, {0xA3, 0x4F, 0x30, 0xFB, 0x19, 0x2A, 0x8C, 0x67}};
} // namespace NX::Doc
