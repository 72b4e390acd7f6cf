#include "module/ModuleRegistration.h"

#include "base/XKVT.h"
#include "platform/hostapi/ComRef.h"
#include "dialog/SettingsDlg.h"
#include "document/ChanCalcClass.h"
#include "document/DrevikDataChildData.h"
#include "document/EventDrawClass.h"
#include "document/NXDoc.h"
#include "engine/CAPPWF.h"
#include "engine/CAPPeakDet.h"
#include "engine/CalcAMax.h"
#include "engine/CalcBase.h"
#include "engine/CalcBase2.h"
#include "engine/CalcBulk.h"
#include "engine/ERPeakDet.h"
#include "engine/ERStimDet.h"
#include "engine/ERStimSOB.h"
#include "engine/GenericCacheSelector.h"
#include "engine/PSCalcBase.h"
#include "engine/PSPeakDet.h"
#include "engine/Selector.h"
#include "hostclient/TypeIds.h"
#include "engine/VYConvert.h"
#include "hostclient/TypeIds.h"
#include "hostclient/SettingsChildData.h"
#include "hostclient/HUXClassObject.h"
#include "hostclient/HUXOwlDocView.h"
#include "hostclient/HUXOwlDocViewClass.h"
#include "hostclient/ModuleObject.h"
#include "hostclient/HostAccessors.h"
#include "hostclient/MsgIdMessageClassObject.h"
#include "selfcheck/SelfCheckRegistration.h"
#include "views/AnalysisView.h"
#include "views/DocViewFactory.h"
#include "views/TableViewEx.h"

#include <vector>

namespace NorvexModule {

void BuildStaticLists()
{
    static const bool built = [] {
        // 1 to 15: the expression functions, in this order. Each getter makes the function's
        // static class object on its first call, which pushes it onto the list; the list is
        // registered head first, so in reverse ("Selector" first, "CacheSelector" last).
        // No class object is made at static initialisation, so this order is the only one.
        NX::Enum::CacheSelector::CacheSelectorEnum::GetClass();
        NX::Enum::CacheSelector::PSCacheSelectorEnum::GetClass();
        NX::Enum::CalcAMax::GetClassObject();
        NX::Enum::CalcBase::GetClassObject();
        NX::Enum::CalcBase2::GetClassObject();
        NX::Enum::CalcBulk::GetClassObject();
        NX::Enum::CAPPeakDet::GetClassObject();
        NX::Enum::CalcCAPPeakWidthFilter::GetClassObject();
        NX::Enum::VYConvert::GetClass();
        NX::Enum::ERPeakDet::GetClassObject();
        NX::Enum::ERStimDet::GetClassObject();
        NX::Enum::ERStimSOB::GetClassObject();
        NX::Enum::PSCalc::GetClassObject();
        NX::Enum::PSPeakDet::GetClassObject();
        NX::Enum::GetSelectorClassObject();

        // 17 to 19: the document's message classes "NX_Analyze", "NX_TableView_CopyToDataSheet"
        // and "NX_ClearAnalysis", in this order, so that they are registered in reverse.
        NX::Doc::BuildMessageClasses();
        // 20: the channel calculation's class, then its settings class, which so heads the list.
        NX::ChanCalc::BuildClassObjects();
        return true;
    }();
    (void)built;
}

namespace {

// The lists exist before the host can call the export.
const struct StaticLists
{
    StaticLists() { BuildStaticLists(); }
} gStaticLists;

} // namespace

namespace {

// Hands one class object to the framework's object factory, fetched anew. Only a framework
// that cannot be reached throws here: every later step would fail the same way (and tell the
// user again), so registration ends with it.
HRESULT RegisterWithFactory(IUnknown* classObject)
{
    return KVT::CallAtBoundary([&] {
        if (IObjectFactory* factory = ObjectFactoryAccessor::Get())
            factory->RegisterClassObject(classObject);
    });
}

} // namespace

HRESULT RegisterClassObjects()
{
    // Every document opens its settings in the settings dialog, and keeps the data of its
    // views as the views make it.
    NX::Dlg::InstallSettingsDialogRun();
    NX::InstallDocViewFactory();
    // A stage that reads the analysis child data of a file that has none attaches one, as the
    // document does.
    NX::SetSettingsChildMaker([](IHostDataFile* dataFile) -> HRESULT {
        return NX::Doc::DrevikDataChildData::GetOrCreate(dataFile) ? S_OK : E_FAIL;
    });
    // The document class first; the framework keeps its own reference.
    ComRef<ICustomDocClass> documentClass;
    HRESULT hr = KVT::CallAtBoundary(
        [&] { documentClass = ComRef<ICustomDocClass>::Adopt(NX::Doc::CreateNXDocClass()); });
    if (FAILED(hr))
        return hr;
    if (FAILED(hr = RegisterWithFactory(documentClass.Get())))
        return hr;

    // The Analysis View's class follows the document class.
    using AnalysisViewClass = HUXOwlDocViewClass<HUXOwlDocView<NX::AnalysisView>>;
    ComRef<IUnknown> analysisViewClass;
    hr = KVT::CallAtBoundary([&] {
        const auto made = ComRef<AnalysisViewClass>::Adopt(
            new AnalysisViewClass(NX::AnalysisView::TypeName(), &NX::AnalysisViewGUID, &kNorvexViewCategory,
                                  1, NX::AnalysisView::TypeName(), HostClient::GetModuleObject()));
        analysisViewClass = ComRef<IUnknown>(static_cast<IDocViewClass*>(made.Get()));
    });
    if (FAILED(hr))
        return hr;
    if (FAILED(hr = RegisterWithFactory(analysisViewClass.Get())))
        return hr;

    // Then the Table View's class.
    using TableViewClass = HUXOwlDocViewClass<HUXOwlDocView<NX::NXTableViewEx>>;
    ComRef<IUnknown> tableViewClass;
    hr = KVT::CallAtBoundary([&] {
        const auto made = ComRef<TableViewClass>::Adopt(
            new TableViewClass(NX::NXTableViewEx::TypeName(), &NX::TableViewGUID, &kNorvexViewCategory, 1,
                               NX::NXTableViewEx::TypeName(), HostClient::GetModuleObject()));
        tableViewClass = ComRef<IUnknown>(static_cast<IDocViewClass*>(made.Get()));
    });
    if (FAILED(hr))
        return hr;
    if (FAILED(hr = RegisterWithFactory(tableViewClass.Get())))
        return hr;

    for (HUXClassObject* node = HUXClassObject::GetHead(); node; node = node->GetNext())
        if (FAILED(hr = RegisterWithFactory(node->GetClassObject())))
            return hr;

    // The five event-draw classes, by their class-object faces.
    std::vector<ComRef<IHUXClassObject>> drawClasses;
    if (FAILED(hr = KVT::CallAtBoundary([&] { drawClasses = DrevikClient::MakeEventDrawClasses(); })))
        return hr;
    for (const ComRef<IHUXClassObject>& drawClass : drawClasses)
        if (FAILED(hr = RegisterWithFactory(drawClass.Get())))
            return hr;

    const HRESULT messages = KVT::RegisterMessageClasses();
    if (FAILED(messages))
        return messages;

    // The self-checks last.
    return RegisterSelfChecks();
}

} // namespace NorvexModule
