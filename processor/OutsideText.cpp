#include "processor/OutsideText.h"

#include <cstdint>
#include <cstring>
#include <limits>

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

std::optional<juce::String> textFromOutside (const void* bytes, size_t size)
{
    const auto* text = static_cast<const char*> (bytes);
    if (size >= 3 && juce::CharPointer_UTF8::isByteOrderMark (text))
    {
        text += 3;
        size -= 3;
    }

    if (size > (size_t) std::numeric_limits<int>::max() || ! isWellFormedUtf8 (text, size))
        return std::nullopt;

    return juce::String::fromUTF8 (text, (int) size);
}

} // namespace harlune
