#pragma once

#include "engine/VoiceLaneBlock.h"

namespace harlune
{

/** The instruction sets the voice kernels are built for, worst first. */
enum class LaneTarget
{
    portable, // Highway's plain C++ fallback, for any x86-64 (SSE2)
    ssse3,
    sse4,
    avx2,
    avx512,
};

constexpr int numLaneTargets = 5;

struct LaneKernels
{
    PitchLaneKernel pitch;
    OscillatorLaneKernel oscillators;
    CutoffLaneKernel cutoff;
    FilterLaneKernel filter;
};

/** The kernels for one instruction set, or nullptr when this build has
    none for it. Says nothing about whether the CPU can run them. */
const LaneKernels* laneKernelsFor (LaneTarget target) noexcept;

} // namespace harlune
