/*
 * Implements the chorus as four modulated delay lines, each followed by its own high-pass, whose
 * wet output is added to the dry samples. ChorusLine sizes its buffer once for the highest rate
 * and lays out its delays for the current one. Chorus ticks the lines of the enabled modes once
 * per sample and feeds mode 1's high-passed signal into mode 2's high-pass. loadSteadyLanes and
 * storeSteadyLanes copy line and high-pass state into and out of side-by-side arrays for
 * processSteady.
 */
#include "engine/Chorus.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace harlune
{

int ChorusLine::lengthFor (float rate, float spanMs) noexcept
{
    // Twice the span, rounded down to whole samples before doubling: 6.5 ms at 48000 Hz gives 2 *
    // 312 = 624.
    return 2 * (int) std::floor (rate * spanMs * 0.001f);
}

ChorusLine::ChorusLine (float initialSampleRate, bool startsHigh, float sweepRateHz, float spanMs)
    : capacity (lengthFor (maxSampleRate, spanMs)),
      rateHz (sweepRateHz),
      delayMs (spanMs),
      triangle (startsHigh ? 1.0f : -1.0f)
{
    // Sized at maxSampleRate and zero-filled: 9984 floats for 6.5 ms and 10752 for 7 ms.
    // setSampleRate only clears the used prefix of it.
    buffer.reset (new float[(size_t) capacity]());
    setSampleRate (initialSampleRate);
}

void ChorusLine::setSampleRate (float newSampleRate) noexcept
{
    // Written so that a rate that is not a number also lands on the minimum.
    sampleRate = newSampleRate >= minSampleRate ? newSampleRate : minSampleRate;
    delayRate = sampleRate < maxSampleRate ? sampleRate : maxSampleRate;
    // The triangle covers four units per period (-1 to 1 and back). So 0.4 Hz at 48000 Hz steps
    // about 0.0000333 per sample.
    triangleStep = rateHz * 4.0f / sampleRate;

    // delayRate never exceeds the rate the buffer was sized for, so this
    // limit only guards against a future change of that sizing.
    length = std::min (lengthFor (delayRate, delayMs), capacity);

    std::fill (buffer.get(), buffer.get() + length, 0.0f);
    output = 0.0f;
    // Writing starts at the last slot and wraps to 0 after the first tick.
    writePosition = length - 1;
}

float ChorusLine::tick (float input) noexcept
{
    if (triangle >= 1.0f)
        direction = -1.0f;
    else if (triangle <= -1.0f)
        direction = 1.0f;

    triangle += direction * triangleStep;
    // Averages with its own previous value, which rounds off the triangle's corners.
    smoothedTriangle = (triangle + smoothedTriangle) * 0.5f;

    // From delayRate of at least minSampleRate on, the longest delay stays
    // well short of the used length, so both reads fall inside it.
    delaySamples = (smoothedTriangle * 0.3f + 0.5f) * delayMs * delayRate * 0.001f;
    // With the smoothed triangle in -1..1, the delay runs from 0.2 to 0.8 of the span. For 6.5 ms
    // at 48000 Hz that is 62.4 to 249.6 samples, inside a length of 624.
    const int whole = (int) std::floor (delaySamples);
    fraction = delaySamples - (float) whole;

    // writePosition holds the oldest sample and writePosition - 1 the previous input. So
    // readPosition lies whole samples back and previousSlot one sample further.
    readPosition = writePosition - whole;
    if (readPosition < 0)
        readPosition += length;

    int previousSlot = readPosition - 1;
    if (previousSlot < 0)
        previousSlot += length;

    const float a = 1.0f - fraction;
    // First-order allpass between the two taps with coefficient 1 - fraction; allpassState feeds
    // the last output back.
    const float y = a * buffer[(size_t) readPosition] + buffer[(size_t) previousSlot] - a * allpassState;
    allpassState = y;

    // One-pole low-pass with 0.6 feedback; the small offset keeps the state away from denormals.
    lowPass.state = 0.6f * lowPass.state + 0.39999998f * y + lowPass.antiDenormal;
    output = lowPass.state;

    // The input is stored only after both reads, so a call never reads its own input.
    buffer[(size_t) writePosition] = input;
    if (++writePosition >= length)
        writePosition = 0;

    return output;
}

bool ChorusLine::holdsOnly (float value) const noexcept
{
    // Compares bit patterns rather than values. So 0.0 and -0.0 count as different, and a NaN
    // matches only an identical NaN.
    std::uint32_t bits;
    std::memcpy (&bits, &value, sizeof bits);

    return std::all_of (buffer.get(), buffer.get() + length, [bits] (float x)
                        {
                            std::uint32_t b;
                            std::memcpy (&b, &x, sizeof b);
                            return b == bits; });
}

namespace
{
    /** The high-passed wet signal of the lines that ran, added to both
        channels. With both modes on, mode 1's high-passed signal runs
        through mode 2's high-pass as well. */
    inline void addWet (bool mode1, bool mode2, const float* wet, DcBlocker* const* highPasses, float* left,
                        float* right) noexcept
    {
        float wetLeft = 0.0f;
        float wetRight = 0.0f;

        if (mode1)
        {
            wetLeft = highPasses[0]->process (wet[0]);
            wetRight = highPasses[1]->process (wet[1]);
        }

        if (mode2)
        {
            wetLeft = highPasses[2]->process (wetLeft + wet[2]);
            wetRight = highPasses[3]->process (wetRight + wet[3]);
        }

        *left = *left + 1.35f * wetLeft;
        *right = *right + 1.35f * wetRight;
    }
}

Chorus::Chorus (float sampleRate)
{
    for (auto& h : highPasses)
        h = std::make_unique<ChorusHighPass>();

    createLines (sampleRate);
}

Chorus::~Chorus()
{
    for (auto& line : lines)
        line.reset();

    for (auto& h : highPasses)
        h.reset();
}

void Chorus::createLines (float sampleRate)
{
    // Left and right of a mode start at opposite ends of their triangles, so
    // their delays always move in opposite directions.
    lines[0] = std::make_unique<ChorusLine> (sampleRate, true, 0.4f, 6.5f);
    lines[1] = std::make_unique<ChorusLine> (sampleRate, false, 0.4f, 6.5f);
    lines[2] = std::make_unique<ChorusLine> (sampleRate, false, 0.83f, 7.0f);
    lines[3] = std::make_unique<ChorusLine> (sampleRate, true, 0.83f, 7.0f);
}

void Chorus::setSampleRate (float newSampleRate) noexcept
{
    for (auto& line : lines)
        line->setSampleRate (newSampleRate);

    setChorus1Enabled (false);
    setChorus2Enabled (false);
}

void Chorus::process (float* left, float* right) noexcept
{
    const bool mode1 = isChorus1Enabled();
    const bool mode2 = isChorus2Enabled();
    // A mode that is off leaves its lines untouched, so their sweeps and buffers stand still until
    // it is on again. Its wet slots stay zero.
    float wet[numLines] {};

    if (mode1)
    {
        wet[0] = lines[0]->tick (*left);
        wet[1] = lines[1]->tick (*right);
    }

    if (mode2)
    {
        wet[2] = lines[2]->tick (*left);
        wet[3] = lines[3]->tick (*right);
    }

    DcBlocker* const h[numLines] = { highPasses[0].get(), highPasses[1].get(), highPasses[2].get(), highPasses[3].get() };
    addWet (mode1, mode2, wet, h, left, right);
}

int Chorus::linesHoldingOnly (float value, int mask) const noexcept
{
    int holding = 0;

    for (int i = 0; i < numLines; ++i)
        if ((mask & (1 << i)) != 0 && lines[(size_t) i]->holdsOnly (value))
            holding |= 1 << i;

    return holding;
}

void Chorus::loadSteadyLanes (SteadyLanes& l) const noexcept
{
    for (int i = 0; i < numLines; ++i)
    {
        const ChorusLine& line = *lines[(size_t) i];
        l.triangle[i] = line.triangle;
        // The direction goes into a float slot as an all-ones or all-zero bit pattern, usable as a
        // per-lane mask. storeSteadyLanes reads it back by its bits.
        const std::uint32_t falling = line.direction < 0.0f ? 0xFFFFFFFFu : 0u;
        std::memcpy (&l.falling[i], &falling, sizeof falling);
        l.step[i] = line.triangleStep;
        l.smoothed[i] = line.smoothedTriangle;
        l.allpass[i] = line.allpassState;
        l.lowPass[i] = line.lowPass.state;
        l.lowPassOffset[i] = line.lowPass.antiDenormal;
        l.delayMs[i] = line.delayMs;
        l.delayRate[i] = line.delayRate;

        const ChorusHighPass& h = *highPasses[(size_t) i];
        l.previousInput[i] = h.previousInput;
        l.state[i] = h.state;
        l.pole[i] = h.coefficient;
        l.highPassOffset[i] = h.antiDenormal;
    }
}

void Chorus::storeSteadyLanes (const SteadyLanes& l, int running, int numSamples) noexcept
{
    for (int i = 0; i < numLines; ++i)
    {
        // Only running lines take the lanes back. The others keep the state they had, as process
        // would leave lines that were not ticked.
        if ((running & (1 << i)) == 0)
            continue;

        ChorusHighPass& h = *highPasses[(size_t) i];
        h.previousInput = l.previousInput[i];
        h.state = l.state[i];
        h.output = l.state[i];

        ChorusLine& line = *lines[(size_t) i];
        std::uint32_t falling;
        std::memcpy (&falling, &l.falling[i], sizeof falling);
        line.triangle = l.triangle[i];
        line.direction = falling != 0 ? -1.0f : 1.0f;
        line.smoothedTriangle = l.smoothed[i];
        line.allpassState = l.allpass[i];
        line.lowPass.state = l.lowPass[i];
        line.output = l.lowPass[i];
        line.delaySamples = l.delaySamples[i];
        line.fraction = l.delaySamples[i] - l.whole[i];

        // Where the last sample read and the next one writes.
        const int lastWrite = (int) (((long long) line.writePosition + numSamples - 1) % line.length);
        line.readPosition = lastWrite - (int) l.whole[i];
        if (line.readPosition < 0)
            line.readPosition += line.length;
        line.writePosition = lastWrite + 1 < line.length ? lastWrite + 1 : 0;
    }
}

} // namespace harlune
