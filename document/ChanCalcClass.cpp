/*
 * Presents the channel calculation to the host through two class objects: one makes calculations
 * and runs the settings dialog, the other makes settings objects, with defaults or from a stream.
 * Both answer identity queries from one shared CalcClassData through the HandOut helpers. The main
 * path is ShowSettingsDialog: it refuses unsuitable channels and documents, lets the dialog edit a
 * working copy, measures the scale if asked to, requests the display range and hands the copy
 * back. With automatic scaling it may leave a host update open when it returns, which the later
 * installation of the settings ends.
 */
#include "document/ChanCalcClass.h"
#include "platform/owl/UniqueHandle.h"

#include "base/ReleaseGuard.h"
#include "base/ResourceString.h"
#include "base/ScopeExit.h"
#include "base/String.h"
#include "base/XKVT.h"
#include "document/AnalysisType.h"
#include "document/ChanCalc.h"
#include "document/ChanCalcRunValues.h"
#include "document/ChanCalcDlg.h"
#include "document/ChanCalcSettings.h"
#include "document/DrevikDataChildData.h"
#include "document/FormulaCalcTypeId.h"
#include "document/NXDoc.h"
#include "document/SettingsCollection.h"
#include "hostclient/ChannelCalcBase.h"
#include "hostclient/DocumentHelpers.h"
#include "hostclient/HUXCommands.h"
#include "hostclient/HUXMessageSender.h"
#include "hostclient/HostAccessors.h"
#include "hostclient/OwnObject.h"
#include "hostclient/TypeIds.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/IHostDocument.h"
#include "platform/hostapi/IHostDocumentInfo.h"
#include "platform/hostapi/IHostFormulaSettings.h"
#include "platform/hostapi/IMessageHandler.h"

#include <vector>

namespace {

HRESULT HandOutName(const wchar_t* text, BSTR* name)
{
    if (!name)
        return E_POINTER;
    OWL::ReplaceBstr(name);
    *name = SysAllocString(text);
    return *name ? S_OK : E_OUTOFMEMORY;
}

// Hands out the address of the constant itself, not a copy, so own must outlive the caller's use
// of it and may not be a temporary.
HRESULT HandOutCategory(const GUID& own, const GUID** category)
{
    if (!category)
        return E_POINTER;
    *category = &own;
    return S_OK;
}

// Compares addresses first, which settles the query for a pointer that came from HandOutCategory,
// then the values. A null category gives S_FALSE, not an error.
HRESULT AnswerCategory(const GUID& own, const GUID* category)
{
    return category == &own || (category && *category == own) ? S_OK : S_FALSE;
}

HRESULT HandOutClassId(unsigned long (*id)(), unsigned long* classId)
{
    if (!classId)
        return E_POINTER;
    return KVT::CallAtBoundary([&]() -> HRESULT {
        *classId = id();
        return S_OK;
    });
}

// Wraps the text in a string object and gives the caller a reference of its own, which outlives
// the temporary made here. The out pointer is cleared before the guarded call, so that a failure
// inside leaves null in it.
HRESULT HandOutText(const wchar_t* text, IAutoKVTString** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    return KVT::CallAtBoundary([&]() -> HRESULT {
        *out = KVT::String(text).GetInterfaceAddRef();
        return S_OK;
    });
}

constexpr UINT kSiblingMissingString = 113; // "Norvex requires the Vantormetry standard extension."
constexpr UINT kCaptionString = 119;        // "Norvex"
constexpr UINT kCalcCaptionString = 122;    // "Norvex"
constexpr UINT kSourceChannelString = 126;  // "... can not be set on the Norvex source channel."
constexpr UINT kNoAnalysisTypeString = 200; // "Choose an analysis type before ..."
// The host's message that sets a channel's display range: the kind word 817, the channel, top
// and bottom; the channel calculation's sample range is the whole display.
constexpr std::uint32_t kChannelDisplayMessage = 0x800C004A;
constexpr std::uint32_t kChannelDisplayFlags = 1;
constexpr std::int32_t kDisplayRangeKind = 817;
// The formula settings of the measurement: a scale the host does not show, 3 decimals, and
// the flags of a formula that reads the measurement chain's object.
constexpr double kMeasureTop = 10.0;
constexpr double kMeasureBottom = -10.0;
constexpr LONG kMeasureDecimals = 3;
constexpr LONG kMeasureFlags = 0x40000000;
constexpr LONG kAllRecords = 0x7FFFFFFF;

// The message as it lies in memory. SendMessageById is given only the key, the first member, so
// the kind, channel and range must stay behind it in this order.
struct ChannelDisplayKey
{
    HUXMessageKey key;
    std::int32_t kind;
    std::int32_t channel;
    double top;
    double bottom;
};

void ShowCalcMessage(HWND parent, UINT text, UINT caption)
{
    const HINSTANCE module = GetThisModuleInstance();
    const KVT::String message = KVT::LoadResourceString(module, text, true);
    const KVT::String title = KVT::LoadResourceString(module, caption, true);
    ::MessageBoxExW(parent, message.CStr(), title.CStr(), MB_ICONHAND, 0);
}

// The upper and lower ends of the parameter's values over the records into the settings'
// top and bottom, measured by a temporary host formula calculation on the channel; they
// stay as they were when nothing was measured.
void MeasureScale(NX::ChanCalc::SettingsCOM& settings, IUnknown* hostDocument, IHostDataFile* dataFile,
                  IUnknown* range, LONG channel)
{
    std::vector<HostFormulaSource> sources;
    NX::ChanCalc::GetSourceList(sources, dataFile);
    KVT::String text;
    NX::ChanCalc::GetSelectorText(settings.mParam, text, dataFile);
    IObjectFactory* factory = ObjectFactoryAccessor::Get();
    if (!factory)
        return;
    ComRef<ICalculationClass> formulas;
    factory->GetObject(GetFormulaCalcTypeId(), IID_ICalculationClass, formulas.OutVoid());
    ComRef<IHostFormulaSettings> formula;
    factory->CreateInstance(nullptr, GetFormulaCalcTypeId1(), IID_IHostFormulaSettings, formula.OutVoid());
    if (!formulas || !formula)
        return;
    formula->SetChannelTexts(text.GetInterface(), KVT::String().GetInterface(), kMeasureTop, kMeasureBottom,
                             kMeasureDecimals, kMeasureFlags);
    ComRef<IPersistObject> persist;
    formula->QueryInterface(IID_IPersistObject, persist.OutVoid());
    // Without a usable range the measurement spans 0 to kAllRecords, the largest signed 32-bit
    // value; an object that answers for IHostRecordRange supplies both ends instead.
    LONG first = 0;
    LONG last = kAllRecords;
    ComRef<IHostRecordRange> records;
    if (range && SUCCEEDED(range->QueryInterface(IID_IHostRecordRange, records.OutVoid())) && records)
        records->GetRecordRange(&first, &last);
    // Both ways of measuring write into these copies. The settings take them over only when a
    // range was found, so a failed run cannot leave one end changed.
    float top = settings.mTop;
    float bottom = settings.mBottom;
    // The records the last run walked whole hold its values already: they are not read again.
    if (bool found = false;
        NX::ChanCalc::RunValueRange(dataFile, settings.mParam, first, last, top, bottom, found)) {
        if (found) {
            settings.mTop = top;
            settings.mBottom = bottom;
        }
        // Also reached with found false: the stored run covers the records, so the settings keep
        // their scale and no host calculation is started.
        return;
    }
    // Only S_OK counts. S_FALSE is a success code too, so testing with SUCCEEDED would take over
    // ends that may not have been measured.
    if (CreateChannelCalc(static_cast<int32_t>(sources.size()), sources.data(), formulas.Get(),
                          GetFormulaSourceTypeId(), persist.Get(), text, hostDocument,
                          MakeChannelReference(channel, kRefKindChannel), first, last, &top, &bottom,
                          false) == S_OK) {
        settings.mTop = top;
        settings.mBottom = bottom;
    }
}

const CalcClassData& NorvexCalcData()
{
    // A function static, so that it exists before either class object's constructor runs: both
    // bases keep a reference to it, not a copy.
    static const CalcClassData data{L"Norvex", L"Analysis of Peaks", 0, &NX::ChanCalc::SettingsCOM::GetTypeId,
                                    &NX::ChanCalc::SettingsCOM::GetSettingsClassId};
    return data;
}

} // namespace

HRESULT CalcClassBase::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (iid == IID_IUnknown || iid == IID_IHUXClassObject)
        *object = static_cast<IHUXClassObject*>(this);
    else if (iid == IID_ICalculationClass)
        *object = static_cast<ICalculationClass*>(this);
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

HRESULT CalcClassBase::GetClassId(unsigned long* classId)
{
    return HandOutClassId(mData.mClassId, classId);
}

HRESULT CalcClassBase::GetCategory(const GUID** category)
{
    return HandOutCategory(kCalculationCategory, category);
}

HRESULT CalcClassBase::GetName(BSTR* name)
{
    return HandOutName(mData.mName, name);
}

HRESULT CalcClassBase::IsCategory(const GUID* category)
{
    return AnswerCategory(kCalculationCategory, category);
}

HRESULT CalcClassBase::GetTitle(IAutoKVTString** title)
{
    return HandOutText(mData.mName, title);
}

HRESULT CalcClassBase::GetDescription(IAutoKVTString** description)
{
    return HandOutText(mData.mDescription, description);
}

// Clears the result before refusing, so that a caller that overlooks E_NOTIMPL does not pick up a
// stale pointer.
HRESULT CalcClassBase::ShowSettingsDialog(HWND, LONG, IUnknown*, IUnknown*, LONG, IPersistObject*,
                                          IPersistObject** settings)
{
    if (settings)
        *settings = nullptr;
    return E_NOTIMPL;
}

HRESULT CalcClassBase::GetFlags(LONG* flags)
{
    if (!flags)
        return E_POINTER;
    *flags = mData.mFlags;
    return S_OK;
}

HRESULT CalcSettingClassBase::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // IHUXClassObject too: the framework reads every class object's id through it.
    if (iid == IID_IUnknown || iid == IID_IPersistClassObject || iid == IID_IGenericClassObject ||
        iid == IID_IHUXClassObject)
        *object = static_cast<IPersistClassObject*>(this);
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

ULONG CalcSettingClassBase::Release()
{
    const long left = --mRefs;
    if (left == 0) {
        mRefs = KVT::kDestroyedRefCount;
        delete this;
    }
    return static_cast<ULONG>(left);
}

HRESULT CalcSettingClassBase::GetClassId(unsigned long* classId)
{
    return HandOutClassId(mData.mSettingsClassId, classId);
}

HRESULT CalcSettingClassBase::GetCategory(const GUID** category)
{
    return HandOutCategory(kCalcSettingsCategory, category);
}

// Turns "Norvex" into "NorvexSettings". The joined string is a temporary that lives until
// HandOutName has copied it, and joining can throw, which is why this runs inside CallAtBoundary
// while the calculation's GetName does not.
HRESULT CalcSettingClassBase::GetName(BSTR* name)
{
    // The calculation's name and "Settings", without a space.
    return KVT::CallAtBoundary(
        [&]() -> HRESULT { return HandOutName((std::wstring(mData.mName) + L"Settings").c_str(), name); });
}

HRESULT CalcSettingClassBase::IsCategory(const GUID* category)
{
    return AnswerCategory(kCalcSettingsCategory, category);
}

CalcClass<NX::ChanCalc::Calc>::CalcClass() : CalcClassBase(NorvexCalcData()) {}

HRESULT CalcClass<NX::ChanCalc::Calc>::CreateCalculation(LONGLONG channel, IUnknown* host,
                                                         IUnknown** calculation)
{
    if (!calculation)
        return E_POINTER;
    *calculation = nullptr;
    if (!host)
        return E_FAIL;
    return KVT::CallAtBoundary([&]() -> HRESULT {
        // The construction's reference goes with made: the caller's is the only one left, and a
        // calculation that no one took goes at once.
        const auto made = ComRef<NX::ChanCalc::Calc>::Adopt(
            new NX::ChanCalc::Calc(static_cast<ICalculationClass*>(this), host, channel));
        return made->QueryInterface(IID_ICalculation, reinterpret_cast<void**>(calculation));
    });
}

// The checks come before the dialog, so a refused channel or document never shows it. A refusal or
// Cancel (S_FALSE) and a dialog that could not be made (E_FAIL) leave null in *settings; only the
// path through OK fills it.
HRESULT CalcClass<NX::ChanCalc::Calc>::ShowSettingsDialog(HWND parent, LONG, IUnknown* hostDocument,
                                                          IUnknown* range, LONG channel,
                                                          IPersistObject* current, IPersistObject** settings)
{
    if (settings)
        *settings = nullptr;
    return KVT::CallAtBoundary([&]() -> HRESULT {
        ComRef<IHostDrevikDocument> drevik;
        if (hostDocument)
            hostDocument->QueryInterface(IID_IHostDrevikDocument, drevik.OutVoid());
        // The host keeps its data file while the document lives.
        ComRef<IHostDataFile> dataFile;
        if (IUnknown* file = drevik ? drevik->GetDataFile() : nullptr)
            file->QueryInterface(IID_IHostDataFile, dataFile.OutVoid());

        // The dialog writes into its settings while the user edits, so it gets this separate
        // object: Cancel drops it and current stays untouched.
        const auto working = ComRef<NX::ChanCalc::SettingsCOM>::Adopt(
            new NX::ChanCalc::SettingsCOM(OwnObject<NX::ChanCalc::SettingsCOM>(current), channel));

        if (!NX::ChanCalc::IsChannelFree(hostDocument, channel)) {
            ShowCalcMessage(parent, kSourceChannelString, kCalcCaptionString);
            return S_FALSE;
        }
        // Only the presence of the service matters. Adopt takes over the reference from the call
        // and gives it back as soon as the condition is evaluated.
        if (!ComRef<IVYDetectionService>::Adopt(GetDocumentAttachedService(hostDocument))) {
            ShowCalcMessage(parent, kSiblingMissingString, kCaptionString);
            return S_FALSE;
        }
        const ComRef<NX::Doc::NXDoc> document = NX::Doc::FindNXDoc(hostDocument);
        if (!document || !NX::Doc::IsAnalysisType(document->GetSettings().GetAnalysisType())) {
            ShowCalcMessage(parent, kNoAnalysisTypeString, kCaptionString);
            return S_FALSE;
        }

        int result = IDCANCEL;
        {
            NX::ChanCalc::Dlg dialog(nullptr, drevik.Get(), working.Get());
            dialog.SetOwner(parent);
            result = dialog.Execute();
        }
        // -1, or 0 for a bad owner: the dialog could not be made.
        if (result == -1 || result == 0)
            return E_FAIL;
        if (result == IDCANCEL)
            return S_FALSE;

        // Reached only after OK. The dialog can change the document's persisted data, the window
        // placement for one. IsDirty is compared with S_OK because S_FALSE, a success code as
        // well, means unchanged.
        if (document->GetPersist().IsDirty() == S_OK)
            document->RegisterPersistence();
        // The installation of the settings handed back (IChannelCalc::SetSettings) ends an update
        // begun here; on any other way out (a throw, no settings handed back) it ends here, so
        // that the host never stays in update mode.
        NX::Doc::DrevikDataChildData* pending = nullptr;
        // Declared before endUpdate, like pending, because the guard reads both by reference when
        // the scope ends. Locals are destroyed in reverse order, so both are still alive then.
        bool handedBack = false;
        const KVT::ScopeExit endUpdate([&]() noexcept {
            // Nothing is left to do when the settings went out, when no update was begun or when
            // the bit is already clear. A clear bit means that the update has ended, and another
            // EndUpdate would have no BeginUpdate to match.
            if (handedBack || !pending ||
                !(pending->mFlags & NX::Doc::DrevikDataChildData::kAutoScalePending))
                return;
            pending->mFlags &= ~NX::Doc::DrevikDataChildData::kAutoScalePending;
            drevik->EndUpdate(0);
        });
        if (working->mAutoScale) {
            NX::Doc::DrevikDataChildData* child = NX::Doc::DrevikDataChildData::GetOrCreate(dataFile.Get());
            // The pending bit on the child data is what ends the update: none is begun without it.
            if (drevik && child && IsHostFlagSet(hostDocument)) {
                // BeginUpdate comes first: if it throws, neither the bit nor pending is set, and
                // the guard does not call EndUpdate.
                drevik->BeginUpdate();
                child->mFlags |= NX::Doc::DrevikDataChildData::kAutoScalePending;
                pending = child;
            } else if (child) {
                // No update is begun on this branch, so a bit left from an earlier call has to go;
                // otherwise the installation of the settings would end an update that was never
                // begun.
                child->mFlags &= ~NX::Doc::DrevikDataChildData::kAutoScalePending;
            }
            // Runs whether or not an update was begun, and before the hand-back, so that the
            // settings leave with the measured scale.
            MeasureScale(*working.Get(), hostDocument, dataFile.Get(), range, channel);
        }
        ComRef<IMessageHandler> handler;
        if (hostDocument && SUCCEEDED(hostDocument->QueryInterface(IID_IMessageHandler, handler.OutVoid())) &&
            handler) {
            // Asks for the whole sample range, 32000 down to -32000, whatever ends the settings
            // hold, because the channel's own top and bottom are mapped onto these two samples.
            const ChannelDisplayKey key{{kChannelDisplayMessage, kChannelDisplayFlags},
                                        kDisplayRangeKind,
                                        channel,
                                        NX::ChanCalc::kSampleHalfSpan,
                                        -NX::ChanCalc::kSampleHalfSpan};
            HUXMessageSender sender;
            SendMessageById(sender, handler.Get(), key.key);
        }
        if (settings) {
            // CopyTo gives the caller a reference besides working's own, which ends with this
            // function. The flag is set only afterwards, so that a throw in CopyTo still ends the
            // update.
            working.CopyTo(settings);
            handedBack = true;
        }
        return S_OK;
    });
}

CalcClass<NX::ChanCalc::Calc>::SettingsClass::SettingsClass() : CalcSettingClassBase(NorvexCalcData()) {}

HRESULT CalcClass<NX::ChanCalc::Calc>::SettingsClass::CreateInstance(IUnknown*, REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    return KVT::CallAtBoundary([&]() -> HRESULT {
        const auto settings = ComRef<NX::ChanCalc::SettingsCOM>::Adopt(new NX::ChanCalc::SettingsCOM);
        return settings->QueryInterface(iid, object);
    });
}

HRESULT CalcClass<NX::ChanCalc::Calc>::SettingsClass::CreateFromStream(IUnknown*, IBinInStream* stream,
                                                                       IPersistObject** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    return KVT::CallAtBoundary([&]() -> HRESULT {
        const auto settings = ComRef<NX::ChanCalc::SettingsCOM>::Adopt(new NX::ChanCalc::SettingsCOM);
        // The object goes out before the load, so the caller owns a reference and has to release
        // it even when the returned code is a failure from Load.
        settings.CopyTo(object);
        return settings->Load(stream);
    });
}

namespace NX::ChanCalc {

CalcClass<Calc>& GetCalcClass()
{
    static CalcClass<Calc> object;
    return object;
}

CalcClass<Calc>::SettingsClass& GetSettingsClass()
{
    // Made with its one reference, given back at unload.
    static const auto object =
        ComRef<CalcClass<Calc>::SettingsClass>::Adopt(new CalcClass<Calc>::SettingsClass);
    return *object.Get();
}

// Both objects are function statics, so a second call builds nothing, and the order of the two
// calls counts only when neither object was asked for earlier.
void BuildClassObjects()
{
    GetCalcClass();
    GetSettingsClass();
}

} // namespace NX::ChanCalc
