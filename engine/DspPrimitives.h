#pragma once

// Small numeric building blocks shared by the engine's DSP objects. Their
// exact values are part of the instrument's sound, so every expression below
// keeps its operand order and single precision; the build disables FMA
// contraction for the same reason.

#include <cstdint>
#include <cstring>

namespace harlune
{

namespace detail
{
    inline bool signBitSet (float x) noexcept
    {
        std::uint32_t bits;
        std::memcpy (&bits, &x, sizeof bits);
        return (bits & 0x80000000u) != 0;
    }
}

/** Sine approximation for -pi <= x <= pi. -0.0 counts as negative. */
inline float fastSin (float x) noexcept
{
    const float absX = x < 0.0f ? -x : x;
    const float q = 1.2732395f * x - 0.40528473f * x * absX;
    const float q2 = q * q;

    const bool negative = detail::signBitSet (x);
    const float a = negative ? -0.20363937f : 0.20363937f;
    const float b = negative ? -0.015124941f : 0.015124941f;
    const float c = negative ? 0.0032225901f : -0.0032225901f;

    return 0.78444487f * q + q2 * (a + q2 * (b + c * q2));
}

/** Sine approximation for any x: reduces to one turn, then uses fastSin on
    pi minus the angle's offset within that turn. */
inline float fastSinFull (float x) noexcept
{
    const int k = (int) (x * 0.15915494f);
    const float h = x < 0.0f ? -0.5f : 0.5f;
    return fastSin (((float) k + h) * 6.2831855f - x);
}

/** Cosine approximation for -pi <= x <= pi. */
inline float fastCos (float x) noexcept
{
    const float offset = x > 1.5707964f ? -4.712389f : 1.5707964f;
    return fastSin (x + offset);
}

/** Tangent approximation for any x. */
inline float fastTan (float x) noexcept
{
    const int k = (int) (x * 0.15915494f);
    const float h = x < 0.0f ? -0.5f : 0.5f;
    const float r = x - ((float) k + h) * 6.2831855f;
    return fastSin (r) / fastCos (r);
}

/** 2^x approximation built directly in the float's bit pattern. Inputs below
    -126 are clamped there, so the result never reaches 0. */
inline float fastPow2 (float x) noexcept
{
    const float offset = x < 0.0f ? 1.0f : 0.0f;
    const float clamped = x < -126.0f ? -126.0f : x;
    const float whole = (float) (int) clamped;
    const float z = clamped - whole + offset;
    const float v = (clamped + 121.274055f + 27.7280235f / (4.8425255f - z) - 1.4901291f * z) * 8388608.0f;

    const auto bits = (std::uint32_t) (std::int64_t) v;
    float result;
    std::memcpy (&result, &bits, sizeof result);
    return result;
}

/** Seeds the calling thread's linear congruential generator. */
void randomSeed (std::uint32_t seed) noexcept;

/** Advances the calling thread's generator; returns 0..32767. The sequence is
    that of the classic C runtime rand() with multiplier 214013. */
int randomNext() noexcept;

/** 32-bit multiplicative noise generator (multiplier 16807, plain 32-bit
    wrap-around). Every owner starts at the same seed, so equal owners give
    equal sequences. */
struct NoiseState
{
    std::int32_t seed = 1;

    /** A value in [-1, 1). */
    float signedDraw() noexcept
    {
        advance();
        return (float) seed * scale;
    }

    /** A value in [0, 1). */
    float unsignedDraw() noexcept
    {
        advance();
        return (float) (seed & 0x7FFFFFFF) * scale;
    }

private:
    static constexpr float scale = 1.0f / 2147483648.0f;

    void advance() noexcept
    {
        seed = (std::int32_t) ((std::uint32_t) seed * 16807u);
    }
};

/** One-pole smoother whose length is given in samples at 44.1 kHz and scaled
    with the sample rate. */
class OnePoleSmoother
{
public:
    OnePoleSmoother (float sampleRate, float basisSamples) noexcept
        : basis (basisSamples),
          length (sampleRate * basisSamples / 44100.0f),
          gain (1.0f / (length + 1.0f))
    {
    }

    /** A new rate also restarts the smoother from 0. */
    void setSampleRate (float sampleRate) noexcept
    {
        value = 0.0f;
        length = sampleRate * basis / 44100.0f;
        gain = 1.0f / (length + 1.0f);
    }

    float process (float target) noexcept
    {
        const float distance = target - value;
        if ((distance < 0.0f ? -distance : distance) > 1e-7f)
            value = (value * length + target) * gain;
        return value;
    }

    float getValue() const noexcept { return value; }
    void setValue (float newValue) noexcept { value = newValue; }
    float getLength() const noexcept { return length; }
    float getGain() const noexcept { return gain; }

private:
    float basis;
    float length;
    float gain;
    float value = 0.0f;
};

/** One-pole DC-blocking high-pass. The tiny offset added to the stored input
    keeps the recursion out of denormal numbers. */
struct DcBlocker
{
    float previousInput = 0.0f;
    float state = 0.0f;
    float output = 0.0f;
    float antiDenormal = 2.3283064e-10f; // 2^-32
    float coefficient = 1.0f;

    float process (float x) noexcept
    {
        const float y = coefficient * state + (x - previousInput);
        previousInput = x + antiDenormal;
        state = y;
        output = y;
        return y;
    }
};

} // namespace harlune
