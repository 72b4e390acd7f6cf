/*
 * Answers axis unit queries for a trace whose units a mapper derives from a source channel.
 * GetUnits and GetUnitsEx both go through MapUnits, which reads the source units of the record and
 * lets the mapper turn them into a text and a prefix index. The scale pair follows from that
 * prefix, while range and factor still come from the base class.
 */
#include "traceplot/CustomUnitsPolyLineTraceDrawer.h"

#include "platform/hostapi/IHostRecordData.h"

namespace DrevikDraw {

CustomUnitsPolyLineTraceDrawer::CustomUnitsPolyLineTraceDrawer(int ignored, LONGLONG channel,
                                                               UnitMapper* mapper, int axis,
                                                               const COLORREF* colour, LONGLONG secondChannel)
    : PolyLineTraceDrawer(ignored, channel, axis, colour, secondChannel), mMapper(mapper)
{
}

CustomUnitsPolyLineTraceDrawer::~CustomUnitsPolyLineTraceDrawer()
{
    DeleteUnitMapper(mMapper);
}

bool CustomUnitsPolyLineTraceDrawer::MapUnits(int axis, LONG record, KVT::String& units, int& prefix,
                                              short* flag)
{
    int own = 0;
    IHostRecordData* data = GetRecordData();
    // These checks come before the first write, so a refusal leaves units, prefix and flag as the
    // caller had them.
    if (!mMapper || DrawerChannelIndex(mChannel) < 0 || FAILED(GetAxis(&own)) || own != axis || !data)
        return false;
    if (flag)
        data->HasChannelData(UnitFlags(), record, DrawerChannelIndex(mChannel), flag);
    KVT::String source;
    HRESULT hr = E_FAIL;
    {
        KVT::StringOutParam out(source);
        hr = data->GetChannelUnits(mMapper->GetRequestFlags() | kReaderFlags, record,
                                   mMapper->GetSourceChannel(), out);
    }
    // A failed read does not stop the mapping; flag alone reports it, as -1.
    if (FAILED(hr) && flag)
        *flag = -1;
    prefix = 1;
    mMapper->MapUnits(units, source, 1, &prefix);
    return true;
}

HRESULT CustomUnitsPolyLineTraceDrawer::GetUnits(int axis, LONG record, IAutoKVTString** text, short* flag)
{
    return GetUnitsEx(axis, record, text, flag, nullptr, nullptr, nullptr);
}

HRESULT CustomUnitsPolyLineTraceDrawer::GetUnitsEx(int axis, LONG record, IAutoKVTString** text, short* flag,
                                                   double* pair, double* range, double* factor)
{
    if (text)
        *text = nullptr;
    KVT::String units;
    int prefix = 1;
    if (!MapUnits(axis, record, units, prefix, flag))
        return S_FALSE;
    if (text)
        *text = units.GetInterfaceAddRef();
    if (pair || range || factor) {
        // The base gets no text or flag pointer, so it can't overwrite the answers above. With a
        // prefix factor of 1000, pair[0] becomes 0.001.
        double own[2] = {1.0, 0.0};
        PolyLineTraceDrawer::GetUnitsEx(axis, record, nullptr, nullptr, own, range, factor);
        if (pair) {
            pair[0] = 1.0 / UnitPrefixFactor(prefix);
            pair[1] = GetAxisMode() == 0 ? 0.0 : own[1];
        }
    }
    return S_OK;
}

} // namespace DrevikDraw
