// The GUID families that the host fixes and the ids the module's framework code and its
// document use.
#pragma once

#include "hostclient/TypeIdClass.h"
#include "platform/hostapi/IAnalysisManager.h"

#include <cstdint>

namespace NX {

// {EE596533-6033-4239-AB75-E16551FB3410}: the module's document class.
inline constexpr GUID NXDocGUID = {
    0xEE596533, 0x6033, 0x4239, {0xAB, 0x75, 0xE1, 0x65, 0x51, 0xFB, 0x34, 0x10}};
// {52CC58B4-AE3A-4EF6-A798-F7A538176B93}: the module's event-draw classes, numbers 0 to 4.
inline constexpr GUID NXEventDrawGUID = {
    0x52CC58B4, 0xAE3A, 0x4EF6, {0xA7, 0x98, 0xF7, 0xA5, 0x38, 0x17, 0x6B, 0x93}};
// {2BC1B90F-A650-4BAB-B570-201C89C674D5}: the channel calculation's settings class.
inline constexpr GUID ChanCalcSettingsGUID = {
    0x2BC1B90F, 0xA650, 0x4BAB, {0xB5, 0x70, 0x20, 0x1C, 0x89, 0xC6, 0x74, 0xD5}};
// {3A0164E8-C511-47E2-B377-56B95126B505}: the Analysis View's class.
inline constexpr GUID AnalysisViewGUID = {
    0x3A0164E8, 0xC511, 0x47E2, {0xB3, 0x77, 0x56, 0xB9, 0x51, 0x26, 0xB5, 0x05}};
// {FD824C90-4410-4AE1-BC6E-C4FF47EA32C5}: the Table View's class.
inline constexpr GUID TableViewGUID = {
    0xFD824C90, 0x4410, 0x4AE1, {0xBC, 0x6E, 0xC4, 0xFF, 0x47, 0xEA, 0x32, 0xC5}};

} // namespace NX

// {5180D8B8-5FAC-412C-B29F-018FAF4A1788}: the host class of expression-driven data sources.
inline constexpr GUID kFormulaSourceGUID = {
    0x5180D8B8, 0x5FAC, 0x412C, {0xB2, 0x9F, 0x01, 0x8F, 0xAF, 0x4A, 0x17, 0x88}};
// {B0A0C0F3-5CE1-4496-9C30-593AF1BA0C97}: the host's record-data factory.
inline constexpr GUID kHostRecordDataFactoryGUID = {
    0xB0A0C0F3, 0x5CE1, 0x4496, {0x9C, 0x30, 0x59, 0x3A, 0xF1, 0xBA, 0x0C, 0x97}};
// {A82DEA2C-FAD5-4804-B205-729CBAAC649A}: host document events.
inline constexpr GUID kHostDocEventGUID = {
    0xA82DEA2C, 0xFAD5, 0x4804, {0xB2, 0x05, 0x72, 0x9C, 0xBA, 0xAC, 0x64, 0x9A}};
// {C6E94774-08F5-4D20-8407-0F7C3C2FA228}: host properties and host object kinds.
inline constexpr GUID kHostPropertyGUID = {
    0xC6E94774, 0x08F5, 0x4D20, {0x84, 0x07, 0x0F, 0x7C, 0x3C, 0x2F, 0xA2, 0x28}};

// The notification record that a document sends to the host: the id, then the 64-bit value
// directly behind it.
#pragma pack(push, 4)
struct HostNotificationKey
{
    std::uint32_t id;
    std::uint64_t value;
};
#pragma pack(pop)
static_assert(sizeof(HostNotificationKey) == 12, "the value follows the id without a gap");

unsigned long GetNXDocTypeId();
unsigned long GetNXDocCommandId1();
unsigned long GetNXDocCommandId2();
unsigned long GetNXDocCommandId4();
unsigned long GetNXDocCommandId6();
unsigned long GetNXDocCommandId7();
unsigned long GetNXDocCommandId8();
unsigned long GetNXDocCommandId9();
unsigned long GetNXDocCommandId10();
unsigned long GetNXDocCommandId12();

// Messages of the document: "NX_Analyze", "NX_TableView_CopyToDataSheet", "NX_ClearAnalysis".
using NXAnalyzeMsgId = MsgIdClass<&NX::NXDocGUID, 0>;
using NXCopyToDataSheetMsgId = MsgIdClass<&NX::NXDocGUID, 1>;
using NXClearAnalysisMsgId = MsgIdClass<&NX::NXDocGUID, 3>;

// The channel calculation's settings class (its GetTypeId answers this).
using ChanCalcSettingsTypeId = TypeIdClass<&NX::ChanCalcSettingsGUID, 0>;

unsigned long GetFormulaSourceTypeId();
unsigned long GetHostPropertyId2();
unsigned long GetHostPropertyId18();
unsigned long GetHostDocEventId4();
unsigned long GetHostDocEventId6();
// The host's graph display settings changed.
unsigned long GetHostDocEventId8();
unsigned long GetHostDocEventId14();
unsigned long GetHostDocEventId16();
unsigned long GetHostDocEventId18();
unsigned long GetHostDocEventId20();
unsigned long GetHostDocEventId22();
unsigned long GetHostDocEventId34();
unsigned long GetHostDocEventId44();
// Fills the record with host document event 52 and the value; returns the record.
HostNotificationKey* GetHostDocEventId52(HostNotificationKey* key, std::uint64_t value);
unsigned long GetHostChildEventId5();
unsigned long GetHostChildEventId6();
unsigned long GetHostChildEventId7();
// A fixed id of the host; no registry call.
unsigned long GetHostFixedEventId();
