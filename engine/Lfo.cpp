#include "engine/Lfo.h"

#include <cmath>
#include <limits>

namespace harlune
{

namespace
{
    float positiveSampleRate (float sampleRate) noexcept
    {
        return sampleRate > 0.0f ? sampleRate : 44100.0f;
    }

    // Sample-and-hold values come from the calling thread's generator, so the
    // audio thread's sequence is its own.
    float drawHoldValue() noexcept
    {
        return ((float) randomNext() / 32767.0f - 0.5f) * 2.0f;
    }

    double interpolate (const float* table, int index, double fraction) noexcept
    {
        return (double) table[index + 1] * fraction + (double) table[index] * (1.0 - fraction);
    }

    struct DivisionRow
    {
        const char* text;
        double straight; // power of two of the sixteenth-note rate
        double feel;     // 1 straight, 1.5 triplet, 1.33333333 dotted
    };

    // Dotted rows run at 1.33333333 times the straight rate, like the
    // triplets faster than their straight note.
    constexpr DivisionRow divisionRows[] = {
        { "1/16", 1.0, 1.0 },
        { "1/8", 0.5, 1.0 },
        { "1/4", 0.25, 1.0 },
        { "1/2", 0.125, 1.0 },
        { "1/1", 0.0625, 1.0 },
        { "2/1", 0.03125, 1.0 },
        { "1/16T", 1.0, 1.5 },
        { "1/8T", 0.5, 1.5 },
        { "1/4T", 0.25, 1.5 },
        { "1/2T", 0.125, 1.5 },
        { "1/16.", 1.0, 1.33333333 },
        { "1/8.", 0.5, 1.33333333 },
        { "1/4.", 0.25, 1.33333333 },
        { "1/2.", 0.125, 1.33333333 },
    };

    constexpr int numDivisionRows = (int) (sizeof (divisionRows) / sizeof (divisionRows[0]));
}

//==============================================================================
LfoCore::LfoCore (float newSampleRate) noexcept
    : sampleRate (positiveSampleRate (newSampleRate))
{
    increment = cycleLength / (double) sampleRate;

    const float twoPi = 8.0f * std::atan (1.0f);

    for (int i = 0; i < tableSize; ++i)
        sineTable[i] = std::sin ((float) i / 256.0f * twoPi);

    for (int b = 0; b < 64; ++b)
    {
        triangleTable[b] = (float) b / 64.0f;
        triangleTable[64 + b] = (float) (64 - b) / 64.0f;
        triangleTable[128 + b] = (float) -b / 64.0f;
        triangleTable[192 + b] = (float) (b - 64) / 64.0f;
    }
    triangleTable[256] = 0.0f;

    for (int i = 0; i < 256; ++i)
    {
        sawTable[i] = (float) i / 255.0f * 2.0f - 1.0f;
        rectTable[i] = i < 128 ? 1.0f : -1.0f;
    }
    sawTable[256] = -1.0f;
    rectTable[256] = 1.0f;
}

void LfoCore::setSampleRate (float newSampleRate) noexcept
{
    sampleRate = positiveSampleRate (newSampleRate);
}

void LfoCore::setRate (double rateHz) noexcept
{
    increment = rateHz * cycleLength / (double) sampleRate;

    // A tempo from the host can be anything. One cycle per sample at most
    // (and never backwards or NaN) keeps the phase, and with it every table
    // read, inside the tables.
    if (! (increment >= 0.0))
        increment = 0.0;
    else if (increment > cycleLength)
        increment = cycleLength;
}

void LfoCore::restart (float newHoldValue) noexcept
{
    phase = 0.0;
    holdValue = newHoldValue;
}

float LfoCore::tick (int waveform) noexcept
{
    wrapped = false;

    if (phase > cycleLength)
    {
        phase -= cycleLength;
        wrapped = true;
    }

    const double p = phase;
    const int i = (int) std::floor (p);
    const double f = p - (double) i;
    phase += increment;

    triangle = interpolate (triangleTable, i, f);

    switch (waveform)
    {
        case sineWave: value = interpolate (sineTable, i, f); break;
        case triangleWave: value = triangle; break;
        case sawWave: value = interpolate (sawTable, i, f); break;
        case rectangleWave: value = interpolate (rectTable, i, f); break;

        case sampleAndHoldWave:
            if (wrapped)
                holdValue = drawHoldValue();
            value = (double) holdValue;
            break;

        default: break;
    }

    // Takes 1/20 of the distance per sample; the factor is the float 0.05.
    output = (output * 19.0 + value) * 0.05000000074505806;
    return (float) output;
}

float LfoCore::getTableEntry (int waveform, int index) const noexcept
{
    jassert (index >= 0 && index < tableSize);

    switch (waveform)
    {
        case sineWave: return sineTable[index];
        case triangleWave: return triangleTable[index];
        case sawWave: return sawTable[index];
        case rectangleWave: return rectTable[index];
        default: return 0.0f;
    }
}

//==============================================================================
LfoSyncDivision lfoSyncDivision (double rawRate, double bpm) noexcept
{
    const double scaled = rawRate * 13.0;
    int row = scaled >= 0.0 ? (int) scaled : 0; // also catches NaN
    if (row >= numDivisionRows)
        row = numDivisionRows - 1;

    const auto& division = divisionRows[row];
    const double sixteenthsPerSecond = bpm * 4.0 / 60.0;

    return { row, sixteenthsPerSecond * division.straight * division.feel, division.text };
}

//==============================================================================
Lfo::Lfo (float newSampleRate, SynthParams* parameterBlock)
    : core (newSampleRate),
      params (parameterBlock),
      delayStep (0.8f / positiveSampleRate (newSampleRate)),
      sampleRate (positiveSampleRate (newSampleRate))
{
    updateRate();
}

void Lfo::updateRate() noexcept
{
    if (params->lfoTriggerMode > 0)
    {
        const float hz = (std::pow (30.0f, params->lfoRate) - 1.0f) * 19.999f / 29.0f + 0.001f;
        rateHz = (double) hz;
        rateText.setTwoDecimals (rateHz);
    }
    else
    {
        const auto division = lfoSyncDivision ((double) params->lfoRate, (double) params->bpm);
        rateHz = division.rateHz;
        rateText.set (division.text);
    }

    core.setRate (rateHz);
}

juce::String Lfo::getRateText() const
{
    return rateText.get();
}

void Lfo::retrigger (bool voiceHeld) noexcept
{
    if (! voiceHeld)
    {
        delayFade = 0.0f;
        delayCounter = 0;
    }

    if (params->lfoTriggerMode == 0 || params->lfoTriggerMode == 2)
        core.restart (drawHoldValue());
}

void Lfo::updateDelay() noexcept
{
    const float t = params->lfoDelayTime;

    if (params->lfoManualTriggerEnabled)
    {
        if (! params->lfoManualTriggerActive)
            delayFade = 0.0f;
        else if (delayFade > 1.0f)
            delayFade = 1.0f;
        else if (t > 0.0f)
            delayFade += delayStep * 2.0f * (1.0f - t + 0.2f);
        else
            delayFade = 1.0f;

        return;
    }

    if (t == 0.0f)
    {
        delayFade = 1.0f;
    }
    else if (delayFade > 1.0f)
    {
        delayFade = 1.0f;
    }
    else
    {
        // The fade keeps stepping past 1 and back, so the count goes on for
        // as long as the LFO runs: it stops at the top rather than wrapping.
        if (delayCounter < std::numeric_limits<int>::max())
            ++delayCounter;

        if ((float) delayCounter > params->lfoDelay * 2.0f * sampleRate)
            delayFade += (1.0f - t + 0.2f) * delayStep * 2.0f;
    }
}

void Lfo::setSampleRate (float newSampleRate)
{
    sampleRate = positiveSampleRate (newSampleRate);
    delayStep = 0.8f / sampleRate;
    core.setSampleRate (sampleRate);
    updateRate();
    delayFade = 0.0f;
    delayCounter = 0;
}

void Lfo::tick() noexcept
{
    updateDelay();
    output = core.tick (waveform) * sign;

    params->lfoTriangle = (float) core.getTriangle();
    params->lfoValue = delayFade * output;

    // Negative excursions reach the filter 10 % deeper.
    float filterValue = params->lfoValue * 0.42f;
    if (filterValue < 0.0f)
        filterValue = filterValue * 1.1f;
    params->lfoFilterValue = filterValue;
}

} // namespace harlune
