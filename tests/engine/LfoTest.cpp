/*
 * Tests the LFO in three layers: LfoCore reads waveform tables at a phase, smooths the result and
 * tracks a triangle and a sample-and-hold value; lfoSyncDivision maps a raw control to a
 * tempo-synced row; Lfo drives a core from a SynthParams and writes lfoValue, lfoTriangle and
 * lfoFilterValue back into it. Lfo reads the parameters only when told to: after changing trigger
 * mode, raw rate or tempo, updateRate must run before the core's increment changes. tick advances
 * the core and publishes the outputs, and updateDelay advances the fade-in on its own.
 * Sample-and-hold draws come from a per-thread generator that randomSeed and randomNext reach.
 */
#include "engine/Lfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>

using namespace harlune;

namespace
{
// The sample-and-hold mapping of a generator draw r.
float holdValueFor (int r)
{
    // Maps a draw from 0 to 32767 onto about -1 to 1; for example 41 gives (41 / 32767 - 0.5) * 2,
    // about -0.9975.
    return ((float) r / 32767.0f - 0.5f) * 2.0f;
}

// Each test's Lfo keeps a pointer to params, so the fixture must outlive every Lfo built in the
// test body, and tests steer the LFO by writing its fields.
struct LfoFixture : public ::testing::Test
{
    static constexpr float rate = 44100.0f;

    SynthParams params { rate, nullptr };

    LfoFixture()
    {
        // At 120 bpm the synced rows come out as round rates, such as 8 Hz for the first row.
        params.bpm = 120.0f;
    }

    // The order matters: updateRate reads the mode and raw rate from params, so both are written
    // first. Mode 0 is the tempo-synced rate; modes 1 and 2 are free rates.
    void setRate (int mode, float rawRate, Lfo& lfo)
    {
        params.lfoTriggerMode = mode;
        params.lfoRate = rawRate;
        lfo.updateRate();
    }
};

struct TableCase
{
    int waveform;
    int index;
    float expected;
};
}

//==============================================================================
TEST (LfoCore, TableEntries)
{
    // The table entries are checked with a tolerance of 5e-8, and index 256 repeats index 0 in
    // every waveform, so a cycle spans 256 table steps.
    const LfoCore core (44100.0f);

    // The saw runs -1 + 2 i / 255, the rectangle is +1 for indices 0 to 127 and -1 from 128, and
    // the triangle peaks at 64 and bottoms at 192.
    const TableCase cases[] = {
        { LfoCore::sineWave, 0, 0.0f },
        { LfoCore::sineWave, 32, 0.70710677f },
        { LfoCore::sineWave, 64, 1.0f },
        { LfoCore::sineWave, 192, -1.0f },
        { LfoCore::triangleWave, 0, 0.0f },
        { LfoCore::triangleWave, 16, 0.25f },
        { LfoCore::triangleWave, 64, 1.0f },
        { LfoCore::triangleWave, 65, 0.984375f },
        { LfoCore::triangleWave, 128, 0.0f },
        { LfoCore::triangleWave, 160, -0.5f },
        { LfoCore::triangleWave, 192, -1.0f },
        { LfoCore::triangleWave, 255, -0.015625f },
        { LfoCore::triangleWave, 256, 0.0f },
        { LfoCore::sawWave, 0, -1.0f },
        { LfoCore::sawWave, 1, -0.99215686f },
        { LfoCore::sawWave, 127, -0.0039215684f },
        { LfoCore::sawWave, 128, 0.003921628f }, // single precision: not 1/255
        { LfoCore::sawWave, 255, 1.0f },
        { LfoCore::sawWave, 256, -1.0f },
        { LfoCore::rectangleWave, 0, 1.0f },
        { LfoCore::rectangleWave, 127, 1.0f },
        { LfoCore::rectangleWave, 128, -1.0f },
        { LfoCore::rectangleWave, 255, -1.0f },
        { LfoCore::rectangleWave, 256, 1.0f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (c.expected, core.getTableEntry (c.waveform, c.index), 5e-8f)
            << "waveform " << c.waveform << " index " << c.index;

    // 2 pi is taken in single precision, slightly above the true value, so
    // the sine does not quite return to 0 at the half and full cycle.
    EXPECT_NEAR (-8.742278e-8f, core.getTableEntry (LfoCore::sineWave, 128), 1e-13f);
    EXPECT_NEAR (1.7484555e-7f, core.getTableEntry (LfoCore::sineWave, 256), 1e-13f);
}

// With a sample rate of 255 the increment is the rate itself, because it is rate * 255 / sample
// rate, so 127.5 Hz gives 127.5 phase units per sample.
TEST (LfoCore, ReadsBeforeAdvancingAndRampsAcrossEdges)
{
    // 127.5 phase units per sample: every other read falls half-way between
    // two table entries.
    LfoCore core (255.0f);
    core.setRate (127.5);
    ASSERT_EQ (127.5, core.getIncrement());

    // The first tick reads the table at phase 0, which is +1 for the rectangle, and only then
    // advances the phase.
    core.tick (LfoCore::rectangleWave);
    EXPECT_EQ (1.0, core.getValue()); // phase 0 read before the step
    EXPECT_EQ (127.5, core.getPhase());
    // The smoother takes 1/20 of the distance with the float 0.05.
    EXPECT_EQ (0.05000000074505806, core.getOutput());

    core.tick (LfoCore::rectangleWave);
    // Phase 127.5 lies between entry 127 (+1) and entry 128 (-1), and interpolating between them
    // gives 0 rather than a hard jump.
    EXPECT_EQ (0.0, core.getValue());          // one-step ramp at the edge
    EXPECT_EQ (0.0078125, core.getTriangle()); // (0 + 1/64) / 2

    // A phase of exactly 255 is read as it is, giving -1; it wraps only once it goes past the
    // cycle.
    core.tick (LfoCore::rectangleWave); // phase 255 itself does not wrap
    EXPECT_FALSE (core.hasWrapped());
    EXPECT_EQ (-1.0, core.getValue());

    // The phase entering this tick is 382.5; it wraps by 255 to 127.5, where the read gives 0, and
    // the step then leaves 255.
    core.tick (LfoCore::rectangleWave); // 382.5 wraps to 127.5
    EXPECT_TRUE (core.hasWrapped());
    EXPECT_EQ (0.0, core.getValue());
    EXPECT_EQ (255.0, core.getPhase());
}

// Two cores at the same rate must give the same triangle sample for sample, even with different
// waveforms selected.
TEST (LfoCore, TriangleFollowsThePhaseWhateverTheWaveform)
{
    LfoCore a (44100.0f), b (44100.0f);
    a.setRate (5.0);
    b.setRate (5.0);

    for (int n = 0; n < 20000; ++n)
    {
        a.tick (LfoCore::sineWave);
        b.tick (LfoCore::sampleAndHoldWave);
        ASSERT_EQ (a.getTriangle(), b.getTriangle()) << n;
    }
}

TEST (LfoCore, SampleAndHoldDrawsFromThisThreadsGeneratorOnlyAtWraps)
{
    // Seeding this thread beforehand lets the final randomNext show whether the audio thread's
    // draws disturbed this thread's sequence.
    randomSeed (0);

    std::thread audio ([]
                       {
        randomSeed (1);   // draws 41, 18467, 6334 ...

        LfoCore core (255.0f);
        // With 100 phase units per sample over a 255-unit cycle, the reads in eleven ticks fall at
        // 0, 100, 200, 300 (wraps), 145, 245, 345 (wraps), 190, 290 (wraps), 135 and 235, so there
        // are three wraps.
        core.setRate (100.0);
        float previousOutput = 0.0f;
        int wraps = 0;

        for (int n = 0; n < 11; ++n)
        {
            const float out = core.tick (LfoCore::sampleAndHoldWave);
            if (core.hasWrapped())
                ++wraps;

            // Before the first wrap the hold value is still 0; each later wrap takes the next draw
            // of the seeded sequence.
            const float expected = wraps == 0 ? 0.0f : holdValueFor (wraps == 1 ? 41 : wraps == 2 ? 18467 : 6334);
            EXPECT_EQ (expected, core.getHoldValue()) << n;
            EXPECT_EQ ((double) expected, core.getValue()) << n;

            // A new value is approached through the smoother, never jumped to.
            if (core.hasWrapped())
            {
                // The smoother covers 1/20 of the gap per sample, and a hold jump is at most about
                // 2, so one step moves less than 0.1.
                EXPECT_LT (std::abs (out - previousOutput), 0.1f) << n;
            }
            previousOutput = out;
        }

        EXPECT_EQ (3, wraps); });
    // Joining first makes sure every draw on the other thread has finished before this thread's
    // sequence is checked.
    audio.join();

    // The other thread's draws left this thread's sequence alone.
    EXPECT_EQ (38, randomNext());
}

//==============================================================================
TEST_F (LfoFixture, ConstructionStartsSyncedAtTheFirstRow)
{
    // A fresh Lfo starts on synced row 0, with no fade, an uninverted sign and the sine waveform.
    Lfo lfo (rate, &params);

    EXPECT_EQ (juce::String ("1/16"), lfo.getRateText());
    EXPECT_DOUBLE_EQ (8.0, lfo.getRateHz());
    // The increment is the rate in hertz times 255 phase units, divided by the sample rate.
    EXPECT_DOUBLE_EQ (8.0 * 255.0 / 44100.0, lfo.getCore().getIncrement());
    EXPECT_EQ (0.0f, lfo.getDelayFade());
    EXPECT_EQ (0, lfo.getDelayCounter());
    EXPECT_FLOAT_EQ (0.8f / 44100.0f, lfo.getDelayStep());
    EXPECT_EQ (1.0f, lfo.getSign());
    EXPECT_EQ (LfoCore::sineWave, lfo.getWaveform());
}

TEST_F (LfoFixture, FreeRatesAndTexts)
{
    struct Case
    {
        float raw;
        double hz;
        const char* text;
    };
    // Raw values 0 to 1 map to free rates from 0.001 Hz to 20 Hz, shown with two decimals.
    const Case cases[] = {
        { 0.0f, 0.001, "0.00" },
        { 0.25f, 0.92533124, "0.93" },
        { 0.5f, 3.0885874, "3.09" },
        { 0.75f, 8.1513581, "8.15" },
        { 1.0f, 20.0, "20.00" },
    };

    Lfo lfo (rate, &params);

    for (int mode : { 1, 2 })
    {
        for (const auto& c : cases)
        {
            // Changing the tempo on every pass shows that a free rate does not depend on it.
            params.bpm = 77.0f; // a free rate ignores the tempo
            setRate (mode, c.raw, lfo);

            EXPECT_NEAR (c.hz, lfo.getRateHz(), c.hz * 1e-6) << c.raw;
            EXPECT_EQ (juce::String (c.text), lfo.getRateText()) << c.raw;
            // A rate computed in float survives a round trip through float unchanged.
            EXPECT_EQ ((double) (float) lfo.getRateHz(), lfo.getRateHz()) << "computed in float";
            EXPECT_DOUBLE_EQ (lfo.getRateHz() * 255.0 / 44100.0, lfo.getCore().getIncrement());
        }
    }
}

TEST (LfoSyncDivision, RowsAt120Bpm)
{
    struct Row
    {
        const char* text;
        double hz;
    };
    const Row rows[] = {
        { "1/16", 8.0 },
        { "1/8", 4.0 },
        { "1/4", 2.0 },
        { "1/2", 1.0 },
        { "1/1", 0.5 },
        { "2/1", 0.25 },
        { "1/16T", 12.0 },
        { "1/8T", 6.0 },
        { "1/4T", 3.0 },
        { "1/2T", 1.5 },
        { "1/16.", 10.66666664 },
        { "1/8.", 5.33333332 },
        { "1/4.", 2.66666666 },
        { "1/2.", 1.33333333 },
    };

    for (int row = 0; row < 14; ++row)
    {
        // The midpoint (row + 0.5) / 13, multiplied back by 13, gives row + 0.5, which truncates
        // to row.
        const auto division = lfoSyncDivision ((row + 0.5) / 13.0, 120.0);
        EXPECT_EQ (row, division.row);
        EXPECT_STREQ (rows[row].text, division.text) << row;
        EXPECT_NEAR (rows[row].hz, division.rateHz, 1e-12) << row;
    }
}

TEST (LfoSyncDivision, RowSelectionTruncates)
{
    struct Case
    {
        double raw;
        int row;
    };
    const Case cases[] = {
        { 0.0, 0 },
        { 0.5, 6 }, // 6.5 truncates to the triplet sixteenth
        { 12.999 / 13.0, 12 },
        { 1.0, 13 }, // only the top of the range reaches row 13
        { 1.5, 13 }, // beyond the range stays on the last row
        { -0.2, 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.row, lfoSyncDivision (c.raw, 120.0).row) << c.raw;

    // At 90 bpm the triplet sixteenth runs at 90 * 4 / 60 * 1.5 = 9 Hz.
    EXPECT_NEAR (90.0 * 4.0 / 60.0 * 1.5, lfoSyncDivision (0.5, 90.0).rateHz, 1e-12);
}

TEST_F (LfoFixture, SyncedRateFollowsTempoOnlyThroughUpdateRate)
{
    Lfo lfo (rate, &params);
    setRate (0, 0.5f, lfo);
    EXPECT_EQ (juce::String ("1/16T"), lfo.getRateText());
    EXPECT_DOUBLE_EQ (12.0, lfo.getRateHz());

    const auto textBefore = lfo.getRateText();

    params.bpm = 90.0f;
    // Writing the tempo alone does not reach the rate; only the updateRate call below applies it,
    // which turns 12 Hz into 9 Hz.
    EXPECT_DOUBLE_EQ (12.0, lfo.getRateHz()); // not reached by updateRate yet

    lfo.updateRate();
    EXPECT_DOUBLE_EQ (9.0, lfo.getRateHz());
    EXPECT_DOUBLE_EQ (9.0 * 255.0 / 44100.0, lfo.getCore().getIncrement());

    // A tempo change leaves the division text as it was.
    EXPECT_EQ (textBefore, lfo.getRateText());

    // The top of the raw range reaches the last row, the dotted half.
    setRate (0, 1.0f, lfo);
    EXPECT_EQ (juce::String ("1/2."), lfo.getRateText());
}

//==============================================================================
TEST_F (LfoFixture, RetriggerByModeAndHeldVoices)
{
    struct Case
    {
        int mode;
        bool held;
        bool restartsPhase;
        bool restartsFade;
    };
    // Only mode 1 keeps the phase on retrigger; any retrigger while voices are held leaves the
    // fade and its counter alone.
    const Case cases[] = {
        { 0, false, true, true },
        { 0, true, true, false },
        { 1, false, false, true },
        { 1, true, false, false },
        { 2, false, true, true },
        { 2, true, true, false },
    };

    for (const auto& c : cases)
    {
        // With no delay wait the fade starts at once, so after 3000 ticks both the phase and the
        // fade have moved and a reset would show.
        params.lfoDelayTime = 0.5f;
        params.lfoDelay = 0.0f;
        Lfo lfo (rate, &params);
        setRate (c.mode, 0.7f, lfo);

        for (int n = 0; n < 3000; ++n)
            lfo.tick();

        const double phaseBefore = lfo.getCore().getPhase();
        const float fadeBefore = lfo.getDelayFade();
        const float holdBefore = lfo.getCore().getHoldValue();
        ASSERT_GT (phaseBefore, 0.0);
        ASSERT_GT (fadeBefore, 0.0f);

        // Seeding with 1 makes a phase restart's draw 41, so the next free draw tells whether
        // retrigger drew once or not at all.
        randomSeed (1);
        lfo.retrigger (c.held);

        SCOPED_TRACE (testing::Message() << "mode " << c.mode << " held " << c.held);
        EXPECT_EQ (c.restartsPhase ? 0.0 : phaseBefore, lfo.getCore().getPhase());
        EXPECT_EQ (c.restartsPhase ? holdValueFor (41) : holdBefore, lfo.getCore().getHoldValue());
        EXPECT_EQ (c.restartsFade ? 0.0f : fadeBefore, lfo.getDelayFade());
        // Without a restart the counter still holds the 3000 ticks that ran before.
        EXPECT_EQ (c.restartsFade ? 0 : 3000, lfo.getDelayCounter());

        // Exactly one draw, and only when the phase restarts.
        EXPECT_EQ (c.restartsPhase ? 18467 : 41, randomNext());
    }
}

//==============================================================================
namespace
{
struct FadeTiming
{
    int firstRise = -1;  // sample (1-based) at which the fade first moved
    int reachedOne = -1; // sample at which it first reached 1
    float maximum = 0.0f;
    bool clampedAfterOvershoot = true;
};

// Calls updateDelay directly, without tick, so only the fade advances; sample counts start at 1.
FadeTiming measureFade (Lfo& lfo, int samples)
{
    FadeTiming timing;
    float previous = lfo.getDelayFade();

    for (int n = 1; n <= samples; ++n)
    {
        lfo.updateDelay();
        const float fade = lfo.getDelayFade();

        if (timing.firstRise < 0 && fade > 0.0f)
            timing.firstRise = n;
        if (timing.reachedOne < 0 && fade >= 1.0f)
            timing.reachedOne = n;
        // Once the fade has gone past 1, the next sample must be exactly 1.
        if (previous > 1.0f && fade != 1.0f)
            timing.clampedAfterOvershoot = false;

        timing.maximum = std::max (timing.maximum, fade);
        previous = fade;
    }

    return timing;
}
}

TEST_F (LfoFixture, AutomaticDelayWaitsThenFadesLinearly)
{
    for (float sampleRate : { 44100.0f, 96000.0f })
    {
        for (float t : { 1.0f, 0.5f, 0.01f })
        {
            params.lfoManualTriggerEnabled = false;
            params.lfoDelayTime = t;
            // The delay control is (10^t - 1) / 9: t = 1 gives 1, and t = 0.5 gives about 0.2403,
            // which means a wait of about 0.48 s.
            params.lfoDelay = (std::exp (std::log (10.0f) * t) - 1.0f) / 9.0f;
            Lfo lfo (sampleRate, &params);

            const double waitSeconds = 2.0 * params.lfoDelay;
            // The fade lasts 1 / (1.6 (1.2 - t)) seconds, for example 3.125 s at t = 1, which is a
            // step of 2 * delayStep * (1.2 - t) per sample.
            const double fadeSeconds = 1.0 / (1.6 * (1.2 - t));
            const auto timing = measureFade (lfo, (int) ((waitSeconds + fadeSeconds + 0.1) * sampleRate));

            SCOPED_TRACE (testing::Message() << "rate " << sampleRate << " t " << t);
            EXPECT_NEAR (waitSeconds * sampleRate, timing.firstRise, 1.5);
            EXPECT_NEAR (fadeSeconds, (timing.reachedOne - timing.firstRise) / (double) sampleRate, fadeSeconds * 0.005);

            // It may pass 1 by a single step, and is held at 1 the next sample.
            EXPECT_LE (timing.maximum, 1.0f + 2.0f * lfo.getDelayStep() * (1.2f - t) + 1e-6f);
            EXPECT_TRUE (timing.clampedAfterOvershoot);
        }
    }
}

TEST_F (LfoFixture, ReferenceFadeDurations)
{
    params.lfoDelay = 0.0f;

    struct Case
    {
        float t;
        double seconds;
    };
    for (const auto& c : { Case { 1.0f, 3.125 }, Case { 1.0e-4f, 0.52087 } })
    {
        params.lfoDelayTime = c.t;
        Lfo lfo (rate, &params);
        const auto timing = measureFade (lfo, 4 * 44100);
        // The +1 counts the first rising sample; t = 1e-4 gives 1 / (1.6 * 1.1999), about 0.52087
        // s.
        EXPECT_NEAR (c.seconds, (timing.reachedOne - timing.firstRise + 1) / 44100.0, c.seconds * 0.005) << c.t;
    }
}

TEST_F (LfoFixture, ZeroDelayTimeFadesInAtOnce)
{
    params.lfoDelayTime = 0.0f;
    params.lfoDelay = 1.0f; // ignored
    Lfo lfo (rate, &params);

    lfo.updateDelay();
    EXPECT_EQ (1.0f, lfo.getDelayFade());
}

TEST_F (LfoFixture, ManualTrigger)
{
    params.lfoManualTriggerEnabled = true;
    params.lfoDelayTime = 1.0f;
    // A full delay is set only to show that the manual trigger ignores the wait.
    params.lfoDelay = 1.0f; // the manual trigger does not wait
    Lfo lfo (rate, &params);
    setRate (1, 0.8f, lfo);

    // Enabled but not pressed: the LFO is muted, its triangle keeps moving.
    float lastTriangle = 0.0f;
    bool triangleMoved = false;
    for (int n = 0; n < 2000; ++n)
    {
        lfo.tick();
        // While enabled but not pressed, both published outputs stay at zero.
        ASSERT_EQ (0.0f, params.lfoValue);
        ASSERT_EQ (0.0f, params.lfoFilterValue);
        triangleMoved = triangleMoved || params.lfoTriangle != lastTriangle;
        lastTriangle = params.lfoTriangle;
    }
    EXPECT_TRUE (triangleMoved);

    // Pressed: fades in at once, at the automatic fade's speed.
    params.lfoManualTriggerActive = true;
    const auto timing = measureFade (lfo, 4 * 44100);
    EXPECT_EQ (1, timing.firstRise);
    // The fade uses the speed for delay time 1, so it reaches 1 after about 3.125 s.
    EXPECT_NEAR (3.125, timing.reachedOne / 44100.0, 3.125 * 0.005);
    EXPECT_TRUE (timing.clampedAfterOvershoot);

    params.lfoManualTriggerActive = false;
    lfo.updateDelay();
    EXPECT_EQ (0.0f, lfo.getDelayFade());

    params.lfoManualTriggerActive = true;
    // With a delay time of zero, pressing the trigger brings the fade straight to 1.
    params.lfoDelayTime = 0.0f;
    lfo.updateDelay();
    EXPECT_EQ (1.0f, lfo.getDelayFade());
}

//==============================================================================
TEST_F (LfoFixture, PublishesTriangleValueAndFilterValue)
{
    params.lfoDelayTime = 0.3f;
    params.lfoDelay = 0.0f;

    for (bool inverted : { false, true })
    {
        // Both LFOs publish into the same params, so the plain one's triangle is read before the
        // second tick overwrites it.
        Lfo plain (rate, &params), lfo (rate, &params);
        lfo.setWaveform (LfoCore::rectangleWave);
        plain.setWaveform (LfoCore::rectangleWave);
        lfo.setInverted (inverted);
        setRate (1, 0.6f, lfo);
        setRate (1, 0.6f, plain);

        bool sawNegative = false, sawPositive = false;

        for (int n = 0; n < 44100; ++n)
        {
            plain.tick();
            const float plainTriangle = params.lfoTriangle;
            const float plainOutput = plain.getOutput();

            lfo.tick();
            SCOPED_TRACE (testing::Message() << "inverted " << inverted << " sample " << n);

            // The triangle is neither smoothed, inverted nor faded.
            ASSERT_EQ (plainTriangle, params.lfoTriangle);
            ASSERT_EQ ((float) lfo.getCore().getTriangle(), params.lfoTriangle);
            ASSERT_EQ (inverted ? -plainOutput : plainOutput, lfo.getOutput());
            ASSERT_EQ (lfo.getDelayFade() * lfo.getOutput(), params.lfoValue);

            // The filter value is the output scaled by 0.42, with negative values made 1.1 times
            // larger, which gives -0.462 at the bottom.
            const float scaled = params.lfoValue * 0.42f;
            ASSERT_EQ (scaled < 0.0f ? scaled * 1.1f : scaled, params.lfoFilterValue);

            sawNegative = sawNegative || params.lfoValue < -0.5f;
            sawPositive = sawPositive || params.lfoValue > 0.5f;
        }

        EXPECT_TRUE (sawNegative && sawPositive);
    }

    // Full excursions: 0.42 up, 0.462 down.
    Lfo lfo (rate, &params);
    params.lfoDelayTime = 0.0f;
    lfo.setWaveform (LfoCore::rectangleWave);
    // Raw 0 is 0.001 Hz, so the rectangle holds +1 while 2000 ticks let the smoother settle before
    // and after the inversion.
    setRate (1, 0.0f, lfo);
    for (int n = 0; n < 2000; ++n)
        lfo.tick();
    EXPECT_NEAR (0.42f, params.lfoFilterValue, 1e-6f);
    lfo.setInverted (true);
    for (int n = 0; n < 2000; ++n)
        lfo.tick();
    EXPECT_NEAR (-0.462f, params.lfoFilterValue, 1e-6f);
}

TEST_F (LfoFixture, SampleRateChangeRestartsFadeAndRescalesRate)
{
    params.lfoDelayTime = 0.5f;
    Lfo lfo (rate, &params);
    setRate (2, 1.0f, lfo);

    for (int n = 0; n < 1000; ++n)
        lfo.tick();
    ASSERT_GT (lfo.getDelayFade(), 0.0f);

    const auto textBefore = lfo.getRateText();
    // A new sample rate restarts the fade and rescales the step and increment, but keeps the rate
    // text.
    lfo.setSampleRate (96000.0f);

    EXPECT_EQ (0.0f, lfo.getDelayFade());
    EXPECT_EQ (0, lfo.getDelayCounter());
    EXPECT_EQ (96000.0f, lfo.getSampleRate());
    EXPECT_EQ (96000.0f, lfo.getCore().getSampleRate());
    EXPECT_FLOAT_EQ (0.8f / 96000.0f, lfo.getDelayStep());
    // Mode 2 with raw 1.0 is 20 Hz, now spread over 96000 samples per second.
    EXPECT_DOUBLE_EQ (20.0 * 255.0 / 96000.0, lfo.getCore().getIncrement());
    EXPECT_EQ (textBefore, lfo.getRateText());

    // A zero or negative sample rate is replaced by 44100.
    for (float bad : { 0.0f, -48000.0f })
    {
        lfo.setSampleRate (bad);
        EXPECT_EQ (44100.0f, lfo.getSampleRate());
        EXPECT_EQ (44100.0f, lfo.getCore().getSampleRate());
        EXPECT_DOUBLE_EQ (20.0 * 255.0 / 44100.0, lfo.getCore().getIncrement());
    }
}

TEST_F (LfoFixture, FiniteAndBoundedAtEverySampleRateAndRate)
{
    for (float sampleRate : { 22050.0f, 44100.0f, 48000.0f, 88200.0f, 96000.0f, 176400.0f, 192000.0f })
    {
        Lfo lfo (sampleRate, &params);
        params.lfoDelayTime = 0.2f;
        params.lfoDelay = 0.0f;

        for (int mode : { 0, 1, 2 })
        {
            for (int step = 0; step <= 100; ++step)
            {
                // Alternating between 300 and 20 bpm puts synced rows at both ends of the tempo
                // range.
                params.bpm = step % 2 == 0 ? 300.0f : 20.0f;
                setRate (mode, (float) step / 100.0f, lfo);

                SCOPED_TRACE (testing::Message() << "rate " << sampleRate << " mode " << mode << " raw " << step);
                ASSERT_TRUE (std::isfinite (lfo.getRateHz()));
                ASSERT_GT (lfo.getCore().getIncrement(), 0.0);
                ASSERT_TRUE (std::isfinite (lfo.getCore().getIncrement()));

                // Cycles the waveform through indices 0 to 4 as the raw rate steps.
                lfo.setWaveform (step % 5);
                for (int n = 0; n < 64; ++n)
                {
                    lfo.tick();
                    ASSERT_TRUE (std::isfinite (params.lfoValue));
                    // The fade may sit one step above 1 for a sample.
                    ASSERT_LE (std::abs (params.lfoValue), 1.0001f);
                    ASSERT_LE (std::abs (params.lfoTriangle), 1.0f);
                    // 0.4621 is just above the 0.462 bottom of the filter value.
                    ASSERT_LE (std::abs (params.lfoFilterValue), 0.4621f);
                }
            }
        }
    }
}

TEST (LfoCore, NonsenseRatesKeepThePhaseInsideTheTables)
{
    // Whatever the rate, NaN, negative, huge or infinite, the phase must stay between 0 and two
    // cycles and the output must stay finite.
    for (double rateHz : { std::nan (""), -50.0, 1.0e9, (double) INFINITY })
    {
        LfoCore core (44100.0f);
        core.setRate (rateHz);

        for (int n = 0; n < 10; ++n)
        {
            const float out = core.tick (LfoCore::sineWave);
            ASSERT_TRUE (std::isfinite (out)) << rateHz;
            ASSERT_GE (core.getPhase(), 0.0) << rateHz;
            ASSERT_LE (core.getPhase(), 2.0 * LfoCore::cycleLength) << rateHz;
        }
    }
}
