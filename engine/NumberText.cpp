#include "engine/NumberText.h"

namespace harlune
{

bool canParseNumber (const juce::String& text) noexcept
{
    // The parser's int arithmetic scales the exponent by ten for every
    // digit, and adds one for every digit of the whole part beyond the
    // eighteenth. Its reading: white space, a sign, digits with one point,
    // then an 'e' or 'E', a sign and the exponent's digits.
    auto c = text.getCharPointer().findEndOfWhitespace();
    if (*c == '-' || *c == '+')
        ++c;

    size_t wholeDigits = 0;
    for (; c.isDigit(); ++c)
        ++wholeDigits;
    if (wholeDigits > 1000000)
        return false;

    if (*c == '.')
        for (++c; c.isDigit(); ++c)
        {}

    if (*c != 'e' && *c != 'E')
        return true;

    ++c;
    if (*c == '-' || *c == '+')
        ++c;
    while (*c == '0')
        ++c;

    int exponentDigits = 0;
    for (; c.isDigit() && exponentDigits <= 9; ++c)
        ++exponentDigits;
    return exponentDigits <= 9;
}

double readNumber (const juce::String& text) noexcept
{
    return canParseNumber (text) ? text.getDoubleValue() : 0.0;
}

double numberAttribute (const juce::XmlElement& element, juce::StringRef name, double whenAbsent) noexcept
{
    // One search of the attributes; only an empty value needs a second, to
    // tell it from a missing one.
    const auto& value = element.getStringAttribute (name);
    if (value.isEmpty() && ! element.hasAttribute (name))
        return whenAbsent;
    return readNumber (value);
}

} // namespace harlune
