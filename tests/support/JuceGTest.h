#pragma once

// GoogleTest glue for JUCE types: readable failure messages for juce::String.

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

namespace juce
{
inline void PrintTo (const String& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
}

namespace harlune::test
{
/** juce::String has several equality operators for text literals; tests
        compare String with String to keep GoogleTest's overload unambiguous. */
inline juce::String str (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }
}
