#pragma once

#include "engine/VoiceLaneBlock.h"

namespace harlune
{

/** The instruction sets the voice kernels are built for, worst first. */
enum class LaneTarget
{
    portable, // Highway's scalar emulation, for any x86-64: HWY_SCALAR with GCC before 12.3, HWY_EMU128 after
    ssse3,
    sse4,
    avx2,
    avx512,
};

constexpr int numLaneTargets = 5;

/** One sample of the voices, in the order VoiceLanes runs them. */
struct LaneKernels
{
    /** The envelope of the ticking lanes. */
    LaneKernel envelopes;

    /** The sounding lanes' portamento, pitch and gate ramp, and the
        oscillators up to their steps: the phases before the wrap, each step's
        offset and which steps there were. */
    LaneKernel oscillators;

    /** After the step residuals are in the rings: the rings move on and the
        oscillator mix with its noise becomes the filter's input. */
    LaneKernel oscillatorMix;

    /** The filter's cutoff control, drifted cutoff and integrator gain. It
        depends on the envelope alone, not on the oscillators, so it runs
        before them and its long chain of dependent steps overlaps their
        work. */
    LaneKernel cutoff;

    /** The four oversampled ladder steps and the decimator. */
    LaneKernel filter;

    /** The DC blocker, the amplifier and whether a voice broke. */
    LaneKernel finish;
};

/** The kernels for one instruction set, or nullptr when this build has
    none for it. Says nothing about whether the CPU can run them. */
const LaneKernels* laneKernelsFor (LaneTarget target) noexcept;

} // namespace harlune
