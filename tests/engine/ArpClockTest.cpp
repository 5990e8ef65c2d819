/*
 * Checks ArpClock through its public getters. A free rate gives a fixed number of steps per
 * second, and a synced rate maps a 0-to-1 value onto four note lengths scaled by a tempo factor.
 * External sync steps only on MIDI clocks or explicit triggers, and host alignment puts the phase
 * on the host's beat grid. Each test builds a fresh clock at 44100 Hz and calls tick once per
 * simulated sample, so step counts and increments are checked against exact sample arithmetic.
 */
#include "engine/ArpClock.h"

#include "harness/EngineRig.h"
#include "support/JuceGTest.h"

using namespace harlune;
using harlune::test::str;

namespace
{
// Sample rate shared by every clock here; increments are turned back into steps per second by
// multiplying by it.
constexpr float rate = 44100.0f;

// Counts how many of the given samples produce a step, calling tick once per sample.
int countSteps (ArpClock& clock, int samples)
{
    int steps = 0;

    for (int i = 0; i < samples; ++i)
        if (clock.tick())
            ++steps;

    return steps;
}

// Host position that is playing at the given quarter-note position, at 120 BPM unless another
// tempo is given.
HostPosition playingAt (double ppq, double bpm = 120.0)
{
    return test::hostPlaying (ppq, bpm);
}

// One table row: the raw rate control value, the tempo factor, and the expected steps per second
// and rate text.
struct RateCase
{
    float value;
    double tempoFactor;
    double stepsPerSecond;
    const char* text;
};
}

//==============================================================================
TEST (ArpClock, StartsFreeAtThirteenStepsPerSecond)
{
    ArpClock clock (rate);

    EXPECT_FALSE (clock.isSynced());
    EXPECT_NEAR (13.0, clock.getIncrement() * rate, 1e-9);
    EXPECT_EQ (str ("13.00"), clock.getRateText());
    EXPECT_EQ (1.0, clock.getSyncFactor());
    EXPECT_EQ (1.0, clock.getTempoFactor());
    EXPECT_EQ (4.0, clock.getStepsPerBeat());
}

TEST (ArpClock, FreeRates)
{
    const RateCase cases[] = {
        { 0.0f, 1.0, 1.0, "1.00" },
        { 0.25f, 1.0, 7.0, "7.00" },
        { 1.0f, 1.0, 25.0, "25.00" },
    };

    for (const auto& c : cases)
    {
        ArpClock clock (rate);
        // Switching to sync first checks that setFreeRate leaves synced mode again.
        clock.setSyncRate (1.0f, 120.0);
        // The three values lie on a straight line from 1 to 25 steps per second: 0.25 gives 1 +
        // 0.25 × 24 = 7.
        clock.setFreeRate (c.value);

        SCOPED_TRACE (c.value);
        EXPECT_FALSE (clock.isSynced());
        EXPECT_NEAR (c.stepsPerSecond, clock.getIncrement() * rate, 1e-9);
        EXPECT_EQ (str (c.text), clock.getRateText());

        // Two seconds and half a step more: exactly two seconds' worth.
        const int samples = (int) (rate * 2.0f + rate * 0.5f / (float) c.stepsPerSecond);
        // At 25 steps per second this is 88200 + 882 = 89082 samples, which must give 50 steps;
        // the half step keeps the count away from a boundary where the last step could go either
        // way.
        EXPECT_EQ ((int) (2.0 * c.stepsPerSecond), countSteps (clock, samples));
    }
}

TEST (ArpClock, SyncedRatesAt120Bpm)
{
    // At 120 BPM there are two beats a second, so 1/16 (four steps per beat) is 8 steps per second
    // and 1/8 is 4, and a tempo factor of 0.75 turns the 8 into 6. 0.5 lies halfway between the
    // second and third values and is expected to pick the third.
    const RateCase cases[] = {
        { 0.0f, 1.0, 4.0, "1/8" },
        { 1.0f / 3.0f, 1.0, 8.0, "1/16" },
        { 2.0f / 3.0f, 1.0, 16.0, "1/32" },
        { 1.0f, 1.0, 24.0, "1/64" },
        { 1.0f / 3.0f, 0.75, 6.0, "1/16" },
        { 0.1f, 1.0, 4.0, "1/8" }, // rounds to the nearest of four
        { 0.5f, 1.0, 16.0, "1/32" },
    };

    for (const auto& c : cases)
    {
        ArpClock clock (rate);
        clock.setTempoFactor (c.tempoFactor);
        // The tempo factor is set first, and the 0.75 row shows that setSyncRate already includes
        // it in the increment.
        clock.setSyncRate (c.value, 120.0);

        SCOPED_TRACE (c.value);
        EXPECT_TRUE (clock.isSynced());
        EXPECT_EQ (120.0, clock.getBpm());
        EXPECT_NEAR (c.stepsPerSecond, clock.getIncrement() * rate, 1e-9);
        EXPECT_EQ (str (c.text), clock.getRateText());

        const int samples = (int) (rate * 2.0f + rate * 0.5f / (float) c.stepsPerSecond);
        EXPECT_EQ ((int) (2.0 * c.stepsPerSecond), countSteps (clock, samples));
    }
}

TEST (ArpClock, SyncTextKeepsTextForOtherFactors)
{
    // Factor 2 gives "1/32"; factors 4 and 0.75 are then expected to leave that text as it was.
    ArpClock clock (rate);
    clock.setSyncText (2.0);
    EXPECT_EQ (str ("1/32"), clock.getRateText());

    clock.setSyncText (4.0);
    clock.setSyncText (0.75);
    EXPECT_EQ (str ("1/32"), clock.getRateText());
}

TEST (ArpClock, SampleRateTakesEffectWithTheNextRateCall)
{
    ArpClock clock (rate);
    clock.setFreeRate (0.0);
    // The new sample rate alone leaves the increment at 1/44100 for one step per second; the next
    // setFreeRate recomputes it as 1/48000.
    clock.setSampleRate (48000.0f);

    EXPECT_NEAR (1.0 / rate, clock.getIncrement(), 1e-15);

    clock.setFreeRate (0.0);
    EXPECT_NEAR (1.0 / 48000.0, clock.getIncrement(), 1e-15);
}

//==============================================================================
TEST (ArpClock, MidiClockStepsEveryNClocks)
{
    struct Case
    {
        float rawRate;
        int clocksPerStep;
    };
    // Each of the four synced values maps to a fixed number of MIDI clocks per step: 12, 6, 3 and
    // 2.
    const Case cases[] = { { 0.0f, 12 }, { 1.0f / 3.0f, 6 }, { 2.0f / 3.0f, 3 }, { 1.0f, 2 } };

    for (const auto& c : cases)
    {
        ArpClock clock (rate);
        clock.setSyncRate (c.rawRate, 120.0);
        clock.setExternalSync (true);

        SCOPED_TRACE (c.clocksPerStep);

        // Clocks for four whole steps; only every clocksPerStep-th clock leaves a trigger pending.
        for (int n = 1; n <= 4 * c.clocksPerStep; ++n)
        {
            clock.midiClockTick();
            EXPECT_EQ (n % c.clocksPerStep == 0, clock.isStepTriggerPending()) << "clock " << n;

            // The pending step is taken by the next rendered sample, and only then.
            EXPECT_EQ (n % c.clocksPerStep == 0, clock.tick());
            // A second tick for the same clock finds the trigger already taken.
            EXPECT_FALSE (clock.tick());
        }
    }
}

TEST (ArpClock, MidiStartRestartsTheCountWithoutAStep)
{
    ArpClock clock (rate);
    // At 1/16 a step needs 6 clocks.
    clock.setSyncRate (1.0f / 3.0f, 120.0);
    clock.setExternalSync (true);

    for (int i = 0; i < 4; ++i)
        clock.midiClockTick();

    // After 4 of 6 clocks, the restart drops the count to zero and raises no step, so the next
    // step needs 6 more clocks, not 2.
    clock.restartMidiClockCount();
    EXPECT_EQ (0, clock.getMidiClockCounter());
    EXPECT_FALSE (clock.isStepTriggerPending());

    for (int i = 0; i < 5; ++i)
        clock.midiClockTick();

    EXPECT_FALSE (clock.isStepTriggerPending());
    clock.midiClockTick();
    EXPECT_TRUE (clock.isStepTriggerPending());
}

TEST (ArpClock, ExternalSyncStepsOnlyOnTriggersWhenSynced)
{
    ArpClock clock (rate);
    clock.setSyncRate (1.0f, 120.0);
    clock.setExternalSync (true);

    // Synced with external sync, a whole second of samples gives no step and leaves the phase at
    // 0.
    EXPECT_EQ (0, countSteps (clock, 44100));
    EXPECT_EQ (0.0, clock.getPhase());

    // An explicit trigger gives exactly one step within the next 100 samples.
    clock.triggerStep();
    EXPECT_EQ (1, countSteps (clock, 100));

    // A free rate ignores external sync and keeps its own steps.
    clock.setFreeRate (1.0);
    // 25 steps per second is one step per 1764 samples; 44100 + 882 samples is one second plus
    // half a step, so 25 steps.
    EXPECT_EQ (25, countSteps (clock, 44100 + 882));
}

//==============================================================================
TEST (ArpClock, HostAlignmentPutsThePhaseOnTheHostGrid)
{
    ArpClock clock (rate);
    // A tempo factor of 0.75 with 1/32 (sync factor 2 at four steps per beat) gives 6 steps per
    // beat.
    clock.setTempoFactor (0.75);
    clock.setSyncRate (2.0f / 3.0f, 100.0);

    // The host tempo replaces the 100 BPM given to setSyncRate.
    clock.alignToHost (playingAt (10.3, 90.3));

    // The tempo comes back at float precision.
    EXPECT_EQ ((double) 90.3f, clock.getBpm());
    // 2 × 10.3 × 0.75 × 4 = 61.8 steps since the start, so the phase becomes the fraction 0.8, up
    // to rounding.
    const double x = 2.0 * 10.3 * 0.75 * 4.0;
    EXPECT_EQ (x - std::floor (x), clock.getPhase());
    // 6 steps per beat at 90.3 BPM is 6 × 90.3 / 60 = 9.03 steps per second, divided by 44100 for
    // the increment per sample.
    EXPECT_EQ (4.0 * 2.0 * 0.75 / ((double) rate * 60.0 / (double) 90.3f), clock.getIncrement());
    EXPECT_FALSE (clock.isStepForced());
}

TEST (ArpClock, HostCrossingAStepBoundaryFirstForcesOneStep)
{
    ArpClock clock (rate);
    // 1/16 at 120 BPM.
    clock.setSyncRate (1.0f / 3.0f, 120.0);

    // One sixteenth is a quarter of a beat: ppq 1.2475 is 0.99 of step 4.
    clock.alignToHost (playingAt (1.2475));
    EXPECT_NEAR (0.99, clock.getPhase(), 1e-9);
    EXPECT_FALSE (clock.isStepForced());

    // 1.2525 × 4 = 5.01, so the host moved past the start of step 5, from phase 0.99 to 0.01.
    clock.alignToHost (playingAt (1.2525));
    EXPECT_NEAR (0.01, clock.getPhase(), 1e-9);
    EXPECT_TRUE (clock.isStepForced());

    // The forced step is taken on the next tick, and that tick clears the flag.
    EXPECT_TRUE (clock.tick());
    EXPECT_NEAR (0.01, clock.getPhase(), 1e-9); // the forced step does not advance the phase
    EXPECT_FALSE (clock.isStepForced());
    EXPECT_FALSE (clock.tick());
}

TEST (ArpClock, NoForcedStepBelowTheThresholds)
{
    struct Case
    {
        double firstPpq, secondPpq;
    };
    // Phase 0.94 before the wrap; a fraction of 0.5 after it.
    const Case cases[] = { { 1.235, 1.2525 }, { 1.2475, 1.375 } };

    for (const auto& c : cases)
    {
        ArpClock clock (rate);
        clock.setSyncRate (1.0f / 3.0f, 120.0);
        clock.alignToHost (playingAt (c.firstPpq));
        clock.alignToHost (playingAt (c.secondPpq));
        EXPECT_FALSE (clock.isStepForced()) << c.firstPpq << " -> " << c.secondPpq;
    }
}

TEST (ArpClock, HostStoppedOrWithoutTimeSignatureOnlyGivesTheTempo)
{
    // Three host positions, each lacking one thing the grid alignment needs: playback, a time
    // signature denominator or a numerator.
    auto stopped = playingAt (1.3, 133.0);
    stopped.isPlaying = false;
    auto noSignature = playingAt (1.3, 133.0);
    noSignature.timeSigDenominator = 0;
    auto noNumerator = playingAt (1.3, 133.0);
    noNumerator.timeSigNumerator = 0;

    for (const auto& p : { stopped, noSignature, noNumerator })
    {
        ArpClock clock (rate);
        clock.setSyncRate (1.0f / 3.0f, 120.0);
        const double increment = clock.getIncrement();

        // Only the tempo is taken: the increment keeps its 120 BPM value and the phase stays 0.
        clock.alignToHost (p);

        EXPECT_EQ (133.0, clock.getBpm());
        EXPECT_EQ (increment, clock.getIncrement());
        EXPECT_EQ (0.0, clock.getPhase());
    }
}
