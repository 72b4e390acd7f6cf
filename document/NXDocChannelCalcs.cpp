// The document's side of the "Norvex" channel calculations: after a run or a change of the
// analysis type, each channel that shows a parameter is refreshed (with automatic scaling, on
// the new values), or turned off when the analysis type no longer measures that parameter.
#include "document/NXDoc.h"

#include "base/XKVT.h"
#include "document/ChanCalcRunValues.h"
#include "document/ChanCalcSettings.h"
#include "document/CycleDetector.h"
#include "document/ParamTable.h"
#include "document/SettingIds.h"
#include "document/SettingsCollection.h"
#include "hostclient/DocumentHelpers.h"
#include "hostclient/HostAccessors.h"
#include "hostclient/OwnObject.h"
#include "hostclient/TypeIdClass.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/ICalculation.h"
#include "platform/hostapi/IHostChannelCommand.h"
#include "platform/hostapi/IHostDocumentInfo.h"
#include "platform/hostapi/IMessage.h"

#include <algorithm>
#include <cmath>

namespace NX::Doc {

namespace {

constexpr UINT kCalcsTurnedOffString = 118; // "One or more channel calculations are not available ..."

// Asks the host to turn the calculation of a channel off; false when the host has no such
// command or it could not be sent.
bool SendChannelCalcOff(HUXMessageSender& sender, int32_t channel)
{
    IObjectFactory* factory = ObjectFactoryAccessor::Get();
    if (!factory)
        return false;
    const unsigned long id = TypeIdClass<&kHostChannelCommandGUID, kChannelCalcOffCommand>::GetTypeId();
    ComRef<IHostChannelCommand> command;
    if (FAILED(factory->CreateInstance(nullptr, id, IID_IHostChannelCommand, command.OutVoid())) || !command)
        return false;
    command->Set(0, channel, 0);
    ComRef<IMessage> message;
    if (FAILED(command->QueryInterface(IID_IMessage, message.OutVoid())) || !message)
        return false;
    return SUCCEEDED(sender.Send(nullptr, message.Get()));
}

// The highest and lowest value of a parameter over the analysis's events: what automatic
// scaling sets the channel's scale to. False when no event has a value of it.
bool MeasureEvents(const CycleDetector* runner, int32_t param, float& top, float& bottom)
{
    bool any = false;
    if (runner)
        ChanCalc::WidenByRunEvents(*runner, 0, runner->GetEventCount(), param, top, bottom, any);
    return any;
}

} // namespace

void NXDoc::RefreshChannelCalcs()
{
    IHostDrevikDocument* data = GetDataDocument();
    if (!data)
        return;
    const SettingsCollection& settings = GetSettings();
    const int32_t type = settings.GetAnalysisType();
    const ParamTable& table = settings.GetParamTable();
    const unsigned long calcClass = ChanCalc::SettingsCOM::GetTypeId();
    bool refreshed = false;
    bool turnedOff = false;
    const int32_t count = GetMaxChannelCount(data);
    for (int32_t channel = 0; channel < count; ++channel) {
        ComRef<IChannelCalc> calculation;
        if (!FindChannelCalc(data, MakeChannelReference(channel, kRefKindChannel), calcClass,
                             calculation.Out()) ||
            !calculation)
            continue;
        ComRef<IPersistObject> persist;
        calculation->GetSettings(persist.Out());
        auto* calcSettings = OwnObject<ChanCalc::SettingsCOM>(persist.Get());
        const int32_t row = calcSettings ? table.FindRow(type, calcSettings->mParam) : -1;
        if (row >= 0 && table.GetDescriptor(type, row).mParamId >= 0) {
            // Automatic scaling follows the values of each new analysis; one without values
            // (none found, or cleared) keeps the scale the channel has.
            if (float top = 0.0f, bottom = 0.0f;
                calcSettings->mAutoScale &&
                MeasureEvents(GetCycleDetector(), calcSettings->mParam, top, bottom)) {
                calcSettings->mTop = top;
                calcSettings->mBottom = bottom;
            }
            ComRef<ICalculation> host;
            if (SUCCEEDED(calculation->QueryInterface(IID_ICalculation, host.OutVoid())) && host)
                host->Refresh(persist.Get(), 0, table.GetCount(type));
            refreshed = true;
        } else {
            SendChannelCalcOff(*this, channel);
            turnedOff = true;
        }
    }
    if (refreshed || turnedOff)
        data->RefreshChannels(0);
    if (turnedOff)
        ShowMessage(kCalcsTurnedOffString, MB_ICONINFORMATION);
}

} // namespace NX::Doc
