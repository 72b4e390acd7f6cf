/*
 * Runs the module's analysis document over a recording inside a host and measures it. The
 * AnalysisDocumentRuns constructor builds the data file, the data document over it and the
 * module's document, then sets the analysis type. Run times one analysis and keeps its counts;
 * ReadObjectEvents and Expression look up the calculation object by the id in the document's
 * settings. TimeDocumentRun makes all its runs on one such document before it asks for the
 * expression or reads the events.
 */
#include "bench/DocumentRun.h"

#include "bench/Stopwatch.h"

#include "document/CycleDetector.h"
#include "document/NXDoc.h"
#include "document/SettingIds.h"
#include "document/SettingsCollection.h"
#include "engine/EventFCalc.h"
#include "host/DataDocumentFactory.h"
#include "host/data/DataDocument.h"
#include "host/data/DataFile.h"
#include "host/docview/DocViewServices.h"
#include "hostclient/EnumGetterBase.h"
#include "hostclient/TypeIdClass.h"
#include "hostclient/TypeIds.h"
#include "platform/hostapi/IEnumEventEx.h"

#include <cwctype>
#include <stdexcept>
#include <string>
#include <vector>

namespace Bench {

namespace {

// Every event of the host's formula object of that key over record 0, read as a view would.
int64_t ReadObjectEventCount(Host::DataFile& file, const KVT::String& key)
{
    ExtLib::EnumGetterBase getter(static_cast<IHostDataFile*>(&file));
    ComRef<IEnumEventEx> stream;
    if (!getter.CreateEnumerator(GetFormulaSourceTypeId(), key) || !getter.SetSources({0, 0}, false, -1.0) ||
        !getter.GetEnumerator() ||
        FAILED(getter.GetEnumerator()->QueryInterface(IID_IEnumEventEx, stream.OutVoid())))
        throw std::runtime_error("the calculation object cannot be read");
    int64_t events = 0;
    for (;;) {
        NX::Enum::EventFCalc buffer[64];
        ULONG count = 0;
        long next = 0;
        // The first argument is the buffer's size in bytes, while count comes back in events.
        const HRESULT hr = stream->Next(sizeof buffer, kRecordEndOffset, buffer, &count, &next);
        // Added before hr is looked at, because a last, part-filled batch can come with a result
        // other than S_OK.
        events += count;
        if (hr != S_OK || count == 0)
            return events;
    }
}

bool IsNamePart(wchar_t c)
{
    return std::iswalnum(c) || c == L'_';
}

// The expression with the names of the file's other objects replaced by their expressions,
// so that it stands alone.
std::wstring Inlined(const Host::Calc::ObjectStore& objects, std::wstring text)
{
    // An inserted expression may name an object that this pass has already gone by, so passes
    // repeat until one changes nothing, with eight as the most.
    for (int depth = 0; depth < 8; ++depth) {
        bool changed = false;
        for (const auto& object : objects.Objects()) {
            const std::wstring& key = object->Key();
            // An empty key would be found at every position.
            if (key.empty() || !object->HasExpression())
                continue;
            for (size_t at = text.find(key); at != std::wstring::npos; at = text.find(key, at + 1)) {
                const size_t end = at + key.size();
                // Only whole names count: the key E1 is replaced in E1+2 but not in E10 or xE1.
                if ((at > 0 && IsNamePart(text[at - 1])) || (end < text.size() && IsNamePart(text[end])))
                    continue;
                text.replace(at, key.size(), object->Expression());
                changed = true;
            }
        }
        if (!changed)
            break;
    }
    return text;
}

} // namespace

void InstallDocViewServicesOnce(HostWithModule& host)
{
    // Once for the process: the module keeps the first service pointers it gets.
    static const bool installed = (Host::InstallDocViewServices(host.Framework()), true);
    (void)installed;
}

// Members are released in reverse order, the module's document before the data document and the
// file last. The plain pointer doc is valid only while document holds its object.
struct AnalysisDocumentRuns::Opened
{
    ComRef<Host::DataFile> file;
    ComRef<Host::DataDocument> data;
    ComRef<ICustomDocument> document;
    NX::Doc::NXDoc* doc = nullptr;
};

AnalysisDocumentRuns::AnalysisDocumentRuns(HostWithModule& host, Host::Recording recording,
                                           int32_t analysisType)
    : mOpened(std::make_unique<Opened>())
{
    namespace Id = NX::Doc::Id;
    Host::Framework& framework = host.Framework();
    InstallDocViewServicesOnce(host);
    Opened& o = *mOpened;
    o.file = ComRef<Host::DataFile>::Adopt(new Host::DataFile(std::move(recording)));
    o.data = Host::CreateDataDocument(framework, o.file);
    o.document = o.data->OpenModuleDocument(framework.Objects().Find(GetNXDocTypeId()).Get());
    ComRef<NX::Doc::INXDocInterface> face;
    if (!o.document || FAILED(o.document->QueryInterface(NX::Doc::IID_INXDocInterface, face.OutVoid())))
        throw std::runtime_error("the module's analysis document does not open");
    // The interface was asked for first, so the cast to the concrete class is made only on an
    // object that answers to it.
    o.doc = static_cast<NX::Doc::NXDoc*>(face.Get());
    NX::Doc::SettingsCollection& settings = o.doc->GetSettings();
    settings.FindAs<NX::Doc::TSettingInt>(Id::kAnalysisType)->mValue = analysisType;
    if (analysisType == NX::Doc::kActionPotential)
        settings.SetDouble(Id::kMinPeakWidthAP, 0.5);
}

AnalysisDocumentRuns::~AnalysisDocumentRuns()
{
    // Closing goes through the data document, so it happens here, before mOpened releases both.
    if (mOpened->document)
        mOpened->data->CloseModuleDocument(mOpened->document.Get());
}

double AnalysisDocumentRuns::Run()
{
    NX::Doc::NXDoc& doc = *mOpened->doc;
    // There may be no detector before the first run, which counts as 0. The getter count is taken
    // as a running total, so the run's share is a difference: 12 before and 20 after give 8.
    const uint64_t madeBefore = doc.GetCycleDetector() ? doc.GetCycleDetector()->GetGettersMade() : 0;
    Stopwatch watch;
    if (!doc.RunAnalysis(false, true))
        throw std::runtime_error("the analysis run failed");
    const double seconds = watch.Seconds();
    mEvents = static_cast<int64_t>(doc.GetCycleDetector()->GetEventCount());
    mGettersMade = doc.GetCycleDetector()->GetGettersMade() - madeBefore;
    return seconds;
}

int64_t AnalysisDocumentRuns::ReadObjectEvents() const
{
    namespace Id = NX::Doc::Id;
    // The id must belong to an object in the file's store, since the found object is used
    // directly.
    const long id = mOpened->doc->GetSettings().GetLongValue(Id::kCalculationObject);
    const KVT::String key(mOpened->file->GetObjects().Find(id)->Key().c_str());
    return ReadObjectEventCount(*mOpened->file.Get(), key);
}

std::wstring AnalysisDocumentRuns::Expression() const
{
    namespace Id = NX::Doc::Id;
    const Host::Calc::ObjectStore& objects = mOpened->file->GetObjects();
    const auto object = objects.Find(mOpened->doc->GetSettings().GetLongValue(Id::kCalculationObject));
    return Inlined(objects, object->Expression());
}

DocumentRunFigures TimeDocumentRun(HostWithModule& host, Host::Recording recording, int runs, bool readObject,
                                   int32_t analysisType)
{
    // Opening the document is not in any figure, and later runs start from the state that earlier
    // ones left.
    AnalysisDocumentRuns document(host, std::move(recording), analysisType);
    DocumentRunFigures figures;
    std::vector<double> run, chain;
    for (int i = 0; i < runs; ++i) {
        run.push_back(document.Run());
        figures.runEvents = document.Events();
        figures.gettersMadePerRun = document.GettersMade();
    }
    figures.expression = document.Expression();
    // Without readObject the loop body never runs, so chain stays empty and 0 stands in for its
    // median.
    for (int i = 0; readObject && i < runs; ++i) {
        Stopwatch watch;
        figures.chainEvents = document.ReadObjectEvents();
        chain.push_back(watch.Seconds());
    }
    figures.runSeconds = Median(run);
    figures.chainSeconds = chain.empty() ? 0.0 : Median(chain);
    return figures;
}

} // namespace Bench
