#pragma once

// A rate as shown to the user ("3.09", "1/16T"), kept in a fixed buffer: the
// audio thread rewrites it when the tempo changes, so setting it must not
// allocate. Writers and readers serialise on the processor's callback lock.

#include <juce_core/juce_core.h>

#include <cstdio>

namespace harlune
{

class RateText
{
public:
    RateText() noexcept { set ("-"); }

    void set (const char* newText) noexcept
    {
        std::snprintf (text, sizeof (text), "%s", newText);
    }

    /** The value with exactly two digits after the point, as juce::String
        (value, 2) writes it. */
    void setTwoDecimals (double value) noexcept
    {
        std::snprintf (text, sizeof (text), "%.2f", value);
    }

    juce::String get() const { return juce::String (text); }
    const char* c_str() const noexcept { return text; }

private:
    char text[24];
};

} // namespace harlune
