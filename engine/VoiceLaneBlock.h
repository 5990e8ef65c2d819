#pragma once

// The structure-of-arrays block the SIMD voice kernels work on: lane n holds
// voice n, each array padded to the widest vector. While the voices are in
// their lanes this is where their sounding state lives; the Voice objects get
// it back when something other than rendering needs them. It holds plain
// numbers only, so the kernels can be compiled once per instruction set
// without the rest of the engine.

#include <cstdint>

namespace harlune
{

constexpr int maxVoiceLanes = 16;

/** The pending step residuals of one oscillator of every lane, as rows of
    lanes. All sounding lanes move on together (an oscillator's ring moves on
    in every sounding voice or in none, as its switch says), so one read row
    serves them all; each lane keeps its own offset to its voice's ring. */
constexpr int ringLength = 32;

struct alignas (64) VoiceLaneBlock
{
    using Floats = float[maxVoiceLanes];
    using Doubles = double[maxVoiceLanes];
    using Ints = std::int32_t[maxVoiceLanes];

    enum Oscillator
    {
        pulseRing,
        sawRing,
        subRing,
        numRings
    };

    enum AdsrStage
    {
        attackStage,
        decayStage,
        releaseStage,
        idleStage
    };

    // Bits of stepBits: the steps an oscillator took this sample.
    enum StepBit
    {
        pulseWrapStep = 1,
        pulseWidthStep = 2,
        sawWrapStep = 4,
        subWrapStep = 8,
        subWidthStep = 16
    };

    // Which lanes take part in this sample: 0, or all bits set.
    Ints gateOpen; // the note gate
    Ints held;     // the note gate or the sustain pedal
    Ints ticking;  // the envelope ticks: gate open or envelope not finished
    Ints sounding; // not silent: everything else runs

    // The voice's note and spreads, loaded with the voice.
    Floats notePitch;
    Floats velocity;
    Floats pitchSpread;
    Floats attackSpread;
    Floats decaySpread;
    Floats releaseSpread;

    // The voice tuning, read again every sample.
    Floats cutoffOffset;
    Floats detuneOffset;
    Floats attackFactor;
    Floats decayFactor;
    Floats releaseFactor;

    // The four-stage envelope. The stage (AdsrStage) is held as a float, so
    // that float and double lanes can both compare it.
    Floats adsrStage;
    Floats adsrTimeScale;
    Floats lastAttack;
    Floats lastDecay;
    Floats lastRelease;
    Floats attackCoefficient;
    Floats decayCoefficient;
    Floats releaseCoefficient;
    Doubles adsrLevel;
    Floats envelope;   // this sample's value
    Floats levelFloat; // the level in single precision, for the cutoff

    // The gate ramp.
    Floats gateAttackStep;
    Floats gateReleaseStep;
    Floats gateLevel;
    Floats gateActive;

    // The portamento.
    Floats glideRateScale;
    Floats glideValue;
    Floats glideLastIntensity;
    Floats glideStep;

    // The oscillators.
    Floats dcoSampleRate;
    Floats dcoInverseSampleRate;
    Floats phase;
    Floats subPhase;
    Floats lastPitch;
    Floats frequency;
    Ints noiseSeed;
    Floats ringSampleRate[numRings];
    Floats ringInverseSampleRate[numRings];
    Floats ringPhase[numRings];
    Floats pulseLevel; // of the pulse
    Floats subLevel;   // of the sub-oscillator

    // The step residuals. Row (ringBase + i) & 31 of a sounding lane is
    // slot (writeIndex + i) & 31 of its voice's ring.
    alignas (64) float rings[numRings][ringLength][maxVoiceLanes];
    Ints ringRotation[numRings];   // row of slot 0 of the voice's ring
    Ints ringWriteIndex[numRings]; // the voice's write index when loaded
    Ints ringAdvances[numRings];   // how often the lane's ring moved on since

    // One sample of the oscillators: the phases before their wrap, the step
    // offsets (in samples after the step) and which steps there were.
    Floats phaseIn;
    Floats subPhaseIn;
    Floats stepOffset[5];
    Ints stepBits;

    // The filter: the drift and the cutoff in float, the ladder in double,
    // the decimator's three sections.
    Floats smoothedCutoff; // the shared smoother's value each lane reads
    Floats filterInput;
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
    Floats x1[3];
    Floats x2[3];
    Floats y1[3];
    Floats y2[3];
    Floats filterOutput;

    // The DC blocker, the amplifier and the result.
    Floats dcPreviousInput;
    Floats dcState;
    Floats dcOutput;
    Floats dcAntiDenormal;
    Floats dcCoefficient;
    Floats output;
    Ints broken; // the voice's state has run away: it starts afresh

    // Shared by every lane; after the arrays, which all stay aligned to a
    // whole vector because each is 64 or 128 bytes long.
    int ringBase[numRings] {}; // the row each oscillator's ring plays next

    float attack = 0.0f;
    float decay = 0.0f;
    float sustain = 0.0f;
    float release = 0.0f;

    bool glideEnabled = false;
    float glideIntensity = 0.0f;
    float glideStepNumerator = 0.0f; // u^6 + 1e-8 of the intensity

    // The pitch offsets every voice adds, in the scalar order: the LFO's
    // (already scaled), fine tune, bend, key and octave transpose.
    float lfoPitch = 0.0f;
    float fineTune = 0.0f;
    float bendPitch = 0.0f;
    float keyTranspose = 0.0f;
    float octaveTranspose = 0.0f;

    bool pulseEnabled = false;
    bool sawEnabled = false;
    bool subEnabled = false;
    bool pulseWidthFollowsEnvelope = false; // else pulseWidth holds for every lane
    float pulseWidth = 0.5f;
    float pwmAmount = 0.0f;
    float subVolume = 0.0f;
    float noiseGain = 0.0f; // the noise level plus the anti-denormal floor

    bool vcaEnvelope = false;
    float velocityToVolume = 0.0f;
    float velocityToEnvelope = 0.0f;
    float filterEnvelopeDepth = 0.0f;
    bool filterEnvelopePositive = false;
    float filterLfo = 0.0f; // the filter's LFO depth times its LFO value
    float keyboardFollow = 0.0f;
    float resonance = 0.0f;

    // The shared smoother's value when every lane reads the same one.
    bool uniformCutoff = true;
    float uniformSmoothedCutoff = 0.0f;
};

/** One kernel step of every lane up to numLanes (rounded up to whole
    vectors; the extra lanes compute on whatever they hold and keep it). Each
    commits its results only in the lanes the block's masks name. */
using LaneKernel = void (*) (VoiceLaneBlock& block, int numLanes);

} // namespace harlune
