// HARLUNE_LANE_TARGET=portable (or ssse3, sse4, avx2, avx512) runs a whole
// test suite with the voice lanes on that instruction set (or the best one
// below it that the CPU has), as on a CPU without anything better: with
// portable, the engine plays its scalar voices. Read once, before any test
// starts.

#include "engine/VoiceLanes.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
const bool laneTargetApplied = []
{
    const char* forced = std::getenv ("HARLUNE_LANE_TARGET");
    if (forced == nullptr)
        return false;

    const char* names[harlune::numLaneTargets] = { "portable", "ssse3", "sse4", "avx2", "avx512" };

    for (int t = 0; t < harlune::numLaneTargets; ++t)
    {
        if (std::strcmp (forced, names[t]) == 0)
        {
            harlune::VoiceLanes::forceTarget (t);
            const auto chosen = harlune::VoiceLanes::chooseTarget();
            std::fprintf (stderr, "Voice lanes forced to %s%s\n", harlune::VoiceLanes::targetName (chosen),
                          chosen == harlune::LaneTarget::portable ? ": the engine plays its scalar voices" : "");
            return true;
        }
    }

    std::fprintf (stderr, "HARLUNE_LANE_TARGET: unknown target '%s'\n", forced);
    std::exit (2);
}();
}
