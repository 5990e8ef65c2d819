#include "engine/Chorus.h"

#include <algorithm>
#include <cmath>

namespace harlune
{

int ChorusLine::lengthFor (float rate, float spanMs) noexcept
{
    return 2 * (int) std::floor (rate * spanMs * 0.001f);
}

ChorusLine::ChorusLine (float initialSampleRate, bool startsHigh, float sweepRateHz, float spanMs)
    : capacity (lengthFor (maxSampleRate, spanMs)),
      rateHz (sweepRateHz),
      delayMs (spanMs),
      triangle (startsHigh ? 1.0f : -1.0f)
{
    buffer.reset (new float[(size_t) capacity]());
    setSampleRate (initialSampleRate);
}

void ChorusLine::setSampleRate (float newSampleRate) noexcept
{
    // Written so that a rate that is not a number also lands on the minimum.
    sampleRate = newSampleRate >= minSampleRate ? newSampleRate : minSampleRate;
    delayRate = sampleRate < maxSampleRate ? sampleRate : maxSampleRate;
    triangleStep = rateHz * 4.0f / sampleRate;

    // delayRate never exceeds the rate the buffer was sized for, so this
    // limit only guards against a future change of that sizing.
    length = std::min (lengthFor (delayRate, delayMs), capacity);

    std::fill (buffer.get(), buffer.get() + length, 0.0f);
    output = 0.0f;
    writePosition = length - 1;
}

float ChorusLine::tick (float input) noexcept
{
    if (triangle >= 1.0f)
        direction = -1.0f;
    else if (triangle <= -1.0f)
        direction = 1.0f;

    triangle += direction * triangleStep;
    smoothedTriangle = (triangle + smoothedTriangle) * 0.5f;

    // From delayRate of at least minSampleRate on, the longest delay stays
    // well short of the used length, so both reads fall inside it.
    delaySamples = (smoothedTriangle * 0.3f + 0.5f) * delayMs * delayRate * 0.001f;
    const int whole = (int) std::floor (delaySamples);
    fraction = delaySamples - (float) whole;

    readPosition = writePosition - whole;
    if (readPosition < 0)
        readPosition += length;

    int previousSlot = readPosition - 1;
    if (previousSlot < 0)
        previousSlot += length;

    const float a = 1.0f - fraction;
    const float y = a * buffer[(size_t) readPosition] + buffer[(size_t) previousSlot] - a * allpassState;
    allpassState = y;

    lowPass.state = 0.6f * lowPass.state + 0.39999998f * y + lowPass.antiDenormal;
    output = lowPass.state;

    buffer[(size_t) writePosition] = input;
    if (++writePosition >= length)
        writePosition = 0;

    return output;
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
    float wetLeft = 0.0f;
    float wetRight = 0.0f;

    if (isChorus1Enabled())
    {
        const float a = lines[0]->tick (*left);
        const float b = lines[1]->tick (*right);
        wetLeft = highPasses[0]->process (a);
        wetRight = highPasses[1]->process (b);
    }

    // With both modes on, mode 1's high-passed signal runs through mode 2's
    // high-pass as well.
    if (isChorus2Enabled())
    {
        const float c = lines[2]->tick (*left);
        const float d = lines[3]->tick (*right);
        wetLeft = highPasses[2]->process (wetLeft + c);
        wetRight = highPasses[3]->process (wetRight + d);
    }

    *left = *left + 1.35f * wetLeft;
    *right = *right + 1.35f * wetRight;
}

} // namespace harlune
