/*
 * Composes nested function calls as text for the host to evaluate. The constructor copies the
 * region, source channel and object references out of the settings, while the build methods read
 * the remaining values from the settings at each call, so the settings must outlive the builder.
 * The text argument is the link between the steps: BuildDetector replaces it, and
 * BuildStimulusDetector, BuildCalculation and BuildSelector each wrap what it holds in a further
 * call. They therefore have to run from the inside out. mAnalysisType, set by the constructor and
 * by both detector steps, decides which chain BuildCalculation writes.
 */
#include "document/ExpressionBuilder.h"

#include "base/StringStream.h"
#include "document/AnalysisType.h"
#include "document/BuilderParams.h"
#include "document/SettingIds.h"
#include "document/SettingsCollection.h"
#include "hostclient/DocumentHelpers.h"
#include "platform/hostapi/IHostDocumentInfo.h"

namespace NX {

namespace {

int32_t SettingInt(const Doc::SettingsCollection& settings, int32_t id)
{
    return static_cast<int32_t>(SettingNumber(settings, id));
}

HostObjectRef ObjectOfSetting(const Doc::SettingsCollection& settings, int32_t id)
{
    return {SettingInt(settings, id), static_cast<int32_t>(kRefKindObject)};
}

// A text from the sibling extension, or nothing when it gives none.
bool DetectorTextOf(IVYDetectionSettings* detectionSet, const KVT::String& source, bool sourceIsFunction,
                    LONGLONG reference, KVT::String& text)
{
    KVT::String got;
    HRESULT hr;
    {
        // The inner scope ends the out-parameter wrapper before the received string is tested. An
        // empty string counts as failure just like a failed call, and the caller's text is then
        // left alone.
        KVT::StringOutParam out(got);
        hr = detectionSet->GetDetectorExpression(source.GetInterface(), sourceIsFunction ? 1 : 0, reference,
                                                 out);
    }
    if (FAILED(hr) || got.IsEmpty())
        return false;
    text = got;
    return true;
}

bool UsesChannelExpression(IVYDetectionSettings* detectionSet)
{
    // Missing detection settings or a failed call count as no, which sends BuildCycleDetector to
    // the plain channel.
    short uses = 0;
    return detectionSet && SUCCEEDED(detectionSet->UsesChannelExpression(&uses)) && uses != 0;
}

} // namespace

AnalysisRegion GetAnalysisRegion(const Doc::SettingsCollection& settings)
{
    using namespace Doc::Id;
    if (SettingFlag(settings, kNoAnalysis))
        return {};
    AnalysisRegion region;
    region.mStartRecord = SettingInt(settings, kRegionStartRecord);
    region.mStartTick = SettingInt(settings, kRegionStartTick);
    region.mEndRecord = SettingInt(settings, kRegionEndRecord);
    region.mEndTick = SettingInt(settings, kRegionEndTick);
    return region;
}

LONGLONG HostObjectRef::ToReference() const
{
    return MakeChannelReference(mNumber, static_cast<ULONG>(mKind));
}

ExpressionBuilder::ExpressionBuilder(const Doc::SettingsCollection& settings, IUnknown* document,
                                     KVT::String& text, int32_t mode)
    : mSettings(&settings), mDefaultText(L"77"), mRegion(GetAnalysisRegion(settings)),
      mSourceChannel(SettingInt(settings, Doc::Id::kSourceChannel)),
      mDetectorObject(ObjectOfSetting(settings, Doc::Id::kDetectorObject)),
      mTickSourceObject(ObjectOfSetting(settings, Doc::Id::kTickSourceObject)),
      mCalculationObject(ObjectOfSetting(settings, Doc::Id::kCalculationObject)), mDocument(document)
{
    // All members are initialised by now, which BuildDetector relies on when it is called from
    // here. A mode outside the three known ones leaves the text as given.
    mAnalysisType = SettingInt(settings, Doc::Id::kAnalysisType);
    if (mode == kBuildDetector) {
        BuildDetector(text);
    } else if (mode == kDetectorText || mode == kCalculationText) {
        mFailed = false;
        const HostObjectRef& object = mode == kDetectorText ? mDetectorObject : mCalculationObject;
        KVT::String read;
        // The host's text is read into a local first, so a failed read cannot disturb the caller's
        // text.
        if (GetValueText(read, mDocument, object.ToReference()))
            text = read;
    }
}

ExpressionBuilder::~ExpressionBuilder() = default;

void ExpressionBuilder::WriteChannel(std::wostream& out) const
{
    // Channels are counted from 0 in the settings and from 1 in the expression: 0 is written as
    // "ch1". Widening before the addition keeps the largest 32-bit number from overflowing.
    out << L"ch" << static_cast<long long>(mSourceChannel) + 1;
}

void ExpressionBuilder::WriteRegion(std::wostream& out) const
{
    // Each limit is written record first, then tick, whereas AnalysisRegion declares the tick
    // first. Record 1, tick 0 to record 1, tick 5000 becomes "1, 0, 1, 5000".
    out << mRegion.mStartRecord << L", " << mRegion.mStartTick << L", " << mRegion.mEndRecord << L", "
        << mRegion.mEndTick;
}

KVT::String ExpressionBuilder::TickSourceText() const
{
    KVT::String text;
    GetValueText(text, mDocument, mTickSourceObject.ToReference());
    return text;
}

bool ExpressionBuilder::BuildCycleDetector(IVYDetectionSettings* detectionSet, KVT::String& text)
{
    if (!detectionSet)
        return false;
    KVT::String channel;
    {
        KVT::Automation::ClassicOStringStream out;
        WriteChannel(out);
        channel = out.GetString();
    }
    // With its own channel expression the extension detects on the tick-source object, which
    // holds that expression; otherwise on the channel itself.
    KVT::String detector;
    const bool written =
        UsesChannelExpression(detectionSet)
            ? DetectorTextOf(detectionSet, TickSourceText(), true, mTickSourceObject.ToReference(), detector)
            : DetectorTextOf(detectionSet, channel, false, MakeChannelReference(-1, kRefKindChannel),
                             detector);
    if (!written)
        return false;
    // Source channel 0, a detector text D and a region of 1, 0, 1, 5000 give "pvc( ch1, D, 1, 0,
    // 1, 5000 )".
    KVT::Automation::ClassicOStringStream out;
    out << L"pvc( " << channel << L", " << detector << L", ";
    WriteRegion(out);
    out << L" )";
    text = out.GetString();
    return true;
}

void ExpressionBuilder::BuildDetector(KVT::String& text)
{
    using namespace Doc::Id;
    const Doc::SettingsCollection& s = *mSettings;
    // Failure is assumed until a branch has written a complete detector. A case that breaks out
    // early thus ends with the default text, and a partial expression is never handed out.
    mFailed = true;
    const int32_t type = SettingInt(s, kAnalysisType);
    const int32_t method = SettingInt(s, kStimulusMethod);
    KVT::String written;
    KVT::Automation::ClassicOStringStream out;
    switch (type) {
    case Doc::kGeneralUnstimulated:
    case Doc::kSynaptic:
        if (BuildCycleDetector(s.GetDetectionSet(), written)) {
            out << written;
            mFailed = false;
        }
        break;
    case Doc::kCardiacActionPotential:
    case Doc::kActionPotential: {
        const std::wstring height = ExpressionNumber(SettingNumber(s, kMinPeakHeight));
        ECAPPeakWidthFilterParams widthFilter(&s);
        // With the filter on, the peaks are detected with a 0 where the width arguments would
        // stand, calcbase measures their baselines, and cappwf applies the width arguments to that
        // result. With it off, the width arguments go straight into cappeakdet. Each nested
        // function takes its own copy of the region.
        if (SettingFlag(s, kWidthFilter)) {
            out << L"cappwf( ";
            WriteChannel(out);
            out << L", calcbase( ";
            WriteChannel(out);
            out << L", cappeakdet( " << TickSourceText() << L", " << height << L", 0, ";
            WriteRegion(out);
            out << L"), ";
            EBaseParams(&s).WriteArgumentList(out);
            out << L", ";
            WriteRegion(out);
            out << L" ), ";
            widthFilter.WriteArgumentList(out);
            out << L", ";
            WriteRegion(out);
            out << L" )";
        } else {
            out << L"cappeakdet( " << TickSourceText() << L", " << height << L", ";
            widthFilter.WriteArgumentList(out);
            out << L", ";
            WriteRegion(out);
            out << L")";
        }
        mFailed = false;
        break;
    }
    case Doc::kEvokedResponse:
    case Doc::kPopulationSpike: {
        // The stimulus detector of the method: at a fixed time, or every (or the first) artefact.
        KVT::Automation::ClassicOStringStream stimuli;
        // Only methods 2, 3 and 4 give a stimulus detector. Any other leaves the switch with
        // mFailed still true, so the text becomes the default.
        if (method == 2) {
            stimuli << L"erstimsob( " << ExpressionNumber(SettingNumber(s, kStimulusPosition)) << L", ";
            WriteRegion(stimuli);
            stimuli << L") ";
        } else if (method == 3 || method == 4) {
            stimuli << L"erstimdet( ";
            WriteChannel(stimuli);
            stimuli << L", ";
            EStimDetParams(&s).WriteArgumentList(stimuli);
            stimuli << L", ";
            WriteRegion(stimuli);
            stimuli << L") ";
        } else {
            break;
        }
        // For an evoked response the stimulus detector alone is the result, ready for
        // BuildStimulusDetector to wrap. A population spike gets its peak detector here, with the
        // stimulus text as the second argument.
        if (type == Doc::kEvokedResponse) {
            out << stimuli.GetString();
        } else {
            out << L"pspeakdet( " << TickSourceText() << L", " << stimuli.GetString() << L", "
                << ExpressionNumber(SettingNumber(s, kDetectionStart)) << L", "
                << ExpressionNumber(SettingNumber(s, kDetectionEnd)) << L", ";
            WriteRegion(out);
            out << L") ";
        }
        mFailed = false;
        break;
    }
    default:
        break;
    }
    // The type is read afresh from the settings and stored even on failure, so a later
    // BuildCalculation follows the type that was just examined.
    mAnalysisType = type;
    text = mFailed ? mDefaultText : out.GetString();
}

void ExpressionBuilder::BuildStimulusDetector(KVT::String& text)
{
    using namespace Doc::Id;
    const Doc::SettingsCollection& s = *mSettings;
    // Set before the method is checked: even when the text is left unchanged below,
    // BuildCalculation will write the chain for types other than the population spike.
    mAnalysisType = Doc::kEvokedResponse;
    const int32_t method = SettingInt(s, kStimulusMethod);
    if (method < 2 || method > 4)
        return;
    KVT::Automation::ClassicOStringStream out;
    // The incoming stimulus text becomes the second argument here, before the finished expression
    // replaces it at the end.
    out << L"erpeakdet( " << TickSourceText() << L", " << text << L", ";
    // Without the peak search the window is empty: the stimuli alone go on to be measured.
    if (SettingFlag(s, kPeakSearchByHeight))
        out << ExpressionNumber(SettingNumber(s, kMinPeakHeight)) << L", "
            << ExpressionNumber(SettingNumber(s, kDetectionStart)) << L", "
            << ExpressionNumber(SettingNumber(s, kDetectionEnd));
    else
        out << L"1, 0, 0";
    out << L", ";
    WriteRegion(out);
    out << L")";
    text = out.GetString();
}

void ExpressionBuilder::BuildCalculation(KVT::String& text)
{
    const Doc::SettingsCollection& s = *mSettings;
    KVT::Automation::ClassicOStringStream out;
    auto region = [&] {
        out << L", ";
        WriteRegion(out);
        out << L" )";
    };
    // Starts a call and its channel argument but leaves the parenthesis open; each use must be
    // matched by one call of region, which writes the region and closes it.
    auto open = [&](const wchar_t* function) {
        out << function;
        WriteChannel(out);
        out << L", ";
    };
    // The choice rests on the stored mAnalysisType, not on the setting, so a detector step run
    // beforehand affects it.
    if (mAnalysisType == Doc::kPopulationSpike) {
        open(L"pscalc( ");
        out << text << L", ";
        EPSCalcParams(&s).WriteArgumentList(out);
        region();
    } else {
        // Calls are opened from the outermost inwards and closed from the innermost outwards, so
        // the argument lists appear in reverse order of the function names. For channel 0 and
        // detector D the core reads "calcbase( ch1, D, base arguments, region )"; calcamax,
        // calcbase2 and calcbulk then each take the preceding result as their second argument.
        open(L"calcbulk( ");
        open(L"calcbase2( ");
        open(L"calcamax( ");
        open(L"calcbase( ");
        out << text << L", ";
        EBaseParams(&s).WriteArgumentList(out);
        region();
        out << L", ";
        EAMaxParams(&s).WriteArgumentList(out);
        region();
        out << L", ";
        EBase2Params(&s).WriteArgumentList(out);
        region();
        out << L", ";
        EBulkParams(&s).WriteArgumentList(out);
        region();
    }
    text = out.GetString();
}

void ExpressionBuilder::BuildSelector(int32_t paramId, KVT::String& text)
{
    KVT::Automation::ClassicOStringStream out;
    // Wraps the whole chain: a text T and parameter 4 give "nxselector( T, 4)".
    out << L"nxselector( " << text << L", " << paramId << L")";
    text = out.GetString();
}

} // namespace NX
