// The voices' per-sample arithmetic in SIMD lanes, compiled once for every
// x86 instruction set Highway knows (its portable emulation, SSSE3, SSE4,
// AVX2, AVX-512); VoiceLanes picks one at run time. Each lane repeats the scalar voice's
// operations in the same order and precision, so every lane's result equals
// the scalar voice's bit for bit: no fused multiply-add (the build forbids
// contraction), no reassociation, no approximate reciprocal. Comparisons
// that the scalar code makes with branches become per-lane selects; every
// kernel computes all its lanes and keeps the results only where the lane
// takes part.

#undef HWY_TARGET_INCLUDE
// Naming this file as the target include lets foreach_target.h include it again once per enabled
// instruction set, each time with HWY_NAMESPACE set to that target's namespace, so every kernel
// below exists once per target.
#define HWY_TARGET_INCLUDE "engine/VoiceLaneKernels.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>

#include "engine/VoiceLaneBlock.h"

#include <cstring>

// HWY_BEFORE_NAMESPACE and HWY_AFTER_NAMESPACE bracket the per-target code so that each copy is
// compiled for its own instruction set.
HWY_BEFORE_NAMESPACE();
namespace harlune
{
namespace HWY_NAMESPACE
{
    namespace hn = hwy::HWY_NAMESPACE;
    using Block = VoiceLaneBlock;

    /** The lanes whose flag (0 or all bits set) is set, for a float or a
        double vector starting at that flag. */
    template <class D>
    HWY_INLINE hn::Mask<D> laneFlags (D d, const std::int32_t* flags)
    {
        // With 32-bit lanes the flag array already has the vector's layout: each flag is 0 or all
        // bits set, so reading its bits as floats gives the mask directly.
        if constexpr (sizeof (hn::TFromD<D>) == 4)
        {
            return hn::MaskFromVec (hn::BitCast (d, hn::Load (hn::RebindToSigned<D>(), flags)));
        }
        else
        {
            // Double lanes are 64 bits wide, but the flags are 32-bit. Rebinding keeps the lane
            // count, so only as many flags as there are doubles are read. For example, four
            // doubles read four flags.
            const hn::Rebind<std::int32_t, D> di32;
            const hn::RebindToSigned<D> di64;
            // Sign extension turns -1 into 64 set bits and leaves 0 as 0, so the widened flags
            // still read as a mask.
            return hn::MaskFromVec (hn::BitCast (d, hn::PromoteTo (di64, hn::Load (di32, flags))));
        }
    }

    /** Stores v in the lanes of m and leaves the others as they are. */
    template <class D>
    HWY_INLINE void commit (D d, hn::Mask<D> m, hn::Vec<D> v, hn::TFromD<D>* p)
    {
        // The whole vector is loaded, blended and stored again. p must therefore hold a full
        // vector even where m is clear, and the lanes outside m are written back with the value
        // they already had.
        hn::Store (hn::IfThenElse (m, v, hn::Load (d, p)), d, p);
    }

    // The integer conversion of the scalar code, (int) x, as x86 does it: NaN and
    // values outside the int range give INT_MIN.
    template <class DF>
    HWY_INLINE hn::Vec<hn::RebindToSigned<DF>> truncateToInt (DF df, hn::Vec<DF> x)
    {
        const hn::RebindToSigned<DF> di;
#if HWY_TARGET == HWY_SCALAR || HWY_TARGET == HWY_EMU128
        // Highway's own conversion saturates, so out-of-range lanes are forced to INT32_MIN by
        // hand. Abs(NaN) < 2^31 is false, so NaN lands there too. For example, 3e9 gives INT32_MIN
        // and -2.7 gives -2.
        const auto inRange = hn::Lt (hn::Abs (x), hn::Set (df, 2147483648.0f));
        return hn::IfThenElse (hn::RebindMask (di, inRange), hn::ConvertTo (di, x), hn::Set (di, INT32_MIN));
#else
        // The instruction itself, without the saturation Highway adds: it is
        // the scalar conversion, and the shorter way matters on the long
        // chains of the cutoff.
        using VI = hn::Vec<decltype (di)>;
        (void) df;
        // The size of the native register picks the intrinsic: 64 bytes is the 512-bit form, 32
        // bytes the 256-bit form, and anything else the 128-bit form.
        if constexpr (sizeof (x.raw) == 64)
            return VI { _mm512_cvttps_epi32 (x.raw) };
        else if constexpr (sizeof (x.raw) == 32)
            return VI { _mm256_cvttps_epi32 (x.raw) };
        else
            return VI { _mm_cvttps_epi32 (x.raw) };
#endif
    }

    // select is IfThenElse with the descriptor type named at the call, so each call site states
    // which lane type the mask belongs to.
    template <class DF>
    HWY_INLINE hn::Vec<DF> select (hn::Mask<DF> m, hn::Vec<DF> yes, hn::Vec<DF> no)
    {
        return hn::IfThenElse (m, yes, no);
    }

    // fastSin is a polynomial approximation of the sine. First q is formed from x and x·|x|, then
    // a polynomial in q² whose coefficients flip sign with x refines it. The callers reduce their
    // argument before calling.
    template <class DF>
    HWY_INLINE hn::Vec<DF> fastSin (DF df, hn::Vec<DF> x)
    {
        const hn::RebindToSigned<DF> di;
        const auto zero = hn::Zero (df);
        // A select on x < 0 is used rather than Abs. For -0.0 the comparison is false, so absX
        // keeps the sign of -0.0, just as a branch on x < 0 would.
        const auto absX = select<DF> (hn::Lt (x, zero), hn::Neg (x), x);
        const auto q = hn::Sub (hn::Mul (hn::Set (df, 1.2732395f), x), hn::Mul (hn::Mul (hn::Set (df, 0.40528473f), x), absX));
        const auto q2 = hn::Mul (q, q);

        // The sign bit, so that -0.0 counts as negative.
        const auto negative = hn::RebindMask (df, hn::Lt (hn::BitCast (di, x), hn::Zero (di)));
        // The sign is taken from the bit pattern, so for -0.0 the negative coefficient set is
        // chosen even though -0.0 < 0 is false.
        const auto a = select<DF> (negative, hn::Set (df, -0.20363937f), hn::Set (df, 0.20363937f));
        const auto b = select<DF> (negative, hn::Set (df, -0.015124941f), hn::Set (df, 0.015124941f));
        const auto c = select<DF> (negative, hn::Set (df, 0.0032225901f), hn::Set (df, -0.0032225901f));

        // The polynomial is evaluated in nested form with separate multiplies and adds, so each
        // product rounds on its own, as in the scalar voice.
        return hn::Add (hn::Mul (hn::Set (df, 0.78444487f), q), hn::Mul (q2, hn::Add (a, hn::Mul (q2, hn::Add (b, hn::Mul (c, q2))))));
    }

    template <class DF>
    HWY_INLINE hn::Vec<DF> halfTurnOffset (DF df, hn::Vec<DF> x)
    {
        // This gives +0.5 or -0.5 by the sign of x. It is added to the truncated count k before
        // the reduction, so the reduced argument is measured from a point half a step past k.
        return select<DF> (hn::Lt (x, hn::Zero (df)), hn::Set (df, -0.5f), hn::Set (df, 0.5f));
    }

    template <class DF>
    HWY_INLINE hn::Vec<DF> fastSinFull (DF df, hn::Vec<DF> x)
    {
        // truncateToInt is used rather than ConvertTo so that a huge or NaN product gives
        // INT32_MIN, as the scalar (int) cast does on x86. Trace for x = 1: k = 0 and the offset
        // is 0.5, so fastSin receives 0.5 × 6.2831855 − 1 ≈ 2.14.
        const auto k = hn::ConvertTo (df, truncateToInt (df, hn::Mul (x, hn::Set (df, 0.15915494f))));
        return fastSin (df, hn::Sub (hn::Mul (hn::Add (k, halfTurnOffset (df, x)), hn::Set (df, 6.2831855f)), x));
    }

    template <class DF>
    HWY_INLINE hn::Vec<DF> fastTan (DF df, hn::Vec<DF> x)
    {
        const auto k = hn::ConvertTo (df, truncateToInt (df, hn::Mul (x, hn::Set (df, 0.15915494f))));
        // This is the same reduction as fastSinFull with the opposite sign, r = x − (k ±
        // 0.5)·6.2831855. For x = 1 that makes r ≈ −2.14.
        const auto r = hn::Sub (x, hn::Mul (hn::Add (k, halfTurnOffset (df, x)), hn::Set (df, 6.2831855f)));
        // The denominator's shift depends on whether r is above 1.5707964. The larger offset is
        // subtracted there, so the second fastSin argument stays as low as the first.
        const auto cosOffset = select<DF> (hn::Gt (r, hn::Set (df, 1.5707964f)), hn::Set (df, -4.712389f), hn::Set (df, 1.5707964f));
        // This is a true division in every lane, with no approximate reciprocal, so the quotient
        // matches the scalar one bit for bit.
        return hn::Div (fastSin (df, r), fastSin (df, hn::Add (r, cosOffset)));
    }

    // fastPow2 builds a float's bit pattern directly: v is a value times 2^23 whose integer part,
    // reinterpreted as a float, is the result. For x = 0 both offset and z are 0, v comes to about
    // 127 × 8388608, and those bits read as a float are close to 1.0.
    template <class DF>
    HWY_INLINE hn::Vec<DF> fastPow2 (DF df, hn::Vec<DF> x)
    {
        const hn::RebindToSigned<DF> di;
        const auto zero = hn::Zero (df);
        // Truncation rounds toward zero, so a negative x gets 1 added to its fraction to keep z in
        // the range 0 to 1. For example, x = −0.5 gives whole = 0 and z = −0.5 + 1 = 0.5.
        const auto offset = select<DF> (hn::Lt (x, zero), hn::Set (df, 1.0f), zero);
        // Inputs below −126 are raised to −126. A NaN fails the comparison and passes through
        // unchanged.
        const auto clamped = select<DF> (hn::Lt (x, hn::Set (df, -126.0f)), hn::Set (df, -126.0f), x);
        const auto whole = hn::ConvertTo (df, truncateToInt (df, clamped));
        const auto z = hn::Add (hn::Sub (clamped, whole), offset);
        const auto v = hn::Mul (hn::Sub (hn::Add (hn::Add (clamped, hn::Set (df, 121.274055f)),
                                                  hn::Div (hn::Set (df, 27.7280235f), hn::Sub (hn::Set (df, 4.8425255f), z))),
                                         hn::Mul (hn::Set (df, 1.4901291f), z)),
                                hn::Set (df, 8388608.0f));

        // The scalar code takes the low 32 bits of a 64-bit truncation. Up to
        // 2^31 that is the 32-bit truncation; from 2^31 to 2^32 it is that of
        // v - 2^32 (exact there). Anything else (never met in practice) goes
        // through the scalar expression lane by lane.
        const auto twoTo31 = hn::Set (df, 2147483648.0f);
        const auto twoTo32 = hn::Set (df, 4294967296.0f);
        const auto low = hn::Lt (hn::Abs (v), twoTo31);
        const auto high = hn::And (hn::Ge (v, twoTo31), hn::Lt (v, twoTo32));
        // Each lane takes the 32-bit truncation of v, or of v − 2^32 in the high band. Lanes in
        // neither band hold INT32_MIN or a wrong value here and are replaced below.
        auto bits = hn::IfThenElse (hn::RebindMask (di, high), truncateToInt (df, hn::Sub (v, twoTo32)), truncateToInt (df, v));

        // The spill to arrays happens only when some lane is in neither band. A NaN v fails both
        // tests and so always takes this path.
        if (! hn::AllTrue (df, hn::Or (low, high)))
        {
            // The arrays are sized for the widest vector (16 floats), so any target's store fits.
            HWY_ALIGN float values[maxVoiceLanes];
            HWY_ALIGN std::int32_t lanes[maxVoiceLanes];
            hn::Store (v, df, values);
            hn::Store (bits, di, lanes);

            for (size_t i = 0; i < hn::Lanes (df); ++i)
            {
                const float value = values[i];
                // This range is the union of the two bands, so exactly the lanes that failed above
                // are recomputed. A NaN fails both comparisons and is recomputed here.
                if (! (value > -2147483648.0f && value < 4294967296.0f))
                {
                    const auto raw = (std::uint32_t) (std::int64_t) value;
                    std::memcpy (&lanes[i], &raw, sizeof raw);
                }
            }

            bits = hn::Load (di, lanes);
        }

        // The integer lanes are reinterpreted as floats; the bit pattern is the power of two.
        return hn::BitCast (df, bits);
    }

    //==============================================================================
    /** The four-stage envelope of one vector of lanes: every stage's step
        computed, the lane's stage picking one, a single division for all. */
    void renderEnvelopeLanes (Block& b, int numLanes)
    {
        // The work runs in double lanes, with a float descriptor of the same lane count. The level
        // is double and everything else is float, so loads of either type cover the same lanes in
        // one iteration.
        const hn::ScalableTag<double> dd;
        const hn::Rebind<float, decltype (dd)> df;
        using DD = decltype (dd);
        using DF = decltype (df);
        // n is the number of double lanes, for example 4 with 256-bit vectors, so each pass
        // handles that many voices.
        const size_t n = hn::Lanes (dd);

        // The shared times are broadcast once, outside the lane loop.
        const auto attack = hn::Set (df, b.attack);
        const auto decay = hn::Set (df, b.decay);
        const auto release = hn::Set (df, b.release);
        const auto sustain = hn::Set (dd, (double) b.sustain);
        const auto one = hn::Set (dd, 1.0);

        // The loop advances by whole vectors and can run past numLanes to the next vector
        // boundary; those extra lanes compute on whatever they hold.
        for (size_t o = 0; o < (size_t) numLanes; o += n)
        {
            // Only lanes whose envelope is ticking commit their stage, cached times and
            // coefficients.
            const auto tick = laneFlags (df, b.ticking + o);
            const auto timeScale = hn::Load (df, b.adsrTimeScale + o);

            // Each coefficient follows its time, recomputed only when the time
            // moved (NaN always counts as moved, as in the scalar comparison).
            const auto coefficient = [&] (hn::Vec<DF> time, float* last, float* stored, float offset, float scale)
            {
                // moved is the negation of equality, so a NaN time or a NaN cached time always
                // recomputes. The new coefficient is (time + offset) · timeScale · scale. For
                // example, an attack of 0.5 with timeScale 1 gives 0.50028 × 3.5 = 1.75098.
                const auto previous = hn::Load (df, last);
                const auto moved = hn::Not (hn::Eq (time, previous));
                const auto value = select<DF> (moved, hn::Mul (hn::Mul (hn::Add (time, hn::Set (df, offset)), timeScale), hn::Set (df, scale)),
                                               hn::Load (df, stored));
                // The cached time changes only when it moved, and only in ticking lanes. A
                // non-ticking lane therefore recomputes the next time it ticks, if its time
                // differs by then.
                commit (df, tick, select<DF> (moved, time, previous), last);
                commit (df, tick, value, stored);
                return value;
            };

            // Each time is formed as shared time × spread × factor, in that order, so the float
            // rounding matches the scalar voice.
            const auto attackTime = hn::Mul (hn::Mul (attack, hn::Load (df, b.attackSpread + o)), hn::Load (df, b.attackFactor + o));
            const auto decayTime = hn::Mul (hn::Mul (decay, hn::Load (df, b.decaySpread + o)), hn::Load (df, b.decayFactor + o));
            const auto releaseTime = hn::Mul (hn::Mul (release, hn::Load (df, b.releaseSpread + o)), hn::Load (df, b.releaseFactor + o));
            const auto attackCoefficient = coefficient (attackTime, b.lastAttack + o, b.attackCoefficient + o, 0.00028f, 3.5f);
            const auto decayCoefficient = coefficient (decayTime, b.lastDecay + o, b.decayCoefficient + o, 0.00002f, 1.4f);
            const auto releaseCoefficient = coefficient (releaseTime, b.lastRelease + o, b.releaseCoefficient + o, 0.00005f, 4.0f);

            // A closed gate (and no pedal) sends any stage to the release. The
            // stage is held as a small whole number in floating point, so
            // that float and double lanes can both compare it.
            const auto stageOf = [&] (int index)
            { return hn::Set (dd, (double) index); };
            // The stage is widened to double so that it can be compared in the double lanes.
            auto stage = hn::PromoteTo (dd, hn::Load (df, b.adsrStage + o));
            // A lane not held is forced to the release stage, even from idle. An idle lane at
            // level 0 then gets (h·0 − 0.01)/(h + 1) < 0, which lands back on 0 and idle in the
            // same step.
            stage = select<DD> (laneFlags (dd, b.held + o), stage, stageOf (Block::releaseStage));
            const auto isAttack = hn::Eq (stage, stageOf (Block::attackStage));
            const auto isDecay = hn::Eq (stage, stageOf (Block::decayStage));
            const auto isRelease = hn::Eq (stage, stageOf (Block::releaseStage));
            // Any stage value other than attack, decay or release counts as idle, not only
            // idleStage itself.
            const auto isIdle = hn::Not (hn::Or (hn::Or (isAttack, isDecay), isRelease));

            const auto level = hn::Load (dd, b.adsrLevel + o);
            const auto attackRate = hn::Mul (hn::PromoteTo (dd, attackCoefficient), hn::Set (dd, 0.2));
            auto decayRate = hn::PromoteTo (dd, decayCoefficient);
            // Near the top (level ≥ 0.975) the decay runs 1.75 times faster.
            decayRate = select<DD> (hn::Ge (level, hn::Set (dd, 0.975)), hn::Mul (decayRate, hn::Set (dd, 1.75)), decayRate);
            const auto releaseRate = hn::PromoteTo (dd, releaseCoefficient);
            // Below 0.15 the release uses a smaller rate factor (0.35 instead of 0.5) and aims at
            // −0.01 rather than 0.
            const auto lowRelease = hn::Lt (level, hn::Set (dd, 0.15));
            // Idle lanes also get a rate here, but the level they would get from it is thrown away
            // further down.
            const auto h = select<DD> (isAttack, attackRate,
                                       select<DD> (isDecay, decayRate,
                                                   select<DD> (lowRelease, hn::Mul (releaseRate, hn::Set (dd, 0.35)),
                                                               hn::Mul (releaseRate, hn::Set (dd, 0.5)))));

            const auto hl = hn::Mul (h, level);
            // Each stage moves toward its target as next = (h·level + target)/(h + 1). The targets
            // are 1.4 for the attack, sustain − 0.01 for the decay, and −0.01 or 0 for the
            // release.
            const auto numerator = select<DD> (isAttack, hn::Add (hl, hn::Set (dd, 1.4)),
                                               select<DD> (isDecay, hn::Sub (hn::Add (hl, sustain), hn::Set (dd, 0.01)),
                                                           select<DD> (lowRelease, hn::Sub (hl, hn::Set (dd, 0.01)), hl)));
            // Trace: attack coefficient 1.75 gives h = 0.35. From level 0, next = 1.4/1.35 ≈
            // 1.037, which is ≥ 1, so the decay starts on the next sample with the level left at
            // 1.037.
            const auto next = hn::Div (numerator, hn::Add (h, one));

            // The attack hands over at 1; the decay lands on the sustain level;
            // the release ends at 0.
            const auto attackDone = hn::And (isAttack, hn::Ge (next, one));
            // There is no separate sustain stage. The decay clamps onto the sustain level and
            // stays in decay; since its target sits 0.01 below sustain, every later step clamps
            // onto sustain again.
            const auto sustainReached = hn::And (isDecay, hn::Ge (sustain, next));
            const auto released = hn::And (isRelease, hn::Le (next, hn::Zero (dd)));
            // The release lands exactly on 0 and the decay exactly on sustain. In all other cases
            // the level is the computed step.
            auto newLevel = select<DD> (sustainReached, sustain, select<DD> (released, hn::Zero (dd), next));
            // Idle lanes keep their level unchanged.
            newLevel = select<DD> (isIdle, level, newLevel);

            stage = select<DD> (attackDone, stageOf (Block::decayStage), stage);
            stage = select<DD> (released, stageOf (Block::idleStage), stage);

            // The level as stored, taken from the registers: the cutoff's
            // long chain starts from it.
            const auto kept = select<DD> (laneFlags (dd, b.ticking + o), newLevel, level);
            // Lanes that do not tick store back the level they loaded, so a plain store gives the
            // same result as a masked commit.
            hn::Store (kept, dd, b.adsrLevel + o);
            // Stage numbers are small whole numbers, so narrowing them to float is exact.
            commit (df, tick, hn::DemoteTo (df, stage), b.adsrStage + o);

            const auto levelAfter = hn::DemoteTo (df, kept);
            // levelFloat holds every lane's level, ticking or not; cutoffControl reads it.
            hn::Store (levelAfter, df, b.levelFloat + o);
            // envelope is zero in lanes that do not tick, and it is what the pulse width and the
            // amplifier read.
            hn::Store (hn::IfThenElseZero (tick, levelAfter), df, b.envelope + o);
        }
    }

    //==============================================================================
    void renderOscillatorLanes (Block& b, int numLanes)
    {
        // The oscillators work entirely in float lanes; n is the float lane count.
        const hn::ScalableTag<float> df;
        using DF = decltype (df);
        const hn::RebindToSigned<DF> di;
        const size_t n = hn::Lanes (df);
        const auto zero = hn::Zero (df);
        const auto one = hn::Set (df, 1.0f);
        const auto half = hn::Set (df, 0.5f);
        const auto two = hn::Set (df, 2.0f);

        // The width threshold of a pulse; the scalar widthThreshold.
        const auto threshold = [&] (hn::Vec<DF> frequency, hn::Vec<DF> inverseSampleRate, hn::Vec<DF> width)
        {
            // k = 1 − 2·f/sr, and the threshold is (1 − k)/2 + k·width. For f = 441 and sr =
            // 44100, k = 0.98: width 0.5 stays 0.5 and width 0.3 becomes 0.304. At higher
            // frequencies the threshold is pulled toward 0.5.
            const auto k = hn::Sub (one, hn::Mul (hn::Mul (two, frequency), inverseSampleRate));
            return hn::Add (hn::Mul (hn::Sub (one, k), half), hn::Mul (k, width));
        };

        // A step at the width crossing, in samples after it; a NaN or a late
        // one becomes 1.
        const auto crossingOffset = [&] (hn::Vec<DF> phase, hn::Vec<DF> limit, hn::Vec<DF> frequency, hn::Vec<DF> sampleRate)
        {
            // This is how many samples ago the phase passed the limit. For example, phase 0.51,
            // limit 0.5 and f/sr = 0.02 give 0.5 samples. A NaN fails Le and becomes 1.
            const auto offset = hn::Div (hn::Sub (phase, limit), hn::Div (frequency, sampleRate));
            return select<DF> (hn::Le (offset, one), offset, one);
        };

        // This yields an integer lane holding the given bit where the step happened and 0
        // elsewhere; the results are ORed into stepBits.
        const auto stepBit = [&] (hn::Mask<DF> step, int bit)
        { return hn::IfThenElseZero (hn::RebindMask (di, step), hn::Set (di, bit)); };

        for (size_t o = 0; o < (size_t) numLanes; o += n)
        {
            const auto sounding = laneFlags (df, b.sounding + o);

            // The portamento.
            const auto target = hn::Add (hn::Load (df, b.notePitch + o), hn::Load (df, b.detuneOffset + o));
            // With glide off, the pitch is the target itself, and glideValue still follows it
            // below.
            auto glided = target;

            // The glide switch is shared by all lanes, so a plain branch decides it.
            if (b.glideEnabled)
            {
                const auto intensity = hn::Set (df, b.glideIntensity);
                const auto lastIntensity = hn::Load (df, b.glideLastIntensity + o);
                const auto moved = hn::Not (hn::Eq (intensity, lastIntensity));
                // The step is recomputed only when the shared intensity differs from the one this
                // lane last saw. It is numerator / glideRateScale × 10000, and is cached per lane
                // in glideStep.
                const auto step = select<DF> (moved, hn::Mul (hn::Div (hn::Set (df, b.glideStepNumerator), hn::Load (df, b.glideRateScale + o)), hn::Set (df, 10000.0f)),
                                              hn::Load (df, b.glideStep + o));
                commit (df, sounding, select<DF> (moved, intensity, lastIntensity), b.glideLastIntensity + o);
                commit (df, sounding, step, b.glideStep + o);

                const auto value = hn::Load (df, b.glideValue + o);
                auto down = hn::Sub (value, step);
                // Each direction is clamped at the target, so the glide never overshoots. For
                // example, value 60, target 62 and step 0.5 give 60.5.
                down = select<DF> (hn::Lt (down, target), target, down);
                auto up = hn::Add (value, step);
                up = select<DF> (hn::Gt (up, target), target, up);
                // A NaN value fails both comparisons and jumps straight to the target.
                glided = select<DF> (hn::Gt (value, target), down, select<DF> (hn::Lt (value, target), up, target));
            }

            // glideValue is committed whether or not glide is on, so switching glide on starts
            // from the current pitch.
            commit (df, sounding, glided, b.glideValue + o);

            // The pitch with the offsets every voice adds; the exponential only
            // where it moved. A NaN last pitch (a reset oscillator) never
            // equals, as in the scalar comparison. Not Ne: on AVX it is the
            // ordered compare, false for NaN.
            auto pitch = hn::Add (hn::Set (df, b.lfoPitch), hn::Mul (glided, hn::Load (df, b.pitchSpread + o)));
            pitch = hn::Add (pitch, hn::Set (df, b.fineTune));
            pitch = hn::Add (pitch, hn::Set (df, b.bendPitch));
            pitch = hn::Add (pitch, hn::Set (df, b.keyTranspose));
            pitch = hn::Add (pitch, hn::Set (df, b.octaveTranspose));

            const auto lastPitch = hn::Load (df, b.lastPitch + o);
            // This comparison decides whether the frequency below is kept or replaced by the
            // stored one.
            const auto moved = hn::Not (hn::Eq (pitch, lastPitch));
            // frequency = 440 · 2^((pitch − 69)/12), using a true division by 12. For example,
            // pitch 81 gives fastPow2(1) ≈ 2, so about 880.
            auto frequency = hn::Mul (hn::Set (df, 440.0f), fastPow2 (df, hn::Div (hn::Sub (pitch, hn::Set (df, 69.0f)), hn::Set (df, 12.0f))));
            const auto nyquist = hn::Mul (hn::Load (df, b.dcoSampleRate + o), half);
            // The frequency is clamped to half the oscillator sample rate. A NaN frequency fails
            // Gt and passes through.
            frequency = select<DF> (hn::Gt (frequency, nyquist), nyquist, frequency);
            // The exponential is computed in every lane, but where the pitch did not move the
            // stored frequency is kept instead.
            frequency = select<DF> (moved, frequency, hn::Load (df, b.frequency + o));
            commit (df, sounding, select<DF> (moved, pitch, lastPitch), b.lastPitch + o);
            commit (df, sounding, frequency, b.frequency + o);

            // The phases move on; a phase at 1 or beyond wraps.
            const auto increment = hn::Mul (frequency, hn::Load (df, b.dcoInverseSampleRate + o));
            // phaseIn and subPhaseIn are stored unmasked. The mix kernel reads them back and
            // commits the wrapped phases itself; this kernel never writes phase.
            const auto phaseIn = hn::Add (hn::Load (df, b.phase + o), increment);
            // The sub-oscillator's phase advances by half the increment.
            const auto subPhaseIn = hn::Add (hn::Load (df, b.subPhase + o), hn::Mul (increment, half));
            hn::Store (phaseIn, df, b.phaseIn + o);
            hn::Store (subPhaseIn, df, b.subPhaseIn + o);

            const auto wrapped = hn::Ge (phaseIn, one);
            // Only one wrap is subtracted per sample.
            const auto phaseAfter = select<DF> (wrapped, hn::Sub (phaseIn, one), phaseIn);
            auto steps = hn::Zero (di);

            if (b.pulseEnabled)
            {
                auto width = hn::Set (df, b.pulseWidth);
                // Otherwise the width follows the envelope: 0.495 − pwmAmount · envelope · 0.49.
                // With pwmAmount 1 and envelope 1 that gives 0.005.
                if (b.pulseWidthFollowsEnvelope)
                    width = hn::Sub (hn::Set (df, 0.495f), hn::Mul (hn::Mul (hn::Set (df, b.pwmAmount), hn::Load (df, b.envelope + o)), hn::Set (df, 0.49f)));

                const auto sampleRate = hn::Load (df, b.ringSampleRate[Block::pulseRing] + o);
                // A wrap resets the level to +1, so the rising edge happens at the wrap.
                auto level = select<DF> (wrapped, one, hn::Load (df, b.pulseLevel + o));
                // This is how far past the wrap the phase is, in samples at the ring's sample
                // rate. For example, phaseIn 1.01, rate 44100 and f 441 give 1.0 sample. It is
                // stored in every lane and matters only where stepBits has the matching bit.
                hn::Store (hn::Div (hn::Mul (hn::Sub (phaseIn, one), sampleRate), frequency), df, b.stepOffset[0] + o);

                const auto limit = threshold (frequency, hn::Load (df, b.ringInverseSampleRate[Block::pulseRing] + o), width);
                // Only a level of +1 can fall, so each cycle has at most one width step.
                const auto crossed = hn::And (hn::Ge (phaseAfter, limit), hn::Eq (level, one));
                hn::Store (crossingOffset (phaseAfter, limit, frequency, sampleRate), df, b.stepOffset[1] + o);
                level = select<DF> (crossed, hn::Set (df, -1.0f), level);

                commit (df, sounding, level, b.pulseLevel + o);
                commit (df, sounding, phaseAfter, b.ringPhase[Block::pulseRing] + o);
                // The pulse contributes two step bits, one for the wrap and one for the width
                // crossing.
                steps = hn::Or (steps, hn::Or (stepBit (wrapped, Block::pulseWrapStep), stepBit (crossed, Block::pulseWidthStep)));
            }

            if (b.sawEnabled)
            {
                const auto sampleRate = hn::Load (df, b.ringSampleRate[Block::sawRing] + o);
                hn::Store (hn::Div (hn::Mul (hn::Sub (phaseIn, one), sampleRate), frequency), df, b.stepOffset[2] + o);
                // The saw's ring phase is the wrapped phase; the mix kernel reads it back as the
                // ramp.
                commit (df, sounding, phaseAfter, b.ringPhase[Block::sawRing] + o);
                steps = hn::Or (steps, stepBit (wrapped, Block::sawWrapStep));
            }

            if (b.subEnabled)
            {
                // The sub-oscillator runs at half the main frequency.
                const auto subFrequency = hn::Mul (frequency, half);
                const auto sampleRate = hn::Load (df, b.ringSampleRate[Block::subRing] + o);
                const auto subWrapped = hn::Ge (subPhaseIn, one);
                const auto subPhaseAfter = select<DF> (subWrapped, hn::Sub (subPhaseIn, one), subPhaseIn);
                auto level = select<DF> (subWrapped, one, hn::Load (df, b.subLevel + o));
                hn::Store (hn::Div (hn::Mul (hn::Sub (subPhaseIn, one), sampleRate), subFrequency), df, b.stepOffset[3] + o);

                // The sub's width is fixed at one half, so its threshold depends only on its
                // frequency.
                const auto limit = threshold (subFrequency, hn::Load (df, b.ringInverseSampleRate[Block::subRing] + o), half);
                const auto crossed = hn::And (hn::Ge (subPhaseAfter, limit), hn::Eq (level, one));
                hn::Store (crossingOffset (subPhaseAfter, limit, subFrequency, sampleRate), df, b.stepOffset[4] + o);
                level = select<DF> (crossed, hn::Set (df, -1.0f), level);

                commit (df, sounding, level, b.subLevel + o);
                commit (df, sounding, subPhaseAfter, b.ringPhase[Block::subRing] + o);
                steps = hn::Or (steps, hn::Or (stepBit (subWrapped, Block::subWrapStep), stepBit (crossed, Block::subWidthStep)));
            }

            // stepBits is stored unmasked, with non-sounding lanes forced to 0.
            hn::Store (hn::IfThenElseZero (hn::RebindMask (di, sounding), steps), di, b.stepBits + o);

            // The gate ramp: following the envelope it is open until the
            // envelope finishes, else it follows the gate and the pedal.
            const auto idle = hn::Eq (hn::Load (df, b.adsrStage + o), hn::Set (df, (float) Block::idleStage));
            // With the amplifier following the envelope, the gate is open until the envelope
            // reaches idle. Otherwise it follows the held flag.
            const auto open = b.vcaEnvelope ? hn::Not (idle) : laneFlags (df, b.held + o);
            const auto ramp = hn::Load (df, b.gateLevel + o);
            // When following the envelope, an open ramp jumps straight to 1 instead of rising by
            // steps.
            auto rising = one;
            if (! b.vcaEnvelope)
            {
                rising = hn::Add (ramp, hn::Load (df, b.gateAttackStep + o));
                rising = select<DF> (hn::Gt (rising, one), one, rising);
            }
            auto falling = hn::Sub (ramp, hn::Load (df, b.gateReleaseStep + o));
            falling = select<DF> (hn::Lt (falling, zero), zero, falling);
            // The ramp rises or falls by its per-lane step, clamped to the range 0 to 1.
            commit (df, sounding, select<DF> (open, rising, falling), b.gateLevel + o);
            commit (df, sounding, hn::IfThenElseZero (open, one), b.gateActive + o);
        }
    }

    /** One oscillator's ring of every lane moves on: the slot just played is
        cleared in the sounding lanes, the next one is read. */
    template <class DF>
    HWY_INLINE void advanceRing (DF df, Block& b, int ring, int numLanes)
    {
        // Rings move in step across lanes, so ringBase is one shared row index per oscillator.
        const hn::RebindToSigned<DF> di;
        const int played = b.ringBase[ring];
        // The ring length is a power of two, so the mask wraps the index. For example, row 31 is
        // followed by row 0.
        const int next = (played + 1) & (ringLength - 1);
        b.ringBase[ring] = next;

        for (size_t o = 0; o < (size_t) numLanes; o += hn::Lanes (df))
        {
            const auto sounding = laneFlags (df, b.sounding + o);
            float* slot = b.rings[ring][played] + o;
            // The row just played is zeroed only in sounding lanes. Other lanes keep their
            // residuals, because their ring did not move.
            hn::Store (hn::IfThenZeroElse (sounding, hn::Load (df, slot)), df, slot);
            const auto advances = hn::Load (di, b.ringAdvances[ring] + o);
            // VecFromMask is −1 in sounding lanes, so subtracting it adds 1 to the lane's advance
            // count.
            hn::Store (hn::Sub (advances, hn::VecFromMask (di, hn::RebindMask (di, sounding))), di, b.ringAdvances[ring] + o);
        }
    }

    // This kernel reads phaseIn, subPhaseIn, pulseLevel, subLevel and frequency as left by
    // renderOscillatorLanes, so it has to run after that kernel in the same sample.
    void renderOscillatorMixLanes (Block& b, int numLanes)
    {
        const hn::ScalableTag<float> df;
        using DF = decltype (df);
        const hn::RebindToSigned<DF> di;
        const hn::RebindToUnsigned<DF> du;
        const size_t n = hn::Lanes (df);
        const auto one = hn::Set (df, 1.0f);
        const auto half = hn::Set (df, 0.5f);

        // Each enabled ring advances once before its head is read. A disabled oscillator's ring
        // does not move at all.
        if (b.pulseEnabled)
            advanceRing (df, b, Block::pulseRing, numLanes);
        if (b.sawEnabled)
            advanceRing (df, b, Block::sawRing, numLanes);
        if (b.subEnabled)
            advanceRing (df, b, Block::subRing, numLanes);

        for (size_t o = 0; o < (size_t) numLanes; o += n)
        {
            const auto sounding = laneFlags (df, b.sounding + o);
            // The head is the row the ring just advanced to, read for the lanes of this vector.
            const auto ringHead = [&] (int ring)
            { return hn::Load (df, b.rings[ring][b.ringBase[ring]] + o); };

            auto mix = hn::Zero (df);

            // Pulse output = residual − level/2, so a level of ±1 contributes ∓0.5 plus the
            // band-limiting residual.
            if (b.pulseEnabled)
                mix = hn::Add (mix, hn::Sub (ringHead (Block::pulseRing), hn::Mul (hn::Load (df, b.pulseLevel + o), half)));

            if (b.sawEnabled)
            {
                // The ramp is moved back by the 16 samples the residual delays the step.
                const auto increment = hn::Mul (hn::Load (df, b.frequency + o), hn::Load (df, b.dcoInverseSampleRate + o));
                // The saw is the residual plus the wrapped phase minus 0.5.
                const auto ramp = hn::Sub (hn::Add (ringHead (Block::sawRing), hn::Load (df, b.ringPhase[Block::sawRing] + o)), half);
                // 32 · increment / 2 is sixteen increments. For example, an increment of 0.01
                // moves the ramp down by 0.16.
                mix = hn::Add (mix, hn::Sub (ramp, hn::Mul (hn::Mul (hn::Set (df, 32.0f), increment), half)));
            }

            if (b.subEnabled)
            {
                const auto s = hn::Sub (ringHead (Block::subRing), hn::Mul (hn::Load (df, b.subLevel + o), half));
                // The sub is scaled by subVolume and 0.8, then added. The whole sum so far,
                // including pulse and saw, is then scaled by 0.9.
                mix = hn::Mul (hn::Add (hn::Mul (hn::Mul (s, hn::Set (df, b.subVolume)), hn::Set (df, 0.8f)), mix), hn::Set (df, 0.9f));
            }

            // An enabled pulse scales the mix by a further 0.9 after the sub.
            if (b.pulseEnabled)
                mix = hn::Mul (mix, hn::Set (df, 0.9f));

            const auto phaseIn = hn::Load (df, b.phaseIn + o);
            const auto subPhaseIn = hn::Load (df, b.subPhaseIn + o);
            // The same wrap rule as in renderOscillatorLanes, applied to the stored phaseIn, gives
            // the same wrapped phase.
            commit (df, sounding, select<DF> (hn::Ge (phaseIn, one), hn::Sub (phaseIn, one), phaseIn), b.phase + o);
            commit (df, sounding, select<DF> (hn::Ge (subPhaseIn, one), hn::Sub (subPhaseIn, one), subPhaseIn), b.subPhase + o);

            // The voice's noise generator: one signed draw per sample.
            const auto seed = hn::BitCast (di, hn::Mul (hn::BitCast (du, hn::Load (di, b.noiseSeed + o)), hn::Set (du, 16807u)));
            // The unsigned multiply wraps modulo 2^32 and the result is read back as signed.
            // Dividing by 2^31 puts the draw in the range −1 to 1, and the draw uses the new seed.
            const auto draw = hn::Mul (hn::ConvertTo (df, seed), hn::Set (df, 1.0f / 2147483648.0f));
            mix = hn::Add (mix, hn::Mul (hn::Set (df, b.noiseGain), draw));
            // The seed advances only in sounding lanes, so a silent voice's sequence is not
            // consumed.
            commit (di, hn::RebindMask (di, sounding), seed, b.noiseSeed + o);
            // filterInput is written unmasked; later kernels commit only in sounding lanes.
            hn::Store (mix, df, b.filterInput + o);
        }
    }

    //==============================================================================
    template <class DD>
    HWY_INLINE hn::Vec<DD> stageGain (DD dd, hn::Vec<DD> x)
    {
        // asymmetric() first: positive excursions saturate harder.
        const auto v = select<DD> (hn::Gt (x, hn::Zero (dd)), hn::Mul (hn::Set (dd, 1.08), x), x);
        // The gain is (v² + 50)/(15v² + 50): 1 at zero, falling toward 1/15 for large inputs. For
        // example, x = 1 gives v = 1.08 and about 0.758, while x = −1 gives 51/65 ≈ 0.785.
        const auto squared = hn::Mul (v, v);
        return hn::Div (hn::Add (squared, hn::Set (dd, 50.0)), hn::Add (hn::Mul (hn::Set (dd, 15.0), squared), hn::Set (dd, 50.0)));
    }

    /** The decimator of one vector of lanes, held in registers across the
        four oversampled steps of a sample. */
    template <class DF>
    struct DecimatorLanes
    {
        // The decimator is three sections in series, each keeping its last two inputs and last two
        // outputs per lane.
        hn::Vec<DF> x1[3], x2[3], y1[3], y2[3];

        void load (DF df, const Block& b, size_t o)
        {
            for (int s = 0; s < 3; ++s)
            {
                x1[s] = hn::Load (df, b.x1[s] + o);
                x2[s] = hn::Load (df, b.x2[s] + o);
                y1[s] = hn::Load (df, b.y1[s] + o);
                y2[s] = hn::Load (df, b.y2[s] + o);
            }
        }

        // Only sounding lanes keep the new history.
        void store (DF df, hn::Mask<DF> m, Block& b, size_t o) const
        {
            for (int s = 0; s < 3; ++s)
            {
                commit (df, m, x1[s], b.x1[s] + o);
                commit (df, m, x2[s], b.x2[s] + o);
                commit (df, m, y1[s], b.y1[s] + o);
                commit (df, m, y2[s], b.y2[s] + o);
            }
        }

        hn::Vec<DF> process (DF df, hn::Vec<DF> x)
        {
            static constexpr float k[3][5] = {
                { 0.14321405f, -0.085460871f, 0.14321405f, -1.3251559f, 0.88299179f },
                { 0.14321405f, -0.009697184f, 0.14321405f, -1.3053852f, 0.6577698f },
                { 0.14321405f, 0.20947069f, 0.14321405f, -1.338653f, 0.48057589f },
            };

            auto v = x;

            for (int s = 0; s < 3; ++s)
            {
                // Each section computes y = b0·v + b1·x1 + b2·x2 − a1·y1 − a2·y2, with the
                // additions in that left-to-right order.
                const auto y = hn::Sub (hn::Sub (hn::Add (hn::Add (hn::Mul (hn::Set (df, k[s][0]), v), hn::Mul (hn::Set (df, k[s][1]), x1[s])),
                                                          hn::Mul (hn::Set (df, k[s][2]), x2[s])),
                                                 hn::Mul (hn::Set (df, k[s][3]), y1[s])),
                                        hn::Mul (hn::Set (df, k[s][4]), y2[s]));
                // The histories shift after the output is formed, and this section's output
                // becomes the next section's input.
                x2[s] = x1[s];
                x1[s] = v;
                y2[s] = y1[s];
                y1[s] = y;
                v = y;
            }

            return v;
        }
    };

    /** The filter's cutoff control of one vector of lanes: the shared
        smoother's value with the LFO, the voice's tuning and key, and the
        envelope. */
    template <class DF>
    HWY_INLINE hn::Vec<DF> cutoffControl (DF df, const Block& b, size_t o)
    {
        // When every lane reads the same smoothed value it is broadcast, which saves a load.
        const auto smoothed = b.uniformCutoff ? hn::Set (df, b.uniformSmoothedCutoff) : hn::Load (df, b.smoothedCutoff + o);
        // The key term is (note − 60) · keyboardFollow / 180. For example, note 72 with full
        // follow gives 12/180 ≈ 0.067.
        const auto key = hn::Div (hn::Mul (hn::Sub (hn::Load (df, b.notePitch + o), hn::Set (df, 60.0f)), hn::Set (df, b.keyboardFollow)),
                                  hn::Set (df, 180.0f));
        // The terms are added as LFO, then smoothed value, then tuning offset, then key.
        const auto u = hn::Add (hn::Add (hn::Add (hn::Set (df, b.filterLfo), smoothed), hn::Load (df, b.cutoffOffset + o)), key);
        // The envelope term uses levelFloat, not envelope, so lanes that are not ticking still
        // apply their held level.
        const auto e = hn::Mul (hn::Add (hn::Mul (hn::Set (df, b.velocityToEnvelope), hn::Load (df, b.velocity + o)), hn::Set (df, b.filterEnvelopeDepth)),
                                hn::Load (df, b.levelFloat + o));
        // A shared flag decides whether the envelope term raises or lowers the control.
        return b.filterEnvelopePositive ? hn::Add (u, e) : hn::Sub (u, e);
    }

    /** The cutoff of one vector of lanes, with its drift moved on; the
        drift state and the cutoff are kept in the sounding lanes. */
    template <class DF>
    HWY_INLINE hn::Vec<DF> driftedCutoff (DF df, Block& b, size_t o)
    {
        const hn::RebindToSigned<DF> di;
        const hn::RebindToUnsigned<DF> du;
        const auto zeroF = hn::Zero (df);
        // Every lane is computed, but the drift state and the cutoff are kept only in sounding
        // lanes.
        const auto sounding = laneFlags (df, b.sounding + o);

        const auto sampleRate = hn::Load (df, b.sampleRate + o);
        const auto maxCutoff = hn::Load (df, b.maxCutoff + o);
        const auto u = cutoffControl (df, b, o);

        // Divided by the oversampling factor 4: a multiplication by 1/4 gives
        // the same number, the quotient being exact either way.
        const auto exponent = hn::Div (hn::Sub (hn::Sub (hn::Mul (hn::Set (df, 180.0f), u), hn::Set (df, 8.8f)), hn::Set (df, 57.0f)), hn::Set (df, 12.0f));
        // The exponent is (180u − 8.8 − 57)/12. When 180u = 65.8 the exponent is 0, and the cutoff
        // is 440 × 0.25 = 110.
        auto c = hn::Mul (hn::Mul (hn::Set (df, 440.0f), fastPow2 (df, exponent)), hn::Set (df, 0.25f));
        c = select<DF> (hn::Lt (c, zeroF), zeroF, c);
        // The cutoff is clamped to the range 0 to maxCutoff. A NaN passes both selects and is
        // later caught by the finite check in renderFinishLanes.
        c = select<DF> (hn::Gt (c, maxCutoff), maxCutoff, c);

        constexpr float pi = 3.14159265358979323846f;
        const auto twoPi = [&] (hn::Vec<DF> phase)
        { return hn::Mul (hn::Mul (phase, hn::Set (df, pi)), hn::Set (df, 2.0f)); };

        auto seed = hn::BitCast (du, hn::Load (di, b.driftSeed + o));
        const auto one = hn::Set (df, 1.0f);
        const auto scale = hn::Set (df, 1.0f / 2147483648.0f);

        // A new random speed for each completed drift cycle, drawn from the
        // voice's own generator in the scalar order (A before B).
        const auto unsignedDraw = [&] (hn::Mask<DF> draw)
        {
            // The seed is multiplied only in lanes that draw. Lanes that do not draw still compute
            // a value, which the caller's select throws away.
            seed = hn::IfThenElse (hn::RebindMask (du, draw), hn::Mul (seed, hn::Set (du, 16807u)), seed);
            // Masking to 31 bits keeps the draw non-negative, so the scaled value lies in the
            // range 0 to 1.
            const auto positive = hn::BitCast (di, hn::And (seed, hn::Set (du, 0x7FFFFFFFu)));
            return hn::Mul (hn::ConvertTo (df, positive), scale);
        };

        auto phaseA = hn::Load (df, b.driftPhaseA + o);
        auto rateA = hn::Load (df, b.driftRateA + o);
        // The drift phase moves faster at higher cutoffs. For example, c = 1000, rateA = 0.5 and
        // sr = 44100 give an advance of 200/44100 ≈ 0.0045 per sample.
        phaseA = hn::Add (phaseA, hn::Div (hn::Mul (hn::Mul (c, hn::Set (df, 0.4f)), rateA), sampleRate));
        // The sine is taken of the advanced phase before it wraps, and it moves the cutoff by up
        // to 0.0008 of itself.
        c = hn::Add (hn::Mul (fastSinFull (df, twoPi (phaseA)), hn::Mul (c, hn::Set (df, 0.0008f))), c);
        const auto wrapA = hn::Ge (phaseA, one);
        // On a wrap, rateA is redrawn in the range 0.2 to 1.0. The draw happens before B's, so
        // both draws come from one generator in a fixed order.
        rateA = select<DF> (wrapA, hn::Add (hn::Mul (unsignedDraw (wrapA), hn::Set (df, 0.8f)), hn::Set (df, 0.2f)), rateA);
        phaseA = select<DF> (wrapA, hn::Sub (phaseA, one), phaseA);

        auto phaseB = hn::Load (df, b.driftPhaseB + o);
        auto rateB = hn::Load (df, b.driftRateB + o);
        phaseB = hn::Add (phaseB, hn::Div (hn::Mul (hn::Mul (c, hn::Set (df, 0.95f)), rateB), sampleRate));
        // The second drift works on the cutoff already moved by the first, with twice the depth.
        c = hn::Add (hn::Mul (fastSinFull (df, twoPi (phaseB)), hn::Mul (c, hn::Set (df, 0.0016f))), c);
        const auto wrapB = hn::Ge (phaseB, one);
        // rateB is redrawn in the range 0.02 to 3.82.
        rateB = select<DF> (wrapB, hn::Add (hn::Mul (unsignedDraw (wrapB), hn::Set (df, 3.8f)), hn::Set (df, 0.02f)), rateB);
        phaseB = select<DF> (wrapB, hn::Sub (phaseB, one), phaseB);

        // After the drift only the floor at 0 applies again; maxCutoff is not reapplied.
        c = select<DF> (hn::Lt (c, zeroF), zeroF, c);

        commit (df, sounding, phaseA, b.driftPhaseA + o);
        commit (df, sounding, rateA, b.driftRateA + o);
        commit (df, sounding, phaseB, b.driftPhaseB + o);
        commit (df, sounding, rateB, b.driftRateB + o);
        commit (di, hn::RebindMask (di, sounding), hn::BitCast (di, seed), b.driftSeed + o);
        commit (df, sounding, c, b.cutoff + o);

        return c;
    }

    /** The tangent's argument from the normalised cutoff: limited and
        scaled in double, then back to float, as the scalar code does. */
    template <class DD>
    HWY_INLINE hn::Vec<hn::Rebind<float, DD>> tangentArgument (DD dd, hn::Vec<hn::Rebind<float, DD>> normalised)
    {
        const hn::Rebind<float, DD> df;
        const auto n = hn::PromoteTo (dd, normalised);
        // Values from 0.99 up are limited to 0.99. A NaN fails Lt and also becomes 0.99.
        const auto limited = select<DD> (hn::Lt (n, hn::Set (dd, 0.99)), n, hn::Set (dd, 0.99));
        // The product is formed in double and rounded once to float. For example, 0.01 becomes
        // about 0.0314.
        return hn::DemoteTo (df, hn::Mul (limited, hn::Set (dd, 3.141592653589793)));
    }

    /** The integrator gain from the tangent, kept in the sounding lanes; a
        tangent dipping below zero near a cutoff of 0 gives a gain of 0. */
    template <class DD>
    HWY_INLINE void storeIntegratorGain (DD dd, Block& b, size_t o, hn::Vec<hn::Rebind<float, DD>> tangent)
    {
        const auto g = hn::PromoteTo (dd, tangent);
        // A negative tangent is stored as 0. Only sounding lanes keep the new gain.
        commit (dd, laneFlags (dd, b.sounding + o), select<DD> (hn::Lt (g, hn::Zero (dd)), hn::Zero (dd), g), b.integratorGain + o);
    }

    void renderCutoffLanes (Block& b, int numLanes)
    {
#if HWY_TARGET == HWY_SCALAR
        // On the one-lane target both descriptors hold a single lane, so the loop runs once per
        // voice.
        const hn::ScalableTag<double> dd;
        const hn::Rebind<float, decltype (dd)> df;

        for (size_t o = 0; o < (size_t) numLanes; ++o)
        {
            const auto normalised = hn::Div (driftedCutoff (df, b, o), hn::Load (df, b.sampleRate + o));
            storeIntegratorGain (dd, b, o, fastTan (df, tangentArgument (dd, normalised)));
        }
#else
        // The float part in full-width vectors, one chain instead of two;
        // only the limiting and the gain go through double, half a vector
        // at a time.
        const hn::ScalableTag<float> df;
        // Half a float vector has as many lanes as a double vector. For example, eight floats on
        // 256-bit vectors split into two halves of four, each promoted to four doubles.
        const hn::Half<decltype (df)> dh;
        const hn::Rebind<double, decltype (dh)> dd;
        const size_t n = hn::Lanes (df);
        const size_t half = hn::Lanes (dd);

        for (size_t o = 0; o < (size_t) numLanes; o += n)
        {
            const auto normalised = hn::Div (driftedCutoff (df, b, o), hn::Load (df, b.sampleRate + o));
            // Combine puts the upper half on top, rebuilding the full float vector so one fastTan
            // covers all its lanes.
            const auto argument = hn::Combine (df, tangentArgument (dd, hn::UpperHalf (dh, normalised)), tangentArgument (dd, hn::LowerHalf (dh, normalised)));
            const auto tangent = fastTan (df, argument);
            storeIntegratorGain (dd, b, o, hn::LowerHalf (dh, tangent));
            // The upper half's gains go to the lanes half a float vector further on.
            storeIntegratorGain (dd, b, o + half, hn::UpperHalf (dh, tangent));
        }
#endif
    }

    //==============================================================================
    /** The ladder state of one vector of lanes. */
    template <class DD>
    struct LadderLanes
    {
        // g and twiceGain are not read by load; filterVectors sets them before the first step.
        hn::Vec<DD> previousInput, s0, s1, s2, s3, g, twiceGain;

        void load (DD dd, const Block& b, size_t o)
        {
            previousInput = hn::Load (dd, b.previousInput + o);
            s0 = hn::Load (dd, b.state0 + o);
            s1 = hn::Load (dd, b.state1 + o);
            s2 = hn::Load (dd, b.state2 + o);
            s3 = hn::Load (dd, b.state3 + o);
        }

        void store (DD dd, hn::Mask<DD> m, Block& b, size_t o) const
        {
            commit (dd, m, previousInput, b.previousInput + o);
            commit (dd, m, s0, b.state0 + o);
            commit (dd, m, s1, b.state1 + o);
            commit (dd, m, s2, b.state2 + o);
            commit (dd, m, s3, b.state3 + o);
        }

        /** One oversampled step; returns its output. */
        hn::Vec<DD> step (DD dd, hn::Vec<DD> in, hn::Vec<DD> feedback, hn::Vec<DD> inputGain)
        {
            const auto one = hn::Set (dd, 1.0);

            // The ladder input is the average of this input and the previous one, minus feedback
            // times the last stage.
            const auto x0 = hn::Sub (hn::Mul (hn::Add (in, previousInput), hn::Set (dd, 0.5)), hn::Mul (feedback, s3));
            previousInput = in;

            const auto g0 = stageGain (dd, x0);
            // Each stage's nonlinear gain comes from its own state, each with a fixed scale.
            const auto g1 = stageGain (dd, hn::Mul (hn::Set (dd, 2.7), s0));
            const auto g2 = stageGain (dd, hn::Mul (hn::Set (dd, 0.37037037037037041), s1));
            const auto g3 = stageGain (dd, hn::Mul (hn::Set (dd, 1.5), s2));
            const auto g4 = stageGain (dd, hn::Mul (hn::Set (dd, 0.66666666666666674), s3));

            // Each h is 1/(1 + g·gk), that stage's one-step response.
            const auto h1 = hn::Div (one, hn::Add (one, hn::Mul (g, g1)));
            const auto h2 = hn::Div (one, hn::Add (one, hn::Mul (g, g2)));
            const auto h3 = hn::Div (one, hn::Add (one, hn::Mul (g, g3)));
            const auto h4 = hn::Div (one, hn::Add (one, hn::Mul (g, g4)));

            // The loop solved for its output in closed form.
            const auto a1 = hn::Mul (hn::Mul (g, g1), h1);
            const auto a2 = hn::Mul (hn::Mul (g, g2), h2);
            const auto a3 = hn::Mul (hn::Mul (g, g3), h3);
            // loopGain is the product of the five gains through the four stages, which is the
            // loop's gain from its input.
            const auto loopGain = hn::Mul (hn::Mul (hn::Mul (hn::Mul (hn::Mul (g, g0), h1), hn::Mul (hn::Mul (g, g1), h2)), hn::Mul (hn::Mul (g, g2), h3)),
                                           hn::Mul (hn::Mul (g, g3), h4));

            const auto numerator = hn::Add (hn::Add (hn::Add (hn::Add (hn::Mul (h4, s3), hn::Mul (hn::Mul (a3, h4), s2)), hn::Mul (hn::Mul (hn::Mul (a2, a3), h4), s1)),
                                                     hn::Mul (hn::Mul (hn::Mul (hn::Mul (a1, a2), a3), h4), s0)),
                                            hn::Mul (loopGain, in));
            // The output is found directly, with no iteration: y = numerator / (1 + feedback ·
            // loopGain).
            const auto y = hn::Div (numerator, hn::Add (one, hn::Mul (feedback, loopGain)));

            // The first stage is driven by inputGain·in, not by the averaged input.
            const auto u0 = hn::Mul (hn::Sub (hn::Mul (inputGain, in), hn::Mul (feedback, y)), g0);
            const auto out1 = hn::Mul (hn::Mul (g1, h1), hn::Add (hn::Mul (g, u0), s0));
            const auto out2 = hn::Mul (hn::Mul (g2, h2), hn::Add (hn::Mul (g, out1), s1));
            const auto out3 = hn::Mul (hn::Mul (g3, h3), hn::Add (hn::Mul (g, out2), s2));

            // Each state moves by 2g times the difference between its stage's input and output.
            s0 = hn::Add (s0, hn::Mul (twiceGain, hn::Sub (u0, out1)));
            s1 = hn::Add (s1, hn::Mul (twiceGain, hn::Sub (out1, out2)));
            s2 = hn::Add (s2, hn::Mul (twiceGain, hn::Sub (out2, out3)));
            s3 = hn::Add (s3, hn::Mul (twiceGain, hn::Sub (out3, hn::Mul (g4, y))));
            return y;
        }
    };

    /** numVectors vectors of lanes from lane o on, their steps interleaved:
        a ladder step is one long chain of dependent divisions, so the
        vectors' chains run side by side instead of one after the other. The
        decimator, which feeds nothing back into the ladder, takes the four
        steps' outputs afterwards: the ladders' states then stay in
        registers instead of going to the stack and back on their chains. */
    template <int numVectors, class DD>
    HWY_INLINE void filterVectors (DD dd, Block& b, size_t o)
    {
        const hn::Rebind<float, DD> df;
        const size_t n = hn::Lanes (dd);

        // feedback = resonance × 4.444… and inputGain = 1 + 1.7·resonance. For example, resonance
        // 0.5 gives about 2.22 and 1.85.
        const double resonance = (double) b.resonance;
        const auto feedback = hn::Set (dd, resonance * 4.444444444444445);
        const auto inputGain = hn::Set (dd, 1.0 + 1.7 * resonance);

        LadderLanes<DD> ladder[numVectors];
        hn::Vec<decltype (df)> stepOut[4][numVectors];

        for (int j = 0; j < numVectors; ++j)
        {
            const size_t lane = o + (size_t) j * n;
            const auto sounding = laneFlags (dd, b.sounding + lane);
            auto& l = ladder[j];
            // g comes from integratorGain as renderCutoffLanes left it, so that kernel must run
            // first in the sample.
            l.g = hn::Load (dd, b.integratorGain + lane);
            l.twiceGain = hn::Mul (hn::Set (dd, 2.0), l.g);
            // The shared feedback and input gain are also written into the sounding lanes' fields.
            commit (dd, sounding, feedback, b.feedback + lane);
            commit (dd, sounding, l.twiceGain, b.twiceGain + lane);
            commit (dd, sounding, inputGain, b.inputGain + lane);
            l.load (dd, b, lane);
        }

        // The input zero-stuffed: the sample, then three zeros.
        for (int j = 0; j < numVectors; ++j)
            stepOut[0][j] = hn::DemoteTo (df, ladder[j].step (dd, hn::PromoteTo (dd, hn::Load (df, b.filterInput + o + (size_t) j * n)), feedback, inputGain));

        // The loops run step by step across vectors, so each vector's division chain alternates
        // with the others rather than running to completion alone.
        for (int step = 1; step < 4; ++step)
            for (int j = 0; j < numVectors; ++j)
                stepOut[step][j] = hn::DemoteTo (df, ladder[j].step (dd, hn::Zero (dd), feedback, inputGain));

        for (int j = 0; j < numVectors; ++j)
        {
            const size_t lane = o + (size_t) j * n;
            // The ladder state is committed before the decimator runs, so the ladder's registers
            // are free while it does.
            ladder[j].store (dd, laneFlags (dd, b.sounding + lane), b, lane);

            DecimatorLanes<decltype (df)> decimator;
            decimator.load (df, b, lane);
            hn::Vec<decltype (df)> out;

            // The four oversampled outputs go through the decimator in order, and only the last
            // one is kept, so one sample comes out per four steps.
            for (int step = 0; step < 4; ++step)
                out = decimator.process (df, stepOut[step][j]);

            decimator.store (df, laneFlags (df, b.sounding + lane), b, lane);
            // filterOutput is stored unmasked, like the other per-sample results.
            hn::Store (out, df, b.filterOutput + lane);
        }
    }

    void renderFilterLanes (Block& block, int numLanes)
    {
        const hn::ScalableTag<double> dd;
        const size_t n = hn::Lanes (dd);
        // The lane count is rounded up to whole double vectors, which are filtered three at a time
        // with the remainder done at the end. For example, 16 lanes with four doubles per vector
        // make one group of three and one single vector.
        size_t vectors = ((size_t) numLanes + n - 1) / n;
        size_t o = 0;

        for (; vectors >= 3; vectors -= 3, o += 3 * n)
            filterVectors<3> (dd, block, o);

        if (vectors == 2)
            filterVectors<2> (dd, block, o);
        else if (vectors == 1)
            filterVectors<1> (dd, block, o);
    }

    //==============================================================================
    void renderFinishLanes (Block& b, int numLanes)
    {
        const hn::ScalableTag<float> df;
        using DF = decltype (df);
        const hn::RebindToSigned<DF> di;
        const size_t n = hn::Lanes (df);
        const auto runaway = hn::Set (df, 1000.0f);
        const auto velocityToVolume = hn::Set (df, b.velocityToVolume);
        // Volume = velocityToVolume · velocity + (1 − velocityToVolume). Velocity 1 gives 1, and
        // velocity 0 gives 1 − velocityToVolume.
        const auto volumeFloor = hn::Set (df, 1.0f - b.velocityToVolume);

        for (size_t o = 0; o < (size_t) numLanes; o += n)
        {
            const auto sounding = laneFlags (df, b.sounding + o);

            // The DC blocker.
            const auto x = hn::Load (df, b.filterOutput + o);
            // y = coefficient · state + (x − previous input). The previous input was stored with
            // the anti-denormal offset added, so that offset cancels out of the difference.
            const auto y = hn::Add (hn::Mul (hn::Load (df, b.dcCoefficient + o), hn::Load (df, b.dcState + o)), hn::Sub (x, hn::Load (df, b.dcPreviousInput + o)));
            commit (df, sounding, hn::Add (x, hn::Load (df, b.dcAntiDenormal + o)), b.dcPreviousInput + o);
            commit (df, sounding, y, b.dcState + o);
            commit (df, sounding, y, b.dcOutput + o);

            // The amplifier.
            const auto gateLevel = hn::Load (df, b.gateLevel + o);
            // The envelope multiplies in only when the amplifier follows it; the gate ramp always
            // does.
            const auto a = b.vcaEnvelope ? hn::Mul (hn::Mul (y, hn::Load (df, b.envelope + o)), gateLevel) : hn::Mul (y, gateLevel);
            const auto out = hn::Mul (hn::Add (hn::Mul (velocityToVolume, hn::Load (df, b.velocity + o)), volumeFloor), a);
            hn::Store (out, df, b.output + o);

            // NaN fails every comparison.
            const auto fine = hn::And (hn::And (hn::Le (hn::Abs (out), runaway), hn::Le (hn::Abs (hn::Load (df, b.phase + o)), runaway)),
                                       hn::IsFinite (hn::Load (df, b.cutoff + o)));
            // broken is set only in sounding lanes where the output or the phase exceeds 1000 in
            // size, or the cutoff is not finite. Every other lane is 0.
            hn::Store (hn::VecFromMask (di, hn::RebindMask (di, hn::AndNot (fine, sounding))), di, b.broken + o);
        }
    }

} // namespace HWY_NAMESPACE
} // namespace harlune
// The HWY_ONCE block after this is compiled only once, not once per target.
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include "engine/VoiceLaneKernels.h"

namespace harlune
{

// Each target's table holds the six kernels in the order the macro lists them. The table is a
// function-local static, built on the first call for that target.
const LaneKernels* laneKernelsFor (LaneTarget target) noexcept
{
    // One entry per instruction set this build compiled the kernels for.
#define HARLUNE_LANE_KERNELS(ns)                                                                                     \
    {                                                                                                                \
        &ns::renderEnvelopeLanes, &ns::renderOscillatorLanes, &ns::renderOscillatorMixLanes, &ns::renderCutoffLanes, \
            &ns::renderFilterLanes, &ns::renderFinishLanes                                                           \
    }

    // A case exists only for targets this build compiled, so any other target falls through to
    // nullptr.
    switch (target)
    {
#if HWY_TARGETS & HWY_AVX3
        case LaneTarget::avx512:
        {
            // This table holds the 512-bit copies of the kernels.
            static const LaneKernels k HARLUNE_LANE_KERNELS (N_AVX3);
            return &k;
        }
#endif
#if HWY_TARGETS & HWY_AVX2
        case LaneTarget::avx2:
        {
            static const LaneKernels k HARLUNE_LANE_KERNELS (N_AVX2);
            return &k;
        }
#endif
#if HWY_TARGETS & HWY_SSE4
        case LaneTarget::sse4:
        {
            static const LaneKernels k HARLUNE_LANE_KERNELS (N_SSE4);
            return &k;
        }
#endif
#if HWY_TARGETS & HWY_SSSE3
        case LaneTarget::ssse3:
        {
            static const LaneKernels k HARLUNE_LANE_KERNELS (N_SSSE3);
            return &k;
        }
#endif
#if HWY_TARGETS & HWY_EMU128
        // The portable entry uses the 128-bit emulation when it was compiled, and the one-lane
        // scalar target otherwise.
        case LaneTarget::portable:
        {
            static const LaneKernels k HARLUNE_LANE_KERNELS (N_EMU128);
            return &k;
        }
#elif HWY_TARGETS & HWY_SCALAR
        case LaneTarget::portable:
        {
            static const LaneKernels k HARLUNE_LANE_KERNELS (N_SCALAR);
            return &k;
        }
#endif
        // Callers get nullptr for any target without compiled kernels and must check for it.
        default: return nullptr;
    }

#undef HARLUNE_LANE_KERNELS
}

} // namespace harlune
#endif
