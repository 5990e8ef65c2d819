#include "engine/Filter.h"

namespace harlune
{

namespace
{
    constexpr float pi = 3.14159265358979323846f;

    // Stage gain: 1 for small signals, falling toward 1/15 as the level grows.
    inline double stageGain (double x) noexcept
    {
        const double squared = x * x;
        return (squared + 50.0) / (15.0 * squared + 50.0);
    }

    // Positive excursions saturate a little harder than negative ones.
    inline double asymmetric (double v) noexcept
    {
        return v > 0.0 ? 1.08 * v : v;
    }
}

//==============================================================================
FilterCore::FilterCore (float newSampleRate, float oversamplingFactor) noexcept
    : sampleRate (newSampleRate),
      oversampling (oversamplingFactor),
      maxCutoff ((newSampleRate * 0.5f - 2000.0f) / oversamplingFactor)
{
}

void FilterCore::setSampleRate (float newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    maxCutoff = (newSampleRate * 0.5f - 2000.0f) / oversampling;
    setStates (0.0);
}

void FilterCore::setStates (double value) noexcept
{
    for (auto& s : states)
        s = value;
}

void FilterCore::updateCoefficients (float cutoffControl, float resonance) noexcept
{
    float c = 440.0f * fastPow2 ((180.0f * cutoffControl - 8.8f - 57.0f) / 12.0f) / oversampling;

    if (c < 0.0f)
        c = 0.0f;

    if (c > maxCutoff)
        c = maxCutoff;

    // Two slow oscillators, running at speeds proportional to the cutoff,
    // wobble it by up to 0.08 % and 0.16 %; each completed cycle picks a new
    // random speed so the wobble never settles into a pattern.
    driftPhaseA += c * 0.4f * driftRateA / sampleRate;
    c = fastSinFull (driftPhaseA * pi * 2.0f) * (c * 0.0008f) + c;

    if (driftPhaseA >= 1.0f)
    {
        driftRateA = noise.unsignedDraw() * 0.8f + 0.2f;
        driftPhaseA -= 1.0f;
    }

    driftPhaseB += c * 0.95f * driftRateB / sampleRate;
    c = fastSinFull (driftPhaseB * pi * 2.0f) * (c * 0.0016f) + c;

    if (driftPhaseB >= 1.0f)
    {
        driftRateB = noise.unsignedDraw() * 3.8f + 0.02f;
        driftPhaseB -= 1.0f;
    }

    if (c < 0.0f)
        c = 0.0f;

    cutoff = c;

    const double normalised = (double) (c / sampleRate);
    const double limited = normalised < 0.99 ? normalised : 0.99;
    integratorGain = (double) fastTan ((float) (limited * 3.141592653589793));

    // Near a cutoff of 0 the tangent approximation dips slightly below zero
    // (about -3.7e-7). A negative gain turns every stage into a slow
    // exponential amplifier, so a filter held closed for a few seconds would
    // run away; a gain of 0 holds the states instead, as a closed filter should.
    if (integratorGain < 0.0)
        integratorGain = 0.0;

    twiceGain = 2.0 * integratorGain;

    feedback = (double) resonance * 4.444444444444445;
    inputGain = 1.0 + 1.7 * (double) resonance;
}

float FilterCore::processSample (float input) noexcept
{
    const double in = (double) input;
    const double g = integratorGain;
    const double s0 = states[0];
    const double s1 = states[1];
    const double s2 = states[2];
    const double s3 = states[3];

    const double x0 = (in + previousInput) * 0.5 - feedback * s3;
    previousInput = in;

    const double g0 = stageGain (asymmetric (x0));
    const double g1 = stageGain (asymmetric (2.7 * s0));
    const double g2 = stageGain (asymmetric (0.37037037037037041 * s1));
    const double g3 = stageGain (asymmetric (1.5 * s2));
    const double g4 = stageGain (asymmetric (0.66666666666666674 * s3));

    const double h1 = 1.0 / (1.0 + g * g1);
    const double h2 = 1.0 / (1.0 + g * g2);
    const double h3 = 1.0 / (1.0 + g * g3);
    const double h4 = 1.0 / (1.0 + g * g4);

    // The loop solved for its output in closed form, so the feedback path
    // needs no unit delay.
    const double a1 = g * g1 * h1;
    const double a2 = g * g2 * h2;
    const double a3 = g * g3 * h3;
    const double loopGain = (g * g0 * h1) * (g * g1 * h2) * (g * g2 * h3) * (g * g3 * h4);

    const double y = (h4 * s3 + a3 * h4 * s2 + a2 * a3 * h4 * s1 + a1 * a2 * a3 * h4 * s0 + loopGain * in)
                     / (1.0 + feedback * loopGain);

    // The states see the input raised to make up for the level the
    // resonance takes away; the output of this step does not.
    const double u0 = (inputGain * in - feedback * y) * g0;
    const double out1 = g1 * h1 * (g * u0 + s0);
    const double out2 = g2 * h2 * (g * out1 + s1);
    const double out3 = g3 * h3 * (g * out2 + s2);

    states[0] = s0 + twiceGain * (u0 - out1);
    states[1] = s1 + twiceGain * (out1 - out2);
    states[2] = s2 + twiceGain * (out2 - out3);
    states[3] = s3 + twiceGain * (out3 - g4 * y);

    return (float) y;
}

//==============================================================================
const Decimator::Coefficients Decimator::sections[Decimator::numSections] = {
    { 0.14321405f, -0.085460871f, 0.14321405f, -1.3251559f, 0.88299179f },
    { 0.14321405f, -0.009697184f, 0.14321405f, -1.3053852f, 0.6577698f },
    { 0.14321405f, 0.20947069f, 0.14321405f, -1.338653f, 0.48057589f },
};

void Decimator::reset() noexcept
{
    for (auto& h : history)
        h = {};
}

float Decimator::process (float x) noexcept
{
    float v = x;

    for (int i = 0; i < numSections; ++i)
    {
        const auto& k = sections[i];
        auto& h = history[i];

        const float y = k.b0 * v + k.b1 * h.x1 + k.b2 * h.x2 - k.a1 * h.y1 - k.a2 * h.y2;

        h.x2 = h.x1;
        h.x1 = v;
        h.y2 = h.y1;
        h.y1 = y;
        v = y;
    }

    return v;
}

//==============================================================================
Filter::Filter (float sampleRate) noexcept
    : core (sampleRate, (float) oversampling)
{
}

void Filter::setSampleRate (float sampleRate) noexcept
{
    core.setSampleRate (sampleRate);
    decimator.reset();
}

float Filter::process (float* sample, float cutoffControl, float resonance) noexcept
{
    // Zero-stuffing: the sample, then three zeros.
    float steps[oversampling] = { *sample, 0.0f, 0.0f, 0.0f };

    core.tick (&steps[0], cutoffControl, resonance, true);

    for (int i = 1; i < oversampling; ++i)
        core.tick (&steps[i], cutoffControl, resonance, false);

    float out = 0.0f;

    for (const float s : steps)
        out = decimator.process (s);

    *sample = out;
    return out;
}

void Filter::resetForNote (float resonance) noexcept
{
    // The float 0.2 widened, not the double 0.2.
    core.setStates (resonance == 1.0f ? (double) 0.2f : 0.0);
    decimator.reset();
}

} // namespace harlune
