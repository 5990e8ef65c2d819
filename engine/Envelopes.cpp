/*
 * Sets up the rate-dependent state of the voice's envelope, gate ramp and portamento, each
 * constructor deferring to its setSampleRate.
 */
#include "engine/Envelopes.h"

namespace harlune
{

Adsr::Adsr (float sampleRate) noexcept
{
    setSampleRate (sampleRate);
}

void Adsr::setSampleRate (float sampleRate) noexcept
{
    // Adsr::tick multiplies this by 3.5 again, so at 44.1 kHz an attack coefficient is (attack +
    // 0.00028) x 540225.
    timeScale = sampleRate * 3.5f;
    stage = Stage::Attack;
    level = 0.0;
    // The -1 marks each cached coefficient stale, so the next tick recomputes it for the new rate.
    lastAttack = -1.0f;
    lastDecay = -1.0f;
    lastRelease = -1.0f;
}

//==============================================================================
GateEnvelope::GateEnvelope (float sampleRate) noexcept
{
    setSampleRate (sampleRate);
}

void GateEnvelope::setSampleRate (float sampleRate) noexcept
{
    // At 44.1 kHz a full ramp takes 63 samples up and 69 down.
    attackStep = 700.0f / sampleRate;
    releaseStep = 640.0f / sampleRate;
    level = 0.0f;
    active = 1.0f;
}

//==============================================================================
Glide::Glide (float sampleRate) noexcept
{
    setSampleRate (sampleRate);
}

void Glide::setSampleRate (float sampleRate) noexcept
{
    rateScale = sampleRate / 44100.0f;
    // The value is kept, but the step is recomputed on the next tick.
    lastIntensity = -1.0f;
}

} // namespace harlune
