#include "engine/VoiceLanes.h"

#include <atomic>

namespace harlune
{

static_assert (voicesPerSet <= maxVoiceLanes, "every voice needs a lane");
static_assert (alignof (VoiceLaneBlock) >= 64, "whole vectors load from aligned arrays");

namespace
{
    std::atomic<int> forcedTarget { -1 };

    /** The CPU features Highway compiles each target with; the OS must also
        save the wider registers, which the compiler's check includes. */
    bool cpuRuns (LaneTarget target) noexcept
    {
        __builtin_cpu_init();

        switch (target)
        {
            case LaneTarget::portable:
                return true;

            case LaneTarget::ssse3:
                return __builtin_cpu_supports ("ssse3");

            case LaneTarget::sse4:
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

}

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
    int best = 31 - __builtin_clz ((unsigned) available);
    const int forced = forcedTarget.load (std::memory_order_relaxed);

    if (forced >= 0)
        while (best > 0 && (best > forced || (available & (1 << best)) == 0))
            --best;

    return (LaneTarget) best;
}

int VoiceLanes::forceTarget (int t) noexcept
{
    return forcedTarget.exchange (t, std::memory_order_relaxed);
}

const char* VoiceLanes::targetName (LaneTarget t) noexcept
{
    switch (t)
    {
        case LaneTarget::portable: return "portable (SSE2)";
        case LaneTarget::ssse3: return "SSSE3";
        case LaneTarget::sse4: return "SSE4";
        case LaneTarget::avx2: return "AVX2";
        case LaneTarget::avx512: return "AVX-512";
    }

    return "?";
}

//==============================================================================
VoiceLanes::VoiceLanes() noexcept
    : target (chooseTarget()),
      kernels (laneKernelsFor (target))
{
    // Lanes beyond the sounding voices still compute; give them a quiet,
    // finite filter to work on.
    for (int l = 0; l < maxVoiceLanes; ++l)
    {
        block.pitch[l] = 60.0f;
        block.mainPhase[l] = block.subPhase[l] = block.mainPhaseAfter[l] = block.subPhaseAfter[l] = 0.0f;
        block.inverseSampleRate[l] = block.pulseInverseSampleRate[l] = block.subInverseSampleRate[l] = 1.0f / 44100.0f;
        block.pulseLevel[l] = block.subLevel[l] = 1.0f;
        block.pulseRing[l] = block.sawRing[l] = block.subRing[l] = block.envelope[l] = 0.0f;
        block.noiseSeed[l] = 1;
        block.oscillatorOutput[l] = 0.0f;
        block.oscillatorEdge[l] = 0;
        block.lastPitch[l] = 60.0f;
        block.frequency[l] = 261.62558f;
        block.oscillatorSampleRate[l] = 44100.0f;
        block.filterInput[l] = 0.0f;
        block.cutoffControl[l] = 0.0f;
        block.sampleRate[l] = 44100.0f;
        block.maxCutoff[l] = 5000.0f;
        block.driftRateA[l] = 1.0f;
        block.driftRateB[l] = 1.0f;
        block.driftPhaseA[l] = 0.0f;
        block.driftPhaseB[l] = 0.0f;
        block.driftSeed[l] = 1;
        block.cutoff[l] = 0.0f;
        block.previousInput[l] = 0.0;
        block.state0[l] = block.state1[l] = block.state2[l] = block.state3[l] = 0.0;
        block.integratorGain[l] = block.feedback[l] = block.twiceGain[l] = block.inputGain[l] = 0.0;

        for (int s = 0; s < Decimator::numSections; ++s)
            block.x1[s][l] = block.x2[s][l] = block.y1[s][l] = block.y2[s][l] = 0.0f;

        block.filterOutput[l] = 0.0f;
    }
}

void VoiceLanes::loadFilter (int l, const Voice& voice) noexcept
{
    const FilterCore& core = voice.filter.core;
    block.sampleRate[l] = core.sampleRate;
    block.maxCutoff[l] = core.maxCutoff;
    block.driftRateA[l] = core.driftRateA;
    block.driftRateB[l] = core.driftRateB;
    block.driftPhaseA[l] = core.driftPhaseA;
    block.driftPhaseB[l] = core.driftPhaseB;
    block.driftSeed[l] = core.noise.seed;
    block.previousInput[l] = core.previousInput;
    block.state0[l] = core.states[0];
    block.state1[l] = core.states[1];
    block.state2[l] = core.states[2];
    block.state3[l] = core.states[3];

    const auto& history = voice.filter.decimator.history;

    for (int s = 0; s < Decimator::numSections; ++s)
    {
        block.x1[s][l] = history[s].x1;
        block.x2[s][l] = history[s].x2;
        block.y1[s][l] = history[s].y1;
        block.y2[s][l] = history[s].y2;
    }
}

void VoiceLanes::storeFilter (int l, Voice& voice) const noexcept
{
    FilterCore& core = voice.filter.core;
    core.driftRateA = block.driftRateA[l];
    core.driftRateB = block.driftRateB[l];
    core.driftPhaseA = block.driftPhaseA[l];
    core.driftPhaseB = block.driftPhaseB[l];
    core.noise.seed = block.driftSeed[l];
    core.cutoff = block.cutoff[l];
    core.previousInput = block.previousInput[l];
    core.states[0] = block.state0[l];
    core.states[1] = block.state1[l];
    core.states[2] = block.state2[l];
    core.states[3] = block.state3[l];
    core.integratorGain = block.integratorGain[l];
    core.feedback = block.feedback[l];
    core.twiceGain = block.twiceGain[l];
    core.inputGain = block.inputGain[l];

    auto& history = voice.filter.decimator.history;

    for (int s = 0; s < Decimator::numSections; ++s)
    {
        history[s].x1 = block.x1[s][l];
        history[s].x2 = block.x2[s][l];
        history[s].y1 = block.y1[s][l];
        history[s].y2 = block.y2[s][l];
    }
}

bool VoiceLanes::render (VoiceSet& voices, float& left, float& right) noexcept
{
    // A voice with its gate closed, its envelope finished and its ramp down
    // changes nothing in a sample: it is skipped without the calls that would
    // find that out. A single sounding voice fills too few lanes to gain from
    // them; it takes the scalar path, which gives the same samples.
    std::uint32_t busy = 0;
    int numSounding = 0;

    for (int v = 0; v < voicesPerSet; ++v)
    {
        const Voice& voice = voices[(size_t) v];

        if (voice.gate || ! voice.adsr.isIdle() || ! voice.isSilent())
            busy |= 1u << v;

        numSounding += voice.isSilent() ? 0 : 1;
    }

    bool anyHeld = false;

    if (numSounding <= 1)
    {
        for (int v = 0; v < voicesPerSet; ++v)
        {
            auto& voice = voices[(size_t) v];
            const bool held = (busy & (1u << v)) != 0 ? voice.render (left, right) : voice.isHeld();
            anyHeld = held || anyHeld;
        }

        return anyHeld;
    }

    const SynthParams& p = *voices[0].params;
    const int numLanes = startVoices (voices, busy);
    renderOscillators (p, numLanes);

    block.resonance = p.resonance;
    kernels->filter (block, numLanes);

    finishVoices (p, numLanes, left, right);

    // Whether a voice is held, as each voice's render reports it afterwards.
    for (const auto& voice : voices)
        anyHeld = voice.isHeld() || anyHeld;

    return anyHeld;
}

int VoiceLanes::startVoices (VoiceSet& voices, std::uint32_t busy) noexcept
{
    SynthParams& p = *voices[0].params;
    int numLanes = 0;

    // The envelopes first, in a loop of their own: each ends in a division,
    // and the voices' divisions can then overlap.
    std::array<float, voicesPerSet> voiceEnvelopes;

    for (int v = 0; v < voicesPerSet; ++v)
        if ((busy & (1u << v)) != 0)
            voiceEnvelopes[(size_t) v] = voices[(size_t) v].tickEnvelope();

    // Everything else up to the filter, voice by voice in index order: the
    // shared cutoff smoother advances once per sounding voice, in that order.
    for (int v = 0; v < voicesPerSet; ++v)
    {
        if ((busy & (1u << v)) == 0)
            continue;

        Voice& voice = voices[(size_t) v];
        const float env = voiceEnvelopes[(size_t) v];

        if (! voice.isSilent())
        {
            block.pitch[numLanes] = voice.glidePitch();
            block.lastPitch[numLanes] = voice.dco.lastPitch;
            block.frequency[numLanes] = voice.dco.frequency;
            block.oscillatorSampleRate[numLanes] = voice.dco.sampleRate;

            const float gateLevel = voice.gateEnvelope.tick (p.vcaEnvelope, voice.adsr.isIdle(), voice.gate || voice.sustained);

            loadFilter (numLanes, voice);
            block.cutoffControl[numLanes] = voice.cutoffControl (voice.tuning->cutoffOffset);
            laneVoices[(size_t) numLanes] = &voice;
            envelopes[(size_t) numLanes] = env;
            gateLevels[(size_t) numLanes] = gateLevel;
            ++numLanes;
        }
    }

    block.lfoPitch = p.lfoValue * 6.0f * p.dcoLfoDepth;
    block.fineTune = p.fineTune;
    block.bendPitch = p.bendRange * p.pitchBend;
    block.keyTranspose = (float) p.keyTranspose;
    block.octaveTranspose = p.octaveTranspose;
    kernels->cutoff (block, numLanes);

    return numLanes;
}

void VoiceLanes::renderOscillators (const SynthParams& p, int numLanes) noexcept
{
    kernels->pitch (block, numLanes);

    const auto ringHead = [] (const BlepOscillatorBase& oscillator)
    { return oscillator.buffer[(oscillator.writeIndex + 1) & (BlepOscillatorBase::bufferLength - 1)]; };

    for (int l = 0; l < numLanes; ++l)
    {
        Dco& dco = laneVoices[(size_t) l]->dco;
        dco.lastPitch = block.lastPitch[l];
        dco.frequency = block.frequency[l];

        block.mainPhase[l] = dco.phase;
        block.subPhase[l] = dco.subPhase;
        block.inverseSampleRate[l] = dco.inverseSampleRate;
        block.noiseSeed[l] = dco.noise.seed;
        block.pulseLevel[l] = dco.pulse.level;
        block.pulseInverseSampleRate[l] = dco.pulse.inverseSampleRate;
        block.subLevel[l] = dco.sub.level;
        block.subInverseSampleRate[l] = dco.sub.inverseSampleRate;
        block.pulseRing[l] = ringHead (dco.pulse);
        block.sawRing[l] = ringHead (dco.saw);
        block.subRing[l] = ringHead (dco.sub);
        block.envelope[l] = envelopes[(size_t) l];
    }

    // The pulse width depends on the voice only through the envelope.
    block.pulseEnabled = p.pulseEnabled;
    block.sawEnabled = p.sawEnabled;
    block.subEnabled = p.subEnabled;
    block.pwmAmount = p.pwmAmount;
    block.pulseWidthFollowsEnvelope = p.pwmAmount > 0.0f && p.pwmMode == 0;
    block.pulseWidth = laneVoices[0]->dco.pulseWidth (0.0f);
    block.subVolume = p.subVolume;
    block.noiseGain = p.noiseLevel + 1e-10f;
    kernels->oscillators (block, numLanes);

    // A step adds its residual to the ring before the ring is read: the
    // voice's own code does that sample.
    for (int l = 0; l < numLanes; ++l)
    {
        if (block.oscillatorEdge[l] != 0)
        {
            float sample = 0.0f;
            laneVoices[(size_t) l]->dco.tickOscillators (&sample, envelopes[(size_t) l]);
            block.filterInput[l] = sample;
        }
        else
        {
            block.filterInput[l] = block.oscillatorOutput[l];
        }
    }
}

void VoiceLanes::finishVoices (const SynthParams& p, int numLanes, float& left, float& right) noexcept
{
    // The oscillators of the other lanes move on. Nothing in the filter
    // depends on this, so it runs while the filter's long chains finish.
    for (int l = 0; l < numLanes; ++l)
    {
        if (block.oscillatorEdge[l] != 0)
            continue;

        Dco& dco = laneVoices[(size_t) l]->dco;
        dco.phase = block.mainPhaseAfter[l];
        dco.subPhase = block.subPhaseAfter[l];
        dco.noise.seed = block.noiseSeed[l];

        if (p.pulseEnabled)
        {
            dco.pulse.phase = block.mainPhase[l];
            dco.pulse.advanceRing();
        }

        if (p.sawEnabled)
        {
            dco.saw.phase = block.mainPhase[l];
            dco.saw.advanceRing();
        }

        if (p.subEnabled)
        {
            dco.sub.phase = block.subPhase[l];
            dco.sub.advanceRing();
        }
    }

    for (int l = 0; l < numLanes; ++l)
    {
        Voice& voice = *laneVoices[(size_t) l];
        storeFilter (l, voice);

        const float out = voice.amplify (voice.dcBlocker.process (block.filterOutput[l]), envelopes[(size_t) l], gateLevels[(size_t) l]);

        // As in the scalar render: a voice whose state has broken starts
        // afresh and adds nothing.
        if (voice.isBroken (out))
        {
            voice.resetAfterFault();
            continue;
        }

        left += out;
        right += out;
    }
}

} // namespace harlune
