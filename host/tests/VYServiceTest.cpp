// The sibling extension's document service: presets of the process in their order, matching,
// saving and deleting through a test prompt, its dialog's request, and how a data document
// gets the service.
#include "base/String.h"
#include "host/DataDocumentFactory.h"
#include "host/tests/HostEnvironment.h"
#include "host/vy/CycleExtension.h"
#include "host/vy/DetectionService.h"
#include "host/vy/DetectionSettings.h"
#include "hostclient/DocumentHelpers.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

using namespace Host::VY;

namespace {

// Answers from a script and writes down what it was asked.
class TestPrompt : public DetectionPrompt
{
public:
    // Taken from the front, so a test lists the names in the order of its saves. They are handed
    // over as they stand, so trimming and checking them is left to the service.
    std::deque<std::wstring> names; // for AskPresetName; none left: cancelled
    std::deque<bool> answers;       // for Confirm; none left: no
    // Stands for OK or Cancel in the settings dialog. EditSettings records its request in both
    // cases.
    bool acceptEdit = false;
    DetectionValues edited;
    std::vector<std::wstring> asked; // every question and refusal, in order
    EditRequest request;

    bool AskPresetName(HWND, std::wstring& name) override
    {
        asked.push_back(L"name?");
        if (names.empty())
            return false;
        name = names.front();
        names.pop_front();
        return true;
    }
    bool Confirm(HWND, const std::wstring& text) override
    {
        // Written down before the script is looked at, so a question that gets the default "no" is
        // recorded too.
        asked.push_back(text);
        if (answers.empty())
            return false;
        const bool yes = answers.front();
        answers.pop_front();
        return yes;
    }
    void Tell(HWND, const std::wstring& text) override { asked.push_back(text); }
    bool EditSettings(HWND, DetectionValues& values, const EditRequest& r) override
    {
        request = r;
        // values arrives with what the service passed in and changes only on acceptance, as with
        // the real dialog.
        if (acceptEdit)
            values.CopyDetection(edited, false);
        return acceptEdit;
    }
};

Host::Framework& TheFramework()
{
    return HostTests::TheHost().GetFramework();
}

// A small recording for the documents: one record with ten zero samples on each of two channels.
// The first channel has a title and the second has none, which the caption test needs for both
// forms of a channel's name.
ComRef<Host::DataFile> File()
{
    Host::Recording r;
    r.channels.push_back({L"Vm", Host::SplitUnit(L"mV")});
    r.channels.push_back({L"", Host::SplitUnit(L"pA")});
    r.AddRecord(0.001, 0.0).samples[0].assign(10, 0.0f);
    r.records[0]->samples[1].assign(10, 0.0f);
    return ComRef<Host::DataFile>::Adopt(new Host::DataFile(std::move(r)));
}

// The channel stays at its default, because presets are matched without it. The mark defaults to
// 0, which stands for no preset.
DetectionValues Values(bool sd, DetectionFunction f, double threshold, bool negative = false,
                       int32_t mark = 0)
{
    DetectionValues v;
    v.sdMode = sd;
    v.function = f;
    v.threshold = threshold;
    v.negativeAllowed = negative;
    v.presetMark = mark;
    return v;
}

class VYService : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // SUCCEEDED also takes S_FALSE, the answer when the extension is installed already, as it
        // is for later tests on the shared framework.
        ASSERT_TRUE(SUCCEEDED(InstallCycleExtension(TheFramework())));
        extension = FindCycleExtension(TheFramework());
        ASSERT_TRUE(extension);
        // User presets belong to the process, not to a document. One left over from another test
        // would come first and shift the indexes the tests rely on.
        ClearUserPresets();
        prompt = std::make_shared<TestPrompt>();
        // The prompt belongs to the extension, so the service reached through the document below
        // asks this script.
        extension->SetPrompt(prompt);
        document = Host::CreateDataDocument(TheFramework(), File());
        service = ComRef<IVYDetectionService>::Adopt(
            GetDocumentAttachedService(static_cast<IHostDataDocument*>(document.Get())));
        ASSERT_TRUE(service);
    }
    void TearDown() override
    {
        ClearUserPresets();
        // The extension outlives the fixture, so without this later tests would be answered from
        // this test's script.
        extension->SetPrompt(nullptr);
    }
    // Goes straight to the extension and not through the service's DeletePreset, which would ask
    // the user first.
    void ClearUserPresets()
    {
        for (const Preset& p : extension->Presets())
            if (p.user)
                extension->DeleteUserPreset(p.name);
    }

    std::vector<std::wstring> Names()
    {
        LONG count = 0;
        EXPECT_EQ(service->GetPresetCount(&count), S_OK);
        std::vector<std::wstring> names;
        for (LONG i = 0; i < count; ++i) {
            KVT::String name;
            {
                // The inner scope ends the out parameter before name is read below.
                KVT::StringOutParam out(name);
                EXPECT_EQ(service->GetPresetName(i, 0xFFFF, out), S_OK);
            }
            short user = 0;
            EXPECT_EQ(service->IsUserPreset(i, &user), S_OK);
            // The prefix puts kind, name and position into one list, so a single comparison checks
            // all three.
            names.push_back((user ? L"user: " : L"") + name.ToWString());
        }
        return names;
    }
    LONG Match(const DetectionValues& v, bool expectFound = true)
    {
        // Start values that no result has. A call that returned S_OK without writing them would
        // leave a flag of 7, which says found, beside the index -2, and the check that both agree
        // would fail.
        LONG index = -2;
        short found = 7;
        EXPECT_EQ(service->FindMatchingPreset(DetectionSettings::Make(v).Get(), &index, &found), S_OK);
        EXPECT_EQ(found != 0, expectFound);
        // The flag and the index must tell the same: an index from 0 when found, a negative one
        // when not.
        EXPECT_EQ(found != 0, index >= 0);
        return index;
    }
    // Needs a name in the prompt's script. With none the prompt cancels and the save returns
    // S_FALSE.
    HRESULT Save(const DetectionValues& v)
    {
        return service->SavePreset(nullptr, DetectionSettings::Make(v).Get());
    }
    HRESULT Delete(const wchar_t* name)
    {
        return service->DeletePreset(nullptr, KVT::String(name).GetInterface());
    }

    ComRef<CycleExtension> extension;
    std::shared_ptr<TestPrompt> prompt;
    ComRef<Host::DataDocument> document;
    ComRef<IVYDetectionService> service;
};

// In index order. With n user presets in front, entry k here is found at index n + k: with two of
// them, "Troughs below 3 S.D." moves from 2 to 4.
const std::vector<std::wstring> kBuiltIn = {L"Peaks above 3 S.D.", L"Large peaks above 5 S.D.",
                                            L"Troughs below 3 S.D.", L"Overshoots above 0 V"};

TEST_F(VYService, UserPresetsComeFirstInTheOrderSavedThenTheBuiltInOnes)
{
    // Also proves the clean start that the indexes below depend on.
    EXPECT_EQ(Names(), kBuiltIn);
    prompt->names = {L"Fast spikes", L"  Slow waves  "};
    EXPECT_EQ(Save(Values(true, DetectionFunction::Channel, 4)), S_OK);
    EXPECT_EQ(Save(Values(false, DetectionFunction::Negative, 0.002)), S_OK);
    // The second name was typed with blanks around it and must be stored without them.
    std::vector<std::wstring> expected = {L"user: Fast spikes", L"user: Slow waves"};
    expected.insert(expected.end(), kBuiltIn.begin(), kBuiltIn.end());
    EXPECT_EQ(Names(), expected);

    // A preset's settings: its values and its mark, not a channel of its own.
    ComRef<IVYDetectionSettings> slow;
    ASSERT_EQ(service->GetPreset(1, slow.Out()), S_OK);
    DetectionValues v;
    ASSERT_TRUE(ReadValues(slow.Get(), v));
    EXPECT_FALSE(v.sdMode);
    EXPECT_EQ(v.function, DetectionFunction::Negative);
    EXPECT_EQ(v.threshold, 0.002);
    // A user preset's mark must be larger than 4, the number of built-in presets. The matching
    // test uses mark 1 for the first built-in one.
    EXPECT_GT(v.presetMark, 4);

    // Every document of the process sees them.
    auto other = Host::CreateDataDocument(TheFramework(), File());
    auto otherService = ComRef<IVYDetectionService>::Adopt(
        GetDocumentAttachedService(static_cast<IHostDataDocument*>(other.Get())));
    ASSERT_TRUE(otherService);
    // Each document has a service object of its own, but the preset list behind them is shared.
    EXPECT_NE(otherService.Get(), service.Get());
    LONG count = 0;
    EXPECT_EQ(otherService->GetPresetCount(&count), S_OK);
    // Two user presets and the four built-in ones.
    EXPECT_EQ(count, 6);

    // Indexes out of range are refused.
    KVT::String name;
    {
        KVT::StringOutParam out(name);
        // The valid indexes are 0 to 5, so 6 is the first one past the end.
        EXPECT_EQ(service->GetPresetName(6, 0xFFFF, out), E_INVALIDARG);
    }
    short user = 0;
    // The other end: a negative index is refused as well, and is not taken as "no preset".
    EXPECT_EQ(service->IsUserPreset(-1, &user), E_INVALIDARG);
    EXPECT_EQ(service->GetPreset(6, slow.Out()), E_INVALIDARG);
}

TEST_F(VYService, MatchingByValuesWithTheMarkDecidingBetweenEqualOnes)
{
    // The defaults are the first built-in preset; the channel does not matter.
    DetectionValues defaults;
    defaults.channel = 3;
    EXPECT_EQ(Match(defaults), 0);
    EXPECT_EQ(Match(Values(true, DetectionFunction::Negative, 3)), 2);
    // "Overshoots above 0 V" is the absolute threshold 0 with negative values allowed. Without
    // that permission the same threshold matches nothing, as the last check of this group shows,
    // so the flag takes part in the comparison.
    EXPECT_EQ(Match(Values(false, DetectionFunction::Channel, 0.0, true)), 3);
    // 3.5 lies between the built-in 3 and 5 S.D.; the nearest preset is not taken as a match.
    EXPECT_EQ(Match(Values(true, DetectionFunction::Channel, 3.5), false), -1);
    EXPECT_EQ(Match(Values(false, DetectionFunction::Channel, 0.0, false), false), -1);

    // Two user presets before the built-in ones, one equal to the first built-in.
    prompt->names = {L"Mine", L"Same as three"};
    EXPECT_EQ(Save(Values(true, DetectionFunction::Channel, 7)), S_OK);
    // The list is now 7 at index 0, 3 at index 1, and the first built-in preset, also 3, moved
    // from 0 to 2.
    EXPECT_EQ(Save(Values(true, DetectionFunction::Channel, 3)), S_OK);
    EXPECT_EQ(Match(Values(true, DetectionFunction::Channel, 7)), 0);
    // Equal values: the first, unless the mark names the other.
    EXPECT_EQ(Match(Values(true, DetectionFunction::Channel, 3)), 1);
    // Mark 1 is the first built-in preset, now at index 2. Its values are equal too, so it wins
    // over the earlier one at index 1.
    EXPECT_EQ(Match(Values(true, DetectionFunction::Channel, 3, false, 1)), 2);
    // A mark whose preset no longer has these values does not decide.
    EXPECT_EQ(Match(Values(true, DetectionFunction::Channel, 7, false, 1)), 0);

    LONG index = -2;
    short found = 0;
    // Names are compared without regard to case, for user presets as well as built-in ones.
    EXPECT_EQ(service->FindPresetByName(KVT::String(L"same AS three").GetInterface(), &index, &found), S_OK);
    EXPECT_EQ(index, 1);
    EXPECT_NE(found, 0);
    EXPECT_EQ(service->FindPresetByName(KVT::String(L"troughs below 3 s.d.").GetInterface(), &index, &found),
              S_OK);
    // Two user presets plus position 2 among the built-in ones.
    EXPECT_EQ(index, 4);
    EXPECT_EQ(service->FindPresetByName(KVT::String(L"User - Custom").GetInterface(), &index, &found), S_OK);
    // A name that is not in the list is no error: the call returns S_OK, with the index -1 and the
    // flag 0.
    EXPECT_EQ(index, -1);
    EXPECT_EQ(found, 0);
}

TEST_F(VYService, SaveAsksForANameAndChecksIt)
{
    // Cancelled: nothing saved.
    EXPECT_EQ(Save(Values(true, DetectionFunction::Channel, 4)), S_FALSE);
    // The name was the only question. S_FALSE is a success code here and means that nothing was
    // saved.
    EXPECT_EQ(prompt->asked, std::vector<std::wstring>{L"name?"});

    // Refused names: told why, nothing saved.
    for (const std::wstring& name :
         {std::wstring(L"   "), std::wstring(L"user - custom"), std::wstring(L"PEAKS ABOVE 3 S.D."),
          std::wstring(65, L'x'), std::wstring(L"tab\there")}) {
        // The names are, in turn, blank once trimmed, the reserved custom name in other case, a
        // built-in name in other case, 65 characters long, and one with a control character.
        SCOPED_TRACE(testing::PrintToString(name));
        prompt->asked.clear();
        prompt->names = {name};
        EXPECT_EQ(Save(Values(true, DetectionFunction::Channel, 4)), S_FALSE);
        // The name question and one refusal: the service does not ask again after a bad name. It
        // asserts, because the next line reads the second entry.
        ASSERT_EQ(prompt->asked.size(), 2u);
        EXPECT_FALSE(prompt->asked[1].empty());
    }
    EXPECT_EQ(Names(), kBuiltIn);

    // Settings that are not valid are not asked a name for.
    prompt->asked.clear();
    // 20 is above the limit of 9 S.D. The values are checked before the name, so the refusal is
    // the only entry.
    EXPECT_EQ(Save(Values(true, DetectionFunction::Channel, 20)), S_FALSE);
    ASSERT_EQ(prompt->asked.size(), 1u);
    EXPECT_NE(prompt->asked[0].find(L"not valid"), std::wstring::npos);

    // An existing name: replaced only when the user agrees, keeping its place and mark.
    prompt->names = {L"Mine", L"Other", L"MINE", L"mine"};
    // "Mine" and "Other" are new and use up no answer. "MINE" meets the existing preset and gets
    // the no, "mine" gets the yes.
    prompt->answers = {false, true};
    EXPECT_EQ(Save(Values(true, DetectionFunction::Channel, 4)), S_OK);
    EXPECT_EQ(Save(Values(true, DetectionFunction::Channel, 5.5)), S_OK);
    // The mark is read before the replacement, so that the old one can be used for the look-up
    // afterwards.
    const LONG mark = [&] {
        ComRef<IVYDetectionSettings> s;
        EXPECT_EQ(service->GetPreset(0, s.Out()), S_OK);
        DetectionValues v;
        EXPECT_TRUE(ReadValues(s.Get(), v));
        return v.presetMark;
    }();
    prompt->asked.clear();
    EXPECT_EQ(Save(Values(true, DetectionFunction::Channel, 6)), S_FALSE);
    // After the refusal the old threshold of 4 is still found at its place.
    EXPECT_EQ(Match(Values(true, DetectionFunction::Channel, 4)), 0);
    EXPECT_EQ(Save(Values(true, DetectionFunction::Channel, 6)), S_OK);
    // The entries are name, question, name, question, so index 1 is the question that was turned
    // down. It quotes the name as typed, not as stored.
    EXPECT_EQ(prompt->asked[1], L"A preset named \"MINE\" exists already. Replace it?");
    EXPECT_EQ(Match(Values(true, DetectionFunction::Channel, 6, false, mark)), 0);
    // The old values are gone, so the preset was replaced and not saved a second time.
    EXPECT_EQ(Match(Values(true, DetectionFunction::Channel, 4), false), -1);
    EXPECT_EQ(Names()[0], L"user: mine"); // as typed last
    // Still two user presets and four built-in ones.
    EXPECT_EQ(Names().size(), 6u);

    EXPECT_EQ(service->SavePreset(nullptr, nullptr), E_POINTER);
}

TEST_F(VYService, DeleteAsksTheUserAndLeavesBuiltInPresets)
{
    prompt->names = {L"Mine"};
    ASSERT_EQ(Save(Values(true, DetectionFunction::Channel, 4)), S_OK);
    prompt->asked.clear();
    // The first deletion is refused and the second agreed to.
    prompt->answers = {false, true};
    // The name is found without regard to case, and the question quotes it as the caller wrote it.
    // A refusal gives S_FALSE, like a cancelled save.
    EXPECT_EQ(Delete(L"mine"), S_FALSE);
    EXPECT_EQ(Names().size(), 5u);
    EXPECT_EQ(Delete(L"Mine"), S_OK);
    EXPECT_EQ(Names(), kBuiltIn);
    EXPECT_EQ(prompt->asked,
              (std::vector<std::wstring>{L"Delete the preset \"mine\"?", L"Delete the preset \"Mine\"?"}));
    // Built-in or unknown: nothing to ask, nothing deleted.
    prompt->asked.clear();
    // With two yes answers waiting, a question asked by mistake would go on to a deletion, which
    // the list at the end would show.
    prompt->answers = {true, true};
    EXPECT_EQ(Delete(L"Peaks above 3 S.D."), S_FALSE);
    EXPECT_EQ(Delete(L"No such preset"), S_FALSE);
    EXPECT_EQ(Delete(L""), S_FALSE);
    EXPECT_TRUE(prompt->asked.empty());
    EXPECT_EQ(Names(), kBuiltIn);
}

TEST_F(VYService, EditingGivesNewSettingsWhenAccepted)
{
    // The values of the first built-in preset together with its mark 1, so the test can see when
    // an edit drops the mark and when it keeps it.
    auto current = DetectionSettings::Make(Values(true, DetectionFunction::Channel, 3, false, 1));
    ASSERT_EQ(current->SetSourceChannel(0, 0.0), S_OK);
    VYViewRecord view{1000, 0.5, -0.08, 0.04, -0.08, 0.04, 1, 0};
    ComRef<IVYDetectionSettings> edited;
    const KVT::String caption(L"Norvex Detection Settings (%1)"), topic(L"NX_CustomDetectionSettings"),
        file(L"NorvexHelp");
    // Cancelled: nothing.
    EXPECT_EQ(service->EditDetectionSettings(nullptr, current.Get(), &view, caption.GetInterface(),
                                             topic.GetInterface(), file.GetInterface(), edited.Out()),
              S_FALSE);
    // S_FALSE comes with no object, so a caller has to test the result for S_OK before using it.
    EXPECT_FALSE(edited);
    // The service fills %1 itself before the dialog sees the caption. Channel index 0 is shown
    // counted from 1, with its title: "ch1 Vm".
    EXPECT_EQ(prompt->request.caption, L"Norvex Detection Settings (ch1 Vm)");
    EXPECT_EQ(prompt->request.helpTopic, L"NX_CustomDetectionSettings");
    EXPECT_EQ(prompt->request.helpFile, L"NorvexHelp");
    EXPECT_TRUE(prompt->request.hasView);
    EXPECT_EQ(prompt->request.view.block, 1);
    EXPECT_EQ(prompt->request.view.sourceHigh, 0.04);

    // Accepted with other values: the user's own (no preset mark), on the same channel.
    prompt->acceptEdit = true;
    // This script has mark 0 and leaves the channel at its default. The channel of the result is
    // taken from the current settings.
    prompt->edited = Values(false, DetectionFunction::Negative, 0.01);
    ASSERT_EQ(service->EditDetectionSettings(nullptr, current.Get(), nullptr, caption.GetInterface(),
                                             topic.GetInterface(), file.GetInterface(), edited.Out()),
              S_OK);
    DetectionValues v;
    ASSERT_TRUE(ReadValues(edited.Get(), v));
    EXPECT_EQ(v.channel, 0);
    EXPECT_FALSE(v.sdMode);
    EXPECT_EQ(v.function, DetectionFunction::Negative);
    EXPECT_EQ(v.threshold, 0.01);
    EXPECT_EQ(v.presetMark, 0);
    // No view was passed this time, and the request says so; the view of the call before must not
    // linger.
    EXPECT_FALSE(prompt->request.hasView);
    // The current settings are not touched.
    ASSERT_TRUE(ReadValues(current.Get(), v));
    EXPECT_EQ(v.threshold, 3);
    // Unchanged values keep their preset; an untitled channel is named by its number.
    prompt->edited = Values(true, DetectionFunction::Channel, 3);
    // Moves the current settings to channel index 1, the one without a title, so the caption has
    // "ch2" alone.
    ASSERT_EQ(current->SetSourceChannel(0, 1.0), S_OK);
    ASSERT_EQ(service->EditDetectionSettings(nullptr, current.Get(), nullptr, caption.GetInterface(),
                                             topic.GetInterface(), file.GetInterface(), edited.Out()),
              S_OK);
    ASSERT_TRUE(ReadValues(edited.Get(), v));
    // The scripted values equal the current ones, so mark 1 is kept although the script's own
    // values have mark 0.
    EXPECT_EQ(v.presetMark, 1);
    EXPECT_EQ(prompt->request.caption, L"Norvex Detection Settings (ch2)");
    // The missing settings are enough for the refusal.
    EXPECT_EQ(
        service->EditDetectionSettings(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, edited.Out()),
        E_POINTER);
}

TEST_F(VYService, NewSettingsHaveTheDefaults)
{
    ComRef<IVYDetectionSettings> made;
    ASSERT_EQ(service->CreateSettings(made.Out()), S_OK);
    DetectionValues v;
    ASSERT_TRUE(ReadValues(made.Get(), v));
    EXPECT_TRUE(v.sdMode);
    EXPECT_EQ(v.threshold, 3.0);
    // The values are those of the first built-in preset, but new settings do not claim it: the
    // mark is 0.
    EXPECT_EQ(v.presetMark, 0);
    short valid = 0;
    EXPECT_EQ(made->IsValid(&valid), S_OK);
    EXPECT_NE(valid, 0);
}

TEST(VYDocumentService, FoundThroughTheDocumentUnlessLeftOut)
{
    ASSERT_TRUE(SUCCEEDED(InstallCycleExtension(TheFramework())));
    // The first call may be the one that installs or may find the extension there, depending on
    // which tests ran before. The second must find it, which is S_FALSE and not an error.
    EXPECT_EQ(InstallCycleExtension(TheFramework()), S_FALSE);
    auto with = Host::CreateDataDocument(TheFramework(), File());
    auto service = ComRef<IVYDetectionService>::Adopt(
        GetDocumentAttachedService(static_cast<IHostDataDocument*>(with.Get())));
    ASSERT_TRUE(service);
    LONG count = 0;
    EXPECT_EQ(service->GetPresetCount(&count), S_OK);
    // Only a lower bound, because this test does not use the fixture that clears the user presets.
    EXPECT_GE(count, 3);

    Host::DataDocumentOptions options;
    options.cycleExtension = false;
    auto without = Host::CreateDataDocument(TheFramework(), File(), options);
    // The extension is installed on this framework; the option alone keeps the service off the
    // document.
    EXPECT_EQ(GetDocumentAttachedService(static_cast<IHostDataDocument*>(without.Get())), nullptr);

    // A host without the extension installed gives none either.
    auto bare = ComRef<Host::Framework>::Adopt(new Host::Framework);
    EXPECT_FALSE(FindCycleExtension(*bare.Get()));
    auto plain = Host::CreateDataDocument(*bare.Get(), File());
    // Attaching without the extension is not a failure, so a document can be made on such a host.
    EXPECT_EQ(AttachDetectionService(*bare.Get(), *plain.Get()), S_FALSE);
    // This framework is the test's own and not the shared host's, so the test shuts it down.
    bare->Shutdown();
}

TEST(VYDocumentService, FillsTheCaption)
{
    EXPECT_EQ(FillCaption(L"Settings (%1)", L"ch1"), L"Settings (ch1)");
    // Every %1 is replaced, while a percent sign without the 1 behind it stays as it is.
    EXPECT_EQ(FillCaption(L"%1 and %1, 100%", L"x"), L"x and x, 100%");
    EXPECT_EQ(FillCaption(L"no place", L"x"), L"no place");
}

} // namespace
