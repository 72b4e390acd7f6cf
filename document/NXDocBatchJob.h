// The analysis document's INXBatchJob face: a part of the document whose IUnknown is the
// document's.
#pragma once

#include "document/INXBatchJob.h"
#include "document/NXSetting.h"

#include <string>

namespace NX::Doc {

class NXDoc;

class NXDocBatchJob : public INXBatchJob
{
public:
    explicit NXDocBatchJob(NXDoc& document) : mDocument(document) {}
    virtual ~NXDocBatchJob();
    NXDocBatchJob(const NXDocBatchJob&) = delete;
    NXDocBatchJob& operator=(const NXDocBatchJob&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE SetSetting(LONG id, BSTR value, BSTR* caption, BSTR* text) override;
    HRESULT STDMETHODCALLTYPE CheckSettings(LONG* id, BSTR* caption, BSTR* text) override;
    HRESULT STDMETHODCALLTYPE ExportTable(BSTR path, LONG format) override;
    HRESULT STDMETHODCALLTYPE GetSettingsStream(IPersistStreamInit** stream) override;
    HRESULT STDMETHODCALLTYPE TakeMessages(BSTR* lines, LONG* faults) override;
    HRESULT STDMETHODCALLTYPE GetRunResult(LONG* result) override;
    HRESULT STDMETHODCALLTYPE GetSetting(LONG id, BSTR* value) override;
    HRESULT STDMETHODCALLTYPE DescribeSetting(LONG id, BSTR* name, BSTR* accepted) override;
    HRESULT STDMETHODCALLTYPE DescribeDetection(BSTR* text) override;
    HRESULT STDMETHODCALLTYPE GetEventCount(ULONGLONG* count) override;
    HRESULT STDMETHODCALLTYPE KeepDiagnostics(LONG keep) override;
    HRESULT STDMETHODCALLTYPE TakeDiagnostics(BSTR* lines) override;
    HRESULT STDMETHODCALLTYPE KeepMessages(LONG keep) override;
    HRESULT STDMETHODCALLTYPE GetRefusedStoredValue(LONG* id, BSTR* value) override;
    HRESULT STDMETHODCALLTYPE DescribeColumn(LONG id, LONG* types, BSTR* name) override;
    HRESULT STDMETHODCALLTYPE CountStimuliWithoutResponse(ULONGLONG* without, ULONGLONG* stimuli) override;

    bool KeepsMessages() const { return mKeepMessages; }

    // A message box the document would show: kept, and answered with its first button.
    int KeepMessage(const std::wstring& caption, const std::wstring& text, UINT style);

private:
    static void KeepDiagnostic(void* job, const wchar_t* text);
    // A value that passes its setting's own check but that no analysis of this recording can
    // use: an analysis type outside 0 to 5, a source channel that the recording lacks.
    bool IsUsable(const NXSetting& setting) const;
    // Channels of the recording; 0 when it cannot tell.
    int32_t ChannelCount() const;
    // The shortest tick of the data file's records (seconds); 0 when it has none.
    double ShortestTick() const;

    NXDoc& mDocument;
    std::wstring mMessages;
    LONG mFaults = 0;
    bool mKeepMessages = false;
    std::wstring mDiagnostics;
};

} // namespace NX::Doc
