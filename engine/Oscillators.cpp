#include "engine/Oscillators.h"

#include <cmath>
#include <limits>

namespace harlune
{

namespace
{
    struct BlepTableData
    {
        float values[blepTableSize];

        BlepTableData() noexcept
        {
            // Single precision throughout, running sum included: these are
            // the entries the oscillators were voiced with.
            const float pi = 3.14159265f;
            float sum = 0.0f;

            for (int n = 0; n < blepTableSize; ++n)
            {
                const float window = 0.42f - 0.5f * std::cos (2.0f * pi * (float) n / (float) blepTableSize)
                                     + 0.08f * std::cos (4.0f * pi * (float) n / (float) blepTableSize);
                const float x = (float) (n - blepTableSize / 2) / 128.0f;
                const float sinc = x == 0.0f ? 1.0f : std::sin (pi * x) / (pi * x);
                sum += window * sinc;
                values[n] = sum;
            }

            for (auto& v : values)
                v = v / sum;
        }
    };
}

const float* blepTable() noexcept
{
    static const BlepTableData data;
    return data.values;
}

//==============================================================================
BlepOscillatorBase::BlepOscillatorBase (float newSampleRate) noexcept
    : table (blepTable()),
      sampleRate (newSampleRate),
      inverseSampleRate (1.0f / newSampleRate)
{
}

void BlepOscillatorBase::setSampleRate (float newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    inverseSampleRate = 1.0f / newSampleRate;
}

template <typename Accumulate>
void BlepOscillatorBase::addSteps (float offset, Accumulate&& accumulate) noexcept
{
    const float p = offset * pointsPerSample;
    const int start = (int) p;
    const float fraction = std::fmod (p, 1.0f);

    // Tap 0 lands on the slot the coming advanceRing() clears, so only
    // taps 1..31 are heard.
    for (int i = 0; i < bufferLength; ++i)
    {
        const int index = start + 128 * i;

        if (index + 1 < tableLength)
        {
            const float b = table[index] + (table[index + 1] - table[index]) * fraction;
            accumulate (buffer[(writeIndex + i) & (bufferLength - 1)], b);
        }
    }
}

//==============================================================================
PulseOscillator::PulseOscillator (float newSampleRate) noexcept
    : BlepOscillatorBase (newSampleRate)
{
}

void PulseOscillator::addResidual (float offset) noexcept
{
    addSteps (offset, [this] (float& slot, float b)
              { slot += (1.0f - b) * level; });
}

float PulseOscillator::widthThreshold (float frequency, float width) const noexcept
{
    const float k = 1.0f - 2.0f * frequency * inverseSampleRate;
    return (1.0f - k) * 0.5f + k * width;
}

float PulseOscillator::tick (float phaseIn, float frequency, float width) noexcept
{
    phase = phaseIn;

    if (phaseIn >= 1.0f)
    {
        level = 1.0f;
        phase = phaseIn - 1.0f;
        addResidual ((phaseIn - 1.0f) * sampleRate / frequency);
    }

    const float threshold = widthThreshold (frequency, width);

    if (phase >= threshold && level == 1.0f)
    {
        level = -1.0f;
        float offset = (phase - threshold) / (frequency / sampleRate);

        // Written so that a NaN also ends up as 1: a NaN offset would
        // become a wild table index.
        if (! (offset <= 1.0f))
            offset = 1.0f;

        addResidual (offset);
    }

    return advanceRing() - level * 0.5f;
}

//==============================================================================
SawOscillator::SawOscillator (float newSampleRate) noexcept
    : BlepOscillatorBase (newSampleRate)
{
}

void SawOscillator::addResidual (float offset, float scale) noexcept
{
    addSteps (offset, [scale] (float& slot, float b)
              { slot += scale - b * scale; });
}

float SawOscillator::tick (float phaseIn, float increment, float frequency) noexcept
{
    phase = phaseIn;

    if (phaseIn >= 1.0f)
    {
        phase = phaseIn - 1.0f;
        addResidual ((phaseIn - 1.0f) * sampleRate / frequency, 1.0f);
    }

    // The ramp is moved back by the 16 samples the residual delays the step.
    return advanceRing() + phase - 0.5f - 32.0f * increment * 0.5f;
}

//==============================================================================
Dco::Dco (float newSampleRate, SynthParams* synthParams) noexcept
    : params (synthParams),
      pulse (newSampleRate),
      saw (newSampleRate),
      sub (newSampleRate),
      sampleRate (newSampleRate)
{
    resetPitch();
}

void Dco::resetPitch() noexcept
{
    // NaN never equals a pitch, so the next tick computes the frequency
    // whatever the pitch is (a sentinel of -1 would leave a real pitch of
    // exactly -1 semitones at frequency 0).
    lastPitch = std::numeric_limits<float>::quiet_NaN();
    frequency = 0.0f;
    inverseSampleRate = 1.0f / sampleRate;
    subPhase = phase * 0.5f + 0.249f;
}

void Dco::setSampleRate (float newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    pulse.setSampleRate (newSampleRate);
    saw.setSampleRate (newSampleRate);
    sub.setSampleRate (newSampleRate);
    resetPitch();
}

void Dco::resetForNote() noexcept
{
    resetPitch();
}

float Dco::pulseWidth (float envelope) const noexcept
{
    const float amount = params->pwmAmount;

    if (! (amount > 0.0f))
        return 0.5f;

    switch (params->pwmMode)
    {
        case 0: return 0.495f - amount * envelope * 0.49f;
        case 1: return 0.495f - amount * 0.47f;
        case 2: return 0.495f - (params->lfoTriangle + 1.0f) * 0.245f * amount;
        default: return 0.5f;
    }
}

void Dco::tick (float* output, float pitchIn, float envelope) noexcept
{
    const SynthParams& p = *params;

    // The LFO moves the pitch by up to 6 semitones at full depth.
    const float pitch = p.lfoValue * 6.0f * p.dcoLfoDepth + pitchIn + p.fineTune
                        + p.bendRange * p.pitchBend + (float) p.keyTranspose + p.octaveTranspose;

    // The exponential is the expensive part; a held pitch skips it.
    if (pitch != lastPitch)
    {
        lastPitch = pitch;
        frequency = 440.0f * fastPow2 ((pitch - 69.0f) / 12.0f);

        if (frequency > sampleRate * 0.5f)
            frequency = sampleRate * 0.5f;
    }

    tickOscillators (output, envelope);
}

void Dco::tickOscillators (float* output, float envelope) noexcept
{
    const SynthParams& p = *params;
    const float increment = frequency * inverseSampleRate;
    phase += increment;
    subPhase += increment * 0.5f;

    float o = *output;

    if (p.pulseEnabled)
        o += pulse.tick (phase, frequency, pulseWidth (envelope));

    if (p.sawEnabled)
        o += saw.tick (phase, increment, frequency);

    if (p.subEnabled)
    {
        const float s = sub.tick (subPhase, frequency * 0.5f, 0.5f);
        o = (s * p.subVolume * 0.8f + o) * 0.9f;
    }

    if (p.pulseEnabled)
        o = o * 0.9f;

    if (phase >= 1.0f)
        phase -= 1.0f;

    if (subPhase >= 1.0f)
        subPhase -= 1.0f;

    // Always a little noise: at 1e-10 it keeps the later stages out of
    // denormal numbers.
    o += (p.noiseLevel + 1e-10f) * noise.signedDraw();

    *output = o;
}

} // namespace harlune
