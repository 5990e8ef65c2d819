#pragma once

#include "engine/Voice.h"
#include "engine/VoiceLaneKernels.h"

namespace harlune
{

/** Renders a set of voices with their per-sample arithmetic in SIMD lanes,
    lane n for voice n, bit for bit as the scalar voices would.

    The voices' sounding state (oscillators, filter, envelopes, portamento,
    DC blocker) moves into the lanes at the first rendered sample and stays
    there from sample to sample; the Voice objects are then out of date. Their
    owner calls release() before anything but rendering reads or changes
    that state (a note-on, a rate change, a reset, a look from outside), which
    hands it back; the next sample takes it up again. The note gate, the
    sustain flag and the voice tuning are read from the voices every sample,
    so they may change without a release. The scalar Voice::render stays the
    reference the lanes are tested against. The instruction set is chosen
    once, when the object is built. Where the best one is the portable
    target, the voices play their scalar code throughout: that target is
    Highway's plain C++ emulation, one lane after another, and what it gains
    on a held chord it loses, and more, moving the voices in and out of the
    lanes whenever a note starts or ends. */
class VoiceLanes
{
public:
    VoiceLanes() noexcept;

    /** The same as renderVoiceSet: every voice's sample added to both
        accumulators in index order; returns whether any voice is held. */
    bool render (VoiceSet& voices, float& left, float& right) noexcept
    {
        // A single sounding voice fills one lane of vectors built for many,
        // and its long chain of dependent steps is no shorter in a vector:
        // the scalar voice, whose branches skip what the lanes compute and
        // discard, is quicker for it and gives the same samples. Only a
        // change from outside (which comes through release) can make a
        // second voice sound; until then the count stays as it was.
        if (! loaded && ! recount)
            return renderVoiceSet (voices, left, right);

        return renderCounting (voices, left, right);
    }

    /** Hands the voices' state back to the Voice objects, so that they can
        be read and changed directly. Cheap when it is already there. Every
        change to the voices from outside calls it first, note-ons included:
        while a voice sounds alone, only then can a second one start. */
    void release (VoiceSet& voices) noexcept;

    /** Whether a sample now would find every voice finished and silent, so
        that it would change nothing and add nothing. */
    bool isIdle (const VoiceSet& voices) const noexcept;

    LaneTarget getTarget() const noexcept { return target; }

    /** Whether two or more sounding voices run in the kernels; false where
        every sample plays the scalar voices. */
    bool rendersInLanes() const noexcept { return kernels != nullptr; }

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

    /** Makes every VoiceLanes built from now on whose target is the portable
        one run its kernels instead of the scalar voices, so that the tests
        can compare them too. Returns the previous setting. */
    static bool runPortableKernels (bool run) noexcept;

    static const char* targetName (LaneTarget target) noexcept;

private:
    /** render, once the voices have been counted again or sit in the lanes:
        the lanes for two or more sounding voices, the scalar code else. */
    bool renderCounting (VoiceSet& voices, float& left, float& right) noexcept;

    void loadLane (int lane, const Voice& voice) noexcept;
    void storeLane (int lane, Voice& voice) const noexcept;

    /** Whether voice v is silent, wherever its state is. */
    bool isSilent (const VoiceSet& voices, int v) const noexcept;

    /** Reads the gates, the pedal and the tuning, and marks which lanes take
        part in this sample. Returns the busy lanes (envelope running or not
        silent) as bits; held gets the held ones, sounding the not silent
        ones. */
    std::uint32_t startSample (const VoiceSet& voices, std::uint32_t& held, std::uint32_t& sounding) noexcept;

    /** What the voices read from the parameters, for this sample. */
    void readParameters (const SynthParams& p) noexcept;

    /** The shared cutoff smoother, advanced once per sounding voice in
        index order, as the scalar voices advance it. */
    void smoothCutoff (SynthParams& p, std::uint32_t sounding) noexcept;

    /** Adds the residuals of the steps the oscillators of a lane took this
        sample to their rings. */
    void addStepResiduals (int lane, int steps) noexcept;

    VoiceLaneBlock block;
    LaneTarget target;
    const LaneKernels* kernels; // nullptr: the scalar voices play every sample
    bool loaded = false;
    bool recount = true; // while not loaded: whether to count the sounding voices again
};

} // namespace harlune
