#pragma once

#include "engine/RateText.h"

#include "engine/HostPosition.h"

#include <juce_core/juce_core.h>

namespace harlune
{

/** Decides on which samples the arpeggiator steps. Three ways: a free rate of
    1 to 25 steps per second; a division of the tempo (synced), which the host
    position re-aligns while the host plays; or external steps only, counted
    from MIDI clock or triggered by a note (external sync, which needs the
    synced rate to be selected; otherwise the clock runs free). The phase runs
    in double so that the step grid does not drift over a long session. */
class ArpClock
{
public:
    /** Starts at the free rate of value 0.5 (13 steps per second). */
    explicit ArpClock (float sampleRate) noexcept;

    /** Takes effect with the next rate call (setFreeRate, setSyncRate or
        alignToHost). */
    void setSampleRate (float newSampleRate) noexcept { sampleRate = newSampleRate; }

    /** Free rate: value 0..1 gives 1 to 25 steps per second, shown with two
        decimals. */
    void setFreeRate (double value) noexcept;

    /** Synced rate: the raw arp rate 0..1 picks 1/8, 1/16, 1/32 or 1/64
        (0.5, 1, 2 or 3 steps per sixteenth note), scaled by the tempo factor. */
    void setSyncRate (float rawRate, double newBpm) noexcept;

    /** The division text of a sync factor; other factors keep the text. */
    void setSyncText (double factor) noexcept;

    /** Follows the host: takes its tempo and, while it plays with a valid time
        signature, puts the phase on the host's step grid. When the host has
        crossed a step boundary just before the clock would have, the next
        sample steps anyway, so no step is lost. The caller decides whether
        host sync applies. */
    void alignToHost (const HostPosition& position) noexcept;

    /** One MIDI timing clock (24 per quarter note): every 12, 6, 3 or 2 clocks
        (sync factor 0.5, 1, 2, 3) an external step is pending. */
    void midiClockTick() noexcept;

    /** MIDI start or continue: the clock count starts over without a step. */
    void restartMidiClockCount() noexcept { midiClockCounter = 0; }

    /** An external step is pending (MIDI clock count or a trigger note). */
    void triggerStep() noexcept { stepTrigger = true; }

    /** Whether the sample being rendered steps: a forced step first; with
        external sync on a synced clock only a pending trigger; otherwise the
        phase advances and steps when it reaches 1. */
    bool tick() noexcept;

    /** Takes up to maxSamples ticks that do not step, exactly as tick ()
        would take them, and stops before one that would: returns how many
        it took (0 when the next tick steps). */
    int skipTicksWithoutStep (int maxSamples) noexcept;

    /** While there is nothing to play: the phase stands at 1, so the first
        sample that has a pattern steps at once. */
    void holdAtStep() noexcept { phase = 1.0; }

    void setTempoFactor (double factor) noexcept { tempoFactor = factor; }
    void setExternalSync (bool shouldSyncExternally) noexcept { externalSync = shouldSyncExternally; }

    /** A copy of the rate text. It must not overlap the rate calls, which
        rewrite it (the editor reads it under the processor's callback lock). */
    juce::String getRateText() const { return rateText.get(); }

    double getPhase() const noexcept { return phase; }
    double getIncrement() const noexcept { return increment; }
    float getSampleRate() const noexcept { return sampleRate; }
    double getSyncFactor() const noexcept { return syncFactor; }
    double getTempoFactor() const noexcept { return tempoFactor; }
    double getBpm() const noexcept { return bpm; }
    double getStepsPerBeat() const noexcept { return stepsPerBeat; }
    bool isExternalSync() const noexcept { return externalSync; }
    bool isStepTriggerPending() const noexcept { return stepTrigger; }
    bool isStepForced() const noexcept { return forceStep; }
    bool isSynced() const noexcept { return synced; }
    int getMidiClockCounter() const noexcept { return midiClockCounter; }

private:
    double phase = 0.0;
    double increment = 0.0;
    float sampleRate;
    double syncFactor = 1.0;
    double tempoFactor = 1.0;
    double bpm = 120.0;
    double stepsPerBeat = 4.0;
    bool externalSync = false;
    bool stepTrigger = false;
    bool forceStep = false;
    bool synced = false;
    int midiClockCounter = 0;
    RateText rateText;
};

} // namespace harlune
