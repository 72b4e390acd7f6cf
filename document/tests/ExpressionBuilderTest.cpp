// The analysis texts written from the settings, byte for byte: the detectors of every type
// and stimulus method, the response detector, the measurement chains, the selector, the
// number form, and the host texts read in modes 1 and 2.
#include "document/BuilderParams.h"
#include "document/NXSettingIO.h"
#include "document/ExpressionBuilder.h"
#include "document/SettingIds.h"
#include "document/SettingsCollection.h"
#include "document/tests/DocumentTestHost.h"
#include "platform/hostapi/IHostDocumentInfo.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

namespace Id = NX::Doc::Id;

// The stand-in sibling's detector texts with its default settings (3 S.D., upward).
constexpr const wchar_t* kSiblingOnChannel = L"vydetect( ch1, 3, 1 )";
constexpr const wchar_t* kSiblingOnTickSource = L"vydetect( Formula1, 3, 1 )";

// Analysis type, stimulus method and the other whole-number settings.
void SetInt(NX::Doc::SettingsCollection& settings, int32_t id, int value)
{
    auto* setting = settings.FindAs<NX::Doc::TSettingInt>(id);
    ASSERT_NE(nullptr, setting) << id;
    setting->mValue = value;
}

// An object that is no host document.
struct NotADocument : IUnknown
{
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        *object = iid == IID_IUnknown ? this : nullptr;
        return *object ? S_OK : E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
};

// A data document of the stand-in host with the sibling extension, the settings of channel 0,
// and the three formula objects made as the document makes them: the tick source is
// "Formula1", the detector "Formula2", the calculation "Formula3".
struct ExpressionBuilderTest : testing::Test
{
    ExpressionBuilderTest()
    {
        settings.AddChannel(0, -1, Document());
        const int32_t ids[] = {Id::kTickSourceObject, Id::kDetectorObject, Id::kCalculationObject};
        for (int i = 0; i < 3; ++i) {
            LONGLONG reference = kUnsetReference;
            KVT::String key;
            {
                KVT::StringOutParam out(key);
                EXPECT_EQ(S_OK, document->CreateObject(0, 0, 0, out, &reference));
            }
            EXPECT_EQ(L"Formula" + std::to_wstring(i + 1), key.ToWString());
            settings.SetLong(ids[i], ReferenceIndex(reference));
        }
    }

    IUnknown* Document() { return DocumentTests::HostDocument(document); }
    IVYDetectionSettings* Sibling() { return settings.GetDetectionSet(); }

    std::wstring Detector()
    {
        KVT::String text(L"unchanged");
        NX::ExpressionBuilder builder(settings, Document(), text, NX::ExpressionBuilder::kBuildDetector);
        EXPECT_EQ(text == L"77", builder.mFailed);
        return text.ToWString();
    }
    // As the document writes the calculation object: from the detector object's text.
    std::wstring Calculation()
    {
        KVT::String text(L"unread");
        NX::ExpressionBuilder builder(settings, Document(), text, NX::ExpressionBuilder::kDetectorText);
        if (builder.mAnalysisType == NX::Doc::kEvokedResponse)
            builder.BuildStimulusDetector(text);
        builder.BuildCalculation(text);
        return text.ToWString();
    }
    std::wstring StimulusDetector()
    {
        KVT::String text(L"unread");
        NX::ExpressionBuilder builder(settings, Document(), text, NX::ExpressionBuilder::kDetectorText);
        builder.BuildStimulusDetector(text);
        return text.ToWString();
    }

    ComRef<Host::DataDocument> document = DocumentTests::MakeHostDocument(true);
    NX::Doc::SettingsCollection settings;
};

TEST_F(ExpressionBuilderTest, DefaultGeneralAnalysisGivesTheSiblingsDetectorAndTheFullChain)
{
    // D is what the sibling writes for the source channel.
    KVT::String sibling;
    {
        KVT::StringOutParam out(sibling);
        ASSERT_EQ(S_OK, Sibling()->GetDetectorExpression(KVT::String(L"ch1").GetInterface(), 0,
                                                         MakeChannelReference(-1, kRefKindChannel), out));
    }
    EXPECT_EQ(kSiblingOnChannel, sibling.ToWString());
    EXPECT_EQ(L"pvc( ch1, " + sibling.ToWString() + L", 0, 0, 0, 0 )", Detector());
    EXPECT_EQ(
        L"calcbulk( ch1, calcbase2( ch1, calcamax( ch1, calcbase( ch1, Formula2, 1000, 5, -1, -1, 0, 0, "
        L"0, 0, 0, 0 ), 5, 1, 0, 0, 0, 0, 0 ), 50, 50, 0, 30, 0, 0, 0, 0 ), 0, 5, 10, 1, 0, 10, 90, 40, "
        L"90, 5, 5, 10, 11, 10, 5, 4, 0, 0, 0, 0 )",
        Calculation());
}

TEST_F(ExpressionBuilderTest, DetectorTextsOfEveryTypeAndMethod)
{
    struct Case
    {
        const wchar_t* label;
        int32_t type;
        int32_t method;         // setting 1000
        bool widthFilter;       // setting 1036
        bool siblingExpression; // the sibling detects on its own expression of the channel
        const wchar_t* expected;
    };
    const Case cases[] = {
        {L"general", 0, 4, true, false, L"pvc( ch1, vydetect( ch1, 3, 1 ), 0, 0, 0, 0 )"},
        {L"general, sibling's expression", 0, 4, true, true,
         L"pvc( ch1, vydetect( Formula1, 3, 1 ), 0, 0, 0, 0 )"},
        {L"synaptic", 2, 4, true, false, L"pvc( ch1, vydetect( ch1, 3, 1 ), 0, 0, 0, 0 )"},
        {L"synaptic, sibling's expression", 2, 4, true, true,
         L"pvc( ch1, vydetect( Formula1, 3, 1 ), 0, 0, 0, 0 )"},
        {L"cardiac, width filter", 1, 4, true, false,
         L"cappwf( ch1, calcbase( ch1, cappeakdet( Formula1, 0.03, 0, 0, 0, 0, 0), 1000, 5, -1, -1, 0, 0, "
         L"0, 0, 0, 0 ), 50, 0, 0, 0, 0 )"},
        {L"cardiac", 1, 4, false, false, L"cappeakdet( Formula1, 0.03, 50, 0, 0, 0, 0)"},
        {L"action potential, width filter", 5, 4, true, false,
         L"cappwf( ch1, calcbase( ch1, cappeakdet( Formula1, 0.03, 0, 0, 0, 0, 0), 1000, 5, -1, -1, 0, 0, "
         L"0, 0, 0, 0 ), 4, 0, 0, 0, 0 )"},
        {L"action potential", 5, 4, false, false, L"cappeakdet( Formula1, 0.03, 4, 0, 0, 0, 0)"},
        {L"evoked, fixed time", 3, 2, true, false, L"erstimsob( 50, 0, 0, 0, 0) "},
        {L"evoked, every artefact", 3, 3, true, false, L"erstimdet( ch1, 1, 1, 0, 10, 0, 0, 0, 0, 0) "},
        {L"evoked, first artefact per block", 3, 4, true, false,
         L"erstimdet( ch1, 1, 1, 10, 10, 1, 0, 0, 0, 0) "},
        {L"evoked, method 5", 3, 5, true, false, L"77"},
        {L"population spike, fixed time", 4, 2, true, false,
         L"pspeakdet( Formula1, erstimsob( 50, 0, 0, 0, 0) , 0, 100, 0, 0, 0, 0) "},
        {L"population spike, every artefact", 4, 3, true, false,
         L"pspeakdet( Formula1, erstimdet( ch1, 0.0005, 1, 0, 10, 0, 0, 0, 0, 0) , 0, 100, 0, 0, 0, 0) "},
        {L"population spike, first artefact per block", 4, 4, true, false,
         L"pspeakdet( Formula1, erstimdet( ch1, 0.0005, 1, 10, 10, 1, 0, 0, 0, 0) , 0, 100, 0, 0, 0, 0) "},
        {L"population spike, method 5", 4, 5, true, false, L"77"},
        {L"type 6", 6, 4, true, false, L"77"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.label)));
        SetInt(settings, Id::kAnalysisType, c.type);
        SetInt(settings, Id::kStimulusMethod, c.method);
        settings.SetBool(Id::kWidthFilter, c.widthFilter);
        ASSERT_EQ(S_OK, Sibling()->SetParam(kVYParamFunction, c.siblingExpression ? 1.0 : 0.0));
        EXPECT_EQ(c.expected, Detector());
    }
}

TEST_F(ExpressionBuilderTest, ResponseDetectorAndChainsOverTheDetectorObject)
{
    struct Case
    {
        const wchar_t* label;
        int32_t type;
        int32_t method;
        bool byHeight; // setting 1009
        const wchar_t* stimulusDetector;
        const wchar_t* calculation;
    };
    // The chain over the response detector; % stands for its search arguments.
    constexpr const wchar_t* kEvokedChain =
        L"calcbulk( ch1, calcbase2( ch1, calcamax( ch1, calcbase( ch1, "
        L"erpeakdet( Formula1, Formula2, %, 0, 0, 0, 0), "
        L"1000, 5, 0, 100, 0, 0, 0, 0, 0, 0 ), "
        L"5, 0, 0, 0, 0, 0, 0 ), "
        L"50, 50, 0, 30, 0, 0, 0, 0 ), "
        L"3, 5, 10, 1, 0, 10, 90, 40, 90, 5, 5, 10, 11, 10, 5, 4, 0, 0, 0, 0 )";
    auto evoked = [&](const wchar_t* arguments) {
        std::wstring text = kEvokedChain;
        text.replace(text.find(L'%'), 1, arguments);
        return text;
    };
    const std::wstring byHeight = evoked(L"0.03, 0, 100");
    const std::wstring anyHeight = evoked(L"1, 0, 0");
    const Case cases[] = {
        {L"evoked, fixed time", 3, 2, true, L"erpeakdet( Formula1, Formula2, 0.03, 0, 100, 0, 0, 0, 0)",
         byHeight.c_str()},
        {L"evoked, every artefact", 3, 3, true, L"erpeakdet( Formula1, Formula2, 0.03, 0, 100, 0, 0, 0, 0)",
         byHeight.c_str()},
        {L"evoked, first artefact", 3, 4, true, L"erpeakdet( Formula1, Formula2, 0.03, 0, 100, 0, 0, 0, 0)",
         byHeight.c_str()},
        {L"evoked, any height", 3, 4, false, L"erpeakdet( Formula1, Formula2, 1, 0, 0, 0, 0, 0, 0)",
         anyHeight.c_str()},
        {L"evoked, method 5", 3, 5, true, L"Formula2",
         L"calcbulk( ch1, calcbase2( ch1, calcamax( ch1, calcbase( ch1, Formula2, "
         L"1000, 5, 0, 100, 0, 0, 0, 0, 0, 0 ), "
         L"5, 0, 0, 0, 0, 0, 0 ), "
         L"50, 50, 0, 30, 0, 0, 0, 0 ), "
         L"3, 5, 10, 1, 0, 10, 90, 40, 90, 5, 5, 10, 11, 10, 5, 4, 0, 0, 0, 0 )"},
        {L"population spike", 4, 3, true, nullptr, L"pscalc( ch1, Formula2, 10, 11, 10, 0, 0, 0, 0 )"},
        {L"action potential", 5, 4, true, nullptr,
         L"calcbulk( ch1, calcbase2( ch1, calcamax( ch1, calcbase( ch1, Formula2, "
         L"1000, 5, -1, -1, 0, 0, 0, 0, 0, 0 ), "
         L"12, 0, 0, 0, 0, 0, 0 ), "
         L"50, 50, 0, 30, 0, 0, 0, 0 ), "
         L"5, 5, 10, 1, 0, 10, 90, 40, 90, 5, 5, 10, 11, 10, 5, 4, 0, 0, 0, 0 )"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.label)));
        SetInt(settings, Id::kAnalysisType, c.type);
        SetInt(settings, Id::kStimulusMethod, c.method);
        settings.SetBool(Id::kPeakSearchByHeight, c.byHeight);
        if (c.stimulusDetector) {
            EXPECT_EQ(c.stimulusDetector, StimulusDetector());
        }
        EXPECT_EQ(c.calculation, Calculation());
    }
}

TEST_F(ExpressionBuilderTest, SettingsReachTheirArguments)
{
    // A Synaptic analysis of channel index 2 over a stored region.
    settings.AddChannel(2, -1, Document());
    settings.SetLong(Id::kSourceChannel, 2);
    SetInt(settings, Id::kAnalysisType, NX::Doc::kSynaptic);
    settings.SetBool(Id::kNoAnalysis, false);
    settings.SetLong(Id::kRegionStartRecord, 1);
    settings.SetLong(Id::kRegionStartTick, 250);
    settings.SetLong(Id::kRegionEndRecord, -1);
    settings.SetLong(Id::kRegionEndTick, -1);
    EXPECT_EQ(L"pvc( ch3, vydetect( ch3, 3, 1 ), 1, 250, -1, -1 )", Detector());

    // Population Spike takes the slope times and the value time into "pscalc( ", and a tiny
    // stimulus height and a huge position keep their form.
    SetInt(settings, Id::kAnalysisType, NX::Doc::kPopulationSpike);
    SetInt(settings, Id::kStimulusMethod, 2);
    settings.SetDouble(Id::kStimulusPosition, 2e9);
    settings.SetDouble(Id::kSlopeStart, 1.5);
    settings.SetDouble(Id::kSlopeEnd, 2.25);
    settings.SetDouble(Id::kValueTime, 0.125);
    EXPECT_EQ(L"pspeakdet( Formula1, erstimsob( 2e+09, 1, 250, -1, -1) , 0, 100, 1, 250, -1, -1) ",
              Detector());
    EXPECT_EQ(L"pscalc( ch3, Formula2, 1.5, 2.25, 0.125, 1, 250, -1, -1 )", Calculation());
    SetInt(settings, Id::kStimulusMethod, 3);
    settings.SetDouble(Id::kStimulusHeightPopSpike, 0.0005);
    settings.SetDouble(Id::kStimulusMaxWidth, 1234567.8);
    EXPECT_EQ(
        L"pspeakdet( Formula1, erstimdet( ch3, 0.0005, 1.23457e+06, 0, 10, 0, 1, 250, -1, -1) , 0, 100, 1, "
        L"250, -1, -1) ",
        Detector());
}

TEST(ExpressionBuilderNumbers, SixSignificantDigitsInTheClassicForm)
{
    const std::pair<double, const wchar_t*> cases[] = {
        {0.0005, L"0.0005"}, {2e9, L"2e+09"},     {1000.0, L"1000"},
        {-1.0, L"-1"},       {0.0, L"0"},         {99999.0, L"99999"},
        {1e6, L"1e+06"},     {0.00001, L"1e-05"}, {0.1234567, L"0.123457"},
        {-65.5, L"-65.5"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(text, NX::ExpressionNumber(value)) << value;
}

TEST(ExpressionBuilderParams, ArgumentListsOfOneAndOfSeveralValues)
{
    NX::Doc::SettingsCollection settings;
    settings.AddChannel(0, -1, nullptr);
    std::wostringstream one;
    NX::ECAPPeakWidthFilterParams(&settings).WriteArgumentList(one);
    EXPECT_EQ(L"50", one.str());

    SetInt(settings, Id::kStimulusMethod, 4);
    SetInt(settings, Id::kAnalysisType, NX::Doc::kEvokedResponse);
    std::wostringstream several;
    NX::EStimDetParams(&settings).WriteArgumentList(several);
    EXPECT_EQ(L"1, 1, 10, 10, 1", several.str());
}

TEST_F(ExpressionBuilderTest, SelectorWrapsAChainText)
{
    KVT::String text(L"Formula3");
    NX::ExpressionBuilder builder(settings, Document(), text, NX::ExpressionBuilder::kCalculationText);
    builder.BuildSelector(27, text);
    EXPECT_EQ(L"nxselector( Formula3, 27)", text.ToWString());
}

TEST_F(ExpressionBuilderTest, ModesOneAndTwoReadTheObjectTextsOrKeepTheText)
{
    struct Case
    {
        const wchar_t* label;
        int32_t mode;
        bool document;
        int32_t calculationObject; // setting 2025
        const wchar_t* expected;
    };
    NotADocument notADocument;
    const Case cases[] = {
        {L"detector object", NX::ExpressionBuilder::kDetectorText, true, 3, L"Formula2"},
        {L"calculation object", NX::ExpressionBuilder::kCalculationText, true, 3, L"Formula3"},
        {L"no document information", NX::ExpressionBuilder::kCalculationText, false, 3, L"99"},
        {L"no such object", NX::ExpressionBuilder::kCalculationText, true, 77, L"99"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.label)));
        settings.SetLong(Id::kCalculationObject, c.calculationObject);
        KVT::String text(L"99");
        NX::ExpressionBuilder builder(settings, c.document ? Document() : &notADocument, text, c.mode);
        EXPECT_EQ(c.expected, text.ToWString());
        EXPECT_FALSE(builder.mFailed);
        EXPECT_EQ(0, builder.mAnalysisType);
    }
}

} // namespace
