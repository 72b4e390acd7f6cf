// Channel groups made, copied and assigned keep every value; setting 1010 with the stand-in
// sibling extension: its object is cloned, its text waits without one and is handed over once
// the extension gives one, and the object always knows its channel.
#include "document/NXSettingIO.h"
#include "document/NXSetting_Bool.h"
#include "document/NXSetting_VYDetSet.h"
#include "document/SettingsCollection.h"
#include "document/tests/DocumentTestHost.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace NX::Doc;
using DocumentTests::TextsOf;

namespace {

// Reads one parameter of a detection object, which must not be null. A failed call is recorded by
// the expectation, and the caller's comparison still runs.
double DetectionParam(IVYDetectionSettings* object, LONG index)
{
    // A start value that none of the tests expects, so a call that writes nothing also fails the
    // caller's comparison.
    double value = -99.0;
    EXPECT_EQ(object->GetParam(index, &value), S_OK);
    return value;
}

// Gives the group's object as a raw pointer for comparing identity and for calls; the setting goes
// on holding it. Null means that the group has no object yet.
IVYDetectionSettings* ObjectOf(const Settings1& group)
{
    return group.GetDetectionSetting()->mDetectionSet.Get();
}

// Every setting away from its default (the detection object's values too), valid where the
// kind allows.
void MoveOffDefaults(SettingsGroup& group)
{
    // The kind of each setting is found by cast, and a setting of a kind not named here keeps its
    // value. Switches are flipped, not set, so a second call on the same group would turn them
    // back.
    for (NXSetting* s : group) {
        if (auto* b = dynamic_cast<NXSetting_Bool*>(s))
            b->Set(!b->Get());
        else if (auto* i = dynamic_cast<TSettingInt*>(s))
            i->mValue = i->mMax;
        else if (auto* l = dynamic_cast<TSettingLong*>(s))
            l->mValue = l->mMax - 1;
        else if (auto* d = dynamic_cast<TSettingDouble*>(s))
            d->mValue = d->mDefault + 0.125;
        else if (auto* set = dynamic_cast<NXSetting_VYDetSet*>(s); set && set->mDetectionSet) {
            // Function 1 and threshold 2.5 show up in the object's text as
            // "function=negative;threshold=2.5". The channel is left alone because it belongs to
            // the group.
            set->mDetectionSet->SetParam(kVYParamFunction, 1.0);
            set->mDetectionSet->SetParam(kVYParamThreshold, 2.5);
        }
    }
}

// Names channel 0 on purpose: the tests give it to groups of channel 1, which shows whether the
// channel in force comes from the text or from the group.
constexpr const wchar_t* kAbsoluteDownward =
    L"channel=0;mode=absolute;function=negative;threshold=0.002;negative=0;preset=0";

} // namespace

// Outside the anonymous namespace: the tests derive from it.
class SettingsWithSibling : public ::testing::Test
{
protected:
    // The two host documents differ in whether a detection object can be had from them: with the
    // first, a new group gets one; with the second, it stays without.
    ComRef<Host::DataDocument> document = DocumentTests::MakeHostDocument(true);
    ComRef<Host::DataDocument> withoutExtension = DocumentTests::MakeHostDocument(false);
    // Taken from the document above, so it has to be declared after it: members are initialised in
    // order of declaration.
    IUnknown* host = DocumentTests::HostDocument(document);
};

// The arguments of AddChannel are the new channel, the channel to copy from (-1 for none) and the
// host document that the detection object comes from.
TEST_F(SettingsWithSibling, AddChannelMakesAGroupOnceWithTheExtensionsObjectForItsChannel)
{
    SettingsCollection settings;
    settings.AddChannel(2, -1, host);
    ASSERT_EQ(settings.GetChannelCount(), 1u);
    Settings1& group = *settings.GetChannelAt(0);
    EXPECT_EQ(group.mChannel, 2);
    IVYDetectionSettings* object = ObjectOf(group);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(DetectionParam(object, kVYParamChannel), 2.0);
    EXPECT_TRUE(group.GetDetectionSetting()->IsValid());
    // These are two types that refuse a group without a detection object, as the test of the
    // waiting text shows further down.
    EXPECT_TRUE(group.IsValidFor(kGeneralUnstimulated));
    EXPECT_TRUE(group.IsValidFor(kSynaptic));

    // Every other setting holds its default.
    std::vector<std::wstring> made = TextsOf(group), defaults = TextsOf(Settings1(ParamTable::Shared()));
    // Entry 10 is setting 1010. Its text differs by design, since the new group has an object for
    // channel 2 and the bare Settings1 has none, so it is taken out of both lists.
    made.erase(made.begin() + 10);
    defaults.erase(defaults.begin() + 10);
    EXPECT_EQ(made, defaults);

    // An existing group stays as it is, values and object included.
    MoveOffDefaults(group);
    // Taken after the values have moved, so that a repeated AddChannel that reset the group to
    // defaults would be noticed.
    const std::vector<std::wstring> before = TextsOf(group);
    settings.AddChannel(2, -1, host);
    settings.AddChannel(5, -1, nullptr);
    // The sharpest case: channel 5 now exists and holds defaults, so copying from it would
    // overwrite the moved values of channel 2.
    settings.AddChannel(2, 5, host);
    ASSERT_EQ(settings.GetChannelCount(), 2u);
    // The same address as before: adding channel 5 must not move the groups already there, or
    // references to them, such as the one held here, would dangle.
    EXPECT_EQ(settings.GetChannelAt(0), &group);
    EXPECT_EQ(ObjectOf(group), object);
    EXPECT_EQ(TextsOf(group), before);
    EXPECT_EQ(ObjectOf(*settings.FindChannel(5)), nullptr); // no host document given
}

TEST_F(SettingsWithSibling, AddChannelCopiesTheValuesOfAnotherChannelAndTellsTheCopyItsChannel)
{
    SettingsCollection settings;
    settings.AddChannel(0, -1, host);
    Settings1& source = *settings.FindChannel(0);
    MoveOffDefaults(source);

    settings.AddChannel(3, 0, host);
    Settings1& copy = *settings.FindChannel(3);
    std::vector<std::wstring> copied = TextsOf(copy), original = TextsOf(source);
    // Has to stop the test on a wrong size, because entry 10 is read and erased below.
    ASSERT_EQ(copied.size(), 96u);
    // Function and threshold come from channel 0, but the channel is 3: the copied object is told
    // its new channel after the values went over.
    EXPECT_EQ(copied[10], L"1010=channel=3;mode=sd;function=negative;threshold=2.5;negative=0;preset=0");
    EXPECT_EQ(original[10], L"1010=channel=0;mode=sd;function=negative;threshold=2.5;negative=0;preset=0");
    copied.erase(copied.begin() + 10);
    original.erase(original.begin() + 10);
    EXPECT_EQ(copied, original);
    // The copy has an object of its own.
    ASSERT_NE(ObjectOf(copy), nullptr);
    EXPECT_NE(ObjectOf(copy), ObjectOf(source));
    // Different pointers alone would not rule out shared state. Writing 4.0 to the copy while the
    // source still reads 2.5 does.
    ObjectOf(copy)->SetParam(kVYParamThreshold, 4.0);
    EXPECT_EQ(DetectionParam(ObjectOf(source), kVYParamThreshold), 2.5);

    // From a channel without a group, or from none: defaults.
    settings.AddChannel(4, 9, host);
    settings.AddChannel(6, -1, host);
    for (int32_t channel : {4, 6}) {
        const Settings1& fresh = *settings.FindChannel(channel);
        // The default. The source group had its settings moved, so a value taken from channel 0 by
        // mistake would show here.
        EXPECT_EQ(fresh.Find(1006)->GetText(), L"0.03");
        EXPECT_EQ(DetectionParam(ObjectOf(fresh), kVYParamChannel), channel);
        EXPECT_EQ(DetectionParam(ObjectOf(fresh), kVYParamThreshold), 3.0);
    }

    // The current channel's object.
    settings.SetLong(2001, 3);
    EXPECT_EQ(settings.GetDetectionSet(), ObjectOf(copy));
}

TEST_F(SettingsWithSibling, CopyConstructorAndAssignGiveIdenticalTextsAndObjectsOfTheirOwn)
{
    SettingsCollection settings;
    MoveOffDefaults(settings.GetGlobal());
    settings.SetLong(2001, 0); // the groups are found by channel, whatever 2001 says
    // The channels are added out of order, and the comparison below goes by index, so a copy that
    // sorted its groups would fail. Channel 1 gets no host document and so has no object.
    for (int32_t channel : {3, 0, 1})
        settings.AddChannel(channel, -1, channel == 1 ? nullptr : host);
    for (uint32_t i = 0; i < settings.GetChannelCount(); ++i)
        MoveOffDefaults(*settings.GetChannelAt(i));
    // MoveOffDefaults skips a detection setting without an object, so channel 1 gets its text
    // here.
    settings.FindChannel(1)->GetDetectionSetting()->FromText(kAbsoluteDownward, true);

    // Compares with the settings as they are at the time of the call. The failed assertion on the
    // count leaves this lambda but not the test.
    const auto expectSame = [&](const SettingsCollection& copy) {
        EXPECT_EQ(&copy.GetParamTable(), &settings.GetParamTable());
        EXPECT_EQ(TextsOf(copy.GetGlobal()), TextsOf(settings.GetGlobal()));
        ASSERT_EQ(copy.GetChannelCount(), 3u);
        for (uint32_t i = 0; i < 3; ++i) {
            const Settings1& mine = *copy.GetChannelAt(i);
            const Settings1& theirs = *settings.GetChannelAt(i);
            EXPECT_EQ(mine.mChannel, theirs.mChannel);
            EXPECT_EQ(TextsOf(mine), TextsOf(theirs));
            // Both must have an object or both must lack one; channels 3 and 0 take the first way,
            // channel 1 the second.
            EXPECT_EQ(ObjectOf(mine) == nullptr, ObjectOf(theirs) == nullptr);
            if (ObjectOf(mine)) {
                EXPECT_NE(ObjectOf(mine), ObjectOf(theirs));
            }
        }
        // The text without an object went over as text.
        EXPECT_EQ(copy.FindChannel(1)->GetDetectionSetting()->mStoredText, kAbsoluteDownward);
    };

    const SettingsCollection copy(settings);
    expectSame(copy);

    SettingsCollection assigned;
    // A group that the source lacks, there to show that Assign replaces the groups and does not
    // merge them.
    assigned.AddChannel(7, -1, host);
    assigned.Assign(settings);
    expectSame(assigned);
    EXPECT_EQ(assigned.FindChannel(7), nullptr);

    // Assigning to itself must not clear the groups before reading them. The earlier copy has its
    // own values and so serves as the record of what should remain.
    settings.Assign(settings);
    expectSame(copy);

    // Assigning a new collection brings every default back and drops the groups.
    assigned.Assign(SettingsCollection());
    EXPECT_EQ(assigned.GetChannelCount(), 0u);
    EXPECT_EQ(TextsOf(assigned.GetGlobal()), TextsOf(GlobalSettings()));
}

// Follows one text through its life: held as text while there is no object, handed to the object
// when one comes, and from then on read back from the object.
TEST_F(SettingsWithSibling, WithoutTheExtensionTheTextWaitsUntilAnObjectComes)
{
    SettingsCollection settings;
    settings.SetLong(2001, 1);
    settings.AddChannel(1, -1, DocumentTests::HostDocument(withoutExtension));
    Settings1& group = *settings.FindChannel(1);
    NXSetting_VYDetSet& set = *group.GetDetectionSetting();
    ASSERT_EQ(set.mDetectionSet.Get(), nullptr);
    set.FromText(kAbsoluteDownward, true);
    EXPECT_EQ(set.mStoredText, kAbsoluteDownward);
    EXPECT_EQ(set.GetText(), kAbsoluteDownward);
    // A waiting text does not make the setting valid, since validity needs the object. The evoked
    // response type accepts the group all the same.
    EXPECT_FALSE(set.IsValid());
    EXPECT_FALSE(group.IsValidFor(kGeneralUnstimulated));
    EXPECT_FALSE(group.IsValidFor(kSynaptic));
    EXPECT_TRUE(group.IsValidFor(kEvokedResponse));
    // Without an object there is nothing to reset, and the waiting text must survive, or the
    // stored detection settings would be lost before an object comes.
    set.ResetToDefault();
    EXPECT_EQ(set.mStoredText, kAbsoluteDownward);
    EXPECT_EQ(settings.GetDetectionSet(), nullptr);
    // A document that gives no object and a null document are both harmless: the setting keeps its
    // text for a later try.
    group.AttachDetectionSet(DocumentTests::HostDocument(withoutExtension));
    group.AttachDetectionSet(nullptr);
    EXPECT_EQ(set.mDetectionSet.Get(), nullptr);
    EXPECT_EQ(set.mStoredText, kAbsoluteDownward);

    // The extension's object takes the text, and then the group's channel.
    group.AttachDetectionSet(host);
    IVYDetectionSettings* object = set.mDetectionSet.Get();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(settings.GetDetectionSet(), object);
    // Once the object has taken the text, the stored copy is emptied, so the values are held in
    // one place.
    EXPECT_TRUE(set.mStoredText.IsEmpty());
    EXPECT_EQ(DetectionParam(object, kVYParamThreshold), 0.002);
    // The words of the text become numbers in the object: "absolute" reads as 0 for the SD mode
    // and "negative" as 1 for the function.
    EXPECT_EQ(DetectionParam(object, kVYParamSDMode), 0.0);
    EXPECT_EQ(DetectionParam(object, kVYParamFunction), 1.0);
    // The text said channel 0. The group's channel has to be set after the text is read, or the
    // text would win.
    EXPECT_EQ(DetectionParam(object, kVYParamChannel), 1.0);
    EXPECT_TRUE(set.IsValid());
    EXPECT_EQ(set.GetText(),
              L"channel=1;mode=absolute;function=negative;threshold=0.002;negative=0;preset=0");

    // An object once given stays; it only hears the channel again.
    group.mChannel = 4;
    // A second attach must not replace the object, which would lose its values; it passes on the
    // changed channel, here 4.
    group.AttachDetectionSet(host);
    EXPECT_EQ(set.mDetectionSet.Get(), object);
    EXPECT_EQ(DetectionParam(object, kVYParamChannel), 4.0);

    // Reset goes to the object; the channel stays.
    set.ResetToDefault();
    // Back from 0.002 to the default of 3, while the channel is not among the values that a reset
    // touches.
    EXPECT_EQ(DetectionParam(object, kVYParamThreshold), 3.0);
    EXPECT_EQ(DetectionParam(object, kVYParamChannel), 4.0);
}

// CopyFrom leaves the target without an object when the source has none, so that old detection
// values cannot outlive the copy. It then returns false.
TEST_F(SettingsWithSibling, CopyingFromASettingWithoutAnObjectDropsTheOwnObject)
{
    // Settings on their own have no way here to get an object, so a group is attached to the host
    // below and serves as the source of the first copy.
    NXSetting_VYDetSet withObject(1010, kGroupPeak, 5), withText(1010, kGroupPeak, 5);
    Settings1 group(ParamTable::Shared());
    group.mChannel = 0;
    group.AttachDetectionSet(host);
    withObject.CopyFrom(*group.GetDetectionSetting());
    ASSERT_NE(withObject.mDetectionSet.Get(), nullptr);

    withText.FromText(kAbsoluteDownward, true);
    EXPECT_FALSE(withObject.CopyFrom(withText));
    EXPECT_EQ(withObject.mDetectionSet.Get(), nullptr);
    // A setting of another kind has no object to give either.
    NXSetting_Bool other(1010, kGroupPeak, 5, true);
    EXPECT_FALSE(withText.CopyFrom(other));
}

// AfterLoad carries the switch 1019 over into the mode 1037: "f" gives 0 and "t" gives 1, whatever
// the mode held before.
TEST(SettingsAfterLoad, TheEarlierTauSwitchBecomesTheTauMode)
{
    Settings1 group(ParamTable::Shared());
    TSettingInt& tauMode = *group.FindAs<TSettingInt>(1037);
    // Neither of the two expected results, so a mode that AfterLoad left untouched cannot pass; it
    // is set again before the second case for the same reason.
    tauMode.mValue = 3;
    group.Find(1019)->FromText(L"f", true);
    group.AfterLoad();
    EXPECT_EQ(tauMode.mValue, 0);
    tauMode.mValue = 3;
    group.Find(1019)->FromText(L"t", true);
    group.AfterLoad();
    EXPECT_EQ(tauMode.mValue, 1);

    GlobalSettings global;
    const std::vector<std::wstring> before = TextsOf(global);
    // The global group has nothing to carry over, so its texts must come through unchanged.
    global.AfterLoad();
    EXPECT_EQ(TextsOf(global), before);
}
