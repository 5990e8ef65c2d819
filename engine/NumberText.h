#pragma once

// Numbers in text from outside (a state, a preset, the settings file, a .tun
// file, a host's text for a parameter) are read by the framework's parsers.
// Its decimal parser keeps a number's exponent in an int: an absurd one
// ("1e99999999999") overflows it, and that is undefined behaviour. Such text
// never reaches the parser; no real number comes anywhere near. Its integer
// parser wraps a number past the range of an int onto another value
// ("4294967297" reads as 1), so such a number reads as no number.

#include <juce_core/juce_core.h>

namespace harlune
{

/** Whether the framework's parser can be given text: false when the number
    text starts with has an exponent of more than 9 digits (leading zeros
    aside) or a whole part of more than a million digits. */
bool canParseNumber (const juce::String& text) noexcept;

/** The number text starts with, as juce::String::getDoubleValue reads it;
    but 0, what the parser gives for text that is no number, when the
    parser cannot be given the text, and 0 for a zero whatever its exponent
    (the parser makes "0e400" infinite). */
double readNumber (const juce::String& text) noexcept;

/** readNumber of the attribute's value, or whenAbsent when the element has
    no such attribute. */
double numberAttribute (const juce::XmlElement& element, juce::StringRef name, double whenAbsent) noexcept;

/** The integer text starts with, as juce::String::getIntValue reads it
    (white space, a sign, digits); but 0, what it gives for text that is no
    number, when the number is past the range of an int. */
int readInteger (const juce::String& text) noexcept;

/** readInteger of the attribute's value, or whenAbsent when the element has
    no such attribute. */
int integerAttribute (const juce::XmlElement& element, juce::StringRef name, int whenAbsent) noexcept;

} // namespace harlune
