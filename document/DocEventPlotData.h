// The analysis document as its event plot source reads it.
#pragma once

#include "document/EventPlotDocument.h"

namespace NX::Doc {

class NXDoc;

class DocEventPlotData final : public EventPlotDocument
{
public:
    // Keeps a reference only, so the document must outlive this object.
    explicit DocEventPlotData(NXDoc& document) : mDocument(document) {}

    const StoredEvent* CurrentEvent() override;
    SettingsCollection& Settings() override;
    // 0.0 means the host gave no answer; check before dividing by it.
    double SecondsPerTick(int32_t block) override;
    IUnknown* HostData() override;
    // True only says a runner was asked: for parameter 58, value stays unwritten.
    bool GetEventValue(KVT::String& text, int32_t paramId, double* value) override;
    void GetSourceUnits(KVT::String& unit, int32_t& prefixCode) override;

private:
    NXDoc& mDocument;
};

} // namespace NX::Doc
