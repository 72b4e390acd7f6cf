// The analysis document's INXBatchJob face: a part of the document whose IUnknown is the
// document's.
#pragma once

#include "document/INXBatchJob.h"

#include <string>

namespace NX::Doc {

class NXDoc;

class NXDocBatchJob : public INXBatchJob
{
public:
    explicit NXDocBatchJob(NXDoc& document) : mDocument(document) {}
    virtual ~NXDocBatchJob() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE SetSetting(LONG id, BSTR value, BSTR* caption, BSTR* text) override;
    HRESULT STDMETHODCALLTYPE CheckSettings(LONG* id, BSTR* caption, BSTR* text) override;
    HRESULT STDMETHODCALLTYPE ExportTable(BSTR path, LONG format) override;
    HRESULT STDMETHODCALLTYPE GetSettingsStream(IPersistStreamInit** stream) override;
    HRESULT STDMETHODCALLTYPE TakeMessages(BSTR* lines, LONG* faults) override;
    HRESULT STDMETHODCALLTYPE GetRunResult(LONG* result) override;

    // A message box the document would show: kept, and answered with its first button.
    int KeepMessage(const std::wstring& caption, const std::wstring& text, UINT style);

private:
    NXDoc& mDocument;
    std::wstring mMessages;
    LONG mFaults = 0;
};

// The text read whole as a value of the setting's kind (Bool: "true", "false", "1" or "0";
// whole numbers for the integer kinds; a finite number for doubles), in the setting's own
// text form; false when it is not one.
bool ReadSettingText(int32_t kind, const std::wstring& text, std::wstring& canonical);

} // namespace NX::Doc
