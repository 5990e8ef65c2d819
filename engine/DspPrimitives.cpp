#include "engine/DspPrimitives.h"

namespace harlune
{

namespace
{
    // One state per thread, so seeding on the thread that builds an engine
    // never disturbs the audio thread's sequence.
    thread_local std::uint32_t randomState = 1;
}

void randomSeed (std::uint32_t seed) noexcept
{
    randomState = seed;
}

int randomNext() noexcept
{
    randomState = randomState * 214013u + 2531011u;
    return (int) ((randomState >> 16) & 0x7FFFu);
}

} // namespace harlune
