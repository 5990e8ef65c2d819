/*
 * Turns the rate settings into a per-sample phase increment and decides on which samples the
 * arpeggiator steps. The rate calls rewrite the increment and the rate text. tick checks for a
 * forced step first, then for a pending external trigger, and otherwise advances the phase.
 * skipTicksWithoutStep advances the phase in bulk without ever stepping.
 */
#include "engine/ArpClock.h"

#include <cmath>

namespace harlune
{

ArpClock::ArpClock (float newSampleRate) noexcept
    : sampleRate (newSampleRate)
{
    setFreeRate (0.5);
}

void ArpClock::setFreeRate (double value) noexcept
{
    synced = false;
    // Maps value 0..1 onto 1..25 steps per second. At 0.5 and 48000 Hz that is 13 steps, an
    // increment of about 0.00027, or one step per roughly 3692 samples.
    const double stepsPerSecond = 24.0 * value + 1.0;
    increment = (1.0 / (double) sampleRate) * stepsPerSecond;
    rateText.setTwoDecimals (stepsPerSecond);
}

void ArpClock::setSyncRate (float rawRate, double newBpm) noexcept
{
    synced = true;
    bpm = newBpm;

    // Rounds 3 * rawRate to the nearest of 0..3. For example, 0.2 gives 1 (1/16), and 0 or any
    // result outside 1..3 falls to factor 0.5.
    switch ((int) std::floor (3.0f * rawRate + 0.5f))
    {
        case 1: syncFactor = 1.0; break;
        case 2: syncFactor = 2.0; break;
        case 3: syncFactor = 3.0; break;
        default: syncFactor = 0.5; break;
    }

    // Four steps per beat. At 120 bpm and 48000 Hz a beat lasts 24000 samples, so factor 1 steps
    // every 6000 samples.
    increment = 4.0 / ((double) sampleRate * (60.0 / bpm)) * syncFactor * tempoFactor;
    setSyncText (syncFactor);
}

void ArpClock::setSyncText (double factor) noexcept
{
    // Factor 3 is three steps per sixteenth, labelled as the nearest
    // straight division.
    if (factor == 1.0)
        rateText.set ("1/16");
    else if (factor == 0.5)
        rateText.set ("1/8");
    else if (factor == 2.0)
        rateText.set ("1/32");
    else if (factor == 3.0)
        rateText.set ("1/64");
}

void ArpClock::alignToHost (const HostPosition& position) noexcept
{
    bpm = (double) (float) position.bpm;

    if (position.isPlaying && position.timeSigDenominator > 0 && position.timeSigNumerator > 0)
    {
        increment = stepsPerBeat * syncFactor * tempoFactor / ((double) sampleRate * 60.0 / bpm);

        const double x = syncFactor * position.ppqPosition * tempoFactor * stepsPerBeat;
        const double fraction = x - std::floor (x);

        // The clock is near the end of a step while the host has already begun the next one. For
        // example, phase 0.97 with host fraction 0.02 forces a step.
        if (phase >= 0.95 && fraction < 0.5)
            forceStep = true;

        phase = fraction;
    }
}

void ArpClock::midiClockTick() noexcept
{
    const int clocksPerStep = (int) (1.0 / syncFactor * 6.0);
    midiClockCounter = (midiClockCounter + 1) % clocksPerStep;

    if (midiClockCounter == 0)
        stepTrigger = true;
}

bool ArpClock::tick() noexcept
{
    if (forceStep)
    {
        forceStep = false;
        return true;
    }

    if (externalSync && synced)
    {
        if (! stepTrigger)
            return false;

        stepTrigger = false;
        return true;
    }

    phase += increment;

    if (phase < 1.0)
        return false;

    phase -= 1.0;
    return true;
}

int ArpClock::skipTicksWithoutStep (int maxSamples) noexcept
{
    if (forceStep)
        return 0;

    // Waiting for an external step leaves the clock as it is.
    if (externalSync && synced)
        return stepTrigger ? 0 : maxSamples;

    double p = phase;
    int n = 0;

    // Works on a copy and stops before the increment that would reach 1, so phase stays below 1
    // and the step is left for tick. The negated test also stops on NaN.
    for (; n < maxSamples; ++n)
    {
        const double next = p + increment;
        if (! (next < 1.0))
            break;
        p = next;
    }

    phase = p;
    return n;
}

} // namespace harlune
