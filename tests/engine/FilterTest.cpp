#include "engine/Filter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <iterator>
#include <vector>

using namespace harlune;

namespace
{
constexpr float fullyOpen = 1.0f;

// Cutoff control for 440 Hz: 180 u - 65.8 = 0.
constexpr float controlFor440Hz = 65.8f / 180.0f;

float processOne (Filter& filter, float x, float u, float r)
{
    float sample = x;
    const float returned = filter.process (&sample, u, r);
    EXPECT_EQ (sample, returned);
    return sample;
}

float cutoffInHz (const Filter& filter)
{
    return filter.getCore().getCutoff() * (float) Filter::oversampling;
}

double meanOfConstantInput (float sampleRate, float x, float u, float r)
{
    Filter filter (sampleRate);

    for (int i = 0; i < (int) sampleRate / 2; ++i)
        processOne (filter, x, u, r);

    double sum = 0.0;
    const int window = 4096;

    for (int i = 0; i < window; ++i)
        sum += processOne (filter, x, u, r);

    return sum / window;
}

struct Oscillation
{
    float amplitude;
    double frequency;
};

// Runs a silent input for one second and measures the second half.
Oscillation measureSilentInput (Filter& filter, float sampleRate, float u, float r)
{
    const int length = (int) sampleRate;
    float previous = 0.0f;
    float amplitude = 0.0f;
    int crossings = 0;

    for (int i = 0; i < length; ++i)
    {
        const float y = processOne (filter, 0.0f, u, r);

        if (i >= length / 2)
        {
            amplitude = std::max (amplitude, std::abs (y));
            crossings += (previous < 0.0f) != (y < 0.0f) ? 1 : 0;
        }

        previous = y;
    }

    return { amplitude, crossings / 2.0 / 0.5 };
}

bool isClean (float y)
{
    return std::isfinite (y) && std::fpclassify (y) != FP_SUBNORMAL;
}

// A deterministic full-scale test signal: a sawtooth plus a little
// pseudo-random noise.
struct TestSignal
{
    float phase = 0.0f;
    NoiseState noise;

    float next()
    {
        phase += 0.0123f;
        if (phase >= 1.0f)
            phase -= 1.0f;
        return phase * 2.0f - 1.0f + 0.1f * noise.signedDraw();
    }
};
}

//==============================================================================
TEST (Filter, SettlesToAQuarterOfAConstantInputTimesTheDecimatorGain)
{
    // Zero-stuffing leaves a quarter of the level; the decimator's DC gain is
    // 0.98855. At full level the stage saturation lowers it further.
    struct Case
    {
        float sampleRate;
        float x;
        double expectedRatio;
    };

    for (const auto& c : { Case { 44100.0f, 0.001f, 0.2472 },
                           Case { 22050.0f, 0.001f, 0.2472 },
                           Case { 192000.0f, 0.001f, 0.2472 },
                           Case { 44100.0f, -0.001f, 0.2472 },
                           Case { 44100.0f, 1.0f, 0.2304 },
                           Case { 96000.0f, 1.0f, 0.2304 } })
    {
        const double ratio = meanOfConstantInput (c.sampleRate, c.x, fullyOpen, 0.0f) / c.x;
        EXPECT_NEAR (c.expectedRatio, ratio, 0.0002) << c.sampleRate << " Hz, x = " << c.x;
    }
}

TEST (Filter, ResonanceLowersThePassbandAndTheInputCompensationRestoresSome)
{
    // Loop gain k = 4.444 r lowers the level by 1 / (1 + k); the states see
    // the input raised by 1 + 1.7 r.
    for (float r : { 0.25f, 0.5f, 0.9f })
    {
        const double expected = 0.98855 / 4.0 * (1.0 + 1.7 * r) / (1.0 + 4.444444444444445 * r);
        EXPECT_NEAR (expected, meanOfConstantInput (44100.0f, 0.001f, fullyOpen, r) / 0.001, 0.0002) << "r = " << r;
    }
}

TEST (Filter, LowCutoffStronglyAttenuatesAKilohertzSine)
{
    // Amplitude of the 1 kHz component over the second half-second. The
    // asymmetric saturation also leaves a small DC offset, which this ignores.
    const auto kilohertzAmplitude = [] (float u)
    {
        Filter filter (44100.0f);
        const int length = 44100;
        double i = 0.0, q = 0.0;

        for (int n = 0; n < length; ++n)
        {
            const double w = 2.0 * 3.141592653589793 * 1000.0 * n / 44100.0;
            const double y = processOne (filter, (float) std::sin (w), u, 0.0f);

            if (n >= length / 2)
            {
                i += y * std::cos (w);
                q += y * std::sin (w);
            }
        }

        return 2.0 * std::hypot (i, q) / (length / 2);
    };

    EXPECT_GT (kilohertzAmplitude (fullyOpen), 0.2);
    EXPECT_LT (kilohertzAmplitude (0.0f), 1.0e-6);
}

TEST (Filter, CutoffControlMapsToHertzWithinTheDrift)
{
    struct Case
    {
        float u;
        float expectedHz;
    };

    for (const auto& c : { Case { 0.0f, 9.84f },
                           Case { controlFor440Hz, 440.0f },
                           Case { controlFor440Hz + 12.0f / 180.0f, 880.0f },
                           Case { fullyOpen, 20050.0f } })
    {
        Filter filter (44100.0f);
        processOne (filter, 0.0f, c.u, 0.0f);

        const float hz = cutoffInHz (filter);
        EXPECT_NEAR (c.expectedHz, hz, c.expectedHz * 0.0025f) << "u = " << c.u;

        // Integrator gain tan (pi f / oversampled rate); the tangent
        // approximation carries an offset of about -3.7e-7.
        const double expectedGain = std::tan (3.141592653589793 * (double) filter.getCore().getCutoff() / 44100.0);
        EXPECT_NEAR (expectedGain, filter.getCore().getIntegratorGain(), expectedGain * 2.0e-3 + 5.0e-7) << "u = " << c.u;
    }
}

TEST (Filter, OneStepOfTheCutoffControlIsASemitone)
{
    // Two fresh filters see the same drift on their first update, so the
    // ratio of their cutoffs is that of the undrifted values.
    Filter lower (44100.0f);
    Filter upper (44100.0f);
    processOne (lower, 0.0f, 0.4f, 0.0f);
    processOne (upper, 0.0f, 0.4f + 1.0f / 180.0f, 0.0f);

    EXPECT_NEAR (std::pow (2.0, 1.0 / 12.0), cutoffInHz (upper) / cutoffInHz (lower), 2.0e-4);
}

TEST (Filter, CutoffDriftsByAQuarterPercentAtASpeedProportionalToTheCutoff)
{
    struct Drift
    {
        float low;
        float high;
        double mean;
        int crossings;
    };

    const auto measure = [] (float u)
    {
        Filter filter (44100.0f);
        std::vector<float> cutoffs;

        for (int i = 0; i < 44100; ++i)
        {
            processOne (filter, 0.0f, u, 0.0f);
            cutoffs.push_back (filter.getCore().getCutoff());
        }

        Drift d { cutoffs[0], cutoffs[0], 0.0, 0 };

        for (auto c : cutoffs)
        {
            d.low = std::min (d.low, c);
            d.high = std::max (d.high, c);
            d.mean += c / (double) cutoffs.size();
        }

        for (size_t i = 1; i < cutoffs.size(); ++i)
            d.crossings += (cutoffs[i - 1] > d.mean) != (cutoffs[i] > d.mean) ? 1 : 0;

        return d;
    };

    const auto middle = measure (0.5f);
    EXPECT_GT (middle.high / middle.mean - 1.0, 0.002);
    EXPECT_LT (middle.high / middle.mean - 1.0, 0.0025);
    EXPECT_LT (middle.low / middle.mean - 1.0, -0.002);
    EXPECT_GT (middle.low / middle.mean - 1.0, -0.0025);
    EXPECT_GT (middle.crossings, 100);

    // Eleven times the cutoff: many times the drift speed.
    const auto high = measure (fullyOpen);
    EXPECT_GT (high.crossings, 5 * middle.crossings);

    // The drift is applied after the limit, so it may carry the cutoff just
    // above it, but never by more than the two drift depths.
    Filter filter (44100.0f);
    const float maxCutoff = filter.getCore().getMaxCutoff();
    EXPECT_FLOAT_EQ ((44100.0f * 0.5f - 2000.0f) / 4.0f, maxCutoff);
    EXPECT_GT (high.high, maxCutoff);
    EXPECT_LE (high.high, maxCutoff * 1.00241f);
    EXPECT_GE (high.low, maxCutoff * (1.0f - 0.0024f));
}

TEST (Filter, EveryInstanceDriftsAlikeAndASampleRateChangeKeepsTheDrift)
{
    Filter a (44100.0f);
    Filter b (44100.0f);
    TestSignal signalA, signalB;

    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ (processOne (a, signalA.next(), 0.6f, 0.5f), processOne (b, signalB.next(), 0.6f, 0.5f));

    // Clears the ladder and the decimator, but the drift runs on.
    a.setSampleRate (44100.0f);

    for (int k = 0; k < 4; ++k)
        EXPECT_EQ (0.0, a.getCore().getState (k));

    EXPECT_EQ (0.0f, processOne (a, 0.0f, 0.6f, 0.5f));
    processOne (b, 0.0f, 0.6f, 0.5f);

    for (int i = 0; i < 1000; ++i)
    {
        processOne (a, 0.0f, 0.6f, 0.5f);
        processOne (b, 0.0f, 0.6f, 0.5f);
        ASSERT_EQ (a.getCore().getCutoff(), b.getCore().getCutoff()) << i;
    }
}

TEST (Filter, SampleRateChangeMovesTheCutoffLimit)
{
    Filter filter (44100.0f);
    filter.setSampleRate (22050.0f);
    EXPECT_FLOAT_EQ ((22050.0f * 0.5f - 2000.0f) / 4.0f, filter.getCore().getMaxCutoff());

    processOne (filter, 0.0f, fullyOpen, 0.0f);
    EXPECT_NEAR (9025.0f, cutoffInHz (filter), 9025.0f * 0.0025f);
}

//==============================================================================
TEST (Filter, SelfOscillatesNearTheCutoffAtFullResonance)
{
    for (float u : { 0.3f, 0.5f })
    {
        Filter filter (44100.0f);
        filter.resetForNote (1.0f);

        // Preloaded states start the oscillation at once.
        float onset = 0.0f;
        for (int i = 0; i < 100; ++i)
            onset = std::max (onset, std::abs (processOne (filter, 0.0f, u, 1.0f)));

        EXPECT_GT (onset, 0.05f) << "u = " << u;

        const auto o = measureSilentInput (filter, 44100.0f, u, 1.0f);
        EXPECT_NEAR (0.13f, o.amplitude, 0.012f) << "u = " << u;

        const double cutoff = cutoffInHz (filter);
        EXPECT_NEAR (cutoff, o.frequency, cutoff * 0.12) << "u = " << u;
    }
}

TEST (Filter, StaysSilentWithoutThePreloadOfExactlyFullResonance)
{
    struct Case
    {
        float resetResonance;
        float resonance;
    };

    for (const auto& c : { Case { 0.9f, 0.9f },
                           Case { 0.99999994f, 1.0f }, // just below 1 preloads nothing
                           Case { 0.0f, 1.0f } })
    {
        Filter filter (44100.0f);
        filter.resetForNote (c.resetResonance);

        for (int i = 0; i < 4410; ++i)
            ASSERT_EQ (0.0f, processOne (filter, 0.0f, 0.5f, c.resonance)) << c.resetResonance << " " << i;
    }
}

TEST (Filter, ResetForNoteClearsTheLadderAndTheDecimator)
{
    for (float r : { 0.5f, 1.0f })
    {
        Filter filter (44100.0f);
        TestSignal signal;

        for (int i = 0; i < 1000; ++i)
            processOne (filter, signal.next(), 0.7f, r);

        filter.resetForNote (r);

        // The float 0.2 widened, at full resonance only.
        const double expectedState = r == 1.0f ? (double) 0.2f : 0.0;
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ (expectedState, filter.getCore().getState (k)) << r;

        if (r < 1.0f)
        {
            for (int i = 0; i < 100; ++i)
                ASSERT_EQ (0.0f, processOne (filter, 0.0f, 0.7f, r)) << i;
        }
    }
}

//==============================================================================
TEST (Filter, StaysCleanAcrossSampleRatesCutoffsAndResonances)
{
    struct Case
    {
        float sampleRate;
        float u;
        float r;
        bool silent;
    };
    std::vector<Case> cases;

    for (float sampleRate : { 22050.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f })
        for (float u : { 0.0f, fullyOpen })
            for (float r : { 0.0f, 1.0f })
                for (bool silent : { true, false })
                    cases.push_back ({ sampleRate, u, r, silent });

    for (const auto& c : cases)
    {
        Filter filter (c.sampleRate);
        filter.resetForNote (c.r);
        TestSignal signal;
        float peak = 0.0f;
        bool clean = true;

        for (int i = 0; i < (int) c.sampleRate / 2; ++i)
        {
            const float y = processOne (filter, c.silent ? 0.0f : 4.0f * signal.next(), c.u, c.r);
            clean = clean && isClean (y);
            peak = std::max (peak, std::abs (y));
        }

        const auto where = ::testing::Message() << c.sampleRate << " Hz, u = " << c.u << ", r = " << c.r
                                                << (c.silent ? ", silent" : ", loud");
        EXPECT_TRUE (clean) << where;
        EXPECT_LT (peak, 4.0f) << where;

        if (c.silent && c.r < 1.0f)
        {
            EXPECT_EQ (0.0f, peak) << where;
        }
    }
}

TEST (Filter, AQuietNoiseFloorKeepsTheTailOutOfDenormals)
{
    // Voices feed the filter a faint noise floor; after a loud passage the
    // decaying tail must then stay in normal numbers even without
    // flush-to-zero.
    Filter filter (44100.0f);
    TestSignal signal;
    NoiseState floorNoise;

    for (int i = 0; i < 4410; ++i)
        processOne (filter, signal.next(), 0.4f, 0.8f);

    for (int i = 0; i < 10 * 44100; ++i)
        ASSERT_TRUE (isClean (processOne (filter, 1.0e-10f * floorNoise.signedDraw(), 0.4f, 0.8f))) << i;
}

TEST (Filter, ACutoffBelowZeroHertzHoldsInsteadOfRunningAway)
{
    // Below about u = -0.59 the tangent approximation would give a tiny
    // negative gain; that must not amplify what is held in the ladder.
    Filter filter (44100.0f);
    TestSignal signal;

    for (int i = 0; i < 1000; ++i)
        processOne (filter, signal.next(), 0.5f, 0.5f);

    const float closing = std::abs (processOne (filter, signal.next(), -1.0f, 0.5f));
    EXPECT_EQ (0.0, filter.getCore().getIntegratorGain());

    float peak = 0.0f;
    for (int i = 0; i < 20 * 44100; ++i)
        peak = std::max (peak, std::abs (processOne (filter, signal.next(), -1.0f, 0.5f)));

    EXPECT_LE (peak, closing * 1.01f + 1.0e-6f);

    // A filter closed from the start passes nothing at all.
    Filter closed (44100.0f);
    for (int i = 0; i < 20 * 44100; ++i)
        ASSERT_EQ (0.0f, processOne (closed, signal.next(), -1.0f, 1.0f)) << i;
}

TEST (Filter, RendersAFixedPassageBitForBit)
{
    // Pins the exact sound: a change of operation order or precision
    // anywhere in the ladder, the drift or the decimator shows up here.
    struct Expected
    {
        int index;
        float value;
    };
    const Expected expected[] = {
        { 0, -1.72944993e-07f },
        { 1, -9.86448049e-06f },
        { 10, -0.0248972401f },
        { 399, 0.0782253146f },
        { 1000, -0.0254033376f },
        { 2500, 0.0956749171f },
        { 3999, -0.0885709673f },
    };

    Filter filter (48000.0f);
    filter.resetForNote (0.7f);
    TestSignal signal;
    size_t next = 0;

    for (int i = 0; i < 4000; ++i)
    {
        const float u = 0.45f + 0.3f * (float) (i % 400) / 400.0f;
        const float y = processOne (filter, signal.next(), u, 0.7f);

        if (next < std::size (expected) && expected[next].index == i)
        {
            EXPECT_EQ (expected[next].value, y) << i;
            ++next;
        }
    }

    EXPECT_EQ (std::size (expected), next);
    EXPECT_EQ (5498.24756f, filter.getCore().getCutoff());
}

//==============================================================================
namespace
{
// The decimator's three sections, here in double as an independent check.
const double referenceSections[3][5] = {
    { 0.14321405, -0.085460871, 0.14321405, -1.3251559, 0.88299179 },
    { 0.14321405, -0.009697184, 0.14321405, -1.3053852, 0.6577698 },
    { 0.14321405, 0.20947069, 0.14321405, -1.338653, 0.48057589 },
};

double referenceGain (double normalisedFrequency)
{
    const auto z = std::polar (1.0, -2.0 * 3.141592653589793 * normalisedFrequency);
    std::complex<double> h = 1.0;

    for (const auto& s : referenceSections)
        h *= (s[0] + s[1] * z + s[2] * z * z) / (1.0 + s[3] * z + s[4] * z * z);

    return std::abs (h);
}

// Steady-state gain of a fresh decimator for a sine of the given
// frequency (relative to the oversampled rate, strictly between 0 and 0.5).
double measuredGain (double normalisedFrequency)
{
    Decimator decimator;
    const double w = 2.0 * 3.141592653589793 * normalisedFrequency;
    const int settle = 4000;
    const int length = 40000;
    double i = 0.0, q = 0.0;

    for (int n = 0; n < settle + length; ++n)
    {
        const double y = decimator.process ((float) std::cos (w * n));

        if (n >= settle)
        {
            i += y * std::cos (w * n);
            q += y * std::sin (w * n);
        }
    }

    return 2.0 * std::hypot (i, q) / length;
}
}

TEST (Decimator, ImpulseResponseMatchesTheThreeSections)
{
    for (int k = 0; k < Decimator::numSections; ++k)
    {
        const auto& s = Decimator::sections[k];
        EXPECT_EQ ((float) referenceSections[k][0], s.b0);
        EXPECT_EQ ((float) referenceSections[k][1], s.b1);
        EXPECT_EQ ((float) referenceSections[k][2], s.b2);
        EXPECT_EQ ((float) referenceSections[k][3], s.a1);
        EXPECT_EQ ((float) referenceSections[k][4], s.a2);
    }

    Decimator decimator;
    double x[3][2] {}, y[3][2] {};

    for (int n = 0; n < 200; ++n)
    {
        double v = n == 0 ? 1.0 : 0.0;

        for (int k = 0; k < 3; ++k)
        {
            const auto* c = referenceSections[k];
            const double out = c[0] * v + c[1] * x[k][0] + c[2] * x[k][1] - c[3] * y[k][0] - c[4] * y[k][1];
            x[k][1] = x[k][0];
            x[k][0] = v;
            y[k][1] = y[k][0];
            y[k][0] = out;
            v = out;
        }

        ASSERT_NEAR (v, decimator.process (n == 0 ? 1.0f : 0.0f), 1.0e-6) << n;
    }
}

TEST (Decimator, PassesUpToAQuarterOfTheOversampledNyquistAndRejectsTheImages)
{
    // DC gain.
    {
        Decimator decimator;
        float y = 0.0f;
        for (int n = 0; n < 4000; ++n)
            y = decimator.process (1.0f);

        EXPECT_NEAR (0.98855, y, 1.0e-4);
    }

    // Pass band: at most 0.1 dB of ripple.
    for (double f : { 0.01, 0.03, 0.05, 0.07, 0.09, 0.11, 0.12 })
    {
        const double gain = measuredGain (f);
        EXPECT_NEAR (referenceGain (f), gain, 1.0e-4) << f;
        EXPECT_GE (gain, 0.988) << f;
        EXPECT_LE (gain, 1.0001) << f;
    }

    // 3 dB down at 0.128.
    EXPECT_NEAR (std::sqrt (0.5), measuredGain (0.128), 0.01);

    // Stop band: at least 70 dB down from 0.2 (0.8 of the base rate) up.
    const double minus70dB = std::pow (10.0, -70.0 / 20.0);
    for (double f : { 0.2, 0.22, 0.25, 0.3, 0.35, 0.4, 0.45, 0.49 })
        EXPECT_LT (measuredGain (f), minus70dB) << f;

    // Nyquist of the oversampled rate, where the design sits at 70 dB.
    {
        Decimator decimator;
        float peak = 0.0f;
        for (int n = 0; n < 4000; ++n)
        {
            const float y = decimator.process (n % 2 == 0 ? 1.0f : -1.0f);
            if (n > 2000)
                peak = std::max (peak, std::abs (y));
        }

        EXPECT_LT (peak, minus70dB * 1.001);
    }
}

TEST (Decimator, ResetClearsEveryHistory)
{
    Decimator decimator;
    for (int n = 0; n < 100; ++n)
        decimator.process ((float) (n % 7) - 3.0f);

    decimator.reset();

    for (int n = 0; n < 100; ++n)
        ASSERT_EQ (0.0f, decimator.process (0.0f)) << n;
}
