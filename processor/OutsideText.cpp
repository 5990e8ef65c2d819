#include "processor/OutsideText.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace harlune
{

namespace
{
    /** The length of the well-formed sequence at s, which ends before end;
        0 where none starts there (Unicode's table of well-formed byte
        sequences). */
    size_t wellFormedLength (const unsigned char* s, const unsigned char* end) noexcept
    {
        const auto lead = s[0];
        if (lead < 0x80)
            return lead != 0 ? 1 : 0;

        // C0, C1 and E0 or F0 with a low second byte would be overlong
        // forms; ED with a high one a surrogate; F4 with a high one, and
        // F5 to FF, beyond U+10FFFF.
        size_t numExtra = 0;
        unsigned char low = 0x80, high = 0xbf; // the second byte's range
        if (lead >= 0xc2 && lead <= 0xdf)
        {
            numExtra = 1;
        }
        else if (lead >= 0xe0 && lead <= 0xef)
        {
            numExtra = 2;
            if (lead == 0xe0)
                low = 0xa0;
            else if (lead == 0xed)
                high = 0x9f;
        }
        else if (lead >= 0xf0 && lead <= 0xf4)
        {
            numExtra = 3;
            if (lead == 0xf0)
                low = 0x90;
            else if (lead == 0xf4)
                high = 0x8f;
        }
        else
        {
            return 0;
        }

        if ((size_t) (end - s) <= numExtra)
            return 0;

        for (size_t i = 1; i <= numExtra; ++i)
        {
            if (s[i] < low || s[i] > high)
                return 0;
            low = 0x80;
            high = 0xbf;
        }
        return numExtra + 1;
    }
}

bool isWellFormedUtf8 (const char* bytes, size_t size) noexcept
{
    const auto* s = reinterpret_cast<const unsigned char*> (bytes);
    const auto* end = s + size;

    while (s < end)
    {
        // Plain ASCII, the bulk of every file, eight bytes at a time: no
        // byte with its top bit set, none that is 0.
        if (end - s >= 8)
        {
            std::uint64_t word;
            std::memcpy (&word, s, 8);
            constexpr std::uint64_t ones = 0x0101010101010101, tops = 0x8080808080808080;
            if (((word | ((word - ones) & ~word)) & tops) == 0)
            {
                s += 8;
                continue;
            }
        }

        const auto length = wellFormedLength (s, end);
        if (length == 0)
            return false;
        s += length;
    }
    return true;
}

namespace
{
    /** The text of code points that are all characters. */
    juce::String textOf (std::vector<juce::juce_wchar>& codePoints)
    {
        codePoints.push_back (0);
        return juce::String (juce::CharPointer_UTF32 (codePoints.data()));
    }

    /** UTF-16 units up to the first 0, each unpaired surrogate as U+FFFD. */
    juce::String textOfUtf16 (const unsigned char* units, size_t numUnits, bool bigEndian)
    {
        const auto unitAt = [units, bigEndian] (size_t i)
        {
            const auto* u = units + 2 * i;
            return (juce::juce_wchar) (bigEndian ? (u[0] << 8) | u[1] : u[0] | (u[1] << 8));
        };

        std::vector<juce::juce_wchar> text;
        text.reserve (numUnits + 1);
        for (size_t i = 0; i < numUnits; ++i)
        {
            auto c = unitAt (i);
            if (c == 0)
                break;

            if (c >= 0xd800 && c <= 0xdbff && i + 1 < numUnits)
            {
                const auto low = unitAt (i + 1);
                if (low >= 0xdc00 && low <= 0xdfff)
                {
                    c = 0x10000 + ((c - 0xd800) << 10) + (low - 0xdc00);
                    ++i;
                }
            }

            text.push_back (c >= 0xd800 && c <= 0xdfff ? 0xfffd : c);
        }
        return textOf (text);
    }

    juce::String textOfWindows1252 (const unsigned char* bytes, size_t size)
    {
        std::vector<juce::juce_wchar> text;
        text.reserve (size + 1);
        for (size_t i = 0; i < size; ++i)
            text.push_back (juce::CharacterFunctions::getUnicodeCharFromWindows1252Codepage (bytes[i]));
        return textOf (text);
    }
}

juce::String textFromOutside (const void* bytes, size_t size)
{
    const auto* s = static_cast<const unsigned char*> (bytes);

    // A byte-order mark is the one sign of UTF-16 the framework ever took.
    if (size >= 2 && ((s[0] == 0xff && s[1] == 0xfe) || (s[0] == 0xfe && s[1] == 0xff)))
        return textOfUtf16 (s + 2, (size - 2) / 2, s[0] == 0xfe);

    if (size >= 3 && juce::CharPointer_UTF8::isByteOrderMark (s))
    {
        s += 3;
        size -= 3;
    }

    // The text ends at a 0 byte, as it always did: padding that some tools
    // add, or whatever follows it, counts for nothing.
    if (const auto* zero = std::memchr (s, 0, size))
        size = (size_t) (static_cast<const unsigned char*> (zero) - s);

    const auto* text = reinterpret_cast<const char*> (s);
    if (isWellFormedUtf8 (text, size))
        return juce::String (juce::CharPointer_UTF8 (text), juce::CharPointer_UTF8 (text + size));

    return textOfWindows1252 (s, size);
}

} // namespace harlune
