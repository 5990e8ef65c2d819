#pragma once

#include "engine/DspPrimitives.h"

namespace harlune
{

class VoiceLanes;

/** The ladder at the heart of the voice filter: four trapezoidal one-pole
    stages with nonlinear stage gains and resonance feedback, solved without
    a unit delay in the loop. It runs at the oversampled rate and keeps its
    states in double because they integrate over very many tiny steps; the
    coefficient path stays in float. The cutoff wanders slowly by a fraction
    of a percent, like a real analogue filter's. */
class FilterCore
{
public:
    FilterCore (float sampleRate, float oversamplingFactor) noexcept;

    /** One oversampled step on *sample, in place. With update set, the
        cutoff, drift, integrator gain and feedback are first recomputed from
        the cutoff control u and the resonance r; the other steps reuse them. */
    void tick (float* sample, float cutoffControl, float resonance, bool update) noexcept
    {
        if (update)
            updateCoefficients (cutoffControl, resonance);

        *sample = processSample (*sample);
    }

    /** Recomputes the coefficients; done once per base-rate sample. */
    void updateCoefficients (float cutoffControl, float resonance) noexcept;

    /** The sample step alone, with the current coefficients. */
    float processSample (float input) noexcept;

    /** Follows a new base rate and clears the integrator states; the drift,
        the coefficients and the last input stay. */
    void setSampleRate (float newSampleRate) noexcept;

    /** Sets all four integrator states to one value. */
    void setStates (double value) noexcept;

    float getCutoff() const noexcept { return cutoff; }
    float getMaxCutoff() const noexcept { return maxCutoff; }
    double getIntegratorGain() const noexcept { return integratorGain; }
    double getFeedback() const noexcept { return feedback; }
    double getState (int index) const noexcept { return states[index]; }

private:
    // The SIMD renderer loads this state into its lanes and stores it back.
    friend class VoiceLanes;

    float sampleRate;
    float driftRateA = 1.0f;
    float driftRateB = 1.0f;
    NoiseState noise;
    float driftPhaseA = 0.0f;
    float driftPhaseB = 0.1f;
    float oversampling;
    float maxCutoff;
    float cutoff = 0.0f; // in Hz divided by the oversampling factor
    double previousInput = 0.0;
    double states[4] {};
    double integratorGain = 400.0; // replaced by the first update
    double feedback = 0.0;

    // Cached with the coefficients: both stay fixed across the oversampled
    // steps of one base sample.
    double twiceGain = 800.0;
    double inputGain = 1.0; // raises the input while resonance is up
};

/** Down-sampling low-pass: three biquads forming a 6th-order elliptic
    low-pass that keeps 0..0.12 of the oversampled rate and removes 0.2 and
    above by at least 70 dB. */
class Decimator
{
public:
    struct Coefficients
    {
        float b0, b1, b2, a1, a2;
    };

    static constexpr int numSections = 3;
    static const Coefficients sections[numSections];

    Decimator() noexcept { reset(); }

    /** Clears every input and output history. */
    void reset() noexcept;

    float process (float x) noexcept;

private:
    // The SIMD renderer loads this state into its lanes and stores it back.
    friend class VoiceLanes;

    struct History
    {
        float x1, x2, y1, y2;
    };

    History history[numSections];
};

/** The voice filter: a resonant four-pole low-pass run at four times the
    base rate. Each input sample is zero-stuffed into four oversampled steps
    (without a gain of 4 to make up for the zeros: the ladder's drive and
    resonance constants are set for a quarter of the level) and the
    decimator brings the result back to the base rate. */
class Filter
{
public:
    static constexpr int oversampling = 4;

    explicit Filter (float sampleRate) noexcept;

    /** Follows a new base rate; clears the ladder states and the decimator. */
    void setSampleRate (float sampleRate) noexcept;

    /** Filters *sample in place and returns it. u is the cutoff control
        (0 gives about 9.84 Hz, each 1/180 is a semitone), r the resonance
        0..1, which self-oscillates at 1. */
    float process (float* sample, float cutoffControl, float resonance) noexcept;

    /** Clears the filter for a note on a silent voice. At full resonance the
        ladder is preloaded so that it starts oscillating at once. */
    void resetForNote (float resonance) noexcept;

    const FilterCore& getCore() const noexcept { return core; }

private:
    // The SIMD renderer loads this state into its lanes and stores it back.
    friend class VoiceLanes;

    FilterCore core;
    Decimator decimator;
};

} // namespace harlune
