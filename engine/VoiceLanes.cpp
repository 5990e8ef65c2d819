/*
 * Runs a set of voices side by side in the lanes of one VoiceLaneBlock through vector kernels
 * chosen for the CPU, and falls back to each Voice's own scalar render when that gains nothing.
 * loadLane copies a Voice's state into lane l and storeLane copies it back. Between those calls
 * the block holds the live state, and 'loaded' tells every query which copy to read. Each sample,
 * renderCounting calls startSample to set the lane masks, then readParameters and smoothCutoff,
 * then the kernels in a fixed order with the step residuals added between them. release hands the
 * state back to the voices.
 */
#include "engine/VoiceLanes.h"

#include <atomic>
#include <cmath>

namespace harlune
{

static_assert (voicesPerSet <= maxVoiceLanes, "every voice needs a lane");
// 64 bytes is one AVX-512 vector, the widest target.
static_assert (alignof (VoiceLaneBlock) >= 64, "whole vectors load from aligned arrays");

namespace
{
    // -1 means no target is forced; any other value caps chooseTarget at that target.
    std::atomic<int> forcedTarget { -1 };
    // While false, the portable target gets no kernels, so a VoiceLanes built on it renders
    // through the scalar path.
    std::atomic<bool> portableKernelsRun { false };

    /** The CPU features Highway compiles each target with; the OS must also
        save the wider registers, which the compiler's check includes. */
    bool cpuRuns (LaneTarget target) noexcept
    {
        // Initialises the table that the __builtin_cpu_supports calls below read.
        __builtin_cpu_init();

        switch (target)
        {
            case LaneTarget::portable:
                return true;

            case LaneTarget::ssse3:
                return __builtin_cpu_supports ("ssse3");

            case LaneTarget::sse4:
                // Each target also requires every check of the target below it, through the
                // recursive call.
                return cpuRuns (LaneTarget::ssse3) && __builtin_cpu_supports ("sse4.1") && __builtin_cpu_supports ("sse4.2")
                       && __builtin_cpu_supports ("pclmul") && __builtin_cpu_supports ("aes");

            case LaneTarget::avx2:
                return cpuRuns (LaneTarget::sse4) && __builtin_cpu_supports ("avx") && __builtin_cpu_supports ("avx2")
                       && __builtin_cpu_supports ("bmi") && __builtin_cpu_supports ("bmi2") && __builtin_cpu_supports ("fma")
                       && __builtin_cpu_supports ("f16c");

            case LaneTarget::avx512:
                return cpuRuns (LaneTarget::avx2) && __builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512vl")
                       && __builtin_cpu_supports ("avx512dq") && __builtin_cpu_supports ("avx512bw");
        }

        return false;
    }

    const LaneKernels* kernelsToRun (LaneTarget target) noexcept
    {
        // The portable kernels exist in the build but stay unused unless runPortableKernels (true)
        // was called before construction.
        if (target == LaneTarget::portable && ! portableKernelsRun.load (std::memory_order_relaxed))
            return nullptr;

        return laneKernelsFor (target);
    }
}

// Bit t is set when this build has kernels for target t and the CPU can run them. For example,
// 0b01011 means portable, SSSE3 and AVX2.
int VoiceLanes::availableTargets() noexcept
{
    int mask = 0;

    for (int t = 0; t < numLaneTargets; ++t)
        if (laneKernelsFor ((LaneTarget) t) != nullptr && cpuRuns ((LaneTarget) t))
            mask |= 1 << t;

    return mask;
}

LaneTarget VoiceLanes::chooseTarget() noexcept
{
    const int available = availableTargets();
    // The highest set bit is the best target; for 0b01011 it is 3 (AVX2).
    int best = 31 - __builtin_clz ((unsigned) available);
    const int forced = forcedTarget.load (std::memory_order_relaxed);

    // This walks down to the highest available target at or below the forced one, stopping at 0.
    // With 0b01011 and forced 2 (SSE4): 3 is above 2, 2 is unavailable, so the result is 1
    // (SSSE3).
    if (forced >= 0)
        while (best > 0 && (best > forced || (available & (1 << best)) == 0))
            --best;

    return (LaneTarget) best;
}

// Returns the previous forced value. Only VoiceLanes constructed afterwards see the change, since
// the target is chosen in the constructor.
int VoiceLanes::forceTarget (int t) noexcept
{
    return forcedTarget.exchange (t, std::memory_order_relaxed);
}

// Returns the previous setting, and like forceTarget it takes effect at the next construction.
bool VoiceLanes::runPortableKernels (bool run) noexcept
{
    return portableKernelsRun.exchange (run, std::memory_order_relaxed);
}

const char* VoiceLanes::targetName (LaneTarget t) noexcept
{
    switch (t)
    {
        case LaneTarget::portable: return "portable (scalar emulation)";
        case LaneTarget::ssse3: return "SSSE3";
        case LaneTarget::sse4: return "SSE4";
        case LaneTarget::avx2: return "AVX2";
        case LaneTarget::avx512: return "AVX-512";
    }

    // Reached only for values outside the enum, such as a cast from an out-of-range int.
    return "?";
}

//==============================================================================
namespace
{
    using Block = VoiceLaneBlock;

    // A lane mask value with every bit set, so the kernels can use it as a per-lane select.
    constexpr std::int32_t allBits = -1;

    // Maps an Adsr stage to the index stored (as a float) in adsrStage; Idle and anything unlisted
    // give idleStage.
    int stageIndex (Adsr::Stage stage) noexcept
    {
        switch (stage)
        {
            case Adsr::Stage::Attack: return Block::attackStage;
            case Adsr::Stage::Decay: return Block::decayStage;
            case Adsr::Stage::Release: return Block::releaseStage;
            case Adsr::Stage::Idle: break;
        }

        return Block::idleStage;
    }

    // The inverse of stageIndex; any index other than attack, decay or release reads back as Idle.
    Adsr::Stage stageOf (int index) noexcept
    {
        switch (index)
        {
            case Block::attackStage: return Adsr::Stage::Attack;
            case Block::decayStage: return Adsr::Stage::Decay;
            case Block::releaseStage: return Adsr::Stage::Release;
            default: return Adsr::Stage::Idle;
        }
    }
}

// The target and kernels are fixed here. A null kernels pointer makes every later render take the
// scalar path. The block{} initialiser zeroes every lane before the defaults below.
VoiceLanes::VoiceLanes() noexcept
    : block {},
      target (chooseTarget()),
      kernels (kernelsToRun (target))
{
    // Every lane starts as a finished, silent voice with finite numbers:
    // lanes beyond the voices still compute, on whatever they hold.
    for (int l = 0; l < maxVoiceLanes; ++l)
    {
        block.adsrStage[l] = (float) Block::idleStage;
        block.dcoSampleRate[l] = block.sampleRate[l] = 44100.0f;
        block.dcoInverseSampleRate[l] = 1.0f / 44100.0f;
        block.glideRateScale[l] = 1.0f;
        block.lastPitch[l] = 60.0f;
        // The equal-tempered frequency of note 60 with A at 440 Hz, matching lastPitch.
        block.frequency[l] = 261.62558f;
        block.maxCutoff[l] = 5000.0f;
        block.driftRateA[l] = block.driftRateB[l] = 1.0f;
        block.noiseSeed[l] = block.driftSeed[l] = 1;

        for (int r = 0; r < Block::numRings; ++r)
        {
            block.ringSampleRate[r][l] = 44100.0f;
            block.ringInverseSampleRate[r][l] = 1.0f / 44100.0f;
        }
    }
}

// Copies every field the kernels read, including rates and coefficients. This must run for all
// lanes before the block is marked loaded, and again for a lane whose voice was reset.
void VoiceLanes::loadLane (int l, const Voice& voice) noexcept
{
    Block& b = block;
    b.notePitch[l] = voice.notePitch;
    b.velocity[l] = voice.velocity;
    b.pitchSpread[l] = voice.pitchSpread;
    b.attackSpread[l] = voice.attackSpread;
    b.decaySpread[l] = voice.decaySpread;
    b.releaseSpread[l] = voice.releaseSpread;

    const Adsr& adsr = voice.adsr;
    b.adsrStage[l] = (float) stageIndex (adsr.stage);
    b.adsrTimeScale[l] = adsr.timeScale;
    b.lastAttack[l] = adsr.lastAttack;
    b.lastDecay[l] = adsr.lastDecay;
    b.lastRelease[l] = adsr.lastRelease;
    b.attackCoefficient[l] = adsr.attackCoefficient;
    b.decayCoefficient[l] = adsr.decayCoefficient;
    b.releaseCoefficient[l] = adsr.releaseCoefficient;
    b.adsrLevel[l] = adsr.level;

    const GateEnvelope& gate = voice.gateEnvelope;
    b.gateAttackStep[l] = gate.attackStep;
    b.gateReleaseStep[l] = gate.releaseStep;
    b.gateLevel[l] = gate.level;
    b.gateActive[l] = gate.active;

    const Glide& glide = voice.glide;
    b.glideRateScale[l] = glide.rateScale;
    b.glideValue[l] = glide.value;
    b.glideLastIntensity[l] = glide.lastIntensity;
    b.glideStep[l] = glide.step;

    const Dco& dco = voice.dco;
    b.dcoSampleRate[l] = dco.sampleRate;
    b.dcoInverseSampleRate[l] = dco.inverseSampleRate;
    b.phase[l] = dco.phase;
    b.subPhase[l] = dco.subPhase;
    b.lastPitch[l] = dco.lastPitch;
    b.frequency[l] = dco.frequency;
    b.noiseSeed[l] = dco.noise.seed;
    b.pulseLevel[l] = dco.pulse.level;
    b.subLevel[l] = dco.sub.level;

    const BlepOscillatorBase* oscillators[Block::numRings] = { &dco.pulse, &dco.saw, &dco.sub };

    for (int r = 0; r < Block::numRings; ++r)
    {
        const BlepOscillatorBase& o = *oscillators[r];

        // The step arithmetic below takes the shared table as it is.
        jassert (o.table == blepTable() && o.pointsPerSample == 128.0f && o.tableLength == blepTableSize);

        b.ringSampleRate[r][l] = o.sampleRate;
        b.ringInverseSampleRate[r][l] = o.inverseSampleRate;
        b.ringPhase[r][l] = o.phase;

        // Each ring has one base row shared by all lanes, so each lane is rotated so that its
        // voice's writeIndex lands on ringBase. For a ring of 8, base 2 and writeIndex 5, the
        // rotation is (2-5)&7 = 5, and k = 5 maps to row 10&7 = 2.
        const int rotation = (b.ringBase[r] - o.writeIndex) & (ringLength - 1);
        b.ringRotation[r][l] = rotation;
        b.ringWriteIndex[r][l] = o.writeIndex;
        // Counts how far the kernels move this lane's ring; storeLane adds it to the saved
        // writeIndex.
        b.ringAdvances[r][l] = 0;

        for (int k = 0; k < ringLength; ++k)
            b.rings[r][(k + rotation) & (ringLength - 1)][l] = o.buffer[k];
    }

    const FilterCore& core = voice.filter.core;
    // The filter kernel is built for Filter::oversampling ladder steps, so the voice must match.
    jassert (core.oversampling == (float) Filter::oversampling);
    b.sampleRate[l] = core.sampleRate;
    b.maxCutoff[l] = core.maxCutoff;
    b.driftRateA[l] = core.driftRateA;
    b.driftRateB[l] = core.driftRateB;
    b.driftPhaseA[l] = core.driftPhaseA;
    b.driftPhaseB[l] = core.driftPhaseB;
    b.driftSeed[l] = core.noise.seed;
    b.cutoff[l] = core.cutoff;
    b.previousInput[l] = core.previousInput;
    b.state0[l] = core.states[0];
    b.state1[l] = core.states[1];
    b.state2[l] = core.states[2];
    b.state3[l] = core.states[3];
    b.integratorGain[l] = core.integratorGain;
    b.feedback[l] = core.feedback;
    b.twiceGain[l] = core.twiceGain;
    b.inputGain[l] = core.inputGain;

    const auto& history = voice.filter.decimator.history;

    for (int s = 0; s < Decimator::numSections; ++s)
    {
        b.x1[s][l] = history[s].x1;
        b.x2[s][l] = history[s].x2;
        b.y1[s][l] = history[s].y1;
        b.y2[s][l] = history[s].y2;
    }

    const DcBlocker& dc = voice.dcBlocker;
    b.dcPreviousInput[l] = dc.previousInput;
    b.dcState[l] = dc.state;
    b.dcOutput[l] = dc.output;
    b.dcAntiDenormal[l] = dc.antiDenormal;
    b.dcCoefficient[l] = dc.coefficient;
}

// Writes back the state the render moves. Sample rates, maxCutoff, the spreads, the DC blocker's
// coefficient and its anti-denormal value are not copied back, so the Voice keeps its own copies
// of these.
void VoiceLanes::storeLane (int l, Voice& voice) const noexcept
{
    const Block& b = block;

    Adsr& adsr = voice.adsr;
    adsr.stage = stageOf ((int) b.adsrStage[l]);
    adsr.lastAttack = b.lastAttack[l];
    adsr.lastDecay = b.lastDecay[l];
    adsr.lastRelease = b.lastRelease[l];
    adsr.attackCoefficient = b.attackCoefficient[l];
    adsr.decayCoefficient = b.decayCoefficient[l];
    adsr.releaseCoefficient = b.releaseCoefficient[l];
    adsr.level = b.adsrLevel[l];

    GateEnvelope& gate = voice.gateEnvelope;
    gate.level = b.gateLevel[l];
    gate.active = b.gateActive[l];

    Glide& glide = voice.glide;
    glide.value = b.glideValue[l];
    glide.lastIntensity = b.glideLastIntensity[l];
    glide.step = b.glideStep[l];

    Dco& dco = voice.dco;
    dco.phase = b.phase[l];
    dco.subPhase = b.subPhase[l];
    dco.lastPitch = b.lastPitch[l];
    dco.frequency = b.frequency[l];
    dco.noise.seed = b.noiseSeed[l];
    dco.pulse.level = b.pulseLevel[l];
    dco.sub.level = b.subLevel[l];

    BlepOscillatorBase* oscillators[Block::numRings] = { &dco.pulse, &dco.saw, &dco.sub };

    for (int r = 0; r < Block::numRings; ++r)
    {
        BlepOscillatorBase& o = *oscillators[r];
        o.phase = b.ringPhase[r][l];
        // This undoes the load's rotation: the ring row the kernels advanced to maps back to the
        // voice's index, taken modulo the ring length.
        o.writeIndex = (b.ringWriteIndex[r][l] + b.ringAdvances[r][l]) & (ringLength - 1);

        const int rotation = b.ringRotation[r][l];

        for (int k = 0; k < ringLength; ++k)
            o.buffer[k] = b.rings[r][(k + rotation) & (ringLength - 1)][l];
    }

    FilterCore& core = voice.filter.core;
    core.driftRateA = b.driftRateA[l];
    core.driftRateB = b.driftRateB[l];
    core.driftPhaseA = b.driftPhaseA[l];
    core.driftPhaseB = b.driftPhaseB[l];
    core.noise.seed = b.driftSeed[l];
    core.cutoff = b.cutoff[l];
    core.previousInput = b.previousInput[l];
    core.states[0] = b.state0[l];
    core.states[1] = b.state1[l];
    core.states[2] = b.state2[l];
    core.states[3] = b.state3[l];
    core.integratorGain = b.integratorGain[l];
    core.feedback = b.feedback[l];
    core.twiceGain = b.twiceGain[l];
    core.inputGain = b.inputGain[l];

    auto& history = voice.filter.decimator.history;

    for (int s = 0; s < Decimator::numSections; ++s)
    {
        history[s].x1 = b.x1[s][l];
        history[s].x2 = b.x2[s][l];
        history[s].y1 = b.y1[s][l];
        history[s].y2 = b.y2[s][l];
    }

    DcBlocker& dc = voice.dcBlocker;
    dc.previousInput = b.dcPreviousInput[l];
    dc.state = b.dcState[l];
    dc.output = b.dcOutput[l];
}

// Afterwards the voices are current again, and the next renderCounting decides afresh whether to
// load. A call while not loaded only sets recount.
void VoiceLanes::release (VoiceSet& voices) noexcept
{
    recount = true;

    if (! loaded)
        return;

    for (int v = 0; v < voicesPerSet; ++v)
        storeLane (v, voices[(size_t) v]);

    loaded = false;
}

// While loaded, the Voice's own fields are stale, so this asks the lane instead.
bool VoiceLanes::isSilent (const VoiceSet& voices, int v) const noexcept
{
    if (! loaded)
        return voices[(size_t) v].isSilent();

    // Silent means the gate envelope is inactive and its level has reached zero or below.
    return block.gateActive[v] == 0.0f && block.gateLevel[v] <= 0.0f;
}

// True only when every voice has its gate off, an idle ADSR and a silent output, each read from
// the block or from the Voice according to 'loaded'.
bool VoiceLanes::isIdle (const VoiceSet& voices) const noexcept
{
    for (int v = 0; v < voicesPerSet; ++v)
    {
        const Voice& voice = voices[(size_t) v];
        const bool finished = loaded ? block.adsrStage[v] == (float) Block::idleStage : voice.adsr.isIdle();

        if (voice.gate || ! finished || ! isSilent (voices, v))
            return false;
    }

    return true;
}

//==============================================================================
std::uint32_t VoiceLanes::startSample (const VoiceSet& voices, std::uint32_t& held, std::uint32_t& soundingLanes) noexcept
{
    // Builds this sample's lane masks from the voices' gates and the block's envelope state. It
    // returns the busy lanes, meaning those ticking or sounding, and fills held and soundingLanes
    // as bitmasks, with bit v for voice v.
    Block& b = block;
    std::uint32_t busy = 0;
    held = 0;
    soundingLanes = 0;

    for (int v = 0; v < voicesPerSet; ++v)
    {
        const Voice& voice = voices[(size_t) v];
        const bool gate = voice.gate;
        const bool isHeld = gate || voice.sustained;
        const bool ticking = gate || b.adsrStage[v] != (float) Block::idleStage;
        const bool sounding = ! (b.gateActive[v] == 0.0f && b.gateLevel[v] <= 0.0f);

        // The block gets all-bits or zero per lane for the kernels, while held and soundingLanes
        // collect the same facts as single bits.
        b.gateOpen[v] = gate ? allBits : 0;
        b.held[v] = isHeld ? allBits : 0;
        b.ticking[v] = ticking ? allBits : 0;
        b.sounding[v] = sounding ? allBits : 0;
        held |= (isHeld ? 1u : 0u) << v;
        soundingLanes |= (sounding ? 1u : 0u) << v;

        // Only busy lanes get their tuning refreshed; the others keep what they last held.
        if (ticking || sounding)
        {
            busy |= 1u << v;

            const VoiceTuning& t = *voice.tuning;
            b.cutoffOffset[v] = t.cutoffOffset;
            b.detuneOffset[v] = t.detuneOffset;
            b.attackFactor[v] = t.attackFactor;
            b.decayFactor[v] = t.decayFactor;
            b.releaseFactor[v] = t.releaseFactor;
        }
    }

    return busy;
}

// Copies the shared parameters into the block's uniform fields, once per sample and before any
// kernel runs.
void VoiceLanes::readParameters (const SynthParams& p) noexcept
{
    Block& b = block;
    b.attack = p.attack;
    b.decay = p.decay;
    b.sustain = p.sustain;
    b.release = p.release;

    b.glideEnabled = p.portamentoMode > 0.0f;
    b.glideIntensity = p.portamentoIntensity;
    const float u = 0.11f - 0.1f * p.portamentoIntensity;
    // u goes from 0.11 at intensity 0 to 0.01 at intensity 1, so the numerator runs from about
    // 1.78e-6 down to about 1e-8.
    b.glideStepNumerator = u * u * u * u * u * u + 1e-8f;

    b.lfoPitch = p.lfoValue * 6.0f * p.dcoLfoDepth;
    b.fineTune = p.fineTune;
    b.bendPitch = p.bendRange * p.pitchBend;
    b.keyTranspose = (float) p.keyTranspose;
    b.octaveTranspose = p.octaveTranspose;

    // The pulse width depends on the voice only through the envelope.
    b.pulseEnabled = p.pulseEnabled;
    b.sawEnabled = p.sawEnabled;
    b.subEnabled = p.subEnabled;
    b.pwmAmount = p.pwmAmount;
    // In mode 0 with a positive amount, pulseWidth stays 0.5 and this flag is set instead.
    b.pulseWidthFollowsEnvelope = p.pwmAmount > 0.0f && p.pwmMode == 0;

    // Mode 1 with amount 1 gives 0.495 - 0.47 = 0.025. Mode 2 with lfoTriangle 1 and amount 1
    // gives 0.495 - 0.49 = 0.005.
    if (! (p.pwmAmount > 0.0f))
        b.pulseWidth = 0.5f;
    else if (p.pwmMode == 1)
        b.pulseWidth = 0.495f - p.pwmAmount * 0.47f;
    else if (p.pwmMode == 2)
        b.pulseWidth = 0.495f - (p.lfoTriangle + 1.0f) * 0.245f * p.pwmAmount;
    else
        b.pulseWidth = 0.5f;

    b.subVolume = p.subVolume;
    b.noiseGain = p.noiseLevel + 1e-10f;

    b.vcaEnvelope = p.vcaEnvelope;
    b.velocityToVolume = p.velocityToVolume;
    b.velocityToEnvelope = p.velocityToEnvelope;
    b.filterEnvelopeDepth = p.filterEnvelopeDepth;
    b.filterEnvelopePositive = p.filterEnvelopePositive;
    b.filterLfo = p.filterLfoDepth * p.lfoFilterValue;
    b.keyboardFollow = p.keyboardFollow;
    b.resonance = p.resonance;
}

// With no sounding lanes, the shared smoother is left untouched.
void VoiceLanes::smoothCutoff (SynthParams& p, std::uint32_t sounding) noexcept
{
    if (sounding == 0)
        return;

    OnePoleSmoother& smoother = *p.cutoffSmoother;
    const float control = p.bendToFilter * p.pitchBend + p.cutoff;

    // A settled smoother gives every voice the same value.
    const float distance = control - smoother.getValue();
    // When primed and within 1e-7 of the target, all lanes share the smoother's current value and
    // the smoother is not advanced.
    block.uniformCutoff = p.cutoffSmootherPrimed && ! ((distance < 0.0f ? -distance : distance) > 1e-7f);

    if (block.uniformCutoff)
    {
        block.uniformSmoothedCutoff = smoother.getValue();
        return;
    }

    // Otherwise each sounding lane, in ascending order, takes its own step of the one shared
    // smoother, so later lanes see values further along.
    for (std::uint32_t lanes = sounding; lanes != 0; lanes &= lanes - 1)
    {
        const int l = __builtin_ctz (lanes);

        // An unprimed smoother is set to the control by the first lane, and every later lane then
        // steps it.
        if (p.cutoffSmootherPrimed)
            block.smoothedCutoff[l] = smoother.process (control);
        else
            smoother.setValue (block.smoothedCutoff[l] = control);

        p.cutoffSmootherPrimed = true;
    }
}

// Adds, for each step bit set by the oscillators kernel, the band-limited residual of that step to
// lane l's ring, before oscillatorMix reads the ring.
void VoiceLanes::addStepResiduals (int l, int steps) noexcept
{
    Block& b = block;
    const float* table = blepTable();

    // The residual of a step 'offset' samples back, for tap 0 on the slot
    // about to be cleared: as BlepOscillatorBase::addSteps, on the lane's
    // rows. fmod (p, 1) is p less its whole part, exactly, for p >= 0.
    const auto add = [&] (int ring, float offset, auto&& contribution)
    {
        const float p = offset * 128.0f;
        const int start = (int) p;
        // For negative p, the cast truncates toward zero, so the fraction is negative as well: p =
        // -0.3 gives start 0 and fraction -0.3.
        const float fraction = p >= 0.0f ? p - (float) start : std::fmod (p, 1.0f);
        const int base = b.ringBase[ring];

        for (int i = 0; i < ringLength; ++i)
        {
            // Tap i reads every 128th table point; offset 0.25 gives p = 32 and taps 32, 160, 288
            // and so on. A tap whose pair would run past the table end is skipped.
            const int index = start + 128 * i;

            if (index + 1 < blepTableSize)
            {
                const float step = table[index] + (table[index + 1] - table[index]) * fraction;
                b.rings[ring][(base + i) & (ringLength - 1)][l] += contribution (step);
            }
        }
    };

    const auto pulseResidual = [] (float level)
    { return [level] (float step)
      { return (1.0f - step) * level; }; };
    const auto sawResidual = [] (float step)
    {
        const float scale = 1.0f;
        return scale - step * scale;
    };

    // stepOffset rows 0 to 4 hold the pulse wrap, pulse width edge, saw wrap, sub wrap and sub
    // width edge. The wrap edges rise with level +1 and the width edges fall with -1.
    if ((steps & Block::pulseWrapStep) != 0)
        add (Block::pulseRing, b.stepOffset[0][l], pulseResidual (1.0f));
    if ((steps & Block::pulseWidthStep) != 0)
        add (Block::pulseRing, b.stepOffset[1][l], pulseResidual (-1.0f));
    if ((steps & Block::sawWrapStep) != 0)
        add (Block::sawRing, b.stepOffset[2][l], sawResidual);
    if ((steps & Block::subWrapStep) != 0)
        add (Block::subRing, b.stepOffset[3][l], pulseResidual (1.0f));
    if ((steps & Block::subWidthStep) != 0)
        add (Block::subRing, b.stepOffset[4][l], pulseResidual (-1.0f));
}

// Renders one sample of the set, adding it to left and right, and returns whether any voice is
// held.
bool VoiceLanes::renderCounting (VoiceSet& voices, float& left, float& right) noexcept
{
    // The lanes are loaded only when kernels exist and at least two voices sound; otherwise the
    // scalar render runs and nothing is loaded.
    if (! loaded)
    {
        recount = false;

        if (kernels == nullptr)
            return renderVoiceSet (voices, left, right);

        int numSounding = 0;

        for (int v = 0; v < voicesPerSet; ++v)
            numSounding += isSilent (voices, v) ? 0 : 1;

        if (numSounding <= 1)
            return renderVoiceSet (voices, left, right);

        for (int v = 0; v < voicesPerSet; ++v)
            loadLane (v, voices[(size_t) v]);

        loaded = true;
    }

    std::uint32_t held = 0;
    std::uint32_t sounding = 0;
    const std::uint32_t busy = startSample (voices, held, sounding);

    // True for zero or exactly one sounding lane: the state goes back to the voices and the scalar
    // render takes over.
    if ((sounding & (sounding - 1)) == 0)
    {
        release (voices);
        return renderVoiceSet (voices, left, right);
    }

    SynthParams& p = *voices[0].params;
    readParameters (p);

    // One past the highest busy lane. busy includes at least the two sounding lanes here, so it is
    // never zero.
    const int numLanes = 32 - __builtin_clz (busy);

    kernels->envelopes (block, numLanes);
    // The order matters: smoothCutoff runs after the envelopes and before the cutoff kernel, which
    // then reads the smoothed cutoff.
    smoothCutoff (p, sounding);
    kernels->cutoff (block, numLanes);
    kernels->oscillators (block, numLanes);

    // A step adds its residual to the ring before the ring is read.
    for (std::uint32_t lanes = sounding; lanes != 0; lanes &= lanes - 1)
    {
        const int l = __builtin_ctz (lanes);
        if (block.stepBits[l] != 0)
            addStepResiduals (l, block.stepBits[l]);
    }

    kernels->oscillatorMix (block, numLanes);
    kernels->filter (block, numLanes);
    kernels->finish (block, numLanes);

    // Into the accumulators in voice order. As in the scalar render, a voice
    // whose state has broken starts afresh and adds nothing.
    float sumLeft = left;
    float sumRight = right;

    for (std::uint32_t lanes = sounding; lanes != 0; lanes &= lanes - 1)
    {
        const int l = __builtin_ctz (lanes);

        // The lane is reloaded from the reset voice so the block matches it. Its held bit is
        // recomputed because the reset may have changed it.
        if (block.broken[l] != 0)
        {
            Voice& voice = voices[(size_t) l];
            voice.resetAfterFault();
            loadLane (l, voice);
            held = (held & ~(1u << l)) | ((voice.isHeld() ? 1u : 0u) << l);
            continue;
        }

        // The output is mono, so both channels receive the same value.
        sumLeft += block.output[l];
        sumRight += block.output[l];
    }

    left = sumLeft;
    right = sumRight;
    // The held bits reflect any reset made above.
    return held != 0;
}

} // namespace harlune
