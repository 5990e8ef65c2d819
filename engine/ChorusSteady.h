#pragma once

// Chorus::processSteady: the chorus at rest, its four lines side by side in
// SSE lanes. A template, so that the work stepped alongside each sample is
// compiled into the same loop.

#include "engine/Chorus.h"

#include <algorithm>

#include <emmintrin.h>

namespace harlune
{

// Always inlined: its callers compile it for the instruction set they are
// built for (see SynthEngine's steady-chorus paths).
template <typename Stepper>
[[gnu::always_inline]] inline void Chorus::processSteady (float input, float* left, float* right, int numSamples,
                                                          Stepper& alongside) noexcept
{
    if (numSamples <= 0)
        return;

    const int running = getRunningLines();

    if (running == 0)
    {
        // Both modes off: the dry signal, as process gives it.
        const float dry = input + 1.35f * 0.0f;
        std::fill (left, left + numSamples, dry);
        std::fill (right, right + numSamples, dry);

        for (int n = 0; n < numSamples; ++n)
            alongside.step();
        return;
    }

    // Lane i holds line i. Mode 1's high-passes sit in lanes 0 and 1 of one
    // register, mode 2's in lanes 0 and 1 of another, so that neither waits
    // on the other from sample to sample. The lines and high-passes of a
    // mode that is off run along unseen and keep their state.
    SteadyLanes l;
    loadSteadyLanes (l);

    // A copy that the compiler can keep in registers.
    Stepper work = alongside;

    const auto upperPair = [] (__m128 v)
    { return _mm_movehl_ps (v, v); };

    const bool mode1 = (running & 1) != 0;
    const bool mode2 = (running & 4) != 0;
    const __m128 one = _mm_set1_ps (1.0f);
    const __m128 minusOne = _mm_set1_ps (-1.0f);
    const __m128 half = _mm_set1_ps (0.5f);
    const __m128 x = _mm_set1_ps (input);
    const __m128 mode1Wet = _mm_castsi128_ps (_mm_set1_epi32 (mode1 ? -1 : 0));

    __m128 tri = _mm_load_ps (l.triangle);
    __m128 down = _mm_load_ps (l.falling);
    __m128 sm = _mm_load_ps (l.smoothed);
    __m128 ap = _mm_load_ps (l.allpass);
    __m128 lp = _mm_load_ps (l.lowPass);
    const __m128 triangleStep = _mm_load_ps (l.step);
    const __m128 signBit = _mm_set1_ps (-0.0f);
    const __m128 lowPassOffset = _mm_load_ps (l.lowPassOffset);
    const __m128 delayMs = _mm_load_ps (l.delayMs);
    const __m128 delayRate = _mm_load_ps (l.delayRate);

    const __m128 previousInput = _mm_load_ps (l.previousInput);
    const __m128 state = _mm_load_ps (l.state);
    const __m128 pole = _mm_load_ps (l.pole);
    const __m128 highPassOffset = _mm_load_ps (l.highPassOffset);
    __m128 in1 = previousInput, in2 = upperPair (previousInput);
    __m128 y1 = state, y2 = upperPair (state);
    const __m128 pole1 = pole, pole2 = upperPair (pole);
    const __m128 offset1 = highPassOffset, offset2 = upperPair (highPassOffset);

    // The delay in samples for a smoothed triangle, and its whole part (the
    // delay is positive: truncation is its floor).
    const auto delayOf = [&] (__m128 smoothed)
    {
        return _mm_mul_ps (_mm_mul_ps (_mm_mul_ps (_mm_add_ps (_mm_mul_ps (smoothed, _mm_set1_ps (0.3f)), half), delayMs),
                                       delayRate),
                           _mm_set1_ps (0.001f));
    };
    const auto wholeOf = [] (__m128 delay)
    { return _mm_cvtepi32_ps (_mm_cvttps_epi32 (delay)); };

    // ChorusLine::tick, with both reads of the delay giving input, in two
    // parts. The sweep gives the interpolator's coefficient: the direction
    // is +1 or -1, so adding it times the step adds the step or the step
    // with its sign flipped.
    const auto sweep = [&] (float* coefficient)
    {
        down = _mm_or_ps (_mm_cmpge_ps (tri, one), _mm_andnot_ps (_mm_cmple_ps (tri, minusOne), down));
        tri = _mm_add_ps (tri, _mm_xor_ps (triangleStep, _mm_and_ps (down, signBit)));
        sm = _mm_mul_ps (_mm_add_ps (tri, sm), half);
        const __m128 delay = delayOf (sm);
        _mm_store_ps (coefficient, _mm_sub_ps (one, _mm_sub_ps (delay, wholeOf (delay))));
    };

    // Then the allpass, the low-pass and the high-passes (DcBlocker::process;
    // mode 2's hears mode 1's output, or 0 when mode 1 is off), with the work
    // alongside; the wet pair goes to a buffer.
    const auto filter = [&] (const float* coefficient, float* wetPair)
    {
        work.step();

        const __m128 a = _mm_load_ps (coefficient);
        ap = _mm_sub_ps (_mm_add_ps (_mm_mul_ps (a, x), x), _mm_mul_ps (a, ap));
        lp = _mm_add_ps (_mm_add_ps (_mm_mul_ps (_mm_set1_ps (0.6f), lp), _mm_mul_ps (_mm_set1_ps (0.39999998f), ap)),
                         lowPassOffset);

        y1 = _mm_add_ps (_mm_mul_ps (pole1, y1), _mm_sub_ps (lp, in1));
        in1 = _mm_add_ps (lp, offset1);
        const __m128 input2 = _mm_add_ps (_mm_and_ps (y1, mode1Wet), upperPair (lp));
        y2 = _mm_add_ps (_mm_mul_ps (pole2, y2), _mm_sub_ps (input2, in2));
        in2 = _mm_add_ps (input2, offset2);

        _mm_storel_pi (reinterpret_cast<__m64*> (wetPair), mode2 ? y2 : y1);
    };

    // A piece at a time. The sweeps run one piece ahead of the filters, in
    // the same loop: from its inputs to its results each part is short
    // enough for several samples to be under way at once, and the loop holds
    // all three chains that carry from sample to sample (the smoothed
    // sweep, the low-pass, the work alongside), so they run side by side.
    // The output is made from the wet pairs after each piece, four samples
    // at a time.
    constexpr int pieceLength = 16;
    alignas (16) float coefficients[2][4 * pieceLength];
    alignas (16) float wet[2 * pieceLength];
    const __m128 wetGain = _mm_set1_ps (1.35f);
    int current = 0;

    for (int n = 0; n < std::min (pieceLength, numSamples); ++n)
        sweep (coefficients[current] + 4 * n);

    for (int start = 0; start < numSamples; start += pieceLength)
    {
        const int length = std::min (pieceLength, numSamples - start);
        const int nextLength = std::max (0, std::min (pieceLength, numSamples - start - pieceLength));
        const float* const now = coefficients[current];
        float* const next = coefficients[current ^ 1];
        int n = 0;

        for (; n < nextLength; ++n)
        {
            sweep (next + 4 * n);
            filter (now + 4 * n, wet + 2 * n);
        }

        for (; n < length; ++n)
            filter (now + 4 * n, wet + 2 * n);

        current ^= 1;

        // Each channel's input plus 1.35 times its wet signal.
        float* const outLeft = left + start;
        float* const outRight = right + start;
        n = 0;

        for (; n + 4 <= length; n += 4)
        {
            const __m128 first = _mm_add_ps (x, _mm_mul_ps (wetGain, _mm_load_ps (wet + 2 * n)));
            const __m128 second = _mm_add_ps (x, _mm_mul_ps (wetGain, _mm_load_ps (wet + 2 * n + 4)));
            _mm_storeu_ps (outLeft + n, _mm_shuffle_ps (first, second, _MM_SHUFFLE (2, 0, 2, 0)));
            _mm_storeu_ps (outRight + n, _mm_shuffle_ps (first, second, _MM_SHUFFLE (3, 1, 3, 1)));
        }

        for (; n < length; ++n)
        {
            outLeft[n] = input + 1.35f * wet[2 * n];
            outRight[n] = input + 1.35f * wet[2 * n + 1];
        }
    }

    _mm_store_ps (l.triangle, tri);
    _mm_store_ps (l.falling, down);
    _mm_store_ps (l.smoothed, sm);
    _mm_store_ps (l.allpass, ap);
    _mm_store_ps (l.lowPass, lp);
    // The last sample's delay, as the lines keep it.
    _mm_store_ps (l.delaySamples, delayOf (sm));
    _mm_store_ps (l.whole, wholeOf (delayOf (sm)));
    _mm_store_ps (l.previousInput, _mm_movelh_ps (in1, in2));
    _mm_store_ps (l.state, _mm_movelh_ps (y1, y2));
    storeSteadyLanes (l, running, numSamples);
    alongside = work;
}

} // namespace harlune
