/*
 * Drives Adsr, GateEnvelope and Glide sample by sample and compares stage lengths and values with
 * reference counts, reading and writing their public state directly. The helpers bring an Adsr to
 * a held level of exactly 1.0 and count release ticks until Idle, so decay and release tests start
 * from the same known state. Several tests overwrite a cached scale field and then tick, which
 * shows when each coefficient or step is rebuilt. Rate changes are checked for what they reset and
 * what they keep.
 */
#include "engine/Envelopes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <type_traits>

using namespace harlune;

namespace
{
using Stage = Adsr::Stage;

// All reference sample counts below hold at this rate.
constexpr float rate = 44100.0f;

// Inputs that play no part in the stage under test.
constexpr float anyTime = 0.5f;

template <typename Number>
bool isNormalOrZero (Number x)
{
    // Subnormal, infinite and NaN values count as failures, proving the level never decays into
    // denormals.
    const int kind = std::fpclassify (x);
    return kind == FP_NORMAL || kind == FP_ZERO;
}

/** Runs the attack and then a full sustain until the level sits exactly on
        1.0, the state a held note with sustain at maximum reaches. */
void holdAtFullLevel (Adsr& adsr, float release)
{
    // Stops once the attack has handed over to Decay and, with sustain 1, the level sits exactly
    // on 1.0 after the attack's overshoot; 1000 ticks is ample since attack time 0 ends in 39
    // ticks. The release argument also leaves its coefficient cached.
    for (int i = 0; i < 1000 && ! (adsr.stage == Stage::Decay && adsr.level == 1.0); ++i)
        adsr.tick (true, 0.0f, 0.0f, 1.0f, release);

    // An ASSERT in a void helper only returns from the helper; the failure is recorded but the
    // calling test carries on.
    ASSERT_EQ (Stage::Decay, adsr.stage);
    ASSERT_EQ (1.0, adsr.level);
}

/** Number of ticks from the current state until the release reaches Idle. */
int releaseLength (Adsr& adsr, float release, int limit)
{
    int samples = 0;

    // The limit stops a release that never reaches Idle, which then returns the limit instead of
    // hanging.
    while (adsr.stage != Stage::Idle && samples < limit)
    {
        adsr.tick (false, 0.0f, 0.0f, 1.0f, release);
        ++samples;
    }

    return samples;
}
}

//==============================================================================
// Over the longest stages a float level drifts by tens of samples (135,396
// instead of 135,394 for the slowest attack, 1,184,900 instead of 1,184,832 for
// the slowest release), so the sample counts below only hold in double.
static_assert (std::is_same<decltype (Adsr::level), double>::value, "the level accumulates in double");

TEST (Adsr, AttackReachesOneAfterTheReferenceSampleCounts)
{
    struct Case
    {
        float attack;
        int samples;
    };

    // Even attack time 0 takes 39 ticks; the counts for 1.0 and 0.1 are roughly proportional to
    // the time plus a small offset.
    for (const auto c : { Case { 0.0f, 39 }, Case { 1.0f, 135394 }, Case { 0.1f, 13575 } })
    {
        Adsr adsr (rate);
        float previous = 0.0f;
        float out = 0.0f;
        int samples = 0;

        // The tick that leaves Attack is counted, so samples includes the first output at or above
        // 1 and previous is the last one below it.
        while (adsr.stage == Stage::Attack && samples < 1000000)
        {
            previous = out;
            out = adsr.tick (true, c.attack, anyTime, 0.5f, anyTime);
            ++samples;
        }

        EXPECT_EQ (c.samples, samples) << "attack " << c.attack;
        EXPECT_LT (previous, 1.0f) << "attack " << c.attack;
        EXPECT_GE (out, 1.0f) << "attack " << c.attack;
    }
}

TEST (Adsr, FastestAttackOvershootsOneOnItsLastSample)
{
    Adsr adsr (rate);
    float out = 0.0f;

    for (int i = 0; i < 39; ++i)
        out = adsr.tick (true, 0.0f, anyTime, 0.5f, anyTime);

    // The attack is not clamped at 1: its last tick lands near 1.00617 and the stage becomes Decay
    // on that same tick.
    EXPECT_NEAR (1.00617f, out, 5e-6f);
    EXPECT_EQ (Stage::Decay, adsr.stage);
}

TEST (Adsr, DecayFromFullLevelReachesZeroSustainAfterTheReferenceSampleCounts)
{
    struct Case
    {
        float decay;
        int samples;
    };

    // With sustain 0 the level must reach exactly 0.0, not a tiny residue, and the stage stays
    // Decay, which holds the sustain.
    for (const auto c : { Case { 0.0f, 23 }, Case { 1.0f, 1001367 } })
    {
        Adsr adsr (rate);
        holdAtFullLevel (adsr, anyTime);

        float out = 1.0f;
        int samples = 0;

        while (out != 0.0f && samples < 2000000)
        {
            out = adsr.tick (true, 0.0f, c.decay, 0.0f, anyTime);
            ++samples;
        }

        EXPECT_EQ (c.samples, samples) << "decay " << c.decay;
        EXPECT_EQ (0.0, adsr.level);
        EXPECT_EQ (Stage::Decay, adsr.stage) << "the sustain is held by the Decay stage";
    }
}

TEST (Adsr, ReleaseFromFullLevelReachesIdleAfterTheReferenceSampleCounts)
{
    struct Case
    {
        float release;
        int samples;
    };

    // releaseLength counts the tick that enters Idle: 62 ticks for release time 0 and 1184832 for
    // time 1, from a level of 1.0.
    for (const auto c : { Case { 0.0f, 62 }, Case { 1.0f, 1184832 } })
    {
        Adsr adsr (rate);
        holdAtFullLevel (adsr, c.release);

        EXPECT_EQ (c.samples, releaseLength (adsr, c.release, 2000000)) << "release " << c.release;
        EXPECT_EQ (0.0, adsr.level);
    }
}

TEST (Adsr, SustainChangesDuringDecay)
{
    Adsr adsr (rate);
    holdAtFullLevel (adsr, anyTime);

    // Halfway down a slow decay towards 0.
    while (adsr.level > 0.5)
        adsr.tick (true, 0.0f, 0.3f, 0.0f, anyTime);

    // Raised above the current level: taken at once.
    EXPECT_EQ (0.8f, adsr.tick (true, 0.0f, 0.3f, 0.8f, anyTime));
    // A second tick at the same raised sustain returns the same value, so the level now rests on
    // the sustain.
    EXPECT_EQ (0.8f, adsr.tick (true, 0.0f, 0.3f, 0.8f, anyTime));

    // Lowered: the level glides down to it instead of jumping.
    const float next = adsr.tick (true, 0.0f, 0.3f, 0.2f, anyTime);
    // With decay time 0.3 one tick moves the level only part of the way from 0.8 towards 0.2.
    EXPECT_LT (next, 0.8f);
    EXPECT_GT (next, 0.7f);
    EXPECT_EQ (Stage::Decay, adsr.stage);
}

TEST (Adsr, GateOffReleasesFromTheCurrentLevelOfAnyStage)
{
    Adsr adsr (rate);

    // Attack time 1 needs 135394 ticks, so after 20000 the envelope is still in Attack, giving a
    // level strictly between 0 and 1 to release from.
    for (int i = 0; i < 20000; ++i)
        adsr.tick (true, 1.0f, anyTime, 0.5f, anyTime);

    ASSERT_EQ (Stage::Attack, adsr.stage);
    const double attackLevel = adsr.level;
    ASSERT_GT (attackLevel, 0.15);
    ASSERT_LT (attackLevel, 1.0);

    // The release runs on the very tick that sees the gate off, one step down
    // from where the attack stood.
    const float out = adsr.tick (false, 1.0f, anyTime, 0.5f, 0.0f);
    EXPECT_EQ (Stage::Release, adsr.stage);
    // Below the attack level but above 90 % of it: the release steps down from the current level
    // rather than jumping.
    EXPECT_LT (out, (float) attackLevel);
    EXPECT_GT (out, (float) attackLevel * 0.9f);

    // Gate back on (sustain pedal pressed again) does not stop the release.
    const float later = adsr.tick (true, 1.0f, anyTime, 0.5f, 0.0f);
    // A gate that returns during Release does not restart the attack; only startAttack does.
    EXPECT_EQ (Stage::Release, adsr.stage);
    EXPECT_LT (later, out);

    releaseLength (adsr, 0.0f, 1000);
    ASSERT_EQ (Stage::Idle, adsr.stage);

    // Idle stays Idle at 0 whatever the gate.
    EXPECT_EQ (0.0f, adsr.tick (true, 0.0f, 0.0f, 1.0f, 0.0f));
    EXPECT_EQ (Stage::Idle, adsr.stage);
}

TEST (Adsr, NoteOnRestartsTheAttack)
{
    Adsr adsr (rate);
    holdAtFullLevel (adsr, 0.0f);

    // Restarted during the release: the attack climbs from where it is.
    for (int i = 0; i < 10; ++i)
        adsr.tick (false, 0.0f, 0.0f, 1.0f, 0.0f);

    const double releasing = adsr.level;
    ASSERT_GT (releasing, 0.0);
    // clearLevelIfIdle leaves the level alone while releasing, so a retriggered note climbs from
    // there.
    adsr.clearLevelIfIdle();
    EXPECT_EQ (releasing, adsr.level);

    adsr.startAttack();
    EXPECT_GT (adsr.tick (true, 1.0f, 0.0f, 1.0f, 0.0f), (float) releasing);
    EXPECT_EQ (Stage::Attack, adsr.stage);

    // Restarted after it finished: from 0.
    releaseLength (adsr, 0.0f, 1000);
    ASSERT_TRUE (adsr.isIdle());
    adsr.level = 0.25; // whatever a finished envelope holds, the next note starts at 0
    // The envelope is Idle here, so the level is cleared and the next attack starts from 0.
    adsr.clearLevelIfIdle();
    adsr.startAttack();
    EXPECT_EQ (0.0, adsr.level);
    EXPECT_FALSE (adsr.isIdle());
}

TEST (Adsr, CoefficientIsRecomputedOnlyWhenItsInputChanges)
{
    Adsr adsr (rate);
    adsr.tick (true, 0.3f, 0.4f, 0.5f, 0.6f);

    // Each coefficient is (time + offset) × timeScale × factor with timeScale = rate × 3.5 =
    // 154350; attack 0.3 gives 0.30028 × 154350 × 3.5 ≈ 162218.8. Exact equality ties the test to
    // this order of operations.
    EXPECT_EQ ((0.3f + 0.00028f) * (rate * 3.5f) * 3.5f, adsr.attackCoefficient);
    EXPECT_EQ ((0.4f + 0.00002f) * (rate * 3.5f) * 1.4f, adsr.decayCoefficient);
    EXPECT_EQ ((0.6f + 0.00005f) * (rate * 3.5f) * 4.0f, adsr.releaseCoefficient);

    // A changed time scale shows which coefficients get recomputed.
    adsr.timeScale = 1000.0f;
    // Writing timeScale directly recomputes nothing; a tick rebuilds only a coefficient whose own
    // time input differs from its cached one.
    const float attackBefore = adsr.attackCoefficient;
    const float decayBefore = adsr.decayCoefficient;
    const float releaseBefore = adsr.releaseCoefficient;

    for (int i = 0; i < 10; ++i)
        adsr.tick (true, 0.3f, 0.4f, 0.5f, 0.6f);

    EXPECT_EQ (attackBefore, adsr.attackCoefficient);
    EXPECT_EQ (decayBefore, adsr.decayCoefficient);
    EXPECT_EQ (releaseBefore, adsr.releaseCoefficient);

    // Each coefficient follows only its own input.
    adsr.tick (true, 0.3f, 0.41f, 0.5f, 0.6f);
    EXPECT_EQ (attackBefore, adsr.attackCoefficient);
    // Only decay changed, so only it is rebuilt, now with the overwritten timeScale: 0.41002 ×
    // 1000 × 1.4 ≈ 574.03.
    EXPECT_EQ ((0.41f + 0.00002f) * 1000.0f * 1.4f, adsr.decayCoefficient);
    EXPECT_EQ (releaseBefore, adsr.releaseCoefficient);
    EXPECT_EQ (0.41f, adsr.lastDecay);

    adsr.tick (true, 0.31f, 0.41f, 0.5f, 0.61f);
    EXPECT_EQ ((0.31f + 0.00028f) * 1000.0f * 3.5f, adsr.attackCoefficient);
    EXPECT_EQ ((0.61f + 0.00005f) * 1000.0f * 4.0f, adsr.releaseCoefficient);
}

TEST (Adsr, SampleRateSetUpRestartsAndForgetsTheCachedCoefficients)
{
    Adsr adsr (rate);
    holdAtFullLevel (adsr, 0.2f);
    const float coefficientAt44k = adsr.releaseCoefficient;

    adsr.setSampleRate (96000.0f);
    // setSampleRate restarts in Attack at level 0 and sets timeScale to 96000 × 3.5 = 336000.
    EXPECT_EQ (Stage::Attack, adsr.stage);
    EXPECT_EQ (0.0, adsr.level);
    EXPECT_EQ (96000.0f * 3.5f, adsr.timeScale);

    // Same inputs as before, but the coefficients must follow the new rate.
    adsr.tick (true, 0.0f, 0.0f, 1.0f, 0.2f);
    // The release input 0.2 matches the cached one, yet the coefficient follows the new rate, so
    // setSampleRate must have dropped the cached inputs; otherwise the 44.1 kHz value would stay.
    EXPECT_EQ ((0.2f + 0.00005f) * (96000.0f * 3.5f) * 4.0f, adsr.releaseCoefficient);
    EXPECT_NE (coefficientAt44k, adsr.releaseCoefficient);
}

TEST (Adsr, StageTimesScaleWithTheSampleRateAndStayClean)
{
    // Inputs up to 1.8: a control at maximum times the largest voice spread
    // and tuning factor.
    const float rates[] = { 22050.0f, 44100.0f, 48000.0f, 88200.0f, 96000.0f, 176400.0f, 192000.0f };
    const float times[] = { 0.0f, 0.1f, 1.0f, 1.8f };
    const float sustains[] = { 0.0f, 0.5f, 1.0f };

    for (const float sampleRate : rates)
    {
        for (const float time : times)
        {
            for (const float sustain : sustains)
            {
                Adsr adsr (sampleRate);
                bool clean = true;
                long samples[4] = {};
                const long limit = 40000000;

                // Ticks one stage until its done predicate holds or the limit is hit, counting per
                // stage and marking the run unclean on any non-normal output or level; the same
                // time drives attack, decay and release.
                auto run = [&] (bool gate, int stageIndex, auto done)
                {
                    while (! done() && samples[stageIndex] < limit)
                    {
                        const float out = adsr.tick (gate, time, time, sustain, time);
                        clean = clean && isNormalOrZero (out) && isNormalOrZero (adsr.level);
                        ++samples[stageIndex];
                    }
                };

                run (true, 0, [&]
                     { return adsr.stage != Stage::Attack; });
                // Decay ends only when the double level equals the sustain exactly, so it must
                // land on it; the 40 million cap catches a level that never arrives.
                run (true, 1, [&]
                     { return adsr.level == (double) sustain; });
                // 1000 ticks of holding at the sustain before the gate goes off for the release.
                run (true, 2, [&]
                     { return samples[2] >= 1000; }); // sustaining
                run (false, 3, [&]
                     { return adsr.isIdle(); });

                const auto where = ::testing::Message() << sampleRate << " Hz, time " << time << ", sustain " << sustain;
                EXPECT_TRUE (clean) << where;
                EXPECT_TRUE (adsr.isIdle()) << where;
                EXPECT_LT (samples[0], limit) << where;
                EXPECT_LT (samples[1], limit) << where;

                // The stage durations in seconds do not depend on the rate.
                if (time == 0.1f && sustain == 0.5f)
                {
                    // 13575 samples is the 0.1 attack at 44.1 kHz, about 0.3078 s; every other
                    // rate must match that within 0.1 ms.
                    EXPECT_NEAR (13575.0 / 44100.0, samples[0] / (double) sampleRate, 1e-4) << where;
                }
            }
        }
    }
}

//==============================================================================
TEST (GateEnvelope, SampleRateSetUpLeavesAVoiceNotSilent)
{
    GateEnvelope gateEnvelope (rate);
    gateEnvelope.level = 0.5f;
    gateEnvelope.active = 0.0f;

    gateEnvelope.setSampleRate (48000.0f);
    EXPECT_EQ (0.0f, gateEnvelope.level);
    EXPECT_EQ (1.0f, gateEnvelope.active);
    EXPECT_FALSE (gateEnvelope.isSilent());
    // Steps are 700/rate upwards and 640/rate downwards, so opening takes about rate/700 ticks and
    // closing about rate/640.
    EXPECT_EQ (700.0f / 48000.0f, gateEnvelope.attackStep);
    EXPECT_EQ (640.0f / 48000.0f, gateEnvelope.releaseStep);
}

TEST (GateEnvelope, SilentOnlyWhenInactiveAndClosed)
{
    GateEnvelope gateEnvelope (rate);

    struct Case
    {
        float active;
        float level;
        bool silent;
    };

    // Only active 0 together with level exactly 0 is silent; any nonzero level or active flag
    // keeps the voice running.
    for (const auto c : { Case { 0.0f, 0.0f, true }, Case { 0.0f, 0.01f, false },
                          Case { 1.0f, 0.0f, false }, Case { 1.0f, 1.0f, false } })
    {
        gateEnvelope.active = c.active;
        gateEnvelope.level = c.level;
        EXPECT_EQ (c.silent, gateEnvelope.isSilent()) << c.active << " " << c.level;
    }
}

TEST (GateEnvelope, GateModeRampsUpAndDown)
{
    GateEnvelope gateEnvelope (rate);
    int samples = 0;

    // 63 steps of 700/44100 land exactly on 1.0 in single precision.
    while (gateEnvelope.level < 1.0f && samples < 1000)
    {
        gateEnvelope.tick (false, true, true);
        EXPECT_EQ (1.0f, gateEnvelope.active);
        ++samples;
    }

    // 63 × 700/44100 is exactly 1.0 in float; closing needs 69 steps because 68 × 640/44100 ≈
    // 0.987 still leaves a remainder, which the last step clamps to 0.
    EXPECT_EQ (63, samples);
    EXPECT_EQ (1.0f, gateEnvelope.tick (false, true, true)) << "never above 1";

    samples = 0;

    while (gateEnvelope.level > 0.0f && samples < 1000)
    {
        gateEnvelope.tick (false, false, false);
        EXPECT_EQ (0.0f, gateEnvelope.active);
        ++samples;
    }

    EXPECT_EQ (69, samples);
    EXPECT_EQ (0.0f, gateEnvelope.tick (false, false, false)) << "never below 0";
    EXPECT_TRUE (gateEnvelope.isSilent());
}

TEST (GateEnvelope, EnvelopeModeHoldsOpenUntilTheAdsrIsIdle)
{
    GateEnvelope gateEnvelope (rate);

    // Open at once, whatever the gate says.
    EXPECT_EQ (1.0f, gateEnvelope.tick (true, false, false));
    EXPECT_EQ (1.0f, gateEnvelope.active);

    // With the first argument true the level jumps to 1 and stays there while the second argument
    // is false, whatever the third does.
    for (int i = 0; i < 500; ++i)
        EXPECT_EQ (1.0f, gateEnvelope.tick (true, false, i % 2 == 0));

    int samples = 0;

    while (gateEnvelope.level > 0.0f && samples < 1000)
    {
        // Once the second argument turns true in this mode the envelope goes inactive and closes
        // at the normal step, taking the same 69 ticks as gate mode.
        gateEnvelope.tick (true, true, true);
        EXPECT_EQ (0.0f, gateEnvelope.active);
        ++samples;
    }

    EXPECT_EQ (69, samples);
    EXPECT_TRUE (gateEnvelope.isSilent());
}

TEST (GateEnvelope, RampTimesFollowTheSampleRate)
{
    for (const float sampleRate : { 22050.0f, 48000.0f, 96000.0f, 192000.0f })
    {
        GateEnvelope gateEnvelope (sampleRate);
        int opening = 0;
        int closing = 0;

        while (gateEnvelope.level < 1.0f && opening < 10000)
        {
            gateEnvelope.tick (false, true, true);
            ++opening;
        }

        while (gateEnvelope.level > 0.0f && closing < 10000)
        {
            gateEnvelope.tick (false, false, false);
            ++closing;
        }

        // For example 192000/700 ≈ 274.3 ticks to open, so both ramps last the same time in
        // seconds at every rate.
        EXPECT_NEAR (sampleRate / 700.0f, opening, 1.0f) << sampleRate;
        EXPECT_NEAR (sampleRate / 640.0f, closing, 1.0f) << sampleRate;
    }
}

//==============================================================================
TEST (Glide, StepsPerSampleAt44k)
{
    struct Case
    {
        float intensity;
        float step;
        double secondsPerOctave;
    };

    // For 12 semitones intensity 0 needs 12/0.0178156 ≈ 673.6, so 674 ticks; 0.5 needs about 21180
    // ticks, 0.48 s; 1.0 about 119988 ticks, 2.72 s.
    for (const auto c : { Case { 0.0f, 0.0178156f, 674.0 / 44100.0 }, Case { 0.5f, 0.00056656f, 0.48 },
                          Case { 1.0f, 0.00010001f, 2.72 } })
    {
        Glide glide (rate);
        glide.jumpTo (60.0f);

        // Starts at 1 because the tick in the loop condition that first returns 72 is itself
        // counted.
        int samples = 1;

        while (glide.tick (72.0f, c.intensity, true) != 72.0f && samples < 1000000)
            ++samples;

        EXPECT_NEAR (c.step, glide.step, c.step * 1e-5f) << c.intensity;
        // The pitch is a float: near 70 semitones the slowest step rounds to
        // whole units of its resolution, which stretches the glide by under 1 %.
        EXPECT_NEAR (c.secondsPerOctave, samples / (double) rate, c.secondsPerOctave * 0.01) << c.intensity;

        if (c.intensity == 0.0f)
        {
            EXPECT_EQ (674, samples);
        }
    }
}

TEST (Glide, ReachesTheTargetExactlyFromEitherSideAndStaysThere)
{
    for (const float start : { 30.5f, 90.25f })
    {
        Glide glide (rate);
        glide.jumpTo (start);
        const float target = 61.37f;
        float previous = start;

        for (int i = 0; i < 2000; ++i)
        {
            const float pitch = glide.tick (target, 0.0f, true);

            // Moves monotonically and never overshoots.
            const bool upwards = start < target;
            // Distances of 30.87 and 28.88 semitones take under 2000 ticks at intensity 0; the
            // final step is clamped so value ends exactly on the target.
            EXPECT_TRUE (upwards ? (pitch >= previous && pitch <= target)
                                 : (pitch <= previous && pitch >= target))
                << i;

            previous = pitch;
        }

        EXPECT_EQ (target, glide.value) << start;
    }
}

TEST (Glide, DisabledJumpsToTheTargetAndStoresIt)
{
    Glide glide (rate);
    EXPECT_EQ (42.0f, glide.value) << "a voice that never played glides from 42";

    // Disabled, the tick returns the target and stores it, so the next enabled tick moves one
    // intensity-0 step from 64 towards 70.
    EXPECT_EQ (64.0f, glide.tick (64.0f, 0.0f, false));
    EXPECT_EQ (64.0f, glide.value);

    // The next glide starts from the stored pitch.
    EXPECT_FLOAT_EQ (64.0f + 0.0178156f, glide.tick (70.0f, 0.0f, true));
}

TEST (Glide, FirstGlideStartsFrom42)
{
    Glide glide (rate);
    // From 42 the first step has the same size upwards towards 60 and downwards towards 12.
    EXPECT_FLOAT_EQ (42.0f + 0.0178156f, glide.tick (60.0f, 0.0f, true));

    Glide downwards (rate);
    EXPECT_FLOAT_EQ (42.0f - 0.0178156f, downwards.tick (12.0f, 0.0f, true));
}

TEST (Glide, StepIsRecomputedOnlyWhenIntensityOrRateChanges)
{
    Glide glide (rate);
    glide.tick (60.0f, 0.5f, true);
    const float stepAt44k = glide.step;

    // A changed scale shows whether the step is recomputed.
    glide.rateScale = 2.0f;
    glide.tick (60.0f, 0.5f, true);
    // Same intensity, so the overwritten rateScale is not applied and the step is not rebuilt.
    EXPECT_EQ (stepAt44k, glide.step);

    // Disabled ticks leave the cache alone.
    glide.tick (60.0f, 0.7f, false);
    // A disabled tick does not record its intensity of 0.7.
    EXPECT_EQ (0.5f, glide.lastIntensity);

    glide.tick (60.0f, 0.25f, true);
    EXPECT_EQ (0.25f, glide.lastIntensity);

    // A new rate keeps the pitch but makes the same intensity follow the rate.
    Glide atNewRate (rate);
    atNewRate.tick (60.0f, 0.5f, true);
    atNewRate.jumpTo (50.0f);
    // setSampleRate keeps the pitch but forces a rebuild, so intensity 0.5 at 88.2 kHz gives half
    // the 44.1 kHz step and the same seconds per octave.
    atNewRate.setSampleRate (88200.0f);
    EXPECT_EQ (50.0f, atNewRate.value);
    atNewRate.tick (60.0f, 0.5f, true);
    EXPECT_FLOAT_EQ (stepAt44k / 2.0f, atNewRate.step);
}

TEST (Glide, ExtremesStayFiniteAtEveryRate)
{
    for (const float sampleRate : { 22050.0f, 44100.0f, 96000.0f, 192000.0f })
    {
        for (const float intensity : { 0.0f, 1.0f })
        {
            Glide glide (sampleRate);
            glide.jumpTo (0.0f);

            // Intensity 1 at 192 kHz has a step of about 2.3e-5, so 0 to 127 takes about 5.5
            // million ticks; the 10 million cap stops a glide that stalls.
            for (int i = 0; i < 10000000 && glide.value != 127.0f; ++i)
                ASSERT_TRUE (std::isfinite (glide.tick (127.0f, intensity, true)));

            EXPECT_EQ (127.0f, glide.value) << sampleRate << " " << intensity;
            EXPECT_TRUE (std::fpclassify (glide.step) == FP_NORMAL) << sampleRate << " " << intensity;
        }
    }
}
