/*
 * Pins the fast approximations, the per-thread random generator, NoiseState, the one-pole smoother
 * and the DC blocker to fixed reference values, so any change to their arithmetic shows up as a
 * mismatch. Only the full-range sine is compared against std::sin; the rest checks exact results
 * or stepwise state.
 */
#include "engine/DspPrimitives.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using namespace harlune;

namespace
{
// The reference values are given to about eight significant digits.
void expectClose (float expected, float actual, float relative = 2e-7f)
{
    // The tolerance is relative to the expected value, about one or two float steps near 1.0; the
    // 1e-12 floor keeps an expected zero from demanding exact equality.
    EXPECT_NEAR (expected, actual, std::abs (expected) * relative + 1e-12f);
}
}

TEST (FastMath, Pow2ReferenceValues)
{
    EXPECT_EQ (1.0f, fastPow2 (0.0f));
    EXPECT_EQ (2.0f, fastPow2 (1.0f));
    expectClose (0.50001144f, fastPow2 (-1.0f));
    expectClose (1.4142227f, fastPow2 (0.5f));
    expectClose (1023.9922f, fastPow2 (10.0f));
    // The approximation is not exact at whole exponents other than 0 and 1, so callers cannot rely
    // on exact powers of two.
    EXPECT_NE (1024.0f, fastPow2 (10.0f));
}

TEST (FastMath, Pow2IsClampedBelowAndNeverZero)
{
    // Inputs below -126 are clamped there, so the result stays near the smallest normal float
    // instead of turning denormal or zero.
    const float floorValue = fastPow2 (-126.0f);
    expectClose (1.1755178e-38f, floorValue);
    for (float x : { -126.5f, -200.0f, -1.0e6f, -3.0e38f })
        EXPECT_EQ (floorValue, fastPow2 (x)) << x;
}

TEST (FastMath, SineCosineTangentReferenceValues)
{
    const float pi = 3.14159265f;
    expectClose (0.99998641f, fastSin (pi / 2.0f));
    expectClose (0.50000042f, fastSin (pi / 6.0f));
    expectClose (-0.84147942f, fastSin (-1.0f));
    // The full-range sine is not exactly zero at zero, so only a 1 % match is asked for this tiny
    // value.
    expectClose (-3.74e-7f, fastSinFull (0.0f), 0.01f);

    expectClose (0.99998641f, fastCos (0.0f));
    expectClose (-0.41616273f, fastCos (2.0f));

    expectClose (0.54629946f, fastTan (0.5f));
    expectClose (1.5574435f, fastTan (1.0f));
}

TEST (FastMath, SineIsOddIncludingNegativeZero)
{
    for (float x : { 0.1f, 0.7f, 1.3f, 2.9f })
        EXPECT_EQ (-fastSin (x), fastSin (-x)) << x;

    EXPECT_EQ (0.0f, fastSin (0.0f));
    EXPECT_TRUE (std::signbit (fastSin (-0.0f)) || fastSin (-0.0f) == 0.0f);
}

TEST (FastMath, FullRangeSineFollowsTheSineOverManyTurns)
{
    for (float x = -50.0f; x < 50.0f; x += 0.37f)
        EXPECT_NEAR (std::sin (x), fastSinFull (x), 2e-4f) << x;
}

TEST (RandomGenerators, LinearCongruentialSequence)
{
    randomSeed (0);
    EXPECT_EQ (38, randomNext());

    randomSeed (1);
    EXPECT_EQ (41, randomNext());
    EXPECT_EQ (18467, randomNext());
    EXPECT_EQ (6334, randomNext());
}

TEST (RandomGenerators, EachThreadHasItsOwnStateStartingAtOne)
{
    // The main thread's state is moved away from its start, yet a new thread's first draw equals
    // the draw after randomSeed (1): every thread starts from its own fresh state.
    randomSeed (12345);
    randomNext();

    int first = -1;
    std::thread other ([&first]
                       { first = randomNext(); });
    other.join();
    EXPECT_EQ (41, first);
}

TEST (RandomGenerators, NoiseStateDraws)
{
    NoiseState noise;
    EXPECT_EQ (16807.0f / 2147483648.0f, noise.signedDraw()); // 7.8263e-6
    expectClose (0.13153778f, noise.signedDraw());

    NoiseState a, b;
    for (int i = 0; i < 1000; ++i)
    {
        const float s = a.signedDraw();
        const float u = b.unsignedDraw();
        EXPECT_GE (s, -1.0f);
        EXPECT_LT (s, 1.0f);
        EXPECT_GE (u, 0.0f);
        EXPECT_LT (u, 1.0f);
    }
    // After the same number of draws both generators hold the same seed, so signed and unsigned
    // draws each advance the state by one step.
    EXPECT_EQ (a.seed, b.seed);
}

TEST (OnePoleSmoother, MovesByOneOverLengthPlusOne)
{
    OnePoleSmoother smoother (44100.0f, 1000.0f);
    EXPECT_EQ (0.0f, smoother.getValue());
    EXPECT_FLOAT_EQ (1000.0f, smoother.getLength());

    const float first = smoother.process (1.0f);
    // From 0 towards 1 the first output is 1/1001: the smoother covers 1/(length + 1) of the
    // distance each sample, and the length scales with the rate.
    EXPECT_FLOAT_EQ (1.0f / 1001.0f, first);

    OnePoleSmoother at96k (96000.0f, 1000.0f);
    EXPECT_FLOAT_EQ (96000.0f * 1000.0f / 44100.0f, at96k.getLength());
}

TEST (OnePoleSmoother, IgnoresTargetsWithinTheDeadBandAndResetsOnRateChange)
{
    OnePoleSmoother smoother (44100.0f, 1000.0f);
    smoother.setValue (0.5f);
    // Offsets of 5e-8 and 9e-8 fall inside the dead band and leave the value exactly unchanged;
    // 1e-3 does not.
    EXPECT_EQ (0.5f, smoother.process (0.5f + 5e-8f));
    EXPECT_EQ (0.5f, smoother.process (0.5f - 9e-8f));
    EXPECT_NE (0.5f, smoother.process (0.5f + 1e-3f));

    smoother.setSampleRate (48000.0f);
    EXPECT_EQ (0.0f, smoother.getValue());
    EXPECT_FLOAT_EQ (48000.0f * 1000.0f / 44100.0f, smoother.getLength());
}

TEST (DcBlocker, StepResponseStartsAtOneAndDecaysByTheCoefficient)
{
    DcBlocker blocker;
    blocker.coefficient = 0.9997002f;

    // A step passes through on its first sample, then each output is the previous one times the
    // coefficient, so after 10000 more samples it is 0.9997002^10000, about 0.0499.
    float previous = blocker.process (1.0f);
    EXPECT_EQ (1.0f, previous);

    for (int i = 0; i < 10000; ++i)
    {
        const float y = blocker.process (1.0f);
        EXPECT_NEAR (previous * 0.9997002f, y, 1e-6f);
        previous = y;
    }
    EXPECT_LT (previous, 0.06f);
    EXPECT_EQ (previous, blocker.output);
}
