#pragma once

#include "engine/Voice.h"
#include "engine/VoiceLaneKernels.h"

#include <array>

namespace harlune
{

/** Renders a set of voices with their per-sample arithmetic in SIMD lanes,
    one lane per sounding voice, bit for bit as the scalar voices would.

    The voices keep all their state: each sample the sounding voices' state
    is loaded into the lanes and stored back afterwards, so note handling,
    allocation and rate changes keep working on the voices as they are, and
    the scalar Voice::render stays the reference the lanes are tested
    against. The instruction set is chosen once, when the object is built. */
class VoiceLanes
{
public:
    VoiceLanes() noexcept;

    /** The same as renderVoiceSet: every voice's sample added to both
        accumulators in index order; returns whether any voice is held. */
    bool render (VoiceSet& voices, float& left, float& right) noexcept;

    LaneTarget getTarget() const noexcept { return target; }

    //==============================================================================
    /** Bit n set when the CPU runs LaneTarget n and this build has kernels
        for it. */
    static int availableTargets() noexcept;

    /** The best available target, or the forced one. */
    static LaneTarget chooseTarget() noexcept;

    /** Makes every VoiceLanes built from now on use this target, or the
        best available one below it; -1 goes back to the best. Returns the
        previous setting. For tests and benchmarks. */
    static int forceTarget (int target) noexcept;

    static const char* targetName (LaneTarget target) noexcept;

private:
    /** Ticks the envelopes of the busy voices, takes the sounding ones into
        lanes with everything up to the oscillators and the filter, and
        starts the filter's cutoff. Returns the number of lanes. */
    int startVoices (VoiceSet& voices, std::uint32_t busy) noexcept;

    /** The oscillators of every lane, leaving the filter's input. */
    void renderOscillators (const SynthParams& p, int numLanes) noexcept;

    /** After the filter: the oscillators move on, and each voice's sample goes
        through its DC blocker and amplifier into the accumulators in index
        order. */
    void finishVoices (const SynthParams& p, int numLanes, float& left, float& right) noexcept;

    void loadFilter (int lane, const Voice& voice) noexcept;
    void storeFilter (int lane, Voice& voice) const noexcept;

    VoiceLaneBlock block;
    LaneTarget target;
    const LaneKernels* kernels;
    std::array<Voice*, voicesPerSet> laneVoices {};
    std::array<float, voicesPerSet> envelopes {};
    std::array<float, voicesPerSet> gateLevels {};
};

} // namespace harlune
