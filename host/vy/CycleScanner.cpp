#include "host/vy/CycleScanner.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <limits>
#include <tuple>
#include <type_traits>

namespace Host::VY {

namespace {

constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

constexpr int kBinShift = DifferenceHistogram::kBinShift;
constexpr size_t kBins = DifferenceHistogram::kBins;
constexpr int kGroupShift = DifferenceHistogram::kGroupShift;
constexpr uint32_t kGroupBins = DifferenceHistogram::kGroupBins;

double BinStart(uint32_t bin)
{
    const uint32_t bits = bin << kBinShift;
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The median absolute difference of Gaussian noise of S.D. 1 between two independent samples.
constexpr double kMedianDifference = 0.6744897501960817 * 1.4142135623730951;
// The same of second differences, whose S.D. is sqrt(6) times the samples'.
constexpr double kMedianSecond = 0.6744897501960817 * 2.4494897427831781;
// A normal's S.D. over the median of its magnitude.
constexpr double kSpreadOfPairs = 1.0 / 0.6744897501960817;

// The natural logarithm of a positive number, within about 1e-15 of it: the stretches' tests take
// dozens a block, and a library's may cost as much as the block's other work. The exponent's share,
// and the mantissa m's as log c + log(m / c), c the middle of the 128th of an octave m lies in
// and log(m / c) by its series (|m / c - 1| < 1/256).
struct LogTable
{
    double inverse[128], log[128];
    LogTable()
    {
        for (int i = 0; i < 128; ++i) {
            const double c = 1.0 + (i + 0.5) / 128.0;
            inverse[i] = 1.0 / c;
            log[i] = std::log(c);
        }
    }
};

// A double's mantissa, and the exponent bits of 1.0.
constexpr uint64_t kMantissaBits = 0x000FFFFFFFFFFFFFull;
constexpr uint64_t kExponentOfOne = 0x3FF0000000000000ull;
// A float's bits but its sign, and those of the largest finite float.
constexpr int kFloatMagnitude = 0x7FFFFFFF;
constexpr int kLargestFloat = 0x7F7FFFFF;

double LogOf(double x)
{
    static const LogTable table;
    uint64_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    const auto biased = static_cast<int>(bits >> 52 & 0x7FF);
    if (!(x > 0.0) || biased == 0 || biased == 0x7FF)
        return std::log(x);
    const auto cell = static_cast<size_t>(bits >> 45 & 0x7F);
    bits = (bits & kMantissaBits) | kExponentOfOne;
    double m = 0.0;
    std::memcpy(&m, &bits, sizeof m);
    const double r = m * table.inverse[cell] - 1.0;
    const double series = r * (1.0 + r * (-0.5 + r * (1.0 / 3 + r * (-0.25 + r * (0.2 + r * (-1.0 / 6))))));
    return static_cast<double>(biased - 1023) * 0.6931471805599453 + table.log[cell] + series;
}

// How many of n sorted values lie below x (lower: below it; else at or below it), by halving
// without branches: the windows below are searched several times a block, at random places. Floats
// are counted four at a time where the processor has SSE2, which is quicker than halving's chain
// of loads for the windows' few hundred.
template <bool kLower, typename T> size_t Rank(const T* sorted, size_t n, T x)
{
#if defined(__SSE2__)
    if constexpr (std::is_same_v<T, float>) {
        const __m128 bound = _mm_set1_ps(x);
        __m128i counts = _mm_setzero_si128();
        size_t i = 0;
        for (; i + 4 <= n; i += 4) {
            const __m128 v = _mm_loadu_ps(sorted + i);
            counts = _mm_sub_epi32(
                counts, _mm_castps_si128(kLower ? _mm_cmplt_ps(v, bound) : _mm_cmple_ps(v, bound)));
        }
        alignas(16) int32_t lanes[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), counts);
        size_t below = static_cast<size_t>(lanes[0]) + static_cast<size_t>(lanes[1]) +
                       static_cast<size_t>(lanes[2]) + static_cast<size_t>(lanes[3]);
        for (; i < n; ++i)
            below += (kLower ? sorted[i] < x : sorted[i] <= x) ? 1 : 0;
        return below;
    }
#endif
    const T* base = sorted;
    while (n > 1) {
        const size_t half = n / 2;
        base = (kLower ? base[half] < x : base[half] <= x) ? base + half : base;
        n -= half;
    }
    return static_cast<size_t>(base - sorted) + (n == 1 && (kLower ? *base < x : *base <= x) ? 1 : 0);
}

// Into a sorted window, a value coming and out of it one leaving (either may be none), the values
// between the two places moved by one.
template <typename T> void Slide(std::vector<T>& sorted, const T* leaving, const T* coming)
{
    T* const values = sorted.data();
    const size_t n = sorted.size();
    if (leaving && coming) {
        const size_t from = Rank<true>(values, n, *leaving);
        if (*coming > *leaving) {
            const size_t to = from + 1 + Rank<true>(values + from + 1, n - from - 1, *coming);
            std::move(values + from + 1, values + to, values + from);
            values[to - 1] = *coming;
        } else {
            const size_t to = Rank<false>(values, from, *coming);
            std::move_backward(values + to, values + from, values + from + 1);
            values[to] = *coming;
        }
    } else if (coming) {
        sorted.insert(sorted.begin() + static_cast<long>(Rank<false>(values, n, *coming)), *coming);
    } else if (leaving) {
        sorted.erase(sorted.begin() + static_cast<long>(Rank<true>(values, n, *leaving)));
    }
}

} // namespace

double PeakOffset(double before, double peak, double after)
{
    const double curvature = before - 2.0 * peak + after;
    if (!std::isfinite(before) || !std::isfinite(after) || !(curvature < 0.0))
        return 0.0;
    return std::clamp(0.5 * (before - after) / curvature, -0.5, 0.5);
}

// DifferenceHistogram

void DifferenceHistogram::Allocate()
{
    mBins.assign(kBins, 0);
    mGroups.assign(kBins >> kGroupShift, 0);
}

void DifferenceHistogram::Add(const DifferenceHistogram& other)
{
    if (other.mCount == 0)
        return;
    if (mBins.empty())
        Allocate();
    for (uint32_t bin = other.mLowest; bin <= other.mHighest; ++bin)
        mBins[bin] += other.mBins[bin];
    for (uint32_t group = other.mLowest >> kGroupShift; group <= other.mHighest >> kGroupShift; ++group)
        mGroups[group] += other.mGroups[group];
    mLowest = std::min(mLowest, other.mLowest);
    mHighest = std::max(mHighest, other.mHighest);
    mCount += other.mCount;
}

void DifferenceHistogram::Reset()
{
    if (mCount > 0) {
        std::fill(mBins.begin() + mLowest, mBins.begin() + mHighest + 1, 0u);
        std::fill(mGroups.begin() + (mLowest >> kGroupShift), mGroups.begin() + (mHighest >> kGroupShift) + 1,
                  0u);
    }
    mCount = 0;
    mLowest = kNoBin;
    mHighest = 0;
}

double DifferenceHistogram::Median(double grid) const
{
    if (mCount == 0)
        return kNone;
    // Counted in whole differences: below + here >= count / 2 as 2 (below + here) >= count.
    const uint64_t whole = static_cast<uint64_t>(mCount);
    const double middle = 0.5 * static_cast<double>(mCount);
    uint64_t below = 0;
    uint32_t bin = mLowest;
    if (bin == 0) {
        // Equal samples: a noise finer than the step, which the step's rounding tells.
        const uint64_t zeros = mBins[0];
        if (2 * zeros >= whole)
            return 0.0;
        below = zeros;
        bin = 1;
    }
    while (bin <= mHighest) {
        // A whole group the middle is not in is passed at once (bin 0's group never is): a
        // short record's differences leave hundreds of bins between its smallest and its middle.
        if ((bin & (kGroupBins - 1)) == 0) {
            const uint64_t group = mGroups[bin >> kGroupShift];
            if (2 * (below + group) < whole) {
                below += group;
                bin += kGroupBins;
                continue;
            }
        }
        const uint64_t here = mBins[bin];
        if (2 * (below + here) >= whole) {
            const double low = BinStart(bin);
            const double high = BinStart(bin + 1);
            if (!std::isfinite(high))
                return low;
            const double share = (middle - static_cast<double>(below)) / static_cast<double>(here);
            if (grid >= 2.0 * (high - low)) {
                // The bin holds one grid value, and the bins up to the next ones none: its cell.
                const double k = std::max(1.0, std::round(0.5 * (low + high) / grid));
                return (k - 0.5 + share) * grid;
            }
            return low + (high - low) * share;
        }
        below += here;
        ++bin;
    }
    return kNone;
}

double DeviationOf(const DifferenceHistogram& differences, double grid)
{
    return differences.Median(grid) / kMedianDifference;
}

// NoiseEstimate

void NoiseEstimate::Feed(double v)
{
    // mRecent holds the last kNoiseLag samples; mSlot is the oldest one's, which v replaces.
    const size_t slot = mSlot;
    mSlot = slot + 1 == kNoiseLag ? 0 : slot + 1;
    if (!std::isfinite(v)) {
        mRun = 0;
        return;
    }
    if (mRun >= kNoiseLag)
        mLagged.Add(DifferenceHistogram::BinOf(v - mRecent[slot]));
    mRecent[slot] = v;
    ++mRun;
}

void NoiseEstimate::Reset()
{
    mLagged.Reset();
    std::fill(std::begin(mRecent), std::end(mRecent), 0.0);
    mSlot = 0;
    mRun = 0;
}

double RoundingNoise(double step)
{
    return std::isfinite(step) && step > 0.0 ? step / std::sqrt(12.0) : 0.0;
}

double StepSpan::Noise(size_t width) const
{
    const double span = high - low;
    if (!std::isfinite(span) || !std::isfinite(step))
        return 0.0;
    return std::min(RoundingNoise(step), span / (32.0 * static_cast<double>(std::max<size_t>(width, 1))));
}

bool StepSpan::FloatRounding() const
{
    // A float holds 24 bits: a value's own rounding is 2^-24 of it, a digitiser's step far more.
    constexpr double kSteps = 131072.0; // 2^17
    return std::isfinite(step) && step * kSteps < std::max(std::fabs(low), std::fabs(high));
}

namespace {

// Whether two noises' logarithms lie within limit of each other (both above 0), given limit^2: a
// logarithm is taken only where its bounds, r - 1 above and 1 - 1 / r below for their ratio r >= 1,
// leave it open.
bool LogRatioWithin(double a, double b, double limitSquared)
{
    const double r = a >= b ? a / b : b / a;
    const double above = r - 1.0;
    if (above * above <= limitSquared)
        return true;
    const double below = above / r;
    if (below * below > limitSquared)
        return false;
    const double log = LogOf(r);
    return log * log <= limitSquared;
}

// Whether the noises of two stretches agree, where the two may hold a change: their logarithms
// within kChangeSpread of their errors summed. A noise of nothing agrees with any, and one of
// samples that never change only with another.
bool NoisesAgree(double a, double aCount, double b, double bCount, double kappa)
{
    if (aCount <= 0.0 || bCount <= 0.0)
        return true;
    if (a <= 0.0 || b <= 0.0)
        return a == b;
    const double limit = kChangeSpread * kappa * (1.0 / std::sqrt(aCount) + 1.0 / std::sqrt(bCount));
    return LogRatioWithin(a, b, limit * limit);
}

// Whether the farther half of a stretch agrees with its nearer: their logarithms within
// kStretchSpread errors of their difference.
bool HalvesAgree(double nearer, double nearCount, double farther, double farCount, double kappa)
{
    if (nearCount <= 0.0 || farCount <= 0.0)
        return true;
    if (nearer <= 0.0 || farther <= 0.0)
        return nearer == farther;
    const double spread = kStretchSpread * kappa;
    return LogRatioWithin(farther, nearer, spread * spread * (nearCount + farCount) / (nearCount * farCount));
}

// The error factor from the noises of neighbouring cells, each pair's difference of logarithms
// over the error it would have with kappa 1 (the median of a normal's magnitude is 0.6745 of its
// S.D.); kUnknownError where fewer than four pairs tell it.
double ErrorOfPairs(std::vector<double>& z)
{
    if (z.size() < 4)
        return kUnknownError;
    // The median: of an even count, the mean of the two middles.
    const auto upper = z.begin() + static_cast<long>(z.size() / 2);
    std::nth_element(z.begin(), upper, z.end());
    const double median = z.size() % 2 == 1 ? *upper : 0.5 * (*upper + *std::max_element(z.begin(), upper));
    return std::max(kLeastError, kSpreadOfPairs * median);
}

// ErrorOfPairs of pairs kept in order.
double ErrorOfSorted(const std::vector<double>& z)
{
    if (z.size() < 4)
        return kUnknownError;
    const size_t n = z.size();
    return std::max(kLeastError, kSpreadOfPairs * 0.5 * (z[(n - 1) / 2] + z[n / 2]));
}

double PairSpread(double a, double aCount, double b, double bCount)
{
    return std::fabs(LogOf(b / a)) / std::sqrt(1.0 / aCount + 1.0 / bCount);
}

// The bins of the differences |now[j] - now[j - 12]| into first[j] and of the second differences
// |now[j] - 2 now[j - 12] + now[j - 24]| into second[j], as DifferenceHistogram::BinOf takes them
// (none: UINT16_MAX), for j from j up to n, four at a time where the processor has SSE2: the j
// after the last so done.
size_t BinsOfDifferences(const double* now, size_t j, size_t n, uint16_t* first, uint16_t* second)
{
    static_assert(kNoiseLag == 12);
#if defined(__SSE2__)
    constexpr size_t lag = kNoiseLag, lag2 = 2 * kNoiseLag;
    const __m128d two = _mm_set1_pd(2.0);
    const __m128i magnitude = _mm_set1_epi32(kFloatMagnitude), largest = _mm_set1_epi32(kLargestFloat);
    // A lane's bin: the float's bits shifted, all ones (none) where it is infinite or no number.
    const auto bins = [&](__m128d low, __m128d high) {
        const __m128i bits =
            _mm_and_si128(_mm_castps_si128(_mm_movelh_ps(_mm_cvtpd_ps(low), _mm_cvtpd_ps(high))), magnitude);
        return _mm_or_si128(_mm_srli_epi32(bits, kBinShift), _mm_cmpgt_epi32(bits, largest));
    };
    for (; j + 4 <= n; j += 4) {
        const double* at = now + j;
        const __m128d a0 = _mm_loadu_pd(at), a1 = _mm_loadu_pd(at + 2);
        const __m128d b0 = _mm_loadu_pd(at - lag), b1 = _mm_loadu_pd(at + 2 - lag);
        const __m128d c0 = _mm_loadu_pd(at - lag2), c1 = _mm_loadu_pd(at + 2 - lag2);
        const __m128i d = bins(_mm_sub_pd(a0, b0), _mm_sub_pd(a1, b1));
        const __m128i e = bins(_mm_add_pd(_mm_sub_pd(a0, _mm_mul_pd(two, b0)), c0),
                               _mm_add_pd(_mm_sub_pd(a1, _mm_mul_pd(two, b1)), c1));
        // Signed saturation keeps the bins (below 2^14) and all ones alike.
        const __m128i both = _mm_packs_epi32(d, e);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(first + j), both);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(second + j), _mm_srli_si128(both, 8));
    }
#else
    (void)now, (void)n, (void)first, (void)second;
#endif
    return j;
}

// How many of n bins lie below bin b (b up to UINT16_MAX; a bin that is none, UINT16_MAX, never
// does): eight at a time where the processor has SSE2, the bins' order made signed by their top bit.
size_t CountBelow(const uint16_t* bins, size_t n, uint32_t b)
{
    size_t i = 0, below = 0;
#if defined(__SSE2__)
    const __m128i flip = _mm_set1_epi16(static_cast<short>(0x8000));
    const __m128i bound = _mm_set1_epi16(static_cast<short>((b ^ 0x8000u) & 0xFFFFu));
    while (i + 8 <= n) {
        // 8 lanes of counts, each at most 4,096 before they are summed.
        __m128i counts = _mm_setzero_si128();
        const size_t end = std::min(n, i + 8 * 4096) & ~size_t(7);
        for (; i < end; i += 8) {
            const __m128i v =
                _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bins + i)), flip);
            counts = _mm_sub_epi16(counts, _mm_cmplt_epi16(v, bound));
        }
        alignas(16) uint16_t lanes[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), counts);
        for (const uint16_t lane : lanes)
            below += lane;
    }
#endif
    for (; i < n; ++i)
        below += bins[i] < b ? 1 : 0;
    return below;
}

// The middle of bins (those that are not none): the bin, how many lie below it and in it, of how
// many.
struct MiddleOfBins
{
    uint32_t bin = 0;
    int64_t below = 0, here = 0, count = 0;

    // As DifferenceHistogram::Median takes it.
    double Value(double grid) const
    {
        if (bin == 0)
            return 0.0;
        const double low = BinStart(bin), high = BinStart(bin + 1);
        if (!std::isfinite(high))
            return low;
        const double share =
            (0.5 * static_cast<double>(count) - static_cast<double>(below)) / static_cast<double>(here);
        if (grid >= 2.0 * (high - low)) {
            const double k = std::max(1.0, std::round(0.5 * (low + high) / grid));
            return (k - 0.5 + share) * grid;
        }
        return low + (high - low) * share;
    }
};

// The share of a noise's differences that one bin holds about their middle (a normal noise's: the
// density of the logarithm of its magnitude there, 0.429, times a bin's width, ln 2 / 32).
constexpr double kShareOfBin = 0.0093;

// The middle of n bins, count of them not none (-1: not known), searched from a guess (the last
// block's): the first bin that holds, with those below it, half of them or more. The counts below
// the bins probed tell how far the middle lies: from the guess a step as far as a noise's bins
// would put it, doubled until the middle lies between two bins probed, then where the counts'
// line between them crosses half, or halfway where that closed in less than half.
MiddleOfBins MiddleNear(const uint16_t* bins, size_t n, uint32_t guess, int64_t count = -1)
{
    MiddleOfBins m;
    m.count = count >= 0 ? count : static_cast<int64_t>(CountBelow(bins, n, UINT16_MAX));
    if (m.count == 0)
        return m;
    const double half = 0.5 * static_cast<double>(m.count);
    // lo lies below the middle (or is -1), hi at or above it; each with the count below the bin
    // after it. The last bin holds all that are not none.
    const auto top = static_cast<int64_t>(kBins) - 1;
    int64_t lo = -1, hi = top, loBelow = 0, hiBelow = m.count;
    // Whether the middle lies at or below a bin.
    const auto probe = [&](int64_t bin) {
        const auto below = static_cast<int64_t>(CountBelow(bins, n, static_cast<uint32_t>(bin + 1)));
        if (2 * below >= m.count) {
            hi = bin;
            hiBelow = below;
            return true;
        }
        lo = bin;
        loBelow = below;
        return false;
    };
    int64_t at = std::min<int64_t>(guess, top);
    const bool down = probe(at);
    const double off = std::fabs(half - static_cast<double>(down ? hiBelow : loBelow));
    auto step =
        std::max<int64_t>(1, static_cast<int64_t>(off / (kShareOfBin * static_cast<double>(m.count)) + 0.5));
    while (hi - lo > 1) {
        const int64_t t = std::clamp(down ? at - step : at + step, lo + 1, hi - 1);
        if (probe(t) != down)
            break;
        at = t;
        step *= 2;
    }
    bool halve = false;
    while (hi - lo > 1) {
        const int64_t width = hi - lo;
        int64_t t = lo + width / 2;
        if (!halve) {
            const double share =
                (half - static_cast<double>(loBelow)) / static_cast<double>(hiBelow - loBelow);
            // The first bin whose count reaches half on that line (share x width, rounded up).
            const double reach = share * static_cast<double>(width);
            auto up = static_cast<int64_t>(reach);
            up += static_cast<double>(up) < reach ? 1 : 0;
            t = std::clamp(lo + up - 1, lo + 1, hi - 1);
        }
        probe(t);
        halve = !halve && 2 * (hi - lo) > width;
    }
    m.bin = static_cast<uint32_t>(hi);
    m.below = lo < 0 ? 0 : loBelow;
    m.here = hiBelow - m.below;
    return m;
}

} // namespace

// RecordNoise

void RecordNoise::Reset(size_t width)
{
    mWidth = std::max<size_t>(width, 1);
    if (mSecondBins.size() != kSecondRing)
        mSecondBins.assign(kSecondRing, kNoDifference);
    mWideNoises.clear();
    mGuess[0] = mGuess[1] = 0;
    mWideFrom = 0;
    for (std::deque<int64_t>& window : mStepWindow)
        window.clear();
    if (mBins.size() != static_cast<size_t>(kBinBlocks * kNoiseBlock))
        mBins.assign(static_cast<size_t>(kBinBlocks * kNoiseBlock), kNoDifference);
    mBlockSlot = 0;
    if (mBlocks.size() != static_cast<size_t>(kBlockRing))
        mBlocks.assign(static_cast<size_t>(kBlockRing), BlockNoise{});
    mErrors.clear();
    mFirstErrors.clear();
    for (std::vector<float>& sorted : mSorted)
        sorted.clear();
    for (std::vector<double>& sorted : mSpreads)
        sorted.clear();
    mFirst.clear();
    mFirstSecond.clear();
    mFirstKnown = false;
    mFirstSteps = {};
    mAllSteps = {};
    mBlockTicks.clear();
    mRaw = {};
    mLastRaw = std::numeric_limits<double>::quiet_NaN();
    mRawCount = 0;
    mRawInBlock = 0;
    mRawBlocks = 0;
    mInBlock = 0;
    mDifferences = 0;
    std::fill(std::begin(mRecent), std::end(mRecent), 0.0);
    mSlot = 0;
    mCount = 0;
    mFirstSmoothed = 0.0;
    mLastSmoothed = 0.0;
    mJudged.clear();
    mMargins.clear();
    mOwnNoises.clear();
    mOwn = 0.0;
    mLevel = 0.0;
    mFinished = false;
    mMeasured = false;
}

namespace {

// The step and span of a run of samples that are numbers, the first already taken: every sample of
// a record read whole passes here, so the loop is one the compiler turns into vector code (the
// samples are finite, and the largest double stands for no step).
[[gnu::optimize("O3", "finite-math-only", "no-signed-zeros")]] void TakeSteps(const float* v, size_t count,
                                                                              StepSpan& s)
{
    // In floats, as FeedRawOne takes them: the samples are floats.
    constexpr float kNoStep = std::numeric_limits<float>::max();
    float step = kNoStep, low = v[0], high = v[0];
    int32_t changes = 0;
    for (size_t i = 1; i < count; ++i) {
        const float x = v[i];
        // No library calls: this function's options keep them from being inlined.
        const float d = __builtin_fabsf(x - v[i - 1]);
        const float any = d > 0.0f ? d : kNoStep;
        step = any < step ? any : step;
        changes += d > 0.0f ? 1 : 0;
        low = x < low ? x : low;
        high = x > high ? x : high;
    }
    if (step != kNoStep && step < s.step)
        s.step = step;
    if (low < s.low)
        s.low = low;
    if (high > s.high)
        s.high = high;
    s.changes += changes;
    s.samples += static_cast<int64_t>(count) - 1;
}

} // namespace

void RecordNoise::FeedRaw(const float* samples, size_t count)
{
    // Block by block: the first sample of each piece against the one before it, the rest at once.
    while (count > 0) {
        const auto take =
            static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(count), kNoiseBlock - mRawInBlock));
        FeedRawOne(samples[0]);
        if (take > 1)
            TakeSteps(samples, take, mRaw);
        mLastRaw = samples[take - 1];
        mRawCount += static_cast<int64_t>(take) - 1;
        mRawInBlock += static_cast<int64_t>(take) - 1;
        if (mRawInBlock == kNoiseBlock)
            EndRawBlock();
        samples += take;
        count -= take;
    }
}

void RecordNoise::FeedRun(const double* smoothed, const int64_t* ticks, size_t count)
{
    // As Feed, a block at a time: the bins into the rings, where one block's lie together, then
    // counted from there.
    const auto lag = static_cast<int64_t>(kNoiseLag), lag2 = static_cast<int64_t>(kSecondLag);
    if (count > 0 && mCount == 0)
        mFirstSmoothed = smoothed[0];
    // A smoothed sample back from one of this run: in the run, or before it in mRecent.
    const auto back = [&](int64_t run, int64_t by) {
        return run >= by ? smoothed[run - by]
                         : mRecent[(mSlot + static_cast<size_t>(lag2 + run - by)) % kSecondLag];
    };
    const auto binOf = [](double d) {
        const uint32_t b = DifferenceHistogram::BinOf(d);
        return b == DifferenceHistogram::kNoBin ? kNoDifference : static_cast<uint16_t>(b);
    };
    for (size_t k = 0; k < count;) {
        if (mInBlock == 0)
            StartBlock(ticks[k]);
        const auto take =
            static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(count - k), kNoiseBlock - mInBlock));
        uint16_t* ring = mBins.data() + mBlockSlot + static_cast<size_t>(mInBlock);
        // (Both rings hold whole blocks: a block's bins lie together.)
        uint16_t* seconds = mSecondBins.data() + (static_cast<size_t>(mCount) & kSecondMask);
        size_t j = 0;
        // The first differences of a record, or those that reach back before this call.
        for (; j < take && (mCount + static_cast<int64_t>(j) < lag2 || static_cast<int64_t>(k + j) < lag2);
             ++j) {
            const int64_t run = static_cast<int64_t>(k + j), index = mCount + static_cast<int64_t>(j);
            ring[j] = index >= lag ? binOf(smoothed[run] - back(run, lag)) : kNoDifference;
            seconds[j] =
                index >= lag2 ? binOf(smoothed[run] - 2.0 * back(run, lag) + back(run, lag2)) : kNoDifference;
        }
        const double* now = smoothed + k;
        j = BinsOfDifferences(now, j, take, ring, seconds);
        for (; j < take; ++j) {
            const auto at = static_cast<int64_t>(j);
            ring[j] = binOf(now[at] - now[at - lag]);
            seconds[j] = binOf(now[at] - 2.0 * now[at - lag] + now[at - lag2]);
        }
        mCount += static_cast<int64_t>(take);
        k += take;
        mInBlock += static_cast<int64_t>(take);
        if (mInBlock == kNoiseBlock) {
            // The ring of the samples 24 back must hold the block's last before EndBlock: it reads
            // none of them, but the next block's first differences do.
            mInBlock = 0;
            EndBlock();
        }
    }
    // The last kSecondLag samples, where Feed would have left them.
    const size_t from = count > kSecondLag ? count - kSecondLag : 0;
    for (size_t k = from; k < count; ++k)
        mRecent[(mSlot + k) % kSecondLag] = smoothed[k];
    mSlot = (mSlot + count) % kSecondLag;
    if (count > 0)
        mLastSmoothed = smoothed[count - 1];
}

void RecordNoise::StartBlock(int64_t tick)
{
    mBlockTicks.push_back(tick < 0 ? mCount : tick);
    mBlockSlot = static_cast<size_t>(mCount / kNoiseBlock % kBinBlocks * kNoiseBlock);
}

void RecordNoise::KeepFirst()
{
    mFirst.clear();
    mFirstSecond.clear();
    // A record of fewer smoothed samples than the lag has one difference, its last less its first.
    const int64_t from = std::min<int64_t>(static_cast<int64_t>(kNoiseLag), std::max<int64_t>(mCount - 1, 0));
    for (int64_t i = from; i < std::min(mCount, from + kFewestDifferences); ++i)
        if (const uint16_t bin = BinsOf(i / kNoiseBlock)[i % kNoiseBlock]; bin != kNoDifference)
            mFirst.push_back(bin);
    for (int64_t i = static_cast<int64_t>(kSecondLag);
         i < std::min(mCount, static_cast<int64_t>(kSecondLag) + kFewestDifferences); ++i)
        if (const uint16_t bin = mSecondBins[static_cast<size_t>(i) & kSecondMask]; bin != kNoDifference)
            mFirstSecond.push_back(bin);
    mFirstKnown = true;
}

void RecordNoise::EndRawBlock()
{
    BlockAt(mRawBlocks).steps = mRaw;
    mAllSteps.Merge(mRaw);
    if (mRawBlocks < kFirstBlocks)
        mFirstSteps.Merge(mRaw);
    ++mRawBlocks;
    mRaw = {};
    mRawInBlock = 0;
}

StepSpan RecordNoise::StepsOf(int64_t first, int64_t last) const
{
    StepSpan steps;
    for (int64_t b = std::max<int64_t>(first, 0); b <= last && b < mRawBlocks; ++b)
        steps.Merge(BlockAt(b).steps);
    return steps;
}

double RecordNoise::GridOf(double step) const
{
    return std::isfinite(step) ? step / static_cast<double>(mWidth) : 0.0;
}

void RecordNoise::EndBlock()
{
    CloseBlock(mCount / kNoiseBlock - 1, kNoiseBlock);
}

void RecordNoise::CloseBlock(int64_t e, int64_t size)
{
    // The block's own noise, on the grid of the step of the blocks up to it.
    BlockNoise& block = BlockAt(e);
    const auto entries = static_cast<size_t>(size);
    const uint16_t* seconds = mSecondBins.data() + (static_cast<size_t>(e * kNoiseBlock) & kSecondMask);
    const double grid = GridOf(StepsOf(e - kErrorGroup, e).step);
    // The differences' middle, and that of every kSecondStride-th second difference (by the index
    // of its sample): they overlap their neighbours', and a decision wants no more.
    const MiddleOfBins first = MiddleNear(BinsOf(e), entries, mGuess[0]);
    uint16_t taken[kNoiseBlock / kSecondStride];
    size_t takenCount = 0;
    for (size_t i = 0; i < entries; i += kSecondStride)
        taken[takenCount++] = seconds[i];
    const MiddleOfBins second = MiddleNear(taken, takenCount, mGuess[1]);
    if (first.count > 0)
        mGuess[0] = first.bin;
    if (second.count > 0)
        mGuess[1] = second.bin;
    block.noise = first.count > 0 ? first.Value(grid) / kMedianDifference : 0.0;
    block.count = first.count;
    block.second = second.count > 0 ? second.Value(grid) / kMedianSecond : 0.0;
    block.seconds = second.count;
    mOwnNoises.push_back(static_cast<float>(block.noise));
    block.logNoise = block.noise > 0.0 ? LogOf(block.noise) : 0.0;
    block.logSecond = block.second > 0.0 ? LogOf(block.second) : 0.0;
    if (e > 0) {
        // The spreads of the block and the one before it, for the error of their group.
        const BlockNoise& before = BlockAt(e - 1);
        const auto spread = [](double x, double logX, int64_t xCount, double y, double logY, int64_t yCount) {
            return xCount >= 16 && yCount >= 16 && x > 0.0 && y > 0.0
                       ? std::fabs(logY - logX) /
                             std::sqrt(1.0 / static_cast<double>(xCount) + 1.0 / static_cast<double>(yCount))
                       : -1.0;
        };
        block.spread =
            spread(before.noise, before.logNoise, before.count, block.noise, block.logNoise, block.count);
        block.secondSpread = spread(before.second, before.logSecond, before.seconds, block.second,
                                    block.logSecond, block.seconds);
    }
    const double mine[4] = {block.noise * static_cast<double>(block.count), static_cast<double>(block.count),
                            block.second * static_cast<double>(block.seconds),
                            static_cast<double>(block.seconds)};
    for (size_t k = 0; k < 4; ++k)
        block.sums[k] = (e > 0 ? BlockAt(e - 1).sums[k] : 0.0) + mine[k];
    KeepMiddles(e);
    mDifferences += block.count;
    if (e == kFirstBlocks - 1)
        KeepFirst();
    // The widest stretches around the block kSideBlocks back: the blocks from 2 kSideBlocks back.
    StepWindowTake(e);
    const auto coming = static_cast<float>(block.noise);
    if (e - 2 * kSideBlocks - 1 >= mWideFrom) {
        const auto leaving = static_cast<float>(BlockAt(mWideFrom).noise);
        Slide(mWideNoises, &leaving, &coming);
        StepWindowFrom(++mWideFrom);
    } else {
        Slide(mWideNoises, static_cast<const float*>(nullptr), &coming);
    }
    if (e >= kSideBlocks)
        Widest(e - kSideBlocks);
    // The spreads of the pairs of blocks within 2 kSideBlocks up to it, in order; a group's error
    // from them, once the blocks within kSideBlocks of its middle are in.
    const BlockNoise* leaving = e - 2 * kSideBlocks >= 1 ? &BlockAt(e - 2 * kSideBlocks) : nullptr;
    const auto slideSpread = [&](double BlockNoise::*spread, std::vector<double>& sorted) {
        const double* out = leaving && leaving->*spread >= 0.0 ? &(leaving->*spread) : nullptr;
        const double* in = block.*spread >= 0.0 ? &(block.*spread) : nullptr;
        Slide(sorted, out, in);
    };
    slideSpread(&BlockNoise::secondSpread, mSpreads[0]);
    slideSpread(&BlockNoise::spread, mSpreads[1]);
    const int64_t middle = e - kSideBlocks - kErrorGroup / 2;
    if (middle >= 0 && middle % kErrorGroup == 0) {
        const auto group = static_cast<size_t>(middle / kErrorGroup);
        mErrors.resize(group + 1, kUnknownError);
        mFirstErrors.resize(group + 1, kUnknownError);
        mErrors[group] = ErrorOfSorted(mSpreads[0]);
        mFirstErrors[group] = ErrorOfSorted(mSpreads[1]);
    }
    // The block whose stretches and error are all in.
    if (const int64_t c = e - kJudgeDelay; c >= 0) {
        const auto [noise, margin] = Judge(c, e);
        mJudged.push_back(noise);
        mMargins.push_back(margin);
    }
}

void RecordNoise::RemoveFromWide(int64_t block)
{
    const auto noise = static_cast<float>(BlockAt(block).noise);
    mWideNoises.erase(std::lower_bound(mWideNoises.begin(), mWideNoises.end(), noise));
    StepWindowFrom(block + 1);
}

void RecordNoise::StepWindowTake(int64_t block)
{
    // Monotonic deques: a block whose step is no smaller (lowest no lower, highest no higher)
    // than a later one's can never be the window's again.
    const StepSpan& s = BlockAt(block).steps;
    const auto keep = [&](std::deque<int64_t>& window, auto better) {
        while (!window.empty() && !better(BlockAt(window.back()).steps, s))
            window.pop_back();
        window.push_back(block);
    };
    keep(mStepWindow[0], [](const StepSpan& kept, const StepSpan& now) { return kept.step < now.step; });
    keep(mStepWindow[1], [](const StepSpan& kept, const StepSpan& now) { return kept.low < now.low; });
    keep(mStepWindow[2], [](const StepSpan& kept, const StepSpan& now) { return kept.high > now.high; });
}

void RecordNoise::StepWindowFrom(int64_t first)
{
    for (std::deque<int64_t>& window : mStepWindow)
        while (!window.empty() && window.front() < first)
            window.pop_front();
}

StepSpan RecordNoise::StepWindow() const
{
    StepSpan steps;
    if (!mStepWindow[0].empty()) {
        steps.step = BlockAt(mStepWindow[0].front()).steps.step;
        steps.low = BlockAt(mStepWindow[1].front()).steps.low;
        steps.high = BlockAt(mStepWindow[2].front()).steps.high;
    }
    return steps;
}

void RecordNoise::Widest(int64_t block)
{
    const StepSpan steps = StepWindow();
    BlockNoise& b = BlockAt(block);
    const size_t n = mWideNoises.size();
    b.wide = n > 0 ? 0.5 * (static_cast<double>(mWideNoises[(n - 1) / 2]) + mWideNoises[n / 2]) : 0.0;
    b.rounding = steps.Noise(mWidth);
    b.margin = 0.5 * GridOf(steps.step);
}

void RecordNoise::MeasureError(int64_t group, int64_t first, int64_t last)
{
    // The spread of neighbouring blocks' noises: of their second differences, as the stretches'
    // halves are told apart, and of their differences, as the middles of their noises are.
    std::vector<double>& z = mSpread;
    const auto measure = [&](double BlockNoise::*spread, std::vector<double>& errors) {
        z.clear();
        for (int64_t b = first + 1; b <= last; ++b)
            if (const double pair = BlockAt(b).*spread; pair >= 0.0)
                z.push_back(pair);
        if (errors.size() <= static_cast<size_t>(group))
            errors.resize(static_cast<size_t>(group) + 1, kUnknownError);
        errors[static_cast<size_t>(group)] = ErrorOfPairs(z);
    };
    measure(&BlockNoise::secondSpread, mErrors);
    measure(&BlockNoise::spread, mFirstErrors);
}

void RecordNoise::KeepMiddles(int64_t block)
{
    BlockNoise& b = BlockAt(block);
    const auto noise = static_cast<float>(b.noise);
    for (size_t k = 0; k < kMiddles; ++k) {
        const int64_t width = kFewestMiddle << k;
        std::vector<float>& sorted = mSorted[k];
        const float leaving = block >= width ? static_cast<float>(BlockAt(block - width).noise) : 0.0f;
        Slide(sorted, block >= width ? &leaving : nullptr, &noise);
        const size_t n = sorted.size();
        if (static_cast<int64_t>(n) < width) {
            b.middles[k] = b.halves[k] = std::numeric_limits<float>::quiet_NaN();
            continue;
        }
        b.middles[k] = 0.5f * (sorted[(n - 1) / 2] + sorted[n / 2]);
        // Summed four at a time (the windows' widths are multiples of 8).
        double sums[4] = {};
        for (size_t i = n / 4; i + 4 <= n - n / 4; i += 4)
            for (size_t j = 0; j < 4; ++j)
                sums[j] += static_cast<double>(sorted[i + j]);
        b.halves[k] =
            static_cast<float>((sums[0] + sums[1] + sums[2] + sums[3]) / static_cast<double>(n / 2));
    }
}

double RecordNoise::MiddleUpTo(int64_t block, int64_t width) const
{
    size_t k = 0;
    while ((kFewestMiddle << k) < width)
        ++k;
    return BlockAt(block).middles[k];
}

double RecordNoise::MiddleOfBlocks(int64_t first, int64_t last) const
{
    // The mean of the middle half of their noises: a current in a quarter of the blocks does not
    // move it, and it tells a steady noise nearly as closely as the mean of them all.
    std::vector<float>& noises = mMiddleScratch;
    noises.assign(mOwnNoises.begin() + first, mOwnNoises.begin() + last + 1);
    const auto drop = static_cast<long>(noises.size() / 4);
    const auto low = noises.begin() + drop, high = noises.end() - drop;
    std::nth_element(noises.begin(), low, noises.end());
    std::nth_element(low, high, noises.end());
    double sum = 0.0;
    for (auto i = low; i != high; ++i)
        sum += static_cast<double>(*i);
    return sum / static_cast<double>(high - low);
}

double RecordNoise::SideNoise(int64_t block, int64_t direction, const Side& side) const
{
    if (side.reach < kFewestMiddle)
        return side.noise;
    const int64_t first = direction < 0 ? block - side.reach : block + 1,
                  last = direction < 0 ? block - 1 : block + side.reach;
    // A whole doubling's blocks are kept with its last block; one cut short by the record's edge is
    // ordered here.
    for (size_t k = 0; k < kMiddles; ++k)
        if ((kFewestMiddle << k) == side.reach)
            return BlockAt(last).halves[k];
    return MiddleOfBlocks(first, last);
}

double RecordNoise::SumOf(int64_t first, int64_t last, size_t k) const
{
    return BlockAt(last).sums[k] - (first > 0 ? BlockAt(first - 1).sums[k] : 0.0);
}

RecordNoise::Side RecordNoise::Stretch(int64_t block, int64_t direction, int64_t lastBlock, double kappa,
                                       double firstKappa) const
{
    // The 1, 2, 4, ... blocks nearest it on this side, each doubling kept while its farther half
    // agrees with its nearer: on their second differences, which a slow event's decay hardly moves,
    // and, from kFewestMiddle blocks on, on the middles of their noises, which a current in a block
    // or three does not move but a noise that worsens (or a hum) for as long does. The widest so
    // kept is the stretch.
    const int64_t edge = direction < 0 ? block : lastBlock - block;
    Side best;
    double sum = 0.0, secondSum = 0.0;
    for (int64_t span = 1; span <= kSideBlocks; span *= 2) {
        const int64_t to = std::min(span, edge), reach = best.reach;
        if (to <= reach)
            break;
        // The farther half: blocks reach + 1 to to on this side.
        const int64_t first = direction < 0 ? block - to : block + reach + 1,
                      last = direction < 0 ? block - reach - 1 : block + to;
        const BlockNoise& upTo = BlockAt(last);
        const BlockNoise* before = first > 0 ? &BlockAt(first - 1) : nullptr;
        const auto farPart = [&](size_t k) { return upTo.sums[k] - (before ? before->sums[k] : 0.0); };
        const double farSum = farPart(0), farCount = farPart(1), farSecond = farPart(2),
                     farSeconds = farPart(3);
        if (best.seconds > 0.0 && farSeconds > 0.0 &&
            !HalvesAgree(best.second, best.seconds, farSecond / farSeconds, farSeconds, kappa))
            break;
        if (reach >= kFewestMiddle && to - reach == reach) {
            // The halves' last blocks (on the left, the last of each is the nearer the block).
            const int64_t nearEnd = direction < 0 ? block - 1 : block + reach,
                          farEnd = direction < 0 ? block - reach - 1 : block + to;
            if (!HalvesAgree(MiddleUpTo(nearEnd, reach), best.count, MiddleUpTo(farEnd, reach), farCount,
                             kMiddleError * firstKappa))
                break;
        }
        sum += farSum;
        secondSum += farSecond;
        best.count += farCount;
        best.seconds += farSeconds;
        best.reach = to;
        best.noise = best.count > 0.0 ? sum / best.count : 0.0;
        best.second = best.seconds > 0.0 ? secondSum / best.seconds : 0.0;
    }
    return best;
}

std::pair<double, double> RecordNoise::Judge(int64_t block, int64_t lastBlock) const
{
    const BlockNoise& own = BlockAt(block);
    const auto group = static_cast<size_t>(block / kErrorGroup);
    const double kappa = mErrors[group], firstKappa = mFirstErrors[group];
    const Side before = Stretch(block, -1, lastBlock, kappa, firstKappa),
               after = Stretch(block, 1, lastBlock, kappa, firstKappa);
    // The stretches agree on their second differences and, where both reach kFewestMiddle blocks
    // or more, on the middles of the noises of as many of their nearest blocks as both hold (8,
    // 16, ... blocks).
    bool agree = NoisesAgree(before.second, before.seconds, after.second, after.seconds, kappa);
    if (agree && std::min(before.reach, after.reach) >= kFewestMiddle) {
        int64_t width = kFewestMiddle;
        while (2 * width <= std::min(before.reach, after.reach))
            width *= 2;
        agree = NoisesAgree(MiddleUpTo(block - 1, width), SumOf(block - width, block - 1, 1),
                            MiddleUpTo(block + width, width), SumOf(block + 1, block + width, 1),
                            kMiddleError * firstKappa);
    }
    double noise = 0.0;
    if (agree) {
        // Where both stretches are as wide as they may be, the middle of the noises of their blocks
        // and its own (kept as the blocks come). Else, where one reaches kFewestMiddle blocks, what
        // the two tell (SideNoise), by their counts: a current in a quarter of a stretch's blocks,
        // or in the block itself, does not move it. Of fewer blocks, which a middle would tell less
        // well, the mean of their noises and its own by their counts.
        const bool widest = before.reach == std::min(block, kSideBlocks) &&
                            after.reach == std::min(lastBlock - block, kSideBlocks);
        const auto ownCount = static_cast<double>(own.count);
        if (widest) {
            noise = own.wide;
        } else if (std::max(before.reach, after.reach) >= kFewestMiddle && before.count + after.count > 0.0) {
            noise = (SideNoise(block, -1, before) * before.count + SideNoise(block, 1, after) * after.count) /
                    (before.count + after.count);
        } else {
            const double count = ownCount + before.count + after.count;
            noise =
                count > 0.0
                    ? (own.noise * ownCount + before.noise * before.count + after.noise * after.count) / count
                    : 0.0;
        }
    } else {
        // A change lies at the block: the noisiest, so that a block that holds some of a noisier
        // stretch is judged by it.
        noise = std::max({own.noise, before.noise, after.noise});
    }
    // Where the step's rounding is the noise (the samples' noise is finer than their step), its
    // bound holds the rounding already: no margin.
    return noise >= own.rounding ? std::pair{noise, own.margin} : std::pair{own.rounding, 0.0};
}

void RecordNoise::Finish()
{
    if (mFinished)
        return;
    mFinished = true;
    if (mRawInBlock > 0)
        EndRawBlock();
    // Too few samples for a difference 12 apart: the last less the first.
    if (mCount >= 2 && mCount <= static_cast<int64_t>(kNoiseLag)) {
        const uint32_t b = DifferenceHistogram::BinOf(mLastSmoothed - mFirstSmoothed);
        if (b != DifferenceHistogram::kNoBin)
            mBins[mBlockSlot + static_cast<size_t>(mInBlock) - 1] = static_cast<uint16_t>(b);
    }
    if (mCount == 0) {
        KeepFirst();
        return;
    }
    const int64_t last = (mCount - 1) / kNoiseBlock;
    if (mInBlock > 0)
        CloseBlock(last, mInBlock);
    if (!mFirstKnown)
        KeepFirst();
    // The widest stretches of the last blocks reach the record's end.
    for (int64_t c = std::max<int64_t>(0, last - kSideBlocks + 1); c <= last; ++c) {
        for (; mWideFrom < c - kSideBlocks; ++mWideFrom)
            RemoveFromWide(mWideFrom);
        Widest(c);
    }
    mMeasured = mDifferences >= kFewestDifferences;
    if (!mMeasured) {
        // Judged as one: the median of all its differences (its bins hold them all).
        mWide.Make();
        mWide.Reset();
        for (int64_t b = 0; b <= last; ++b)
            mWide.Add(BinsOf(b), static_cast<size_t>(std::min(kNoiseBlock, mCount - b * kNoiseBlock)),
                      kNoDifference);
        const double all = DeviationOf(mWide, GridOf(mAllSteps.step));
        mOwn = std::isfinite(all) ? all : 0.0;
        const double floor = mAllSteps.Noise(mWidth);
        mJudged.assign(static_cast<size_t>(last) + 1, std::max(mOwn, floor));
        mMargins.assign(mJudged.size(), mOwn >= floor ? 0.5 * GridOf(mAllSteps.step) : 0.0);
        mLevel = mJudged.front();
        return;
    }
    for (auto g = static_cast<int64_t>(mErrors.size()); g <= last / kErrorGroup; ++g) {
        const int64_t middle = g * kErrorGroup + kErrorGroup / 2;
        MeasureError(g, std::max<int64_t>(0, middle - kSideBlocks), std::min(last, middle + kSideBlocks));
    }
    for (auto c = static_cast<int64_t>(mJudged.size()); c <= last; ++c) {
        const auto [noise, margin] = Judge(c, last);
        mJudged.push_back(noise);
        mMargins.push_back(margin);
    }
    std::vector<double> sorted = mJudged;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<long>(sorted.size() / 2), sorted.end());
    mLevel = sorted[sorted.size() / 2];
    mOwn = mLevel;
}

void RecordNoise::Borrow(double noise, double margin)
{
    if (!mFinished || mMeasured)
        return;
    std::fill(mJudged.begin(), mJudged.end(), noise);
    std::fill(mMargins.begin(), mMargins.end(), margin);
    mLevel = noise;
}

double RecordNoise::At(int64_t index) const
{
    auto block = static_cast<size_t>(std::max<int64_t>(index, 0) / kNoiseBlock);
    if (mFinished) {
        if (mJudged.empty())
            return 0.0;
        block = std::min(block, mJudged.size() - 1);
    }
    return block < mJudged.size() ? mJudged[block] : kNone;
}

double RecordNoise::MarginAt(int64_t index) const
{
    if (mMargins.empty())
        return 0.0;
    const auto block = static_cast<size_t>(std::max<int64_t>(index, 0) / kNoiseBlock);
    return mMargins[std::min(block, mMargins.size() - 1)];
}

StepSpan RecordNoise::Steps() const
{
    // The blocks' and the block going on, whose samples have not all come.
    StepSpan steps = mAllSteps;
    steps.Merge(mRaw);
    return steps;
}

std::vector<NoiseStretch> RecordNoise::Stretches() const
{
    std::vector<NoiseStretch> stretches;
    if (!mFinished || !mMeasured || !(mLevel > 0.0))
        return stretches;
    const auto apart = [this](double noise) {
        return std::fabs(noise - mLevel) > 0.2 * std::min(noise, mLevel);
    };
    // Runs of blocks judged apart from the level on one side of it, runs a block or two apart one
    // stretch (where a change lies the blocks around it may be judged by either side). A run is a
    // stretch where the blocks' own noises are apart too, together, in two blocks or more (one
    // block's noise may be so by chance), and it reaches as far as the blocks whose own noises are:
    // the blocks beside a change judged by the noisier side are none.
    constexpr size_t kGap = 2;
    std::vector<double> inside;
    const size_t blocks = mJudged.size();
    for (size_t b = 0; b < blocks;) {
        if (!apart(mJudged[b])) {
            ++b;
            continue;
        }
        const bool noisier = mJudged[b] > mLevel;
        const auto same = [&](double noise) { return apart(noise) && (noise > mLevel) == noisier; };
        inside.clear();
        double own = 0.0;
        size_t e = b, first = blocks, last = 0;
        for (size_t i = b; i < blocks && i <= e + kGap; ++i) {
            if (!same(mJudged[i]))
                continue;
            inside.push_back(mJudged[i]);
            own += mOwnNoises[i];
            e = i;
            if (same(mOwnNoises[i])) {
                first = std::min(first, i);
                last = i;
            }
        }
        b = e + 1;
        if (first == last || first == blocks || !same(own / static_cast<double>(inside.size())))
            continue;
        std::nth_element(inside.begin(), inside.begin() + static_cast<long>(inside.size() / 2), inside.end());
        stretches.push_back({mBlockTicks[first], last + 1 < blocks ? mBlockTicks[last + 1] : -1,
                             inside[inside.size() / 2], first == 0});
    }
    return stretches;
}

namespace {

// The noise of some differences' bins (those that are not none), on a grid; 0 without any.
double NoiseOfBins(const uint16_t* bins, size_t count, double grid, DifferenceHistogram& scratch)
{
    scratch.Make();
    scratch.Reset();
    scratch.Add(bins, count, UINT16_MAX);
    const double noise = DeviationOf(scratch, grid);
    return std::isfinite(noise) ? noise : 0.0;
}

} // namespace

int64_t RecordNoise::Differences() const
{
    // Once finished, the last block is counted in.
    if (mFinished)
        return mDifferences;
    return mDifferences + static_cast<int64_t>(CountBelow(mBins.data() + mBlockSlot,
                                                          static_cast<size_t>(mInBlock), UINT16_MAX));
}

RecordEnds RecordNoise::Ends() const
{
    RecordEnds ends;
    ends.first = mFirst;
    ends.firstSteps = mFinished && mRawBlocks <= kFirstBlocks ? mAllSteps : mFirstSteps;
    ends.differences = Differences();
    ends.whole = mFinished;
    ends.firstNoise = NoiseOfBins(mFirst.data(), mFirst.size(), GridOf(ends.firstSteps.step), mScratch);
    ends.firstSecond =
        NoiseOfBins(mFirstSecond.data(), mFirstSecond.size(), GridOf(ends.firstSteps.step), mScratch) *
        kMedianDifference / kMedianSecond;
    ends.firstSeconds = static_cast<int64_t>(mFirstSecond.size());
    if (!mFinished)
        return ends;
    const int64_t count = std::min(mDifferences, kFewestDifferences);
    ends.last.reserve(static_cast<size_t>(count));
    for (int64_t i = mCount - count; i < mCount; ++i)
        if (const uint16_t bin = BinsOf(i / kNoiseBlock)[i % kNoiseBlock]; bin != kNoDifference)
            ends.last.push_back(bin);
    ends.lastSteps = StepsOf((mCount - count) / kNoiseBlock, (mCount - 1) / kNoiseBlock);
    ends.lastNoise = NoiseOfBins(ends.last.data(), ends.last.size(), GridOf(ends.lastSteps.step), mScratch);
    std::vector<uint16_t> seconds;
    for (int64_t i = std::max(mCount - count, static_cast<int64_t>(kSecondLag)); i < mCount; ++i)
        if (const uint16_t bin = mSecondBins[static_cast<size_t>(i) & kSecondMask]; bin != kNoDifference)
            seconds.push_back(bin);
    ends.lastSecond = NoiseOfBins(seconds.data(), seconds.size(), GridOf(ends.lastSteps.step), mScratch) *
                      kMedianDifference / kMedianSecond;
    ends.lastSeconds = static_cast<int64_t>(seconds.size());
    return ends;
}

namespace {

// A neighbouring record's nearest differences, as a short record's side takes them, and the noise
// of its second differences with their count.
struct NeighbourCell
{
    const uint16_t* bins;
    size_t count;
    const StepSpan* steps;
    double second;
    double seconds;
};

// What a side of a short record found: its noise and differences, the noise of its second
// differences and their count, its records and their steps.
struct RecordSide
{
    double noise = 0.0;
    double count = 0.0;
    double second = 0.0;
    double seconds = 0.0;
    size_t records = 0;
    StepSpan steps;
};

} // namespace

PooledJudgement RecordNoise::Pool(const std::vector<const RecordEnds*>& after,
                                  const std::vector<const RecordEnds*>& before, const RecordEnds& own,
                                  size_t width, DifferenceHistogram& pool, DifferenceHistogram& scratch)
{
    const auto gridOf = [width](double step) {
        return std::isfinite(step) ? step / static_cast<double>(std::max<size_t>(width, 1)) : 0.0;
    };
    // The error factor, from the records' second differences in order: those before (the farthest
    // first), it, those after.
    std::vector<std::pair<double, double>> row;
    for (auto r = before.rbegin(); r != before.rend(); ++r)
        row.emplace_back((*r)->lastSecond, static_cast<double>((*r)->lastSeconds));
    row.emplace_back(own.firstSecond, static_cast<double>(own.firstSeconds));
    for (const RecordEnds* r : after)
        row.emplace_back(r->firstSecond, static_cast<double>(r->firstSeconds));
    std::vector<double> z;
    for (size_t i = 0; i + 1 < row.size(); ++i)
        if (row[i].second >= 16.0 && row[i + 1].second >= 16.0 && row[i].first > 0.0 &&
            row[i + 1].first > 0.0)
            z.push_back(PairSpread(row[i].first, row[i].second, row[i + 1].first, row[i + 1].second));
    const double kappa = ErrorOfPairs(z);

    // Each side's nearest differences, record by record, up to kFewestDifferences.
    const auto cellsOf = [](const std::vector<const RecordEnds*>& records, bool later) {
        std::vector<NeighbourCell> cells;
        size_t have = 0;
        for (const RecordEnds* r : records) {
            if (have >= static_cast<size_t>(kFewestDifferences))
                break;
            const std::vector<uint16_t>& bins = later ? r->first : r->last;
            const size_t take = std::min(bins.size(), static_cast<size_t>(kFewestDifferences) - have);
            // Its second differences counted as the share of its differences taken.
            const double seconds = static_cast<double>(later ? r->firstSeconds : r->lastSeconds);
            cells.push_back({later ? bins.data() : bins.data() + (bins.size() - take), take,
                             later ? &r->firstSteps : &r->lastSteps, later ? r->firstSecond : r->lastSecond,
                             bins.empty()
                                 ? 0.0
                                 : seconds * static_cast<double>(take) / static_cast<double>(bins.size())});
            have += take;
        }
        return cells;
    };
    const std::vector<NeighbourCell> afterCells = cellsOf(after, true), beforeCells = cellsOf(before, false);
    // The 1, 2, 4, ... nearest records, each doubling kept while its farther half agrees with its
    // nearer on their second differences; the noise of the records kept is the median of their
    // differences (counted in scratch).
    const auto sideOf = [&](const std::vector<NeighbourCell>& cells) {
        RecordSide best, now;
        double secondSum = 0.0;
        scratch.Make();
        scratch.Reset();
        for (size_t span = 1; now.records < cells.size(); span *= 2) {
            double farSecond = 0.0, farSeconds = 0.0;
            size_t records = now.records;
            for (; records < std::min(span, cells.size()); ++records) {
                farSecond += cells[records].second * cells[records].seconds;
                farSeconds += cells[records].seconds;
            }
            if (now.seconds > 0.0 && farSeconds > 0.0 &&
                !HalvesAgree(now.second, now.seconds, farSecond / farSeconds, farSeconds, kappa))
                break;
            for (; now.records < records; ++now.records) {
                const NeighbourCell& c = cells[now.records];
                scratch.Add(c.bins, c.count, kNoDifference);
                now.steps.Merge(*c.steps);
                now.count += static_cast<double>(c.count);
            }
            secondSum += farSecond;
            now.seconds += farSeconds;
            now.second = now.seconds > 0.0 ? secondSum / now.seconds : 0.0;
            const double median = DeviationOf(scratch, gridOf(now.steps.step));
            now.noise = std::isfinite(median) ? median : 0.0;
            best = now;
        }
        return best;
    };
    const RecordSide later = sideOf(afterCells), earlier = sideOf(beforeCells);

    // It is pooled with each side whose noise agrees with its own (where both do but they differ
    // from each other, the noisier); where none does, its own judges it.
    PooledJudgement judged;
    judged.own = own.firstNoise;
    const auto ownSeconds = static_cast<double>(own.firstSeconds);
    bool withEarlier = earlier.count > 0.0 &&
                       NoisesAgree(own.firstSecond, ownSeconds, earlier.second, earlier.seconds, kappa);
    bool withLater =
        later.count > 0.0 && NoisesAgree(own.firstSecond, ownSeconds, later.second, later.seconds, kappa);
    if (withEarlier && withLater &&
        !NoisesAgree(earlier.second, earlier.seconds, later.second, later.seconds, kappa))
        (earlier.second > later.second ? withLater : withEarlier) = false;
    pool.Make();
    pool.Reset();
    pool.Add(own.first.data(), own.first.size(), kNoDifference);
    StepSpan steps = own.firstSteps;
    double aroundSum = 0.0, aroundCount = 0.0;
    const auto take = [&](const std::vector<NeighbourCell>& cells, const RecordSide& side) {
        for (size_t k = 0; k < side.records; ++k) {
            pool.Add(cells[k].bins, cells[k].count, kNoDifference);
            steps.Merge(*cells[k].steps);
        }
        aroundSum += side.noise * side.count;
        aroundCount += side.count;
    };
    if (withEarlier)
        take(beforeCells, earlier);
    if (withLater)
        take(afterCells, later);
    judged.sides = static_cast<int>(withEarlier) + static_cast<int>(withLater);
    if (judged.sides == 0)
        for (const RecordSide* side : {&earlier, &later}) {
            aroundSum += side->noise * side->count;
            aroundCount += side->count;
        }
    judged.around = aroundCount > 0.0 ? aroundSum / aroundCount : 0.0;
    const double measured = DeviationOf(pool, gridOf(steps.step)),
                 median = std::isfinite(measured) ? measured : 0.0;
    const double floor = steps.Noise(width);
    judged.noise = std::max(median, floor);
    judged.margin = median >= floor ? 0.5 * gridOf(steps.step) : 0.0;
    return judged;
}

size_t SmoothingWidth(double tickInterval)
{
    if (!(tickInterval > 0.0) || !std::isfinite(tickInterval))
        return 1;
    const double half = std::round((kSmoothingSeconds / tickInterval - 1.0) / 2.0);
    return 2 * static_cast<size_t>(std::clamp(half, 0.0, 4096.0)) + 1;
}

size_t ProminenceReach(double tickInterval)
{
    if (!(tickInterval > 0.0) || !std::isfinite(tickInterval))
        return kDefaultReach;
    return static_cast<size_t>(std::clamp(std::round(kReachSeconds / tickInterval), 1.0, 1e7));
}

// CentredMean

void CentredMean::Restart(size_t width)
{
    mHalf = (std::max<size_t>(width, 1) - 1) / 2;
    mInverse = 1.0 / static_cast<double>(2 * mHalf + 1);
    size_t capacity = 1;
    while (capacity < 2 * mHalf + 2)
        capacity *= 2;
    if (mValues.size() < capacity) {
        mValues.assign(capacity, 0.0);
        mTicks.assign(capacity, 0);
    }
    mMask = capacity - 1;
    mCount = 0;
    mGiven = 0;
}

double CentredMean::MeanAround(int64_t index) const
{
    const int64_t half = static_cast<int64_t>(mHalf);
    const int64_t low = std::max<int64_t>(index - half, 0);
    const int64_t high = std::min<int64_t>(index + half, mCount - 1);
    // Summed from the first sample on, and a whole window times the width's inverse, so that a
    // reference doing the same agrees to the bit.
    double sum = 0.0;
    for (int64_t i = low; i <= high; ++i)
        sum += mValues[static_cast<size_t>(i) & mMask];
    const int64_t count = high - low + 1;
    return count == 2 * half + 1 ? sum * (1.0 / static_cast<double>(count))
                                 : sum / static_cast<double>(count);
}

void CentredMean::PushRun(const float* samples, size_t count, int64_t firstTick, std::vector<double>& means,
                          std::vector<int64_t>& ticks)
{
    // Each mean as Push takes it (summed from its first sample on), over the samples in a row: the
    // whole width before the run, from the ring, then the run.
    const auto half = static_cast<int64_t>(mHalf);
    const int64_t start = mCount;
    const int64_t before = std::min<int64_t>(2 * half, start);
    std::vector<double>& row = mRun;
    row.resize(static_cast<size_t>(before) + count);
    for (int64_t j = 0; j < before; ++j)
        row[static_cast<size_t>(j)] = mValues[static_cast<size_t>(start - before + j) & mMask];
    for (size_t k = 0; k < count; ++k)
        row[static_cast<size_t>(before) + k] = samples[k];
    const double* values = row.data() - (start - before); // by sample index
    const int64_t first = std::max(start, half), end = start + static_cast<int64_t>(count);
    means.resize(static_cast<size_t>(std::max<int64_t>(end - first, 0)));
    ticks.resize(means.size());
    double* mean = means.data();
    int64_t* tick = ticks.data();
    for (int64_t index = first; index < end; ++index, ++mean, ++tick) {
        const int64_t ready = index - half; // the mean this sample completes
        const int64_t low = std::max<int64_t>(ready - half, 0);
        double sum = 0.0;
        for (int64_t i = low; i <= index; ++i)
            sum += values[i];
        const int64_t taken = index - low + 1;
        *mean = taken == 2 * half + 1 ? sum * mInverse : sum / static_cast<double>(taken);
        *tick = ready >= start ? firstTick + (ready - start) : mTicks[static_cast<size_t>(ready) & mMask];
    }
    // The ring keeps the last samples for the next run and for Drain.
    const size_t kept = std::min(count, mValues.size());
    for (size_t k = count - kept; k < count; ++k) {
        const auto at = static_cast<size_t>(start + static_cast<int64_t>(k)) & mMask;
        mValues[at] = samples[k];
        mTicks[at] = firstTick + static_cast<int64_t>(k);
    }
    mCount = start + static_cast<int64_t>(count);
    mGiven = std::max<int64_t>(mCount - half, mGiven);
}

bool CentredMean::Drain(double& mean, int64_t& at)
{
    if (mGiven >= mCount)
        return false;
    mean = MeanAround(mGiven);
    at = mTicks[static_cast<size_t>(mGiven) & mMask];
    ++mGiven;
    return true;
}

// CycleScanner

void CycleScanner::Reset(double threshold, size_t width, size_t reach, size_t capacity)
{
    mThreshold = threshold;
    mReach = static_cast<int64_t>(std::max<size_t>(reach, 1));
    size_t size = 1;
    while (size < capacity)
        size *= 2;
    if (mRaw.size() < size) {
        mRaw.assign(size, 0.0);
        mTicks.assign(size, 0);
    }
    mMask = size - 1;
    mHalf = static_cast<int64_t>((std::max<size_t>(width, 1) - 1) / 2);
    mInverse = 1.0 / static_cast<double>(2 * mHalf + 1);
    mCount = 0;
    mRawCount = 0;
    mLastPast = -1;
    mPast = 0;
    mPosition = 0;
    mLastTaken = -1;
    mLastValue = 0.0;
    mRising = false;
    mTopStart = 0;
    mTopValue = 0.0;
    mLastTick = -1;
    mJudgedSeen = 0;
    mPending.clear();
    mOpen.clear();
}

void CycleScanner::Restart(double threshold, size_t width, size_t reach, std::optional<double> noise)
{
    if (noise)
        Restart(threshold, width, reach, std::vector<double>{*noise});
    else
        RestartMeasuring(threshold, width, reach);
}

void CycleScanner::Restart(double threshold, size_t width, size_t reach, const std::vector<double>& judged,
                           const std::vector<double>& margins)
{
    mMeasuring = false;
    mKnown = judged;
    mKnownMargins = margins;
    // A peak's left side reaches mReach back from a peak found up to mReach + 1 samples after it.
    Reset(threshold, width, reach, 2 * std::max<size_t>(reach, 1) + 2 * kNoiseLag + 2 * width + 512);
}

void CycleScanner::RestartMeasuring(double threshold, size_t width, size_t reach)
{
    mMeasuring = true;
    mKnown.clear();
    mKnownMargins.clear();
    mMeasured.Reset(width);
    // A peak's left side reaches mReach back from a peak decided up to kJudgeDelay blocks after
    // its block and mReach later, when the noise that judges it has come.
    Reset(threshold, width, reach,
          static_cast<size_t>((kJudgeDelay + 2) * kNoiseBlock) + 2 * std::max<size_t>(reach, 1) +
              2 * kNoiseLag + 2 * width + 512);
}

int64_t CycleScanner::SettledBefore() const
{
    // A peak still to come lies at or after the top the signal is rising into, or the next
    // smoothed sample, and its event at most half the moving average's width before it; an
    // undecided one holds back what follows it.
    const int64_t next = std::max<int64_t>((mRising ? mTopStart : mCount) - mHalf, 0);
    int64_t settled = next < mRawCount ? TickAt(next) : mPosition;
    if (!mPending.empty())
        settled = std::min(settled, mPending.front().tick);
    return settled;
}

double CycleScanner::NoiseAt(int64_t index) const
{
    if (mMeasuring)
        return mMeasured.At(index);
    if (mKnown.empty())
        return 0.0;
    return mKnown[std::min(static_cast<size_t>(std::max<int64_t>(index, 0) / kNoiseBlock),
                           mKnown.size() - 1)];
}

double CycleScanner::DepthAt(int64_t index) const
{
    const auto block = static_cast<size_t>(std::max<int64_t>(index, 0) / kNoiseBlock);
    const double margin = mMeasuring              ? mMeasured.MarginAt(index)
                          : mKnownMargins.empty() ? 0.0
                                                  : mKnownMargins[std::min(block, mKnownMargins.size() - 1)];
    return kProminence * NoiseAt(index) + margin;
}

bool CycleScanner::LeftFalls(const Candidate& c, double depth) const
{
    const double floor = c.value - depth;
    const int64_t lowest = std::max<int64_t>(c.index - mReach, 0);
    for (int64_t i = c.topStart - 1; i >= lowest; --i) {
        const double v = At(i);
        if (v >= c.value)
            return false;
        if (v <= floor)
            return true;
    }
    return false;
}

void CycleScanner::Decide(Candidate& c, bool atEnd)
{
    if (c.decided)
        return;
    if (!c.leftKnown) {
        const double depth = DepthAt(c.index);
        if (!std::isfinite(depth))
            return; // the noise that judges it is not known yet
        c.depth = depth;
        c.leftOk = LeftFalls(c, c.depth);
        c.leftKnown = true;
    }
    if (!c.leftOk || c.rightLowest <= c.value - c.depth || c.rightDone || atEnd) {
        c.accepted = c.leftOk && c.rightLowest <= c.value - c.depth;
        c.decided = true;
    }
}

void CycleScanner::DecideOpen(bool atEnd)
{
    // Only those whose right side is still open: the others wait in mPending for the noise that
    // judges them, or, decided, for the ones before them.
    for (size_t i = 0; i < mOpen.size();) {
        Candidate& c = *mOpen[i];
        Decide(c, atEnd);
        if (c.decided || c.rightDone) {
            mOpen[i] = mOpen.back();
            mOpen.pop_back();
        } else {
            ++i;
        }
    }
}

void CycleScanner::DecideWaiting(bool atEnd)
{
    for (Candidate& c : mPending)
        Decide(c, atEnd);
}

void CycleScanner::FindTopBefore(int64_t m, double s)
{
    // Back over the equal samples to where they began (a top no longer than two reaches); it is a
    // top when the signal rose into it there.
    int64_t start = m;
    const int64_t lowest = std::max<int64_t>(m - 2 * mReach, 1);
    while (start > lowest && At(start - 1) == s)
        --start;
    if (start < m && start > 0 && At(start - 1) < s) {
        mRising = true;
        mTopStart = start;
        mTopValue = s;
    }
}

void CycleScanner::Take(double s)
{
    const int64_t m = mCount;
    ++mCount;
    if (s >= mThreshold)
        ++mPast;
    if (mMeasuring)
        mMeasured.Feed(s, TickAt(m));
    // The right sides of the peaks before: on until a higher sample, or the reach.
    for (Candidate* c : mOpen) {
        if (s > c->value) {
            c->rightDone = true;
            continue;
        }
        c->rightLowest = std::min(c->rightLowest, s);
        if (m - c->index >= mReach)
            c->rightDone = true;
    }
    // Every top of the smoothed signal: whether its peak's largest sample reaches the threshold
    // is asked when it ends.
    if (m > 0) {
        if (mRising) {
            if (s < mTopValue) {
                mRising = false;
                EndTop(m, s);
            } else if (s > mTopValue) {
                mTopStart = m;
                mTopValue = s;
            }
        }
        if (!mRising) {
            const double before = mLastTaken == m - 1 ? mLastValue : At(m - 1);
            if (before < s) {
                mRising = true;
                mTopStart = m;
                mTopValue = s;
            } else if (before == s && mLastTaken != m - 1) {
                FindTopBefore(m, s);
            }
        }
        // A top longer than two reaches has nothing to stand out from: the buffer need not hold it.
        if (mRising && m - mTopStart > 2 * mReach)
            mTopStart = m - 2 * mReach;
    }
    mLastTaken = m;
    mLastValue = s;
    if (mMeasuring && mMeasured.Judged().size() > mJudgedSeen) {
        mJudgedSeen = mMeasured.Judged().size();
        DecideWaiting(false);
    }
    if (!mOpen.empty())
        DecideOpen(false);
}

void CycleScanner::EndTop(int64_t m, double s)
{
    // A peak in the top's middle (the first of two middles); the samples from it to here are
    // the top's, then s.
    const int64_t peak = (mTopStart + m - 1) / 2;
    Candidate c{};
    c.index = peak;
    c.topStart = mTopStart;
    c.value = At(peak);
    PlaceAtLargest(c);
    // The threshold is judged on the samples the trace shows.
    if (!(c.raw >= mThreshold))
        return;
    const double depth = DepthAt(peak);
    if (std::isfinite(depth)) {
        // Most peaks past the threshold are the noise's on an event: their left side ends at a
        // higher sample soon, and they need go no further.
        c.depth = depth;
        c.leftOk = LeftFalls(c, c.depth);
        c.leftKnown = true;
        if (!c.leftOk)
            return;
    }
    c.rightLowest = m - peak <= mReach ? s : c.value;
    c.rightDone = m - peak >= mReach;
    mPending.push_back(c);
    mOpen.push_back(&mPending.back());
}

double CycleScanner::MeanAround(int64_t index) const
{
    const int64_t low = index - mHalf;
    const int64_t high = index + mHalf;
    double sum = 0.0;
    if (low >= 0 && high < mRawCount) {
        // A whole window, summed as CentredMean sums it.
        for (int64_t i = low; i <= high; ++i)
            sum += RawAt(i);
        return sum * mInverse;
    }
    const int64_t first = std::max<int64_t>(low, 0);
    const int64_t last = std::min<int64_t>(high, mRawCount - 1);
    for (int64_t i = first; i <= last; ++i)
        sum += RawAt(i);
    return sum / static_cast<double>(last - first + 1);
}

void CycleScanner::PlaceAtLargest(Candidate& c) const
{
    // The samples the peak's mean was taken over: the largest of them (the first of equal ones),
    // where the measurement that follows finds the event's own extreme.
    const int64_t low = std::max<int64_t>(c.index - mHalf, 0);
    const int64_t high = std::min<int64_t>(c.index + mHalf, mRawCount - 1);
    int64_t best = low;
    for (int64_t i = low + 1; i <= high; ++i)
        if (RawAt(i) > RawAt(best))
            best = i;
    c.tick = TickAt(best);
    c.raw = RawAt(best);
    c.before = best > 0 ? RawAt(best - 1) : kNone;
    c.after = best + 1 < mRawCount ? RawAt(best + 1) : kNone;
}

void CycleScanner::Deliver(std::vector<CycleEvent>& events)
{
    while (!mPending.empty() && mPending.front().decided) {
        const Candidate& c = mPending.front();
        // Peaks whose events land on one sample are one event: their ticks never go back, so
        // such events come one after the other.
        if (c.accepted && c.tick != mLastTick) {
            events.push_back({static_cast<int32_t>(c.tick),
                              static_cast<float>(PeakOffset(c.before, c.raw, c.after)), c.raw});
            mLastTick = c.tick;
        }
        mPending.pop_front();
    }
}

void CycleScanner::Feed(const float* samples, size_t count, std::vector<CycleEvent>& events)
{
    // The loop keeps its counts in locals, written back before anything that reads them: the ring's
    // stores would otherwise make the compiler load them anew for each sample.
    double* const raw = mRaw.data();
    int64_t* const ticks = mTicks.data();
    const size_t mask = mMask;
    const double threshold = mThreshold;
    const int64_t half = mHalf;
    const bool measuring = mMeasuring;
    int64_t position = mPosition, rawCount = mRawCount, lastPast = mLastPast, smoothed = mCount;
    for (size_t i = 0; i < count; ++i, ++position) {
        const double v = samples[i];
        // A sample that is no number is left out: the signal goes on across it.
        if (!std::isfinite(v))
            continue;
        const int64_t n = rawCount++;
        raw[static_cast<size_t>(n) & mask] = v;
        ticks[static_cast<size_t>(n) & mask] = position;
        if (v >= threshold)
            lastPast = n;
        if (measuring)
            mMeasured.FeedRaw(v);
        // The mean centred half the width back is complete. Where nothing waits on it (the noise
        // is known, no peak is open) and no sample of it reaches the threshold, it is no event's
        // peak, nor is the top it may be on when no sample since that top began reaches the
        // threshold either: it is taken only when read, and the top given up (a flat top that
        // goes on into samples that reach it is found again from its end, FindTopBefore).
        if (n >= half) {
            if (!measuring && mOpen.empty() && lastPast < n - 2 * half &&
                (!mRising || lastPast < mTopStart - half)) {
                ++smoothed;
                mRising = false;
            } else {
                mPosition = position;
                mRawCount = rawCount;
                mLastPast = lastPast;
                mCount = smoothed;
                Take(MeanAround(n - half));
                smoothed = mCount;
            }
        }
    }
    mPosition = position;
    mRawCount = rawCount;
    mLastPast = lastPast;
    mCount = smoothed;
    Deliver(events);
}

void CycleScanner::EndSamples()
{
    while (mCount < mRawCount)
        Take(MeanAround(mCount));
    mRising = false;
    if (mMeasuring)
        mMeasured.Finish();
}

void CycleScanner::Finish(std::vector<CycleEvent>& events, std::optional<PooledJudgement> borrowed)
{
    EndSamples();
    if (mMeasuring && borrowed)
        mMeasured.Borrow(borrowed->noise, borrowed->margin);
    DecideWaiting(true);
    mOpen.clear();
    Deliver(events);
}

// RecordStatistics

namespace {

constexpr size_t kRunPiece = 4096;
// A float's exponent bits: all set for an infinity or no number.
constexpr uint32_t kFloatExponent = 0x7F800000u;

// Samples that are numbers from the first on, at most limit: by the float's exponent bits (all set:
// infinite or no number), so that the loop over a piece without any is one the compiler vectorises.
size_t FiniteRun(const float* v, size_t limit)
{
    size_t bad = 0;
    for (size_t i = 0; i < limit; ++i) {
        uint32_t bits = 0;
        std::memcpy(&bits, v + i, sizeof bits);
        bad += (bits & kFloatExponent) == kFloatExponent ? 1 : 0;
    }
    if (bad == 0)
        return limit;
    size_t end = 0;
    while (end < limit && std::isfinite(v[end]))
        ++end;
    return end;
}

// The sum and sum of squares of a run's samples about shift; summed in any order, as vector code
// sums them (the record's mean and S.D. do not hang on the last bits).
[[gnu::optimize("O3", "associative-math", "no-signed-zeros", "no-trapping-math")]] void
SumRun(const float* v, size_t count, double shift, double& sum, double& squares)
{
    double s = 0.0, q = 0.0;
    for (size_t i = 0; i < count; ++i) {
        const double d = static_cast<double>(v[i]) - shift;
        s += d;
        q += d * d;
    }
    sum += s;
    squares += q;
}

} // namespace

void RecordStatistics::Reset(size_t width)
{
    mCount = 0;
    mMean = 0.0;
    mSquares = 0.0;
    mTick = 0;
    mSmooth.Restart(width);
    mNoise.Reset(width);
}

void RecordStatistics::Feed(const float* samples, size_t count)
{
    // Sums about a value near the mean (the mean so far, or the first sample), merged into the
    // mean and squares once a call (Chan's update): no loss of precision on long records with a
    // large offset, and no division a sample, which every record read whole would pay.
    double shift = mMean;
    bool shifted = mCount > 0;
    int64_t n = 0;
    double sum = 0.0, squares = 0.0;
    for (size_t i = 0; i < count;) {
        if (!std::isfinite(samples[i])) {
            ++i;
            ++mTick;
            continue;
        }
        // A run of samples that are numbers: the noise takes their steps in one go, then their means.
        // (At most a few thousand at a time: their means stay in the processor's nearest caches.)
        const size_t end = i + FiniteRun(samples + i, std::min(count - i, kRunPiece));
        mNoise.FeedRaw(samples + i, end - i);
        n += static_cast<int64_t>(end - i);
        if (!shifted) {
            shift = samples[i];
            shifted = true;
        }
        mSmooth.PushRun(samples + i, end - i, mTick, mMeans, mMeanTicks);
        mNoise.FeedRun(mMeans.data(), mMeanTicks.data(), mMeans.size());
        SumRun(samples + i, end - i, shift, sum, squares);
        mTick += static_cast<int64_t>(end - i);
        i = end;
    }
    if (n == 0)
        return;
    const double own = sum / static_cast<double>(n);
    const double delta = shift + own - mMean;
    const int64_t total = mCount + n;
    mMean += delta * static_cast<double>(n) / static_cast<double>(total);
    mSquares += (squares - sum * own) + delta * delta * static_cast<double>(mCount) * static_cast<double>(n) /
                                            static_cast<double>(total);
    mCount = total;
}

void RecordStatistics::Finish()
{
    // The means at the record's end, over fewer samples, as the scanner takes them too.
    double smoothed = 0.0;
    int64_t at = 0;
    while (mSmooth.Drain(smoothed, at))
        mNoise.Feed(smoothed, at);
    mNoise.Finish();
}

double RecordStatistics::Mean() const
{
    return mCount > 0 ? mMean : kNone;
}

double RecordStatistics::StandardDeviation() const
{
    return mCount > 0 ? std::sqrt(mSquares / static_cast<double>(mCount)) : kNone;
}

} // namespace Host::VY
