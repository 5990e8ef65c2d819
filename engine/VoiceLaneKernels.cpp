// The voices' per-sample arithmetic in SIMD lanes, compiled once for every
// x86 instruction set Highway knows (portable, SSSE3, SSE4, AVX2, AVX-512);
// VoiceLanes picks one at run time. Each lane repeats the scalar voice's
// operations in the same order and precision, so every lane's result equals
// the scalar voice's bit for bit: no fused multiply-add (the build forbids
// contraction), no reassociation, no approximate reciprocal. Comparisons
// that the scalar code makes with branches become per-lane selects.

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "engine/VoiceLaneKernels.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>

#include "engine/VoiceLaneBlock.h"

#include <cstring>

HWY_BEFORE_NAMESPACE();
namespace harlune
{
namespace HWY_NAMESPACE
{
    namespace hn = hwy::HWY_NAMESPACE;

    // The integer conversion of the scalar code, (int) x, as x86 does it: NaN and
    // values outside the int range give INT_MIN.
    template <class DF>
    HWY_INLINE hn::Vec<hn::RebindToSigned<DF>> truncateToInt (DF df, hn::Vec<DF> x)
    {
        const hn::RebindToSigned<DF> di;
        const auto inRange = hn::Lt (hn::Abs (x), hn::Set (df, 2147483648.0f));
        return hn::IfThenElse (hn::RebindMask (di, inRange), hn::ConvertTo (di, x), hn::Set (di, INT32_MIN));
    }

    template <class DF>
    HWY_INLINE hn::Vec<DF> select (hn::Mask<DF> m, hn::Vec<DF> yes, hn::Vec<DF> no)
    {
        return hn::IfThenElse (m, yes, no);
    }

    template <class DF>
    HWY_INLINE hn::Vec<DF> fastSin (DF df, hn::Vec<DF> x)
    {
        const hn::RebindToSigned<DF> di;
        const auto zero = hn::Zero (df);
        const auto absX = select<DF> (hn::Lt (x, zero), hn::Neg (x), x);
        const auto q = hn::Sub (hn::Mul (hn::Set (df, 1.2732395f), x), hn::Mul (hn::Mul (hn::Set (df, 0.40528473f), x), absX));
        const auto q2 = hn::Mul (q, q);

        // The sign bit, so that -0.0 counts as negative.
        const auto negative = hn::RebindMask (df, hn::Lt (hn::BitCast (di, x), hn::Zero (di)));
        const auto a = select<DF> (negative, hn::Set (df, -0.20363937f), hn::Set (df, 0.20363937f));
        const auto b = select<DF> (negative, hn::Set (df, -0.015124941f), hn::Set (df, 0.015124941f));
        const auto c = select<DF> (negative, hn::Set (df, 0.0032225901f), hn::Set (df, -0.0032225901f));

        return hn::Add (hn::Mul (hn::Set (df, 0.78444487f), q), hn::Mul (q2, hn::Add (a, hn::Mul (q2, hn::Add (b, hn::Mul (c, q2))))));
    }

    template <class DF>
    HWY_INLINE hn::Vec<DF> halfTurnOffset (DF df, hn::Vec<DF> x)
    {
        return select<DF> (hn::Lt (x, hn::Zero (df)), hn::Set (df, -0.5f), hn::Set (df, 0.5f));
    }

    template <class DF>
    HWY_INLINE hn::Vec<DF> fastSinFull (DF df, hn::Vec<DF> x)
    {
        const auto k = hn::ConvertTo (df, truncateToInt (df, hn::Mul (x, hn::Set (df, 0.15915494f))));
        return fastSin (df, hn::Sub (hn::Mul (hn::Add (k, halfTurnOffset (df, x)), hn::Set (df, 6.2831855f)), x));
    }

    template <class DF>
    HWY_INLINE hn::Vec<DF> fastTan (DF df, hn::Vec<DF> x)
    {
        const auto k = hn::ConvertTo (df, truncateToInt (df, hn::Mul (x, hn::Set (df, 0.15915494f))));
        const auto r = hn::Sub (x, hn::Mul (hn::Add (k, halfTurnOffset (df, x)), hn::Set (df, 6.2831855f)));
        const auto cosOffset = select<DF> (hn::Gt (r, hn::Set (df, 1.5707964f)), hn::Set (df, -4.712389f), hn::Set (df, 1.5707964f));
        return hn::Div (fastSin (df, r), fastSin (df, hn::Add (r, cosOffset)));
    }

    template <class DF>
    HWY_INLINE hn::Vec<DF> fastPow2 (DF df, hn::Vec<DF> x)
    {
        const hn::RebindToSigned<DF> di;
        const auto zero = hn::Zero (df);
        const auto offset = select<DF> (hn::Lt (x, zero), hn::Set (df, 1.0f), zero);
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
        auto bits = hn::IfThenElse (hn::RebindMask (di, high), hn::ConvertTo (di, hn::Sub (v, twoTo32)), hn::ConvertTo (di, v));

        if (! hn::AllTrue (df, hn::Or (low, high)))
        {
            HWY_ALIGN float values[maxVoiceLanes];
            HWY_ALIGN std::int32_t lanes[maxVoiceLanes];
            hn::Store (v, df, values);
            hn::Store (bits, di, lanes);

            for (size_t i = 0; i < hn::Lanes (df); ++i)
            {
                const float value = values[i];
                if (! (value > -2147483648.0f && value < 4294967296.0f))
                {
                    const auto raw = (std::uint32_t) (std::int64_t) value;
                    std::memcpy (&lanes[i], &raw, sizeof raw);
                }
            }

            bits = hn::Load (di, lanes);
        }

        return hn::BitCast (df, bits);
    }

    template <class DD>
    HWY_INLINE hn::Vec<DD> stageGain (DD dd, hn::Vec<DD> x)
    {
        // asymmetric() first: positive excursions saturate harder.
        const auto v = select<DD> (hn::Gt (x, hn::Zero (dd)), hn::Mul (hn::Set (dd, 1.08), x), x);
        const auto squared = hn::Mul (v, v);
        return hn::Div (hn::Add (squared, hn::Set (dd, 50.0)), hn::Add (hn::Mul (hn::Set (dd, 15.0), squared), hn::Set (dd, 50.0)));
    }

    /** The decimator of one vector of lanes, held in registers across the
        four oversampled steps of a sample. */
    template <class DF>
    struct DecimatorLanes
    {
        hn::Vec<DF> x1[3], x2[3], y1[3], y2[3];

        void load (DF df, const VoiceLaneBlock& b, size_t o)
        {
            for (int s = 0; s < 3; ++s)
            {
                x1[s] = hn::Load (df, b.x1[s] + o);
                x2[s] = hn::Load (df, b.x2[s] + o);
                y1[s] = hn::Load (df, b.y1[s] + o);
                y2[s] = hn::Load (df, b.y2[s] + o);
            }
        }

        void store (DF df, VoiceLaneBlock& b, size_t o) const
        {
            for (int s = 0; s < 3; ++s)
            {
                hn::Store (x1[s], df, b.x1[s] + o);
                hn::Store (x2[s], df, b.x2[s] + o);
                hn::Store (y1[s], df, b.y1[s] + o);
                hn::Store (y2[s], df, b.y2[s] + o);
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
                const auto y = hn::Sub (hn::Sub (hn::Add (hn::Add (hn::Mul (hn::Set (df, k[s][0]), v), hn::Mul (hn::Set (df, k[s][1]), x1[s])),
                                                          hn::Mul (hn::Set (df, k[s][2]), x2[s])),
                                                 hn::Mul (hn::Set (df, k[s][3]), y1[s])),
                                        hn::Mul (hn::Set (df, k[s][4]), y2[s]));
                x2[s] = x1[s];
                x1[s] = v;
                y2[s] = y1[s];
                y1[s] = y;
                v = y;
            }

            return v;
        }
    };

    /** The cutoff of one vector of lanes, with its drift moved on and the
        drift state and the cutoff stored. */
    template <class DF>
    HWY_INLINE hn::Vec<DF> driftedCutoff (DF df, VoiceLaneBlock& b, size_t o)
    {
        const hn::RebindToSigned<DF> di;
        const hn::RebindToUnsigned<DF> du;
        const auto zeroF = hn::Zero (df);

        const auto sampleRate = hn::Load (df, b.sampleRate + o);
        const auto maxCutoff = hn::Load (df, b.maxCutoff + o);
        const auto u = hn::Load (df, b.cutoffControl + o);

        const auto exponent = hn::Div (hn::Sub (hn::Sub (hn::Mul (hn::Set (df, 180.0f), u), hn::Set (df, 8.8f)), hn::Set (df, 57.0f)), hn::Set (df, 12.0f));
        auto c = hn::Div (hn::Mul (hn::Set (df, 440.0f), fastPow2 (df, exponent)), hn::Set (df, 4.0f));
        c = select<DF> (hn::Lt (c, zeroF), zeroF, c);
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
            seed = hn::IfThenElse (hn::RebindMask (du, draw), hn::Mul (seed, hn::Set (du, 16807u)), seed);
            const auto positive = hn::BitCast (di, hn::And (seed, hn::Set (du, 0x7FFFFFFFu)));
            return hn::Mul (hn::ConvertTo (df, positive), scale);
        };

        auto phaseA = hn::Load (df, b.driftPhaseA + o);
        auto rateA = hn::Load (df, b.driftRateA + o);
        phaseA = hn::Add (phaseA, hn::Div (hn::Mul (hn::Mul (c, hn::Set (df, 0.4f)), rateA), sampleRate));
        c = hn::Add (hn::Mul (fastSinFull (df, twoPi (phaseA)), hn::Mul (c, hn::Set (df, 0.0008f))), c);
        const auto wrapA = hn::Ge (phaseA, one);
        rateA = select<DF> (wrapA, hn::Add (hn::Mul (unsignedDraw (wrapA), hn::Set (df, 0.8f)), hn::Set (df, 0.2f)), rateA);
        phaseA = select<DF> (wrapA, hn::Sub (phaseA, one), phaseA);

        auto phaseB = hn::Load (df, b.driftPhaseB + o);
        auto rateB = hn::Load (df, b.driftRateB + o);
        phaseB = hn::Add (phaseB, hn::Div (hn::Mul (hn::Mul (c, hn::Set (df, 0.95f)), rateB), sampleRate));
        c = hn::Add (hn::Mul (fastSinFull (df, twoPi (phaseB)), hn::Mul (c, hn::Set (df, 0.0016f))), c);
        const auto wrapB = hn::Ge (phaseB, one);
        rateB = select<DF> (wrapB, hn::Add (hn::Mul (unsignedDraw (wrapB), hn::Set (df, 3.8f)), hn::Set (df, 0.02f)), rateB);
        phaseB = select<DF> (wrapB, hn::Sub (phaseB, one), phaseB);

        c = select<DF> (hn::Lt (c, zeroF), zeroF, c);

        hn::Store (phaseA, df, b.driftPhaseA + o);
        hn::Store (rateA, df, b.driftRateA + o);
        hn::Store (phaseB, df, b.driftPhaseB + o);
        hn::Store (rateB, df, b.driftRateB + o);
        hn::Store (hn::BitCast (di, seed), di, b.driftSeed + o);
        hn::Store (c, df, b.cutoff + o);

        return c;
    }

    /** The tangent's argument from the normalised cutoff: limited and
        scaled in double, then back to float, as the scalar code does. */
    template <class DD>
    HWY_INLINE hn::Vec<hn::Rebind<float, DD>> tangentArgument (DD dd, hn::Vec<hn::Rebind<float, DD>> normalised)
    {
        const hn::Rebind<float, DD> df;
        const auto n = hn::PromoteTo (dd, normalised);
        const auto limited = select<DD> (hn::Lt (n, hn::Set (dd, 0.99)), n, hn::Set (dd, 0.99));
        return hn::DemoteTo (df, hn::Mul (limited, hn::Set (dd, 3.141592653589793)));
    }

    /** The integrator gain from the tangent; a tangent dipping below zero
        near a cutoff of 0 gives a gain of 0. */
    template <class DD>
    HWY_INLINE hn::Vec<DD> integratorGain (DD dd, hn::Vec<hn::Rebind<float, DD>> tangent)
    {
        const auto g = hn::PromoteTo (dd, tangent);
        return select<DD> (hn::Lt (g, hn::Zero (dd)), hn::Zero (dd), g);
    }

    /** The ladder state of one vector of lanes. */
    template <class DD>
    struct LadderLanes
    {
        hn::Vec<DD> previousInput, s0, s1, s2, s3, g, twiceGain;

        void load (DD dd, const VoiceLaneBlock& b, size_t o)
        {
            previousInput = hn::Load (dd, b.previousInput + o);
            s0 = hn::Load (dd, b.state0 + o);
            s1 = hn::Load (dd, b.state1 + o);
            s2 = hn::Load (dd, b.state2 + o);
            s3 = hn::Load (dd, b.state3 + o);
        }

        void store (DD dd, VoiceLaneBlock& b, size_t o) const
        {
            hn::Store (previousInput, dd, b.previousInput + o);
            hn::Store (s0, dd, b.state0 + o);
            hn::Store (s1, dd, b.state1 + o);
            hn::Store (s2, dd, b.state2 + o);
            hn::Store (s3, dd, b.state3 + o);
        }

        /** One oversampled step; returns its output. */
        hn::Vec<DD> step (DD dd, hn::Vec<DD> in, hn::Vec<DD> feedback, hn::Vec<DD> inputGain)
        {
            const auto one = hn::Set (dd, 1.0);

            const auto x0 = hn::Sub (hn::Mul (hn::Add (in, previousInput), hn::Set (dd, 0.5)), hn::Mul (feedback, s3));
            previousInput = in;

            const auto g0 = stageGain (dd, x0);
            const auto g1 = stageGain (dd, hn::Mul (hn::Set (dd, 2.7), s0));
            const auto g2 = stageGain (dd, hn::Mul (hn::Set (dd, 0.37037037037037041), s1));
            const auto g3 = stageGain (dd, hn::Mul (hn::Set (dd, 1.5), s2));
            const auto g4 = stageGain (dd, hn::Mul (hn::Set (dd, 0.66666666666666674), s3));

            const auto h1 = hn::Div (one, hn::Add (one, hn::Mul (g, g1)));
            const auto h2 = hn::Div (one, hn::Add (one, hn::Mul (g, g2)));
            const auto h3 = hn::Div (one, hn::Add (one, hn::Mul (g, g3)));
            const auto h4 = hn::Div (one, hn::Add (one, hn::Mul (g, g4)));

            // The loop solved for its output in closed form.
            const auto a1 = hn::Mul (hn::Mul (g, g1), h1);
            const auto a2 = hn::Mul (hn::Mul (g, g2), h2);
            const auto a3 = hn::Mul (hn::Mul (g, g3), h3);
            const auto loopGain = hn::Mul (hn::Mul (hn::Mul (hn::Mul (hn::Mul (g, g0), h1), hn::Mul (hn::Mul (g, g1), h2)), hn::Mul (hn::Mul (g, g2), h3)),
                                           hn::Mul (hn::Mul (g, g3), h4));

            const auto numerator = hn::Add (hn::Add (hn::Add (hn::Add (hn::Mul (h4, s3), hn::Mul (hn::Mul (a3, h4), s2)), hn::Mul (hn::Mul (hn::Mul (a2, a3), h4), s1)),
                                                     hn::Mul (hn::Mul (hn::Mul (hn::Mul (a1, a2), a3), h4), s0)),
                                            hn::Mul (loopGain, in));
            const auto y = hn::Div (numerator, hn::Add (one, hn::Mul (feedback, loopGain)));

            const auto u0 = hn::Mul (hn::Sub (hn::Mul (inputGain, in), hn::Mul (feedback, y)), g0);
            const auto out1 = hn::Mul (hn::Mul (g1, h1), hn::Add (hn::Mul (g, u0), s0));
            const auto out2 = hn::Mul (hn::Mul (g2, h2), hn::Add (hn::Mul (g, out1), s1));
            const auto out3 = hn::Mul (hn::Mul (g3, h3), hn::Add (hn::Mul (g, out2), s2));

            s0 = hn::Add (s0, hn::Mul (twiceGain, hn::Sub (u0, out1)));
            s1 = hn::Add (s1, hn::Mul (twiceGain, hn::Sub (out1, out2)));
            s2 = hn::Add (s2, hn::Mul (twiceGain, hn::Sub (out2, out3)));
            s3 = hn::Add (s3, hn::Mul (twiceGain, hn::Sub (out3, hn::Mul (g4, y))));
            return y;
        }
    };

    /** numVectors vectors of lanes from lane o on, their steps interleaved:
        a ladder step is one long chain of dependent divisions, so the
        vectors' chains run side by side instead of one after the other. */
    template <int numVectors, class DD>
    HWY_INLINE void filterVectors (DD dd, VoiceLaneBlock& b, size_t o)
    {
        const hn::Rebind<float, DD> df;
        const size_t n = hn::Lanes (dd);

        const double resonance = (double) b.resonance;
        const auto feedback = hn::Set (dd, resonance * 4.444444444444445);
        const auto inputGain = hn::Set (dd, 1.0 + 1.7 * resonance);

        LadderLanes<DD> ladder[numVectors];
        DecimatorLanes<decltype (df)> decimator[numVectors];
        hn::Vec<DD> firstInput[numVectors];
        hn::Vec<decltype (df)> out[numVectors];

        for (int j = 0; j < numVectors; ++j)
        {
            const size_t lane = o + (size_t) j * n;
            auto& l = ladder[j];
            l.g = hn::Load (dd, b.integratorGain + lane);
            l.twiceGain = hn::Mul (hn::Set (dd, 2.0), l.g);
            hn::Store (feedback, dd, b.feedback + lane);
            hn::Store (l.twiceGain, dd, b.twiceGain + lane);
            hn::Store (inputGain, dd, b.inputGain + lane);

            l.load (dd, b, lane);
            decimator[j].load (df, b, lane);
            firstInput[j] = hn::PromoteTo (dd, hn::Load (df, b.filterInput + lane));
        }

        // The input zero-stuffed: the sample, then three zeros.
        for (int step = 0; step < 4; ++step)
            for (int j = 0; j < numVectors; ++j)
                out[j] = decimator[j].process (df, hn::DemoteTo (df, ladder[j].step (dd, step == 0 ? firstInput[j] : hn::Zero (dd), feedback, inputGain)));

        for (int j = 0; j < numVectors; ++j)
        {
            const size_t lane = o + (size_t) j * n;
            ladder[j].store (dd, b, lane);
            decimator[j].store (df, b, lane);
            hn::Store (out[j], df, b.filterOutput + lane);
        }
    }

    void renderPitchLanes (VoiceLaneBlock& b, int numLanes)
    {
        const hn::ScalableTag<float> df;
        const size_t n = hn::Lanes (df);

        for (size_t o = 0; o < (size_t) numLanes; o += n)
        {
            auto pitch = hn::Add (hn::Set (df, b.lfoPitch), hn::Load (df, b.pitch + o));
            pitch = hn::Add (pitch, hn::Set (df, b.fineTune));
            pitch = hn::Add (pitch, hn::Set (df, b.bendPitch));
            pitch = hn::Add (pitch, hn::Set (df, b.keyTranspose));
            pitch = hn::Add (pitch, hn::Set (df, b.octaveTranspose));

            // A NaN last pitch (a reset oscillator) never equals, as in the
            // scalar comparison. Not Ne: on AVX it is the ordered compare,
            // false for NaN.
            const auto lastPitch = hn::Load (df, b.lastPitch + o);
            const auto moved = hn::Not (hn::Eq (pitch, lastPitch));

            auto frequency = hn::Mul (hn::Set (df, 440.0f), fastPow2 (df, hn::Div (hn::Sub (pitch, hn::Set (df, 69.0f)), hn::Set (df, 12.0f))));
            const auto nyquist = hn::Mul (hn::Load (df, b.oscillatorSampleRate + o), hn::Set (df, 0.5f));
            frequency = select<decltype (df)> (hn::Gt (frequency, nyquist), nyquist, frequency);

            hn::Store (select<decltype (df)> (moved, pitch, lastPitch), df, b.lastPitch + o);
            hn::Store (select<decltype (df)> (moved, frequency, hn::Load (df, b.frequency + o)), df, b.frequency + o);
        }
    }

    void renderOscillatorLanes (VoiceLaneBlock& b, int numLanes)
    {
        const hn::ScalableTag<float> df;
        using DF = decltype (df);
        const hn::RebindToSigned<DF> di;
        const hn::RebindToUnsigned<DF> du;
        const size_t n = hn::Lanes (df);
        const auto one = hn::Set (df, 1.0f);
        const auto half = hn::Set (df, 0.5f);

        // The width threshold of a pulse; the scalar widthThreshold.
        const auto threshold = [&] (hn::Vec<DF> frequency, hn::Vec<DF> inverseSampleRate, hn::Vec<DF> width)
        {
            const auto k = hn::Sub (one, hn::Mul (hn::Mul (hn::Set (df, 2.0f), frequency), inverseSampleRate));
            return hn::Add (hn::Mul (hn::Sub (one, k), half), hn::Mul (k, width));
        };

        for (size_t o = 0; o < (size_t) numLanes; o += n)
        {
            const auto frequency = hn::Load (df, b.frequency + o);
            const auto increment = hn::Mul (frequency, hn::Load (df, b.inverseSampleRate + o));
            const auto phase = hn::Add (hn::Load (df, b.mainPhase + o), increment);
            const auto subPhase = hn::Add (hn::Load (df, b.subPhase + o), hn::Mul (increment, half));

            auto edge = hn::Lt (one, hn::Zero (df));
            auto mix = hn::Zero (df);

            if (b.pulseEnabled)
            {
                auto width = hn::Set (df, b.pulseWidth);
                if (b.pulseWidthFollowsEnvelope)
                    width = hn::Sub (hn::Set (df, 0.495f), hn::Mul (hn::Mul (hn::Set (df, b.pwmAmount), hn::Load (df, b.envelope + o)), hn::Set (df, 0.49f)));

                const auto level = hn::Load (df, b.pulseLevel + o);
                const auto limit = threshold (frequency, hn::Load (df, b.pulseInverseSampleRate + o), width);
                edge = hn::Or (edge, hn::Or (hn::Ge (phase, one), hn::And (hn::Ge (phase, limit), hn::Eq (level, one))));
                mix = hn::Add (mix, hn::Sub (hn::Load (df, b.pulseRing + o), hn::Mul (level, half)));
            }

            if (b.sawEnabled)
            {
                edge = hn::Or (edge, hn::Ge (phase, one));
                const auto ramp = hn::Sub (hn::Add (hn::Load (df, b.sawRing + o), phase), half);
                mix = hn::Add (mix, hn::Sub (ramp, hn::Mul (hn::Mul (hn::Set (df, 32.0f), increment), half)));
            }

            if (b.subEnabled)
            {
                const auto level = hn::Load (df, b.subLevel + o);
                const auto limit = threshold (hn::Mul (frequency, half), hn::Load (df, b.subInverseSampleRate + o), half);
                edge = hn::Or (edge, hn::Or (hn::Ge (subPhase, one), hn::And (hn::Ge (subPhase, limit), hn::Eq (level, one))));
                const auto s = hn::Sub (hn::Load (df, b.subRing + o), hn::Mul (level, half));
                mix = hn::Mul (hn::Add (hn::Mul (hn::Mul (s, hn::Set (df, b.subVolume)), hn::Set (df, 0.8f)), mix), hn::Set (df, 0.9f));
            }

            if (b.pulseEnabled)
                mix = hn::Mul (mix, hn::Set (df, 0.9f));

            hn::Store (select<DF> (hn::Ge (phase, one), hn::Sub (phase, one), phase), df, b.mainPhaseAfter + o);
            hn::Store (select<DF> (hn::Ge (subPhase, one), hn::Sub (subPhase, one), subPhase), df, b.subPhaseAfter + o);
            hn::Store (phase, df, b.mainPhase + o);
            hn::Store (subPhase, df, b.subPhase + o);

            // The voice's noise generator: one signed draw per sample.
            const auto seed = hn::BitCast (di, hn::Mul (hn::BitCast (du, hn::Load (di, b.noiseSeed + o)), hn::Set (du, 16807u)));
            const auto draw = hn::Mul (hn::ConvertTo (df, seed), hn::Set (df, 1.0f / 2147483648.0f));
            mix = hn::Add (mix, hn::Mul (hn::Set (df, b.noiseGain), draw));

            hn::Store (seed, di, b.noiseSeed + o);
            hn::Store (mix, df, b.oscillatorOutput + o);
            hn::Store (hn::VecFromMask (di, hn::RebindMask (di, edge)), di, b.oscillatorEdge + o);
        }
    }

    void renderCutoffLanes (VoiceLaneBlock& b, int numLanes)
    {
#if HWY_TARGET == HWY_SCALAR
        const hn::ScalableTag<double> dd;
        const hn::Rebind<float, decltype (dd)> df;

        for (size_t o = 0; o < (size_t) numLanes; ++o)
        {
            const auto normalised = hn::Div (driftedCutoff (df, b, o), hn::Load (df, b.sampleRate + o));
            hn::Store (integratorGain (dd, fastTan (df, tangentArgument (dd, normalised))), dd, b.integratorGain + o);
        }
#else
        // The float part in full-width vectors, one chain instead of two;
        // only the limiting and the gain go through double, half a vector
        // at a time.
        const hn::ScalableTag<float> df;
        const hn::Half<decltype (df)> dh;
        const hn::Rebind<double, decltype (dh)> dd;
        const size_t n = hn::Lanes (df);
        const size_t half = hn::Lanes (dd);

        for (size_t o = 0; o < (size_t) numLanes; o += n)
        {
            const auto normalised = hn::Div (driftedCutoff (df, b, o), hn::Load (df, b.sampleRate + o));
            const auto argument = hn::Combine (df, tangentArgument (dd, hn::UpperHalf (dh, normalised)), tangentArgument (dd, hn::LowerHalf (dh, normalised)));
            const auto tangent = fastTan (df, argument);
            hn::Store (integratorGain (dd, hn::LowerHalf (dh, tangent)), dd, b.integratorGain + o);
            hn::Store (integratorGain (dd, hn::UpperHalf (dh, tangent)), dd, b.integratorGain + o + half);
        }
#endif
    }

    void renderFilterLanes (VoiceLaneBlock& block, int numLanes)
    {
        const hn::ScalableTag<double> dd;
        const size_t n = hn::Lanes (dd);
        size_t vectors = ((size_t) numLanes + n - 1) / n;
        size_t o = 0;

        for (; vectors >= 3; vectors -= 3, o += 3 * n)
            filterVectors<3> (dd, block, o);

        if (vectors == 2)
            filterVectors<2> (dd, block, o);
        else if (vectors == 1)
            filterVectors<1> (dd, block, o);
    }

} // namespace HWY_NAMESPACE
} // namespace harlune
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include "engine/VoiceLaneKernels.h"

namespace harlune
{

const LaneKernels* laneKernelsFor (LaneTarget target) noexcept
{
    // One entry per instruction set this build compiled the kernels for.
#define HARLUNE_LANE_KERNELS(ns)                                                                          \
    {                                                                                                     \
        &ns::renderPitchLanes, &ns::renderOscillatorLanes, &ns::renderCutoffLanes, &ns::renderFilterLanes \
    }

    switch (target)
    {
#if HWY_TARGETS & HWY_AVX3
        case LaneTarget::avx512:
        {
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
        default: return nullptr;
    }

#undef HARLUNE_LANE_KERNELS
}

} // namespace harlune
#endif
