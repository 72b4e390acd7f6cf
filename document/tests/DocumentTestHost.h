// A stand-in host data document for the settings tests, with or without the sibling
// cycle-measuring extension's detection service, and the texts of a settings group.
#pragma once

#include "document/SettingsGroup.h"
#include "host/DataDocumentFactory.h"
#include "host/data/DataFile.h"
#include "host/data/Recording.h"
#include "host/tests/HostEnvironment.h"
#include "host/vy/CycleExtension.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace DocumentTests {

inline ComRef<Host::DataDocument> MakeHostDocument(bool withExtension)
{
    Host::Framework& framework = HostTests::TheHost().GetFramework();
    EXPECT_TRUE(SUCCEEDED(Host::VY::InstallCycleExtension(framework)));
    Host::Recording r;
    for (const wchar_t* name : {L"Vm", L"Im", L"Vc", L"Ic"})
        r.channels.push_back({name, Host::SplitUnit(L"mV")});
    Host::Record& record = r.AddRecord(0.001, 0.0);
    for (auto& samples : record.samples)
        samples.assign(10, 0.0f);
    auto file = ComRef<Host::DataFile>::Adopt(new Host::DataFile(std::move(r)));
    return Host::CreateDataDocument(framework, file, {.cycleExtension = withExtension});
}

// The document as the module receives it from the host.
inline IUnknown* HostDocument(const ComRef<Host::DataDocument>& document)
{
    return static_cast<IHostDataDocument*>(document.Get());
}

// "id=text" of every setting in group order.
inline std::vector<std::wstring> TextsOf(const NX::Doc::SettingsGroup& group)
{
    std::vector<std::wstring> texts;
    for (const NX::Doc::NXSetting* s : group)
        texts.push_back(std::to_wstring(s->mId) + L"=" + s->GetText(true).ToWString());
    return texts;
}

} // namespace DocumentTests
