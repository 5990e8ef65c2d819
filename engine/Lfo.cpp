/*
 * Builds the LFO's sine, triangle, saw and rectangle tables and steps a phase through them, with
 * the state copied into a Runner and written back by finish. Lfo sets the core's rate from the
 * parameter block, either free in Hz or as a tempo division, and restarts the phase on note-on. It
 * also runs the delayed fade-in and publishes lfoTriangle, lfoValue and lfoFilterValue. A block is
 * run as startAdvance, one step per sample, then finishAdvance; that order leaves the fade and the
 * oscillator on the same sample count.
 */
#include "engine/Lfo.h"

#include <cmath>
#include <limits>

namespace harlune
{

namespace
{
    float positiveSampleRate (float sampleRate) noexcept
    {
        // Any rate that is not positive, NaN included, falls back to 44100 Hz.
        return sampleRate > 0.0f ? sampleRate : 44100.0f;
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

    // Fourteen rows, so the rows run 0..13.
    constexpr int numDivisionRows = (int) (sizeof (divisionRows) / sizeof (divisionRows[0]));
}

//==============================================================================
LfoCore::LfoCore (float newSampleRate) noexcept
    : sampleRate (positiveSampleRate (newSampleRate))
{
    // The phase step at 1 Hz, the starting rate before Lfo's first setRate.
    increment = cycleLength / (double) sampleRate;

    // Eight times atan (1) is 2π.
    const float twoPi = 8.0f * std::atan (1.0f);

    // Entry 256 is sin (2π), which closes the interpolation back onto entry 0.
    for (int i = 0; i < tableSize; ++i)
        sineTable[i] = std::sin ((float) i / 256.0f * twoPi);

    // Four quarters of 64 entries: 0 up to 1, back to 0, down to -1, back to 0. For example entry
    // 64 is 1 and entry 192 is -1.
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
        // Entry 0 is -1 and entry 255 is +1; entry 256 drops back to -1, so the last interpolation
        // span draws the fall.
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
    // For example, 2 Hz at 48000 Hz gives 2 × 255 / 48000 = 0.010625 phase units per sample.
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

float LfoCore::drawHoldValue() noexcept
{
    // A draw of 0 gives -1 and a draw of 32767 gives +1.
    return ((float) randomNext() / 32767.0f - 0.5f) * 2.0f;
}

float LfoCore::tick (int waveform) noexcept
{
    Runner runner (*this, waveform);
    runner.step();
    return runner.finish();
}

LfoCore::Runner::Runner (LfoCore& owner, int waveformToRun) noexcept
    : core (&owner),
      table (nullptr),
      waveform (waveformToRun),
      increment (owner.increment),
      ph (owner.phase),
      out (owner.output),
      wrap (owner.wrapped)
{
    // The triangle table's reading is the triangle wave's value.
    switch (waveform)
    {
        case sineWave: table = owner.sineTable; break;
        case triangleWave: table = owner.triangleTable; break;
        case sawWave: table = owner.sawTable; break;
        case rectangleWave: table = owner.rectTable; break;
        // Sample-and-hold and any unknown waveform number leave the table null. valueAt then
        // returns the hold value or the last stored value.
        default: break;
    }
}

float LfoCore::Runner::finish() noexcept
{
    core->phase = ph;
    core->output = out;
    core->wrapped = wrap;

    // lastPhase stays below 0 when no step ran, and then value and triangle keep what they were.
    if (lastPhase >= 0.0)
    {
        const int index = (int) lastPhase;
        const double fraction = lastPhase - (double) index;
        core->triangle = interpolate (core->triangleTable, index, fraction);

        // What the last step used; a sample-and-hold value is not drawn again.
        if (table != nullptr)
            core->value = interpolate (table, index, fraction);
        else if (waveform == sampleAndHoldWave)
            core->value = (double) core->holdValue;
    }

    return (float) out;
}

float LfoCore::getTableEntry (int waveform, int index) const noexcept
{
    jassert (index >= 0 && index < tableSize);

    switch (waveform)
    {
        case sineWave: return (float) sineTable[index];
        case triangleWave: return (float) triangleTable[index];
        case sawWave: return (float) sawTable[index];
        case rectangleWave: return (float) rectTable[index];
        default: return 0.0f;
    }
}

//==============================================================================
LfoSyncDivision lfoSyncDivision (double rawRate, double bpm) noexcept
{
    const double scaled = rawRate * 13.0;
    // For example, a raw rate of 0.5 gives 6.5, which is row 6, "1/16T"; a raw rate of 1 gives 13,
    // which is the last row, "1/2.".
    int row = scaled >= 0.0 ? (int) scaled : 0; // also catches NaN
    if (row >= numDivisionRows)
        row = numDivisionRows - 1;

    const auto& division = divisionRows[row];
    // At 120 bpm that is 8 sixteenths per second: "1/4" gives 8 × 0.25 = 2 Hz and "1/8T" gives 8 ×
    // 0.5 × 1.5 = 6 Hz.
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
    // params must be valid here: the rate is read from it at once.
    updateRate();
}

void Lfo::updateRate() noexcept
{
    // Trigger modes above 0 run free in Hz; mode 0 follows the tempo.
    if (params->lfoTriggerMode > 0)
    {
        // lfoRate 0 gives 0.001 Hz and lfoRate 1 gives 29 × 19.999 / 29 + 0.001 = 20 Hz.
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

    // In trigger mode 1 the phase keeps running across notes; only the fade may restart.
    if (params->lfoTriggerMode == 0 || params->lfoTriggerMode == 2)
        core.restart (LfoCore::drawHoldValue());
}

void Lfo::updateDelay() noexcept
{
    advanceDelay (1);
}

void Lfo::advanceDelay (int numSamples) noexcept
{
    const float t = params->lfoDelayTime;
    const bool manual = params->lfoManualTriggerEnabled;
    const bool manualActive = params->lfoManualTriggerActive;
    // The delay is up to 2 seconds; for example lfoDelay 0.5 at 48000 Hz waits 48000 samples.
    const float delaySamples = params->lfoDelay * 2.0f * sampleRate;
    float fade = delayFade;
    int counter = delayCounter;

    for (int n = 0; n < numSamples; ++n)
    {
        // In manual mode the fade follows the trigger: it drops to 0 while the trigger is released
        // and ramps up while it is held.
        if (manual)
        {
            if (! manualActive)
                fade = 0.0f;
            else if (fade > 1.0f)
                fade = 1.0f;
            else if (t > 0.0f)
                fade += delayStep * 2.0f * (1.0f - t + 0.2f);
            else
                fade = 1.0f;
        }
        else if (t == 0.0f)
        {
            // A delay time of 0 means no fade-in.
            fade = 1.0f;
        }
        else if (fade > 1.0f)
        {
            fade = 1.0f;
        }
        else
        {
            // The fade keeps stepping past 1 and back, so the count goes on
            // for as long as the LFO runs: it stops at the top rather than
            // wrapping.
            if (counter < std::numeric_limits<int>::max())
                ++counter;

            // The fade grows by 1.6 × (1.2 − t) / sampleRate per sample. At t = 0.5 that is 1.12 /
            // sampleRate, so it takes about 0.89 s to reach 1.
            if ((float) counter > delaySamples)
                fade += (1.0f - t + 0.2f) * delayStep * 2.0f;
        }
    }

    delayFade = fade;
    delayCounter = counter;
}

void Lfo::setSampleRate (float newSampleRate)
{
    sampleRate = positiveSampleRate (newSampleRate);
    delayStep = 0.8f / sampleRate;
    core.setSampleRate (sampleRate);
    // The core's new sample rate only counts once setRate runs, which updateRate does here.
    updateRate();
    delayFade = 0.0f;
    delayCounter = 0;
}

void Lfo::tick() noexcept
{
    advance (1);
}

void Lfo::advance (int numSamples) noexcept
{
    // With no samples to run, the parameter block keeps its last values.
    if (numSamples <= 0)
        return;

    auto runner = startAdvance();
    for (int n = 0; n < numSamples; ++n)
        runner.step();
    finishAdvance (runner, numSamples);
}

void Lfo::finishAdvance (LfoCore::Runner& runner, int numSamples) noexcept
{
    // The fade and the oscillator do not depend on each other, so the fade
    // runs its own loop; the voices read only what the last sample wrote.
    advanceDelay (numSamples);
    // The inversion is applied after the smoothing, to the returned value only. The triangle
    // written below is not inverted.
    output = runner.finish() * sign;

    params->lfoTriangle = (float) core.getTriangle();
    params->lfoValue = delayFade * output;

    // Negative excursions reach the filter 10 % deeper.
    float filterValue = params->lfoValue * 0.42f;
    // For example, lfoValue 1 gives 0.42 and lfoValue -1 gives -0.462.
    if (filterValue < 0.0f)
        filterValue = filterValue * 1.1f;
    params->lfoFilterValue = filterValue;
}

} // namespace harlune
