// A host data file: records, their timing, and the list of child data. Slot 72 is the
// host's; the stand-in orders the named operations before it and keeps the rest reserved.
#pragma once

#include "platform/hostapi/HostApiIid.h"
#include "platform/hostapi/HostDataTypes.h"
#include "platform/hostapi/IHostChildDataList.h"

// FormatTime's flags: the time of day, or the date.
inline constexpr LONG kFormatTimeOfDay = 0x200000;
inline constexpr LONG kFormatTimeDate = 0xE00000;

struct IHostDataFile : public IUnknown
{
    // Slot 3: what the file tells about one record; E_INVALIDARG for no such record.
    virtual HRESULT STDMETHODCALLTYPE GetRecordInfo(LONG record, HostRecordInfo* info) = 0;
    // Slot 4: the number of samples of a channel in the record that info describes.
    virtual HRESULT STDMETHODCALLTYPE GetSampleCount(LONG flags, const HostRecordInfo* info, LONG channel,
                                                     LONG* count) = 0;
    // Slot 5: the time of a position (tick low, record high) in seconds: the record's start
    // time plus tick x seconds per tick.
    virtual HRESULT STDMETHODCALLTYPE GetTimeOfPosition(LONGLONG position, double* seconds) = 0;
    // Slot 6: a time as text: flags kFormatTimeOfDay or kFormatTimeDate (code: 1 for 24-hour
    // time). The caller frees the text.
    virtual HRESULT STDMETHODCALLTYPE FormatTime(double seconds, LONG flags, LONG code, BSTR* text) = 0;
    // Slot 7: the key of a record as the online sink's record-start call names it (its
    // reference and start time); E_INVALIDARG for no such record.
    virtual HRESULT STDMETHODCALLTYPE ResolveRecord(LONGLONG* key, LONGLONG reference, double startTime) = 0;
    // Slot 8: the record index of a key from ResolveRecord.
    virtual HRESULT STDMETHODCALLTYPE GetRecordIndex(LONGLONG key, LONG* record) = 0;
    NORVEX_HOSTAPI_RESERVED(9)
    NORVEX_HOSTAPI_RESERVED(10)
    NORVEX_HOSTAPI_RESERVED(11)
    NORVEX_HOSTAPI_RESERVED(12)
    NORVEX_HOSTAPI_RESERVED(13)
    NORVEX_HOSTAPI_RESERVED(14)
    NORVEX_HOSTAPI_RESERVED(15)
    NORVEX_HOSTAPI_RESERVED(16)
    NORVEX_HOSTAPI_RESERVED(17)
    NORVEX_HOSTAPI_RESERVED(18)
    NORVEX_HOSTAPI_RESERVED(19)
    NORVEX_HOSTAPI_RESERVED(20)
    NORVEX_HOSTAPI_RESERVED(21)
    NORVEX_HOSTAPI_RESERVED(22)
    NORVEX_HOSTAPI_RESERVED(23)
    NORVEX_HOSTAPI_RESERVED(24)
    NORVEX_HOSTAPI_RESERVED(25)
    NORVEX_HOSTAPI_RESERVED(26)
    NORVEX_HOSTAPI_RESERVED(27)
    NORVEX_HOSTAPI_RESERVED(28)
    NORVEX_HOSTAPI_RESERVED(29)
    NORVEX_HOSTAPI_RESERVED(30)
    NORVEX_HOSTAPI_RESERVED(31)
    NORVEX_HOSTAPI_RESERVED(32)
    NORVEX_HOSTAPI_RESERVED(33)
    NORVEX_HOSTAPI_RESERVED(34)
    NORVEX_HOSTAPI_RESERVED(35)
    NORVEX_HOSTAPI_RESERVED(36)
    NORVEX_HOSTAPI_RESERVED(37)
    NORVEX_HOSTAPI_RESERVED(38)
    NORVEX_HOSTAPI_RESERVED(39)
    NORVEX_HOSTAPI_RESERVED(40)
    NORVEX_HOSTAPI_RESERVED(41)
    NORVEX_HOSTAPI_RESERVED(42)
    NORVEX_HOSTAPI_RESERVED(43)
    NORVEX_HOSTAPI_RESERVED(44)
    NORVEX_HOSTAPI_RESERVED(45)
    NORVEX_HOSTAPI_RESERVED(46)
    NORVEX_HOSTAPI_RESERVED(47)
    NORVEX_HOSTAPI_RESERVED(48)
    NORVEX_HOSTAPI_RESERVED(49)
    NORVEX_HOSTAPI_RESERVED(50)
    NORVEX_HOSTAPI_RESERVED(51)
    NORVEX_HOSTAPI_RESERVED(52)
    NORVEX_HOSTAPI_RESERVED(53)
    NORVEX_HOSTAPI_RESERVED(54)
    NORVEX_HOSTAPI_RESERVED(55)
    NORVEX_HOSTAPI_RESERVED(56)
    NORVEX_HOSTAPI_RESERVED(57)
    NORVEX_HOSTAPI_RESERVED(58)
    NORVEX_HOSTAPI_RESERVED(59)
    NORVEX_HOSTAPI_RESERVED(60)
    NORVEX_HOSTAPI_RESERVED(61)
    NORVEX_HOSTAPI_RESERVED(62)
    NORVEX_HOSTAPI_RESERVED(63)
    NORVEX_HOSTAPI_RESERVED(64)
    NORVEX_HOSTAPI_RESERVED(65)
    NORVEX_HOSTAPI_RESERVED(66)
    NORVEX_HOSTAPI_RESERVED(67)
    NORVEX_HOSTAPI_RESERVED(68)
    NORVEX_HOSTAPI_RESERVED(69)
    NORVEX_HOSTAPI_RESERVED(70)
    NORVEX_HOSTAPI_RESERVED(71)
    // Slot 72: the file's child-data list, with a reference.
    virtual HRESULT STDMETHODCALLTYPE GetChildDataList(IHostChildDataList** list) = 0;
};
NORVEX_HOSTAPI_IID(IHostDataFile, 0x00D49138, 0xCED6, 0x4233, 0xA0, 0x05, 0x89, 0x82, 0x35, 0xA6, 0x5D, 0x1C)
