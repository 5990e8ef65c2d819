#include "engine/NumberText.h"

#include <cmath>
#include <limits>

namespace harlune
{

namespace
{
    /** How the framework's parser would take the number text starts with. */
    struct NumberShape
    {
        bool parseable = true; // no int of the parser's overflows
        bool zero = false;     // digits before any exponent, all of them 0
    };

    NumberShape shapeOf (const juce::String& text) noexcept
    {
        // The parser's int arithmetic scales the exponent by ten for every
        // digit, and adds one for every digit of the whole part beyond the
        // eighteenth. Its reading: white space, a sign, digits with one point,
        // then an 'e' or 'E', a sign and the exponent's digits.
        NumberShape shape;
        auto c = text.getCharPointer().findEndOfWhitespace();
        if (*c == '-' || *c == '+')
            ++c;

        size_t wholeDigits = 0;
        bool anyDigit = false, nonZero = false;
        for (; c.isDigit(); ++c)
        {
            ++wholeDigits;
            anyDigit = true;
            nonZero = nonZero || *c != '0';
        }
        if (wholeDigits > 1000000)
            return { false, false };

        if (*c == '.')
            for (++c; c.isDigit(); ++c)
            {
                anyDigit = true;
                nonZero = nonZero || *c != '0';
            }

        shape.zero = anyDigit && ! nonZero;
        if (*c != 'e' && *c != 'E')
            return shape;

        ++c;
        if (*c == '-' || *c == '+')
            ++c;
        while (*c == '0')
            ++c;

        int exponentDigits = 0;
        for (; c.isDigit() && exponentDigits <= 9; ++c)
            ++exponentDigits;
        shape.parseable = exponentDigits <= 9;
        return shape;
    }

    /** The attribute's value, or none when the element has no such
        attribute. */
    const juce::String* valueOf (const juce::XmlElement& element, juce::StringRef name) noexcept
    {
        // One search of the attributes; only an empty value needs a second,
        // to tell it from a missing one.
        const auto& value = element.getStringAttribute (name);
        if (value.isEmpty() && ! element.hasAttribute (name))
            return nullptr;
        return &value;
    }
}

bool canParseNumber (const juce::String& text) noexcept
{
    return shapeOf (text).parseable;
}

double readNumber (const juce::String& text) noexcept
{
    const auto shape = shapeOf (text);
    if (! shape.parseable)
        return 0.0;

    // The parser gives infinity for any exponent past 309, whatever it
    // scales.
    const auto value = text.getDoubleValue();
    return shape.zero && std::isinf (value) ? 0.0 : value;
}

double numberAttribute (const juce::XmlElement& element, juce::StringRef name, double whenAbsent) noexcept
{
    const auto* value = valueOf (element, name);
    return value != nullptr ? readNumber (*value) : whenAbsent;
}

int readInteger (const juce::String& text) noexcept
{
    // The framework reads it with atoi: white space, a sign, digits.
    const auto* c = text.toRawUTF8();
    while (*c == ' ' || (*c >= '\t' && *c <= '\r'))
        ++c;
    const bool negative = *c == '-';
    if (*c == '-' || *c == '+')
        ++c;

    const auto limit = negative ? -(juce::int64) std::numeric_limits<int>::min() : (juce::int64) std::numeric_limits<int>::max();
    juce::int64 magnitude = 0;
    for (; *c >= '0' && *c <= '9'; ++c)
    {
        magnitude = magnitude * 10 + (juce::int64) (*c - '0');
        if (magnitude > limit)
            return 0;
    }

    return (int) (negative ? -magnitude : magnitude);
}

int integerAttribute (const juce::XmlElement& element, juce::StringRef name, int whenAbsent) noexcept
{
    const auto* value = valueOf (element, name);
    return value != nullptr ? readInteger (*value) : whenAbsent;
}

} // namespace harlune
