#include "engine/Chorus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using namespace harlune;

namespace
{
constexpr float referenceRate = 44100.0f;

struct LineSetting
{
    int index;
    float rateHz;
    float delayMs;
    float startTriangle;
};

const LineSetting lineSettings[] = {
    { 0, 0.4f, 6.5f, 1.0f },
    { 1, 0.4f, 6.5f, -1.0f },
    { 2, 0.83f, 7.0f, -1.0f },
    { 3, 0.83f, 7.0f, 1.0f },
};

bool isHealthy (float x)
{
    return std::isfinite (x) && std::fpclassify (x) != FP_SUBNORMAL;
}

// Runs the chorus on a mono input; returns the left and right outputs.
struct StereoRun
{
    std::vector<float> left, right;
};

template <typename Source>
StereoRun run (Chorus& chorus, int numSamples, Source source)
{
    StereoRun out;
    out.left.reserve ((size_t) numSamples);
    out.right.reserve ((size_t) numSamples);
    for (int i = 0; i < numSamples; ++i)
    {
        float l = source (i);
        float r = l;
        chorus.process (&l, &r);
        out.left.push_back (l);
        out.right.push_back (r);
    }
    return out;
}

struct DelayRange
{
    float lowest = 1.0e9f;
    float highest = -1.0e9f;
};

// Ticks a line with silence and tracks its delay, skipping the first
// samples while the triangle's smoothing settles.
DelayRange trackDelay (ChorusLine& line, int ticks, DelayRange range = {}, int settle = 20)
{
    for (int i = 0; i < ticks; ++i)
    {
        line.tick (0.0f);
        if (i >= settle)
        {
            range.lowest = std::min (range.lowest, line.getDelaySamples());
            range.highest = std::max (range.highest, line.getDelaySamples());
        }
    }
    return range;
}

float constantZero (int) { return 0.0f; }
float constantOne (int) { return 1.0f; }

std::vector<float> triangles (const Chorus& chorus)
{
    std::vector<float> t;
    for (int i = 0; i < Chorus::numLines; ++i)
        t.push_back (chorus.getLine (i).getTriangle());
    return t;
}
}

//==============================================================================
TEST (ChorusLine, FourLineSettingsAndTheirDelaySwing)
{
    Chorus chorus (referenceRate);

    for (const auto& s : lineSettings)
    {
        SCOPED_TRACE (s.index);
        auto& line = chorus.getLine (s.index);

        EXPECT_EQ (s.rateHz, line.getRateHz());
        EXPECT_EQ (s.delayMs, line.getDelayMs());
        EXPECT_EQ (s.startTriangle, line.getTriangle());
        EXPECT_EQ (s.rateHz * 4.0f / referenceRate, line.getTriangleStep());

        // One full sweep (plus the smoothing's settling) reaches both ends:
        // the delay swings between 0.2 and 0.8 of the span.
        const float span = s.delayMs * referenceRate * 0.001f;
        const int period = (int) std::lround (referenceRate / s.rateHz);
        auto range = trackDelay (line, period);

        // After one period the sweep is back where it started (up to the
        // rounding that builds up over a sweep of single-precision steps).
        EXPECT_NEAR (s.startTriangle, line.getTriangle(), 0.002f);

        range = trackDelay (line, 100, range, 0);
        EXPECT_NEAR (0.2f * span, range.lowest, 0.01f);
        EXPECT_NEAR (0.8f * span, range.highest, 0.01f);
    }
}

TEST (ChorusLine, ReferenceLengthAndDelayAt44100)
{
    ChorusLine line (referenceRate, true, 0.4f, 6.5f);
    EXPECT_EQ (572, line.getLength());

    const auto range = trackDelay (line, 120000);
    EXPECT_NEAR (57.33f, range.lowest, 0.01f);
    EXPECT_NEAR (229.32f, range.highest, 0.01f);
}

TEST (ChorusLine, UsedLengthFollowsTheRateWithinTheBuffer)
{
    struct Case
    {
        float rate;
        int length65;
        int length70;
    };

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        { 22050.0f, 286, 308 },
        { 44100.0f, 572, 616 },
        { 48000.0f, 624, 672 },
        { 88200.0f, 1146, 1234 },
        { 96000.0f, 1248, 1344 },
        { 176400.0f, 2292, 2468 },
        { 192000.0f, 2496, 2688 },
        { 200000.0f, 2600, 2800 },
        { 768000.0f, 9984, 10752 },
        // Above the largest supported rate the delay is laid out as at that rate.
        { 1.0e6f, 9984, 10752 },
        { 1.0e9f, 9984, 10752 },
        { inf, 9984, 10752 },
        // Below the smallest supported rate, and for nonsense, as at that rate.
        { 999.0f, 12, 14 },
        { 1.0f, 12, 14 },
        { 0.0f, 12, 14 },
        { -44100.0f, 12, 14 },
        { nan, 12, 14 },
    };

    ChorusLine short65 (referenceRate, true, 0.4f, 6.5f);
    ChorusLine long70 (referenceRate, false, 0.83f, 7.0f);
    EXPECT_EQ (9984, short65.getCapacity());
    EXPECT_EQ (10752, long70.getCapacity());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        short65.setSampleRate (c.rate);
        long70.setSampleRate (c.rate);
        EXPECT_EQ (c.length65, short65.getLength());
        EXPECT_EQ (c.length70, long70.getLength());
        EXPECT_LE (short65.getLength(), short65.getCapacity());
        EXPECT_LE (long70.getLength(), long70.getCapacity());
    }
}

TEST (ChorusLine, AboveTheLargestRateTheSweepKeepsItsSpeed)
{
    ChorusLine line (2.0e6f, true, 0.4f, 6.5f);
    EXPECT_EQ (0.4f * 4.0f / 2.0e6f, line.getTriangleStep());

    const auto range = trackDelay (line, 5100000); // just over one 2.5 s period

    // 0.2 and 0.8 of 6.5 ms at 768 kHz, still inside the 9984 used samples.
    EXPECT_NEAR (998.4f, range.lowest, 0.05f);
    EXPECT_NEAR (3993.6f, range.highest, 0.05f);
}

TEST (ChorusLine, RateChangeClearsTheBufferButKeepsTheSweep)
{
    ChorusLine line (referenceRate, true, 0.4f, 6.5f);

    // Fill everything (buffer, interpolator, low-pass) with 1.0.
    for (int i = 0; i < 5000; ++i)
        line.tick (1.0f);
    ASSERT_NEAR (1.0f, line.getOutput(), 1.0e-4f);

    const float triangleBefore = line.getTriangle();
    line.setSampleRate (48000.0f);
    EXPECT_EQ (triangleBefore, line.getTriangle());
    EXPECT_EQ (0.0f, line.getOutput());

    // Until the shortest delay has passed, only the interpolator's and the
    // low-pass's decaying remainder comes out: it swings around 0, where an
    // uncleared buffer would keep giving 1.0.
    const int shortestDelay = (int) (0.2f * 6.5f * 48.0f);
    double sum = 0.0;
    int counted = 0;
    for (int i = 0; i < shortestDelay; ++i)
    {
        const float y = line.tick (1.0f);
        if (i >= 10)
        {
            EXPECT_LT (std::abs (y), 0.3f) << i;
            sum += y;
            ++counted;
        }
    }
    EXPECT_LT (std::abs (sum / counted), 0.05);

    for (int i = 0; i < 2000; ++i)
        line.tick (1.0f);
    EXPECT_NEAR (1.0f, line.getOutput(), 1.0e-4f);
}

//==============================================================================
TEST (ChorusHighPass, RestingValueAndPole)
{
    ChorusHighPass h;
    EXPECT_EQ (0.0f, h.previousInput);
    EXPECT_EQ (0.0f, h.state);
    EXPECT_EQ (0.0f, h.output);
    EXPECT_EQ (1.0e-7f, h.antiDenormal);

    // A unit step decays with the pole 0.995.
    EXPECT_EQ (1.0f, h.process (1.0f));
    for (int i = 1; i < 100; ++i)
        h.process (1.0f);
    EXPECT_NEAR (std::pow (0.995, 99.0), h.output, 1.0e-4);

    // With silence it settles at -1e-7 / (1 - 0.995).
    ChorusHighPass silent;
    for (int i = 0; i < 10000; ++i)
        silent.process (0.0f);
    EXPECT_NEAR (-2.0e-5f, silent.output, 1.0e-8f);
}

//==============================================================================
class ChorusModes : public ::testing::TestWithParam<std::pair<bool, bool>>
{
};

TEST_P (ChorusModes, OnlyEnabledModesTickAndRestAtTheHighPassOffset)
{
    const auto [mode1, mode2] = GetParam();
    Chorus chorus (referenceRate);
    chorus.setChorus1Enabled (mode1);
    chorus.setChorus2Enabled (mode2);

    const auto before = triangles (chorus);
    const auto silent = run (chorus, 20000, constantZero);
    const auto after = triangles (chorus);

    for (int i = 0; i < Chorus::numLines; ++i)
    {
        const bool ticks = i < 2 ? mode1 : mode2;
        EXPECT_EQ (ticks, before[(size_t) i] != after[(size_t) i]) << "line " << i;
    }

    // One high-pass or two in series settle at the same value; added in
    // parallel they would give twice that.
    const float resting = (mode1 || mode2) ? -2.7e-5f : 0.0f;
    EXPECT_NEAR (resting, silent.left.back(), 1.0e-7f);
    EXPECT_NEAR (resting, silent.right.back(), 1.0e-7f);

    // A constant input comes back out, the high-pass having removed the
    // constant from the wet signal.
    const auto constant = run (chorus, 20000, constantOne);
    EXPECT_NEAR (1.0f, constant.left.back(), 5.0e-5f);
    EXPECT_NEAR (1.0f, constant.right.back(), 5.0e-5f);
}

INSTANTIATE_TEST_SUITE_P (AllCombinations, ChorusModes,
                          ::testing::Values (std::make_pair (false, false), std::make_pair (true, false),
                                             std::make_pair (false, true), std::make_pair (true, true)));

TEST (Chorus, BothModesOffPassTheSignalUnchanged)
{
    Chorus chorus (referenceRate);
    NoiseState noise;
    for (int i = 0; i < 5000; ++i)
    {
        const float inL = noise.signedDraw();
        const float inR = noise.signedDraw();
        float l = inL, r = inR;
        chorus.process (&l, &r);
        ASSERT_EQ (inL, l);
        ASSERT_EQ (inR, r);
    }
}

TEST (Chorus, ModeSwitchingAddsAndRemovesTheWetSignal)
{
    Chorus chorus (referenceRate);
    auto sine = [] (int i)
    { return std::sin ((float) i * 0.05f); };

    chorus.setChorus1Enabled (true);
    const auto on = run (chorus, 4000, sine);
    float largestWet = 0.0f;
    for (int i = 3000; i < 4000; ++i)
        largestWet = std::max (largestWet, std::abs (on.left[(size_t) i] - sine (i)));
    EXPECT_GT (largestWet, 0.1f);

    chorus.setChorus1Enabled (false);
    for (int i = 0; i < 100; ++i)
    {
        float l = sine (i), r = sine (i);
        chorus.process (&l, &r);
        ASSERT_EQ (sine (i), l);
        ASSERT_EQ (sine (i), r);
    }
}

TEST (Chorus, ModeThatIsOffStandsStill)
{
    // Both choruses hear the same signal while mode 1 is on; one of them
    // then spends a while with mode 1 off, hearing something else. Switched
    // back on, it must continue exactly where it stopped.
    Chorus paused (referenceRate);
    Chorus straight (referenceRate);
    paused.setChorus1Enabled (true);
    straight.setChorus1Enabled (true);

    NoiseState noise;
    std::vector<float> first (3000), last (3000);
    for (auto& x : first)
        x = noise.signedDraw();
    for (auto& x : last)
        x = noise.signedDraw();

    run (paused, 3000, [&] (int i)
         { return first[(size_t) i]; });
    run (straight, 3000, [&] (int i)
         { return first[(size_t) i]; });

    paused.setChorus1Enabled (false);
    run (paused, 7000, [] (int i)
         { return std::sin ((float) i); });
    paused.setChorus1Enabled (true);

    const auto a = run (paused, 3000, [&] (int i)
                        { return last[(size_t) i]; });
    const auto b = run (straight, 3000, [&] (int i)
                        { return last[(size_t) i]; });
    EXPECT_EQ (a.left, b.left);
    EXPECT_EQ (a.right, b.right);
}

TEST (Chorus, LeftAndRightSweepInOppositeDirections)
{
    Chorus chorus (referenceRate);
    chorus.setChorus1Enabled (true);
    chorus.setChorus2Enabled (true);

    // After the first sample the mode 1 left delay falls and the right one
    // rises; in mode 2 it is the other way round.
    float l = 0.0f, r = 0.0f;
    for (int i = 0; i < 50; ++i)
        chorus.process (&l, &r);
    std::vector<float> d0;
    for (int i = 0; i < Chorus::numLines; ++i)
        d0.push_back (chorus.getLine (i).getDelaySamples());
    chorus.process (&l, &r);
    EXPECT_LT (chorus.getLine (0).getDelaySamples(), d0[0]);
    EXPECT_GT (chorus.getLine (1).getDelaySamples(), d0[1]);
    EXPECT_GT (chorus.getLine (2).getDelaySamples(), d0[2]);
    EXPECT_LT (chorus.getLine (3).getDelaySamples(), d0[3]);

    // The pairs stay mirror images over several sweeps.
    for (int i = 0; i < 300000; ++i)
    {
        chorus.process (&l, &r);
        ASSERT_EQ (chorus.getLine (0).getTriangle(), -chorus.getLine (1).getTriangle()) << i;
        ASSERT_EQ (chorus.getLine (2).getTriangle(), -chorus.getLine (3).getTriangle()) << i;
    }
}

TEST (Chorus, RateChangeClearsTheSwitchesAndKeepsTheSweeps)
{
    Chorus chorus (referenceRate);
    chorus.setChorus1Enabled (true);
    chorus.setChorus2Enabled (true);
    run (chorus, 1000, constantOne);

    const auto before = triangles (chorus);
    chorus.setSampleRate (96000.0f);

    EXPECT_FALSE (chorus.isChorus1Enabled());
    EXPECT_FALSE (chorus.isChorus2Enabled());
    EXPECT_EQ (before, triangles (chorus));
    for (int i = 0; i < Chorus::numLines; ++i)
    {
        EXPECT_EQ (96000.0f, chorus.getLine (i).getSampleRate());
        EXPECT_EQ (0.0f, chorus.getLine (i).getOutput());
    }
}

//==============================================================================
// No NaN, infinity or denormal comes out at any rate, also without the
// flush-to-zero mode the audio thread normally runs with. Under an address
// sanitiser or valgrind this also shows that no rate reads or writes outside
// the delay buffers.
class ChorusRates : public ::testing::TestWithParam<float>
{
};

TEST_P (ChorusRates, OutputStaysFiniteAndNormal)
{
    volatile float smallest = std::numeric_limits<float>::min();
    ASSERT_NE (0.0f, smallest * 0.5f) << "denormals are flushed; this test would prove nothing";

    const float rate = GetParam();
    Chorus chorus (rate);
    chorus.setChorus1Enabled (true);
    chorus.setChorus2Enabled (true);

    NoiseState noise;
    const int loud = 30000;
    const int total = 90000;
    auto check = [&] (int i, float l, float r)
    {
        ASSERT_TRUE (isHealthy (l) && isHealthy (r)) << "sample " << i << ": " << l << ", " << r;
        for (int k = 0; k < Chorus::numLines; ++k)
        {
            ASSERT_TRUE (isHealthy (chorus.getLine (k).getOutput())) << "line " << k << " sample " << i;
            ASSERT_TRUE (isHealthy (chorus.getHighPass (k).output)) << "high-pass " << k << " sample " << i;
        }
    };

    for (int i = 0; i < total; ++i)
    {
        // Noise, a full-scale square, then an impulse followed by silence.
        float l = i < loud / 2 ? noise.signedDraw() : (i < loud ? ((i / 37) % 2 == 0 ? 1.0f : -1.0f) : (i == loud ? 1.0f : 0.0f));
        float r = -l;
        chorus.process (&l, &r);
        check (i, l, r);

        // Mode switching while running.
        if (i % 7001 == 7000)
        {
            chorus.setChorus1Enabled (! chorus.isChorus1Enabled());
            chorus.setChorus2Enabled (i % 3 != 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P (StandardAndHighRates, ChorusRates,
                          ::testing::Values (22050.0f, 32000.0f, 44100.0f, 48000.0f, 88200.0f, 96000.0f,
                                             176400.0f, 192000.0f, 200000.0f, 200001.0f, 250000.0f,
                                             352800.0f, 384000.0f, 705600.0f, 768000.0f, 768001.0f,
                                             1.0e6f, 4.0e6f, 1.0e9f));

INSTANTIATE_TEST_SUITE_P (RatesOutsideTheUsefulRange, ChorusRates,
                          ::testing::Values (0.0f, -48000.0f, 1.0f, 100.0f, 999.0f, 1000.0f, 8000.0f,
                                             std::numeric_limits<float>::quiet_NaN(),
                                             std::numeric_limits<float>::infinity()));

TEST (Chorus, RateChangesMidStreamStayInsideTheBuffers)
{
    const float rates[] = { 44100.0f, 4.0e6f, 22050.0f, 768000.0f, 0.0f, 192000.0f, 1000.0f, 1.0e6f, 48000.0f };
    Chorus chorus (rates[0]);
    NoiseState noise;

    for (float rate : rates)
    {
        SCOPED_TRACE (rate);
        chorus.setSampleRate (rate);
        chorus.setChorus1Enabled (true);
        chorus.setChorus2Enabled (true);

        // Long enough for every write position to wrap at every rate here.
        for (int i = 0; i < 25000; ++i)
        {
            float l = noise.signedDraw(), r = noise.signedDraw();
            chorus.process (&l, &r);
            ASSERT_TRUE (std::isfinite (l) && std::isfinite (r)) << i;
        }
    }
}
