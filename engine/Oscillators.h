#pragma once

#include "engine/DspPrimitives.h"
#include "engine/SynthParams.h"

namespace harlune
{

class VoiceLanes;

constexpr int blepTableSize = 4096;

/** The shared band-limited unit step: a Blackman-windowed sinc with 32 zero
    crossings, summed and normalised so that it rises from 0 to 1, sampled at
    128 points per output sample and centred between entries 2047 and 2048.
    It is computed on the first call, which every oscillator's constructor
    makes, so the audio thread only ever reads it. */
const float* blepTable() noexcept;

/** What the pulse and the saw share: the step table, the rate, the phase and
    a 32-sample ring of pending step residuals. At every discontinuity an
    oscillator adds the difference between the ideal and the band-limited step
    to the ring; its output is the ring plus the naive waveform. */
class BlepOscillatorBase
{
public:
    /** Keeps the ring, the phase and (for the pulse) the level. */
    void setSampleRate (float newSampleRate) noexcept;

    float getPhase() const noexcept { return phase; }

protected:
    // The SIMD renderer reads the ring and steps it for a sample without an
    // edge.
    friend class VoiceLanes;

    explicit BlepOscillatorBase (float newSampleRate) noexcept;

    /** Interpolates the step at 'offset' samples after the discontinuity
        and at each of the following 31 samples, and hands each value b with
        its ring slot to accumulate (slot, b). */
    template <typename Accumulate>
    void addSteps (float offset, Accumulate&& accumulate) noexcept;

    /** Clears the slot just played, moves on and returns the pending
        residual of this sample. */
    float advanceRing() noexcept
    {
        buffer[writeIndex] = 0.0f;
        writeIndex = (writeIndex + 1) & (bufferLength - 1);
        return buffer[writeIndex];
    }

    static constexpr int bufferLength = 32;
    static_assert ((bufferLength & (bufferLength - 1)) == 0, "the ring wraps by masking");

    const float* table;
    float pointsPerSample = 128.0f;
    int tableLength = blepTableSize;
    float sampleRate;
    float inverseSampleRate;
    float buffer[bufferLength] {};
    float phase = 0.0f;
    int writeIndex = 0;
};

/** Band-limited pulse. Its level is +1 from the phase wrap to the width
    crossing and -1 after it; the output is minus half the level, so the
    first part of each cycle is the low one. */
class PulseOscillator : public BlepOscillatorBase
{
public:
    explicit PulseOscillator (float newSampleRate) noexcept;

    /** One sample for a phase in 0..2 (1 or more means the phase wrapped
        during this sample), the frequency in Hz and a width in 0..1.
        Returns about -0.5..+0.5, delayed by about 16 samples. */
    float tick (float phaseIn, float frequency, float width) noexcept;

    /** Adds one step residual 'offset' samples (0..1) after the edge,
        scaled by the current level. */
    void addResidual (float offset) noexcept;

    /** The phase at which the level turns to -1. The width 0..1 is squeezed into
        f/sr .. 1 - f/sr so that both halves last at least a sample. */
    float widthThreshold (float frequency, float width) const noexcept;

    /** +1 from the wrap to the width crossing, -1 after it. */
    float getLevel() const noexcept { return level; }

private:
    friend class VoiceLanes;

    float level = 1.0f;
};

/** Band-limited rising saw. */
class SawOscillator : public BlepOscillatorBase
{
public:
    explicit SawOscillator (float newSampleRate) noexcept;

    /** One sample for a phase in 0..2, the phase increment per sample and
        the frequency in Hz. Returns about -0.5..+0.5, delayed by 16 samples
        like the pulse. */
    float tick (float phaseIn, float increment, float frequency) noexcept;

    /** Adds one step residual 'offset' samples after the wrap. */
    void addResidual (float offset, float scale) noexcept;
};

/** A voice's oscillator section: pulse with pulse-width modulation, saw,
    square sub-oscillator one octave down and white noise, all driven from one
    free-running main phase. */
class Dco
{
public:
    Dco (float newSampleRate, SynthParams* synthParams) noexcept;

    /** The new rate for every oscillator. Residuals, the pulse levels, the
        main phase and the noise run on; the sub phase is realigned. */
    void setSampleRate (float newSampleRate) noexcept;

    /** Called for a note-on to a silent voice: the frequency is recomputed
        on the next tick and the sub restarts a quarter cycle (0.249) ahead of
        half the free-running main phase. */
    void resetForNote() noexcept;

    /** Adds this sample's oscillator mix to *output (which the caller has
        cleared). pitch is in semitones (MIDI note numbers, fractions
        allowed) before the global offsets; envelope (0..1) drives the
        envelope pulse-width mode. */
    void tick (float* output, float pitch, float envelope) noexcept;

    /** The second half of tick: everything after the frequency, which the
        SIMD voice lanes compute for several voices at once. */
    void tickOscillators (float* output, float envelope) noexcept;

    /** The pulse width the current pulse-width settings give. */
    float pulseWidth (float envelope) const noexcept;

    float getFrequency() const noexcept { return frequency; }
    float getPhase() const noexcept { return phase; }
    float getSubPhase() const noexcept { return subPhase; }

private:
    // The SIMD renderer computes lastPitch and frequency in its lanes.
    friend class VoiceLanes;

    void resetPitch() noexcept;

    SynthParams* params;
    PulseOscillator pulse;
    SawOscillator saw;
    PulseOscillator sub;
    NoiseState noise;
    float sampleRate;
    float phase = 0.0f;
    float subPhase = 0.0f;
    float lastPitch = 0.0f;
    float frequency = 0.0f;
    float inverseSampleRate = 0.0f;
};

} // namespace harlune
