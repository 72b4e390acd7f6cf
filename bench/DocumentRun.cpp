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
        const HRESULT hr = stream->Next(sizeof buffer, kRecordEndOffset, buffer, &count, &next);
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
    for (int depth = 0; depth < 8; ++depth) {
        bool changed = false;
        for (const auto& object : objects.Objects()) {
            const std::wstring& key = object->Key();
            if (key.empty() || !object->HasExpression())
                continue;
            for (size_t at = text.find(key); at != std::wstring::npos; at = text.find(key, at + 1)) {
                const size_t end = at + key.size();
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

DocumentRunFigures TimeDocumentRun(HostWithModule& host, Host::Recording recording, int runs, bool readObject,
                                   int32_t analysisType)
{
    namespace Id = NX::Doc::Id;
    Host::Framework& framework = host.Framework();
    // Once for the process: the module keeps the first service pointers it gets.
    static const bool installed = (Host::InstallDocViewServices(framework), true);
    (void)installed;
    auto file = ComRef<Host::DataFile>::Adopt(new Host::DataFile(std::move(recording)));
    ComRef<Host::DataDocument> data = Host::CreateDataDocument(framework, file);
    ComRef<ICustomDocument> document =
        data->OpenModuleDocument(framework.Objects().Find(GetNXDocTypeId()).Get());
    ComRef<NX::Doc::INXDocInterface> face;
    if (!document || FAILED(document->QueryInterface(NX::Doc::IID_INXDocInterface, face.OutVoid())))
        throw std::runtime_error("the module's analysis document does not open");
    auto& doc = *static_cast<NX::Doc::NXDoc*>(face.Get());
    NX::Doc::SettingsCollection& settings = doc.GetSettings();
    settings.FindAs<NX::Doc::TSettingInt>(Id::kAnalysisType)->mValue = analysisType;
    if (analysisType == NX::Doc::kActionPotential)
        settings.SetDouble(Id::kMinPeakWidthAP, 0.5);

    DocumentRunFigures figures;
    std::vector<double> run, chain;
    for (int i = 0; i < runs; ++i) {
        const uint64_t madeBefore = doc.GetCycleDetector() ? doc.GetCycleDetector()->GetGettersMade() : 0;
        Stopwatch watch;
        if (!doc.RunAnalysis(false, true))
            throw std::runtime_error("the analysis run failed");
        run.push_back(watch.Seconds());
        figures.runEvents = static_cast<int64_t>(doc.GetCycleDetector()->GetEventCount());
        figures.gettersMadePerRun = doc.GetCycleDetector()->GetGettersMade() - madeBefore;
    }
    const auto object = file->GetObjects().Find(settings.GetLongValue(Id::kCalculationObject));
    const KVT::String key(object->Key().c_str());
    figures.expression = Inlined(file->GetObjects(), object->Expression());
    for (int i = 0; readObject && i < runs; ++i) {
        Stopwatch watch;
        figures.chainEvents = ReadObjectEventCount(*file.Get(), key);
        chain.push_back(watch.Seconds());
    }
    data->CloseModuleDocument(document.Get());
    figures.runSeconds = Median(run);
    figures.chainSeconds = chain.empty() ? 0.0 : Median(chain);
    return figures;
}

} // namespace Bench
