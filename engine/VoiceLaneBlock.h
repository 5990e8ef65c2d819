#pragma once

// The structure-of-arrays block the SIMD voice kernels work on: one lane per
// sounding voice, each array padded to the widest vector. It holds plain
// numbers only, so the kernels can be compiled once per instruction set
// without the rest of the engine.

#include <cstdint>

namespace harlune
{

constexpr int maxVoiceLanes = 16;

struct alignas (64) VoiceLaneBlock
{
    using Floats = float[maxVoiceLanes];
    using Doubles = double[maxVoiceLanes];
    using Ints = std::int32_t[maxVoiceLanes];

    // The oscillators' pitch: the voice's own (glide and spread) in, the
    // frequency out, recomputed only where the pitch moved.
    Floats pitch;
    Floats lastPitch;
    Floats frequency;
    Floats oscillatorSampleRate;

    // The oscillators of a sample without a step: the phases, the levels,
    // the pending residual each ring gives this sample and the noise
    // generator in; the mix out. A lane where any oscillator steps is marked
    // and left to the scalar code, which adds the step residuals in order.
    Floats mainPhase;
    Floats subPhase;
    Floats inverseSampleRate;
    Floats pulseLevel;
    Floats pulseInverseSampleRate;
    Floats subLevel;
    Floats subInverseSampleRate;
    Floats pulseRing;
    Floats sawRing;
    Floats subRing;
    Floats envelope;
    Ints noiseSeed;
    Floats mainPhaseAfter;
    Floats subPhaseAfter;
    Floats oscillatorOutput;
    Ints oscillatorEdge;

    // Filter inputs of this sample.
    Floats filterInput;
    Floats cutoffControl;

    // The ladder core.
    Floats sampleRate;
    Floats maxCutoff;
    Floats driftRateA;
    Floats driftRateB;
    Floats driftPhaseA;
    Floats driftPhaseB;
    Ints driftSeed;
    Floats cutoff;
    Doubles previousInput;
    Doubles state0;
    Doubles state1;
    Doubles state2;
    Doubles state3;
    Doubles integratorGain;
    Doubles feedback;
    Doubles twiceGain;
    Doubles inputGain;

    // The decimator's three sections.
    Floats x1[3];
    Floats x2[3];
    Floats y1[3];
    Floats y2[3];

    // Filter output of this sample.
    Floats filterOutput;

    // Shared by every lane; after the arrays, which all stay aligned to a
    // whole vector because each is 64 or 128 bytes long.
    float resonance = 0.0f;

    // The pitch offsets every voice adds, in the scalar order: the LFO's
    // (already scaled), fine tune, bend, key and octave transpose.
    float lfoPitch = 0.0f;
    float fineTune = 0.0f;
    float bendPitch = 0.0f;
    float keyTranspose = 0.0f;
    float octaveTranspose = 0.0f;

    // What the oscillator mix reads from the parameters.
    bool pulseEnabled = false;
    bool sawEnabled = false;
    bool subEnabled = false;
    bool pulseWidthFollowsEnvelope = false; // else pulseWidth holds for every lane
    float pulseWidth = 0.5f;
    float pwmAmount = 0.0f;
    float subVolume = 0.0f;
    float noiseGain = 0.0f; // the noise level plus the anti-denormal floor
};

/** The filter's cutoff of every lane for one sample: the cutoff with its
    drift and the integrator gain. It depends on the cutoff control alone,
    not on the oscillators, so it runs before them and its long chain of
    dependent steps overlaps their work. numLanes is rounded up to whole
    vectors; the extra lanes compute on whatever they hold. */
using CutoffLaneKernel = void (*) (VoiceLaneBlock& block, int numLanes);

/** The rest of the filter of every lane for one sample: the four
    oversampled ladder steps and the decimator. */
using FilterLaneKernel = void (*) (VoiceLaneBlock& block, int numLanes);

/** The oscillators' frequency of every lane for one sample. */
using PitchLaneKernel = void (*) (VoiceLaneBlock& block, int numLanes);

/** The oscillator mix of every lane for one sample, where no oscillator
    steps. */
using OscillatorLaneKernel = void (*) (VoiceLaneBlock& block, int numLanes);

} // namespace harlune
