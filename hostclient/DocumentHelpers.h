// Free functions through which the module asks the host's data document about channels,
// records, units, selections and calculations, installs calculations on channels, and turns
// channel references and numbers into text. Missing host objects are never errors: each
// function has its fallback.
#pragma once

#include "base/PrefixedUnit.h"
#include "base/String.h"
#include "platform/hostapi/IChannelCalc.h"
#include "platform/hostapi/IHostChannelText.h"
#include "platform/hostapi/IHostRecordData.h"
#include "platform/hostapi/IVYDetectionService.h"

#include <cstdint>
#include <string>
#include <vector>

// A channel that an expression refers to: 0-based, with the "r" or "v" in front of its "ch".
struct ParsedChannelReference
{
    int32_t channel = 0;
    bool r = false;
    bool v = false;

    bool operator==(const ParsedChannelReference&) const = default;
};

// The document's name as its ICustomDocument gives it; empty without one (printout titles).
KVT::String GetDocumentName(IUnknown* document);
// The largest of the document's three channel counts (each at least 16); 16 without one.
int32_t GetMaxChannelCount(IUnknown* document);
// The host's text of a referenced channel or object; "?" without a document.
KVT::String GetChannelText(IUnknown* document, LONGLONG reference, int32_t option);
// True when the referenced channel carries a calculation of the type; *calc (when asked
// for) gets its IChannelCalc with a reference, or null when it has none.
bool FindChannelCalc(IUnknown* document, LONGLONG reference, unsigned long typeId,
                     IChannelCalc** calc = nullptr);
// True when the host's channel service says that channel's data follows from channel from
// (a calculation reads it, directly or through other channels); false without that service.
// document: the host data document, or its data file.
bool IsComputedFrom(IUnknown* document, int32_t channel, int32_t from);
// The host's words that refuse writing a file at path (one it keeps for the document: the
// recording, its settings); empty when the host lets it be written or has no such check.
KVT::String GetWriteRefusal(IUnknown* document, const wchar_t* path);
// The detection preview's first range (the selection, else the views' range) as mapped
// positions, its record, and its span in ticks per pixel: the view's, or for a selection
// PreviewSpanFor of its length in ticks.
void GetPreviewRange(IUnknown* document, int32_t& record, LONGLONG& start, LONGLONG& end, double& span);
// The ticks from one mapped position to a later one, the records between them counted whole
// (0 when end comes first; data null: within one record only).
LONGLONG TicksBetween(IHostRecordData* data, LONGLONG start, LONGLONG end);
// The span ladder (ticks per pixel for a length in ticks): the first of 1, 2, 5 .. 1000 not below length /
// 400; 2000 above that.
double PreviewSpanFor(double length);
// The channel's value range in a record, scaled; false when the scale was not given.
bool GetChannelValueRange(IUnknown* document, int32_t channel, int32_t record, double& maximum,
                          double& minimum);
// The host's value range of a channel in a block into lowest and highest (the callers start
// them at the largest finite double and its negative); false, and both untouched, when the
// host gives no record information.
bool GetRecordTimeRange(IUnknown* document, int32_t channel, int32_t block, double& lowest, double& highest);
// Puts a calculation of the class, set up with the two texts, on the referenced channel or
// object. document: the host data document, or its data file (its own channel list is used).
bool InstallChannelCalc(IUnknown* document, unsigned long classId, const KVT::String& text,
                        const KVT::String& text2, LONGLONG reference);
bool ReadChannelTitle(IHostTextSource* source, LONG flags, KVT::PrefixedUnit& unit);
// data: the channel-data object (it answers IHostRecordData).
bool GetChannelTitle(IUnknown* data, int32_t channel, int32_t record, KVT::PrefixedUnit& unit);
bool GetChannelUnitsText(IUnknown* data, int32_t channel, int32_t record, KVT::PrefixedUnit& unit,
                         bool title);
bool ChannelTitleVariesByRecord(int32_t channel, IUnknown* data);
// True when the channel's unit (without its prefix) in some record differs from record 0's;
// false with fewer than two records.
bool GetChannelTitleOrName(int32_t channel, IUnknown* data);
bool IsHostFlagSet(IUnknown* document);
// The host's key text of a channel or object reference ("ch1", "Formula2") through the
// document information of a data file or data document. False, and the text empty, when it
// does not answer that interface or knows no such reference.
bool GetValueText(KVT::String& text, IUnknown* document, LONGLONG reference);
// The host's text of an object reference (kind 4), else "ch" and the channel number.
KVT::String ChannelReferenceText(IUnknown* object, LONGLONG reference);
// "ch" and the 1-based channel number.
KVT::String ChannelLabel(int32_t channel);
// The channels that an expression text uses ("ch3", "channel3", "rch3", "vch3"), first
// occurrences in order. The callers lower-case the text first.
void ParseChannelReferences(const KVT::String& text, std::vector<ParsedChannelReference>& references);
void LinkCalcChannel(IUnknown* source, int32_t objectId, int32_t channel);
void UnlinkCalcChannel(IUnknown* source, int32_t objectId, int32_t channel);
// precision significant digits; "infinity", "-infinity" or "NaN" when not finite.
std::wstring FormatDouble(double value, int32_t precision);
// The service of the sibling cycle-measuring extension attached to the document (its child
// of type kVYDetectionDocumentGUID), with a reference, or null.
IVYDetectionService* GetDocumentAttachedService(IUnknown* document);
