// A stand-in host document of "mV" channels with the module's analysis document opened on it,
// for the settings dialog's window tests, and the settings warning counted and closed at once.
#pragma once

#include "dialog/SettingsWarningDlg.h"
#include "document/NXDoc.h"
#include "host/DataDocumentFactory.h"
#include "host/data/DataDocument.h"
#include "host/data/DataFile.h"
#include "host/data/Recording.h"
#include "host/data/SyntheticRecording.h"
#include "host/tests/DocViewServicesForTests.h"
#include "host/tests/HostEnvironment.h"
#include "host/vy/CycleExtension.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace DialogTests {

struct StandInDocument
{
    static constexpr double kStandInRate = 10000.0;

    // Half a second of action potentials, from a seed.
    static std::vector<float> StandInSignal(uint32_t seed)
    {
        Host::SyntheticRecipe recipe;
        recipe.seed = seed;
        recipe.sampleRate = kStandInRate;
        recipe.recordSeconds = 0.5;
        recipe.noiseRms = 0.0005;
        recipe.eventRate = 40.0; // a spike in every preview of 50 ms
        return Host::GenerateSynthetic(recipe).recording.records[0]->samples[0];
    }

    // Channels named prefix 1, prefix 2, ..., each a recording as the host's give them: action
    // potentials over a noisy baseline, half a second at 10 kHz a block, so that a preview shows
    // a trace across its width; the sibling extension installed. One block, and one more for
    // each of laterUnits, in which the first channel has that unit.
    void OpenStandIn(int channels, const wchar_t* prefix, LONG shown, LONG view,
                     const std::vector<std::wstring>& laterUnits = {})
    {
        HostTests::DocViewServices();
        Host::Framework& framework = HostTests::TheHost().GetFramework();
        ASSERT_TRUE(SUCCEEDED(Host::VY::InstallCycleExtension(framework)));
        Host::Recording r;
        for (int i = 0; i < channels; ++i)
            r.channels.push_back({prefix + std::to_wstring(i + 1), Host::SplitUnit(L"mV")});
        for (size_t block = 0; block <= laterUnits.size(); ++block) {
            Host::Record& record = r.AddRecord(1.0 / kStandInRate, 0.5 * static_cast<double>(block));
            for (size_t channel = 0; channel < record.samples.size(); ++channel)
                record.samples[channel] = StandInSignal(static_cast<uint32_t>(channel + 3 * block + 1));
            if (block > 0)
                record.SetUnit(0, Host::SplitUnit(laterUnits[block - 1]));
        }
        if (shapeRecording)
            shapeRecording(r);
        auto file = ComRef<Host::DataFile>::Adopt(new Host::DataFile(std::move(r)));
        host = Host::CreateDataDocument(framework, file, {.cycleExtension = true});
        host->SetChannelCounts(channels, shown, view);
        documentClass = ComRef<ICustomDocClass>::Adopt(NX::Doc::CreateNXDocClass());
        document = host->OpenModuleDocument(documentClass.Get());
        ASSERT_TRUE(document);
        ASSERT_EQ(S_OK, host->QueryInterface(IID_IHostDrevikDocument, drevik.OutVoid()));
    }
    void CloseStandIn()
    {
        if (document)
            host->CloseModuleDocument(document.Get());
    }
    // Each settings warning is counted and cancelled as soon as it shows.
    void CloseWarnings()
    {
        previousHook = NX::SettingsWarningDlg::SetShownHook([this](NX::SettingsWarningDlg& warning) {
            ++warnings;
            warning.PostMessage(WM_COMMAND, IDCANCEL);
        });
    }
    void StopClosingWarnings() { NX::SettingsWarningDlg::SetShownHook(previousHook); }
    NX::Doc::NXDoc& Doc()
    {
        ComRef<NX::Doc::INXDocInterface> face;
        EXPECT_EQ(S_OK, document->QueryInterface(NX::Doc::IID_INXDocInterface, face.OutVoid()));
        return *static_cast<NX::Doc::NXDoc*>(face.Get());
    }

    // Set before opening: changes the recording before the document is made over it.
    std::function<void(Host::Recording&)> shapeRecording;
    ComRef<Host::DataDocument> host;
    ComRef<IHostDrevikDocument> drevik;
    ComRef<ICustomDocClass> documentClass;
    ComRef<ICustomDocument> document;
    NX::SettingsWarningDlg::TShownHook previousHook;
    int warnings = 0;
};

} // namespace DialogTests
