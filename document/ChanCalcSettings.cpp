/*
 * Stores the channel's settings as one line of tab-separated text and hands it to the host's
 * streams through Load and Save. FormatLine and ParseLine must keep the same field order: version,
 * parameter, top, bottom, decimals, automatic scaling, channel, end mark. A field added to one has
 * to be added to the other at the same place.
 */
#include "document/ChanCalcSettings.h"

#include "base/StringStream.h"
#include "base/XKVT.h"
#include "hostclient/TypeIds.h"
#include "platform/hostapi/IBinInStream.h"
#include "platform/hostapi/IBinOutStream.h"

#include <locale>
#include <sstream>

namespace NX::ChanCalc {

SettingsCOM::SettingsCOM(const SettingsCOM* other, int32_t channel)
{
    if (other) {
        mParam = other->mParam;
        mTop = other->mTop;
        mBottom = other->mBottom;
        mDecimals = other->mDecimals;
        mAutoScale = other->mAutoScale;
    }
    mChannel = channel;
}

void* SettingsCOM::InternalQueryInterface(REFIID iid)
{
    if (iid == kOwnIid)
        return this;
    return SimpleUnknownImp1<IPersistObject, 1>::InternalQueryInterface(iid);
}

unsigned long SettingsCOM::GetTypeId()
{
    return ChanCalcSettingsTypeId::GetTypeId();
}

unsigned long SettingsCOM::GetSettingsClassId()
{
    return TypeIdClass<&NX::ChanCalcSettingsGUID, 1>::GetTypeId();
}

KVT::String SettingsCOM::FormatLine() const
{
    KVT::Automation::ClassicOStringStream out;
    // The default settings give 1, 2, 1, -1, 4, 1, 0 and 777.
    out << kLineVersion << L'\t' << mParam << L'\t' << mTop << L'\t' << mBottom << L'\t' << mDecimals << L'\t'
        << (mAutoScale ? 1 : 0) << L'\t' << mChannel << L'\t' << kEndMark << L'\n';
    return out.GetString();
}

bool SettingsCOM::ParseLine(const std::wstring& line)
{
    std::wistringstream in(line);
    // A new stream takes the program's global locale. One with a decimal comma would stop reading
    // 0.5 at the point and fail the fields after it.
    in.imbue(std::locale::classic());
    unsigned version = 0;
    int32_t param = mParam;
    int32_t autoScale = mAutoScale ? 1 : 0;
    int32_t end = 0;
    in >> version >> param >> mTop >> mBottom >> mDecimals >> autoScale;
    // Any number but 0 switches automatic scaling on.
    mAutoScale = autoScale != 0;
    in >> mChannel >> end;
    // The id is kept as read, even outside the parameter table, so that the line round-trips.
    mParam = param;
    // The writer ends the line with a line feed: a line cut short is damaged.
    return in && end == kEndMark && in.get() == L'\n';
}

HRESULT SettingsCOM::Load(IBinInStream* stream)
{
    if (!stream)
        return E_POINTER;
    return KVT::CallAtBoundary([&]() -> HRESULT {
        KVT::String line;
        HRESULT hr;
        {
            // The scope ends the out parameter before line is read below.
            KVT::StringOutParam out(line);
            hr = stream->ReadString(out);
        }
        if (FAILED(hr))
            return hr;
        // A damaged line is reported as E_FAIL, yet fields read before the damage have already
        // changed.
        return ParseLine(line.ToWString()) ? S_OK : E_FAIL;
    });
}

HRESULT SettingsCOM::Save(IBinOutStream* stream)
{
    if (!stream)
        return E_POINTER;
    return KVT::CallAtBoundary([&]() -> HRESULT { return stream->WriteString(FormatLine().GetInterface()); });
}

HRESULT SettingsCOM::GetClassId(long* classId)
{
    if (!classId)
        return E_POINTER;
    return KVT::CallAtBoundary([&]() -> HRESULT {
        *classId = static_cast<long>(GetSettingsClassId());
        return S_OK;
    });
}

} // namespace NX::ChanCalc
