#include "engine/Chorus.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <emmintrin.h>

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

bool ChorusLine::holdsOnly (float value) const noexcept
{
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

void Chorus::processSteady (float input, float* left, float* right, int numSamples) noexcept
{
    const int running = getRunningLines();

    if (running == 0)
    {
        // Both modes off: the dry signal, as process gives it.
        const float dry = input + 1.35f * 0.0f;
        std::fill (left, left + numSamples, dry);
        std::fill (right, right + numSamples, dry);
        return;
    }

    const bool mode1 = (running & 1) != 0;
    const bool mode2 = (running & 4) != 0;

    // Lane i holds line i; mode 1's high-passes sit in lanes 0 and 1 of one
    // register, mode 2's in lanes 0 and 1 of another, so that neither waits
    // on the other from sample to sample. The lines and high-passes of a
    // mode that is off run along unseen and keep their state.
    alignas (16) float triangle[numLines], falling[numLines], step[numLines], smoothed[numLines];
    alignas (16) float allpass[numLines], lowPass[numLines], offset[numLines], span[numLines], rate[numLines];
    alignas (16) float previousInput[numLines], state[numLines], pole[numLines], hpOffset[numLines];

    for (int i = 0; i < numLines; ++i)
    {
        const ChorusLine& line = *lines[(size_t) i];
        triangle[i] = line.triangle;
        std::uint32_t down = line.direction < 0.0f ? 0xFFFFFFFFu : 0u;
        std::memcpy (&falling[i], &down, sizeof down);
        step[i] = line.triangleStep;
        smoothed[i] = line.smoothedTriangle;
        allpass[i] = line.allpassState;
        lowPass[i] = line.lowPass.state;
        offset[i] = line.lowPass.antiDenormal;
        span[i] = line.delayMs;
        rate[i] = line.delayRate;

        // Mode 1's high-passes to indices 0 and 1, mode 2's to 2 and 3.
        const ChorusHighPass& h = *highPasses[(size_t) i];
        previousInput[i] = h.previousInput;
        state[i] = h.state;
        pole[i] = h.coefficient;
        hpOffset[i] = h.antiDenormal;
    }

    const auto select = [] (__m128 m, __m128 a, __m128 b)
    { return _mm_or_ps (_mm_and_ps (m, a), _mm_andnot_ps (m, b)); };
    const auto upperPair = [] (__m128 v)
    { return _mm_movehl_ps (v, v); };

    const __m128 one = _mm_set1_ps (1.0f);
    const __m128 minusOne = _mm_set1_ps (-1.0f);
    const __m128 half = _mm_set1_ps (0.5f);
    const __m128 x = _mm_set1_ps (input);
    const __m128 mode1Wet = _mm_castsi128_ps (_mm_set1_epi32 (mode1 ? -1 : 0));

    __m128 tri = _mm_load_ps (triangle);
    __m128 down = _mm_load_ps (falling);
    __m128 sm = _mm_load_ps (smoothed);
    __m128 ap = _mm_load_ps (allpass);
    __m128 lp = _mm_load_ps (lowPass);
    __m128 delay = _mm_setzero_ps();
    __m128 whole = _mm_setzero_ps();
    const __m128 triangleStep = _mm_load_ps (step);
    const __m128 negativeStep = _mm_xor_ps (triangleStep, _mm_set1_ps (-0.0f));
    const __m128 lowPassOffset = _mm_load_ps (offset);
    const __m128 delayMs = _mm_load_ps (span);
    const __m128 delayRate = _mm_load_ps (rate);

    const __m128 previousAll = _mm_load_ps (previousInput);
    const __m128 stateAll = _mm_load_ps (state);
    const __m128 poleAll = _mm_load_ps (pole);
    const __m128 offsetAll = _mm_load_ps (hpOffset);
    __m128 in1 = previousAll, in2 = upperPair (previousAll);
    __m128 y1 = stateAll, y2 = upperPair (stateAll);
    const __m128 pole1 = poleAll, pole2 = upperPair (poleAll);
    const __m128 offset1 = offsetAll, offset2 = upperPair (offsetAll);

    for (int n = 0; n < numSamples; ++n)
    {
        // ChorusLine::tick, with both reads of the delay giving input. The
        // direction is +1 or -1, so adding it times the step adds the step
        // or its negative. The delay is positive: truncation is its floor.
        down = _mm_or_ps (_mm_cmpge_ps (tri, one), _mm_andnot_ps (_mm_cmple_ps (tri, minusOne), down));
        tri = select (down, _mm_add_ps (tri, negativeStep), _mm_add_ps (tri, triangleStep));
        sm = _mm_mul_ps (_mm_add_ps (tri, sm), half);
        delay = _mm_mul_ps (_mm_mul_ps (_mm_mul_ps (_mm_add_ps (_mm_mul_ps (sm, _mm_set1_ps (0.3f)), half), delayMs),
                                        delayRate),
                            _mm_set1_ps (0.001f));
        whole = _mm_cvtepi32_ps (_mm_cvttps_epi32 (delay));
        const __m128 a = _mm_sub_ps (one, _mm_sub_ps (delay, whole));
        ap = _mm_sub_ps (_mm_add_ps (_mm_mul_ps (a, x), x), _mm_mul_ps (a, ap));
        lp = _mm_add_ps (_mm_add_ps (_mm_mul_ps (_mm_set1_ps (0.6f), lp), _mm_mul_ps (_mm_set1_ps (0.39999998f), ap)),
                         lowPassOffset);

        // The high-passes (DcBlocker::process); mode 2's hears mode 1's
        // output, or 0 when mode 1 is off.
        const __m128 input1 = lp;
        y1 = _mm_add_ps (_mm_mul_ps (pole1, y1), _mm_sub_ps (input1, in1));
        in1 = _mm_add_ps (input1, offset1);
        const __m128 input2 = _mm_add_ps (_mm_and_ps (y1, mode1Wet), upperPair (lp));
        y2 = _mm_add_ps (_mm_mul_ps (pole2, y2), _mm_sub_ps (input2, in2));
        in2 = _mm_add_ps (input2, offset2);

        const __m128 out = _mm_add_ps (x, _mm_mul_ps (_mm_set1_ps (1.35f), mode2 ? y2 : y1));
        _mm_store_ss (left + n, out);
        _mm_store_ss (right + n, _mm_shuffle_ps (out, out, _MM_SHUFFLE (1, 1, 1, 1)));
    }

    alignas (16) float delaySamples[numLines], wholeSamples[numLines];
    _mm_store_ps (triangle, tri);
    _mm_store_ps (falling, down);
    _mm_store_ps (smoothed, sm);
    _mm_store_ps (allpass, ap);
    _mm_store_ps (lowPass, lp);
    _mm_store_ps (delaySamples, delay);
    _mm_store_ps (wholeSamples, whole);
    _mm_store_ps (previousInput, _mm_movelh_ps (in1, in2));
    _mm_store_ps (state, _mm_movelh_ps (y1, y2));

    for (int i = 0; i < numLines; ++i)
    {
        if ((running & (1 << i)) == 0)
            continue;

        ChorusHighPass& h = *highPasses[(size_t) i];
        h.previousInput = previousInput[i];
        h.state = state[i];
        h.output = state[i];

        ChorusLine& line = *lines[(size_t) i];
        std::uint32_t fallingBits;
        std::memcpy (&fallingBits, &falling[i], sizeof fallingBits);
        line.triangle = triangle[i];
        line.direction = fallingBits != 0 ? -1.0f : 1.0f;
        line.smoothedTriangle = smoothed[i];
        line.allpassState = allpass[i];
        line.lowPass.state = lowPass[i];
        line.output = lowPass[i];
        line.delaySamples = delaySamples[i];
        line.fraction = delaySamples[i] - wholeSamples[i];

        // Where the last sample read and the next one writes.
        const int lastWrite = (int) (((long long) line.writePosition + numSamples - 1) % line.length);
        line.readPosition = lastWrite - (int) wholeSamples[i];
        if (line.readPosition < 0)
            line.readPosition += line.length;
        line.writePosition = lastWrite + 1 < line.length ? lastWrite + 1 : 0;
    }
}

} // namespace harlune
